#include "menus/select_stage.h"

#include "platform/log.h"
#include "progress/save_player.h"

SelectStage* SelectStage::instance = nullptr;

void SelectStage::StageStat::describe(engine::RecordBuilder<StageStat>& r) {
    r.field("stageName", &StageStat::stageName)
        .field("moneyReward", &StageStat::moneyReward)
        .field("lockObject", &StageStat::lockObject)
        .field("pass", &StageStat::pass);
}

void SelectStage::start() {
    instance = this;
    LoadDataStageAndCheckPass();
}

// A destroyed screen must not stay reachable: the pointer would dangle.
void SelectStage::onDestroy() {
    if (instance == this) instance = nullptr;
}

void SelectStage::LoadDataStageAndCheckPass() {
    for (size_t i = 0; i < stage.size(); ++i) {
        // A stage's lock follows its predecessor's flag, loaded one step earlier in this walk.
        const bool locked = i > 0 && !stage[i - 1].pass;
        stage[i].lockObject->setActive(locked);
        stage[i].pass = SavePlayer::LoadStagePass(stage[i].stageName) != 0;
    }
}

void SelectStage::LoadScene(const std::string& sceneName, const std::string& stageName) {
    // The whole table: entries of the same name each store their reward and start their own fade.
    for (const StageStat& s : stage) {
        if (s.stageName != stageName) continue;
        SavePlayer::SaveReward(s.moneyReward);
        if (!s.lockObject->activeSelf()) startRoutine(FadeToBlack(sceneName, stageName));
    }
}

void SelectStage::BackScene() { startRoutine(FadeToBlack(sceneBackName, "")); }

engine::Routine SelectStage::FadeToBlack(std::string sceneName, std::string stageName) {
    blackScreen->gameObject().setAsLastSibling();
    while (blackScreen->color.a < 1) {
        blackScreen->color.a += speedFade * world().time().deltaTime;
        co_await engine::nextFrame();
    }
    if (!stageName.empty()) SavePlayer::SaveCurrentSelectStage(stageName);
    world().loadScene(sceneName);
}

void SelectStage::describe(engine::TypeBuilder<SelectStage>& t) {
    t.field("blackScreen", &SelectStage::blackScreen)
        .field("speedFade", &SelectStage::speedFade)
        .field("sceneBackName", &SelectStage::sceneBackName)
        .field("stage", &SelectStage::stage)
        .op("BackScene", &SelectStage::BackScene);
}
SD_REGISTER_COMPONENT(SelectStage);

void SelectStageObject::LoadScene() {
    SavePlayer::SaveSelectEnemy(indexEnemy);
    if (!SelectStage::instance) {
        engine::logError("SelectStageObject: no stage selection is open for \"" + gameObject().path() + "\"");
        return;
    }
    SelectStage::instance->LoadScene(sceneLoadName, buttonStageName);
}

void SelectStageObject::describe(engine::TypeBuilder<SelectStageObject>& t) {
    t.field("buttonStageName", &SelectStageObject::buttonStageName)
        .field("sceneLoadName", &SelectStageObject::sceneLoadName)
        .field("indexEnemy", &SelectStageObject::indexEnemy)
        .op("LoadScene", &SelectStageObject::LoadScene);
}
SD_REGISTER_COMPONENT(SelectStageObject);
