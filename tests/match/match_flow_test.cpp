// The battle manager's set-up and outcome, on the shipped battle scene and fighters.
#include <gtest/gtest.h>

#include <fstream>

#include "combat/controller.h"
#include "combat/enemy_controller.h"
#include "combat/game_manager.h"
#include "fixture.h"
#include "platform/scene/describe.h"
#include "platform/systems/ui.h"
#include "platform/store/settings_store.h"
#include "progress/equipment.h"

using matchtest::logCount;
using matchtest::runFor;

namespace {

// Plays battles in a world built on a private copy of the assets and checks how they begin and how
// they are decided. The suite rewrites the battle scene once, so that a child of the spawned enemy
// reveals its list index, and each test then gets its own world. A test fills the store first,
// because the saved values are read when the battle starts. It then calls startBattle, which loads
// the scene and steps one frame, and may force hit points and step again so that the manager
// decides.
class MatchFlow : public ::testing::Test {
protected:
    // One copy of the assets for the suite, with a battle scene whose enemies carry a marker
    // child that tells which list entry was spawned.
    static void SetUpTestSuite() {
        assets = new matchtest::AssetsCopy;
        engine::Json scene;
        std::ifstream(assets->path() + "/scenes/Match.json") >> scene;
        // Relies on the manager being the first component of the scene's first object. This is a
        // reference into `scene`, so replacing its enemyList below changes the document that is
        // dumped.
        engine::Json& manager = scene["objects"][0]["components"][0];
        engine::Json marked = engine::Json::array();
        // Wraps each list entry in a template that refers to the original and adds one child:
        // entry 2 becomes Marked2 with the child Marker2. Order and length stay the same, so a
        // saved index still selects the same fighter.
        for (int i = 0; i < static_cast<int>(manager["enemyList"].size()); ++i) {
            const std::string name = "Marked" + std::to_string(i);
            engine::Json t = {{"name", "Enemy"},
                              {"template", manager["enemyList"][i]},
                              {"children", engine::Json::array({{{"name", "Marker" + std::to_string(i)}}})}};
            assets->write("templates/" + name + ".json", t.dump());
            marked.push_back(name);
        }
        manager["enemyList"] = marked;
        assets->write("scenes/MarkedMatch.json", scene.dump(2));
        // The scene entered after the closing fade; one object is enough, since the test checks
        // only the active scene's name.
        assets->write("scenes/GameScene.json", R"({"objects": [{"name": "StageSelection"}]})");
    }
    static void TearDownTestSuite() {
        delete assets;
        assets = nullptr;
    }

    // The store lives in the world's memory, so a new world also stops money, indexes and stage
    // keys from leaking between tests.
    void SetUp() override { world = matchtest::makeWorld(assets->path()); }

    engine::SettingsStore& store() { return world->store(); }

    void startBattle() {
        ASSERT_TRUE(world->loadSceneNow("MarkedMatch"));
        // Must be read between the load and the first step, because that step moves the marker
        // when the first enemy is spawned.
        enemyStartBefore = world->find("Arena/EnemyStart")->position();
        world->step();
        manager = GameManager::instance;
        ASSERT_NE(manager, nullptr);
        ASSERT_TRUE(manager->player);
        ASSERT_TRUE(manager->enemy);
    }
    Status& playerStats() { return *manager->player->equipment->status; }
    Status& enemyStats() { return *manager->enemy->stat; }
    engine::GameObject& banner() { return manager->imgFin->gameObject(); }

