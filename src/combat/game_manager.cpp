/*
 * Sets up the battle and then watches it through two routines. Set-up spawns the saved choice of
 * fighters, and only afterwards do the routines start: one turns `isBulletTime` into the time
 * scale each frame, the other polls both fighters' hit points. The first fall leads to `decide`,
 * which shows the result, saves it, starts the fade and sets `isEnd` to finish the polling.
 */
#include "combat/game_manager.h"

#include <string>

#include "combat/controller.h"
#include "combat/enemy_controller.h"
#include "core/match_fade.h"
#include "core/vocabulary.h"
#include "platform/scene/describe.h"
#include "platform/base/log.h"
#include "platform/scene/world.h"
#include "platform/scene/template.h"
#include "platform/store/settings_store.h"
#include "platform/base/text_escape.h"
#include "progress/equipment.h"
#include "progress/save_player.h"

GameManager* GameManager::instance = nullptr;

void GameManager::describe(engine::TypeBuilder<GameManager>& t) {
    t.field("scaleTimeInGame", &GameManager::scaleTimeInGame)
        .state("isBulletTime", &GameManager::isBulletTime)
        .field("backToSceneName", &GameManager::backToSceneName).shouldBeSet().names(engine::NameKind::Scene)
        .state("isEnd", &GameManager::isEnd)
        .field("player_Start_Position", &GameManager::player_Start_Position).shouldBeSet()
        .field("enemy_Start_Position", &GameManager::enemy_Start_Position).shouldBeSet()
        .field("playerList", &GameManager::playerList).shouldBeSet()
        .field("enemyList", &GameManager::enemyList).shouldBeSet()
        .state("player", &GameManager::player)
        .state("enemy", &GameManager::enemy)
        .field("imgFin", &GameManager::imgFin)
        .field("youwin", &GameManager::youwin)
        .field("youlose", &GameManager::youlose);
}

void GameManager::start() {
    instance = this;
    startRoutine(InitUnit());
}

GameManager::~GameManager() {
    // A newer manager may have taken the pointer already; clearing it without this test would
    // leave that one unreachable.
    if (instance == this) instance = nullptr;
}

// --- bullet time ---------------------------------------------------------------------------

void GameManager::ActiveBulletTime(float duration) {
    // The latest activation decides when the window closes, sooner or later than before.
    stopRoutine(lastBulletTime_);
    // The handle is kept so that the previous timer can be stopped. Otherwise a 2 s window
    // reopened for 2 s at 1.5 s would close at 2 s, when the old timer fires, instead of at 3.5 s.
    lastBulletTime_ = startRoutine(WaitBulletTime(duration));
}

engine::Routine GameManager::WaitBulletTime(float duration) {
    isBulletTime = true;
    co_await engine::seconds(duration);
    isBulletTime = false;
}

// Runs on after the match is decided. The scale is recomputed from the flag each frame, so whoever
// changes the flag need not touch the scale.
engine::Routine GameManager::UpdateTime() {
    while (true) {
        scaleTimeInGame = isBulletTime ? 0.1f : 1.0f;
        co_await engine::nextFrame();
    }
}

// --- set-up and outcome ----------------------------------------------------------------------

int GameManager::checkedIndex(int index, const std::vector<engine::TemplateRef>& list, const char* listName,
                              const char* key) {
    // The last valid index is size - 1: with three templates, a saved 2 is kept while 3 and -1
    // fall back to 0.
    if (index >= 0 && static_cast<size_t>(index) < list.size()) return index;
    engine::logError(std::string("Saved ") + key + " " + std::to_string(index) + " is outside " + listName + " (size " +
                     std::to_string(list.size()) + "); spawning " + listName + "[0]");
    // Index 0 exists because InitUnit has turned away empty lists before any fighter is spawned.
    return 0;
}

engine::Routine GameManager::InitUnit() {
    if (playerList.empty() || enemyList.empty() || !player_Start_Position || !enemy_Start_Position) {
        engine::logError("GameManager needs a player template, an enemy template and both start placements; "
                         "no fighters spawned");
    } else {
        spawnFighters();
    }
    // Both routines start even when set-up failed. The outcome test then finds no fighters and
    // keeps waiting without deciding anything.
    startRoutine(UpdateTime());
    startRoutine(CheckWinOrLose());
    // A C++ function becomes a coroutine only if its body holds a co_ keyword, and this is the
    // only one here.
    co_await engine::nextFrame();
}

