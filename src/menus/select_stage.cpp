#include "menus/select_stage.h"

#include "platform/systems/audio.h"
#include "platform/scene/describe.h"
#include "platform/base/log.h"
#include "progress/save_player.h"

SelectStage* SelectStage::instance = nullptr;

void SelectStage::StageStat::describe(engine::RecordBuilder<StageStat>& r) {
    // The name is also the save key of the passed flag. A duplicate would make two stages share
    // one flag, and a fixed key would mix the flag with another saved value.
    r.field("stageName", &StageStat::stageName)
        .required()
        .declares(engine::NameKind::Stage, /*unique=*/true)
        .refuse(+[](std::string_view name) { return SavePlayer::isFixedKey(std::string(name)); },
                "is also a fixed saved key; stage names must differ from them")
        .field("moneyReward", &StageStat::moneyReward).atLeast(0)
        .field("lockObject", &StageStat::lockObject).required()
        .field("pass", &StageStat::pass);
}

void SelectStage::start() {
    instance = this;
    LoadDataStageAndCheckPass();
}

// A destroyed screen must not stay reachable: the pointer would dangle.
void SelectStage::onDestroy() {
    // Only the registered screen clears the pointer, so a newer one stays reachable when an older
    // one goes.
    if (instance == this) instance = nullptr;
}

void SelectStage::LoadDataStageAndCheckPass() {
    // The first stage is always open. If only stage 0 is passed, stages 0 and 1 are open and stage
    // 2 onwards is locked. An empty table does nothing.
    for (size_t i = 0; i < stage.size(); ++i) {
        // A stage's lock follows its predecessor's flag, loaded one step earlier in this walk.
        const bool locked = i > 0 && !stage[i - 1].pass;
        stage[i].lockObject->setActive(locked);
        stage[i].pass = SavePlayer::LoadStagePass(world(), stage[i].stageName) != 0;
    }
}

void SelectStage::LoadScene(const std::string& sceneName, const std::string& stageName) {
    // The whole table: entries of the same name each store their reward and start their own fade.
    for (const StageStat& s : stage) {
        if (s.stageName != stageName) continue;
        SavePlayer::SaveReward(world(), s.moneyReward);
        // A reward that did not reach the save would leave the last stage's there, and the win
        // would pay that one: the battle starts only on its own stage's reward.
        if (SavePlayer::LoadReward(world()) != s.moneyReward) {
            engine::logError("The reward of the stage \"" + stageName + "\" could not be saved; the stage is not started");
            continue;
        }
        if (!s.lockObject->activeSelf()) startRoutine(FadeToBlack(sceneName, stageName));
        else world().system<engine::AudioSystem>().playInterface("Locked");
    }
}

void SelectStage::BackScene() { startRoutine(FadeToBlack(sceneBackName, "")); }

engine::Routine SelectStage::FadeToBlack(std::string sceneName, std::string stageName) {
    blackScreen->gameObject().setAsLastSibling();
    while (blackScreen->color.a < 1) {
        blackScreen->color.a += speedFade * world().time().deltaTime;
        co_await engine::nextFrame();
    }
    if (!stageName.empty()) {
        SavePlayer::SaveCurrentSelectStage(world(), stageName);
        // The battle passes, and pays, the stage the save names: a name that did not reach the
        // save would pass the previous stage and leave this one to be won and paid again.
        if (SavePlayer::LoadCurrentSelectStage(world()) != stageName) {
            engine::logError("The stage \"" + stageName + "\" could not be saved as the one played; the stage is not started");
            blackScreen->color.a = 0;
            co_return;
        }
    }
    world().loadScene(sceneName);
}

void SelectStage::describe(engine::TypeBuilder<SelectStage>& t) {
    t.field("blackScreen", &SelectStage::blackScreen).required()
        .field("speedFade", &SelectStage::speedFade).positive()
        .field("sceneBackName", &SelectStage::sceneBackName).required().names(engine::NameKind::Scene)
        .field("stage", &SelectStage::stage)
        .op("BackScene", &SelectStage::BackScene);
}
SD_REGISTER_COMPONENT(SelectStage);

void SelectStageObject::LoadScene() {
    // Stored before the screen is looked up, so the index is kept even when the error below is
    // logged.
    SavePlayer::SaveSelectEnemy(world(), indexEnemy);
    if (!SelectStage::instance) {
        engine::logError("SelectStageObject: no stage selection is open for \"" + gameObject().path() + "\"");
        return;
    }
    SelectStage::instance->LoadScene(sceneLoadName, buttonStageName);
}

void SelectStageObject::describe(engine::TypeBuilder<SelectStageObject>& t) {
    // Refers to a stage name of the kind that StageStat declares, so button and table have to use
    // the same name.
    t.field("buttonStageName", &SelectStageObject::buttonStageName).required().names(engine::NameKind::Stage)
        .field("sceneLoadName", &SelectStageObject::sceneLoadName).required().names(engine::NameKind::Scene)
        .field("indexEnemy", &SelectStageObject::indexEnemy).atLeast(0)
        .op("LoadScene", &SelectStageObject::LoadScene);
}
SD_REGISTER_COMPONENT(SelectStageObject);