    static matchtest::AssetsCopy* assets;
    std::unique_ptr<engine::World> world;
    GameManager* manager = nullptr;
    engine::Vec3 enemyStartBefore{0, 0, 0};
};
matchtest::AssetsCopy* MatchFlow::assets = nullptr;

TEST_F(MatchFlow, FreshStoreSpawnsTheFirstFightersWithTheLift) {
    startBattle();
    engine::GameObject* enemy = world->find("@Enemy");
    engine::GameObject* player = world->find("@Player");
    ASSERT_NE(enemy, nullptr);
    ASSERT_NE(player, nullptr);
    EXPECT_EQ(&manager->enemy->gameObject(), enemy);
    EXPECT_EQ(&manager->player->gameObject(), player);
    EXPECT_NE(enemy->findChild("Marker0"), nullptr);
    EXPECT_EQ(enemy->parent(), nullptr);
    // The lift is applied to the start marker itself and the enemy stands on the marker, so both
    // are compared with the same point. The player's marker gets no such offset.
    const engine::Vec3 lifted = enemyStartBefore + engine::Vec3(0, 0.25f, 0);
    EXPECT_NEAR(glm::distance(world->find("Arena/EnemyStart")->position(), lifted), 0, 1e-5);
    EXPECT_NEAR(glm::distance(enemy->position(), lifted), 0, 1e-5);
    EXPECT_NEAR(glm::distance(player->position(), world->find("Arena/PlayerStart")->position()), 0, 1e-5);
    EXPECT_FLOAT_EQ(manager->scaleTimeInGame, 1.0f);
    EXPECT_FALSE(banner().activeSelf());
    EXPECT_GT(playerStats().currentHp, 0) << "the fighters have started before the first frame's updates";
}

TEST_F(MatchFlow, LaterEnemiesKeepTheScenePlacement) {
    store().setInt("IndexEnemy", 2);
    startBattle();
    EXPECT_NE(world->find("@Enemy")->findChild("Marker2"), nullptr);
    // Without the lift no arithmetic touches the position, so exact equality holds here.
    EXPECT_EQ(world->find("Arena/EnemyStart")->position(), enemyStartBefore);
    EXPECT_EQ(world->find("@Enemy")->position(), enemyStartBefore);
}

TEST_F(MatchFlow, SavedIndexOutsideItsListSpawnsTheFirstTemplateWithAnError) {
    struct Case {
        const char* key;
        int index;
        const char* message;
    };
    // The indexes sit just outside the valid ranges: 0 to 4 for five enemies, and only 0 for the
    // single player.
    const Case cases[] = {
        {"IndexEnemy", 5, "Saved IndexEnemy 5 is outside enemyList (size 5); spawning enemyList[0]"},
        {"IndexEnemy", -1, "Saved IndexEnemy -1 is outside enemyList (size 5); spawning enemyList[0]"},
        {"IndexPlayer", 1, "Saved IndexPlayer 1 is outside playerList (size 1); spawning playerList[0]"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        // Destroys the old world before makeWorld clears the log and builds the next. Plain
        // assignment would have both alive at once and tear the old one down after the log was
        // cleared.
        world.reset();
        world = matchtest::makeWorld(assets->path());
        store().setInt(c.key, c.index);
        startBattle();
        ASSERT_EQ(logCount(c.message), 1);
        for (const auto& line : engine::Log::instance().lines()) {
            if (line.text == c.message) {
                EXPECT_EQ(line.level, engine::LogLevel::Error);
            }
        }
        EXPECT_NE(world->find("@Enemy")->findChild("Marker0"), nullptr);
        EXPECT_NE(world->find("@Player"), nullptr);
    }
}

TEST_F(MatchFlow, WinPaysTheRewardOnceAndMarksTheStage) {
    store().setInt("MyMoney", 100);
    store().setInt("Reward", 50);
    store().setText("CurrentStageName", "Stage 3");
    startBattle();
    enemyStats().currentHp = 0;
    world->step();
    EXPECT_TRUE(manager->isEnd);
    EXPECT_TRUE(banner().activeSelf());
    EXPECT_EQ(manager->imgFin->sprite, manager->youwin);
    EXPECT_EQ(store().getInt("MyMoney"), 150);
    // The reward stays in the store, so a second payment would show up as 200.
    EXPECT_EQ(store().getInt("Reward"), 50);
    EXPECT_EQ(store().getInt("Stage 3"), 1);
    EXPECT_EQ(logCount("current stageStage 3"), 1);
    // Two seconds stay inside the three-second pause, so the manager is still running and could
    // decide again.
    runFor(*world, 2);
    EXPECT_EQ(store().getInt("MyMoney"), 150) << "decided once, even though the enemy stays at 0";
    EXPECT_EQ(logCount("current stage"), 1);
}

TEST_F(MatchFlow, LossKeepsAPassedStagePassedAndTheMoney) {
    store().setInt("MyMoney", 100);
    store().setInt("Reward", 50);
    store().setText("CurrentStageName", "Stage 1");
    store().setInt("Stage 1", 1);
    startBattle();
    playerStats().currentHp = 0;
    world->step();
    EXPECT_TRUE(manager->isEnd);
    EXPECT_TRUE(banner().activeSelf());
    EXPECT_EQ(manager->imgFin->sprite, manager->youlose);
    // The stage was stored as passed beforehand, and a loss must not overwrite that 1 with 0.
    EXPECT_EQ(store().getInt("Stage 1"), 1);
    EXPECT_EQ(store().getInt("MyMoney"), 100);
    EXPECT_EQ(logCount("current stage"), 0);
}

TEST_F(MatchFlow, BothFallenOnOneFrameIsALossAndStillFadesOut) {
    store().setInt("MyMoney", 100);
    store().setInt("Reward", 50);
    store().setText("CurrentStageName", "Stage 2");
    startBattle();
    // A value below zero counts as fallen too, and the player's fall outweighs the enemy's.
    playerStats().currentHp = -3;
    enemyStats().currentHp = 0;
    world->step();
    EXPECT_TRUE(manager->isEnd);
    EXPECT_EQ(manager->imgFin->sprite, manager->youlose);
    // Tells a stored 0 from a key that was never written: losing an unpassed stage does record it.
    EXPECT_TRUE(store().hasKey("Stage 2"));
    EXPECT_EQ(store().getInt("Stage 2"), 0);
    EXPECT_EQ(store().getInt("MyMoney"), 100);
    EXPECT_EQ(logCount("current stage"), 0);
    // Three seconds of pause, then about one second of fade (speedFade 1), then the scene changes.
    runFor(*world, 3.9);
    EXPECT_EQ(world->activeSceneName(), "MarkedMatch");
    // 3.9 s and 4.2 s bracket the expected change at about 4 s.
    runFor(*world, 0.3);
    EXPECT_EQ(world->activeSceneName(), "GameScene");
}

TEST_F(MatchFlow, NoOutcomeWhileBothStand) {
    startBattle();
    runFor(*world, 0.5);
    EXPECT_FALSE(manager->isEnd);
    EXPECT_FALSE(banner().activeSelf());
}

}  // namespace