void GameManager::spawnFighters() {
    int playerIndex = checkedIndex(SavePlayer::LoadSelectPlayer(world()), playerList, "playerList", "IndexPlayer");
    int enemyIndex = checkedIndex(SavePlayer::LoadSelectEnemy(world()), enemyList, "enemyList", "IndexEnemy");

    // The first enemy stands a little higher on its placement.
    if (enemyIndex == 0) {
        // Moves the placement itself, so it must happen before the spawn below reads the position:
        // a height of 1 becomes 1.25.
        engine::Vec3 p = enemy_Start_Position->position();
        enemy_Start_Position->setPosition(p + engine::Vec3(0, 0.25f, 0));
    }

    engine::GameObject* playerCopy = world().spawn(playerList[playerIndex], player_Start_Position->position(),
                                                   player_Start_Position->rotation(), nullptr);
    engine::GameObject* enemyCopy = world().spawn(enemyList[enemyIndex], enemy_Start_Position->position(),
                                                  enemy_Start_Position->rotation(), nullptr);
    if (playerCopy) {
        // Gives the copy the same name whichever template was chosen, so a lookup by name need not
        // know the template.
        playerCopy->setName("@Player");
        player = playerCopy->getComponent<Controller>();
        // A reference left empty here also means that the match is never decided, as the outcome
        // test needs both fighters.
        if (!player) engine::logError("The player template has no Controller on its root object");
    }
    if (enemyCopy) {
        enemyCopy->setName("@Enemy");
        enemy = enemyCopy->getComponent<EnemyController>();
        if (!enemy) engine::logError("The enemy template has no EnemyController on its root object");
    }
}

// Called once per match, from CheckWinOrLose. The result image is optional: without it the outcome
// is still saved and the fade still starts.
void GameManager::decide(bool playerWon) {
    if (imgFin) {
        imgFin->sprite = playerWon ? youwin : youlose;
        imgFin->gameObject().setActive(true);
    }
    // The pass flag and the reward land together, so a crash between them cannot pass the stage
    // without paying it; everything they depend on is read inside the same transaction.
    world().store().transaction([&] {
        const std::string stage = SavePlayer::LoadCurrentSelectStage(world());
        SavePlayer::SaveStagePass(world(), stage, playerWon ? 1 : 0);
        if (playerWon) {
            engine::log("current stage" + engine::shortenedText(stage));
            SavePlayer::SaveMoney(world(), SavePlayer::MoneyAfterReward(SavePlayer::LoadMoney(world()), SavePlayer::LoadReward(world())));
        }
    });
    if (MatchFade::active)
        MatchFade::active->FadeBlack(3, backToSceneName);
    else
        engine::logError("No battle HUD is running; the match cannot fade out");
    // Ends the polling loop. Without it the next frame would find the same hit points, decide
    // again and pay the reward a second time.
    isEnd = true;
}

engine::Routine GameManager::CheckWinOrLose() {
    while (!isEnd) {
        Controller* p = player.get();
        EnemyController* e = enemy.get();
        // The fighters fill their stats when they start; until then there is nothing to judge.
        bool ready = p && e && p->equipment && p->equipment->status && e->stat;
        // A fighter stands at 1 hit point and has fallen at 0 or below, so the branches cover
        // every pairing except both standing, where the match goes on.
        if (ready) {
            int playerHp = p->equipment->status->currentHp;
            int enemyHp = e->stat->currentHp;
            if (playerHp <= 0 && enemyHp >= 1) {
                decide(false);
            } else if (playerHp >= 1 && enemyHp <= 0) {
                decide(true);
            } else if (playerHp <= 0 && enemyHp <= 0) {
                // Both fell on the same frame: the player did not survive, so it counts as a loss.
                decide(false);
            }
        }
        co_await engine::nextFrame();
    }
}

SD_REGISTER_COMPONENT(GameManager);
