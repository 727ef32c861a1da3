// Stage selection: the lock walk over the stage table, and what a press stores and loads.
#include <gtest/gtest.h>

#include "menu_fixture.h"
#include "menus/select_stage.h"
#include "progress/save_player.h"
#include "platform/store/settings_store.h"

namespace {

// Four stages; a fifth entry repeats "Stage2" with another reward. Each stage has a button.
const char* kStageScene = R"({"objects": [
  {"name": "Canvas", "components": [{"type": "Canvas"}], "children": [
    {"name": "Stage1", "components": [{"type": "SelectStageObject", "buttonStageName": "Stage1", "sceneLoadName": "Match", "indexEnemy": 0}],
     "children": [{"name": "Lock"}]},
    {"name": "Stage2", "components": [{"type": "SelectStageObject", "buttonStageName": "Stage2", "sceneLoadName": "Match", "indexEnemy": 1}],
     "children": [{"name": "Lock"}]},
    {"name": "Stage3", "components": [{"type": "SelectStageObject", "buttonStageName": "Stage3", "sceneLoadName": "Match", "indexEnemy": 2}],
     "children": [{"name": "Lock"}]},
    {"name": "Stage4", "components": [{"type": "SelectStageObject", "buttonStageName": "Stage4", "sceneLoadName": "Match", "indexEnemy": 3}],
     "children": [{"name": "Lock"}]},
    {"name": "Black", "components": [{"type": "Image", "color": [0, 0, 0, 0]}]},
    {"name": "Stages", "components": [{"type": "SelectStage", "blackScreen": "Canvas/Black", "speedFade": 6,
      "sceneBackName": "Mainmenu", "stage": [
        {"stageName": "Stage1", "moneyReward": 60, "lockObject": "Canvas/Stage1/Lock"},
        {"stageName": "Stage2", "moneyReward": 100, "lockObject": "Canvas/Stage2/Lock"},
        {"stageName": "Stage3", "moneyReward": 160, "lockObject": "Canvas/Stage3/Lock"},
        {"stageName": "Stage4", "moneyReward": 250, "lockObject": "Canvas/Stage4/Lock"}]}]}
  ]}]})";

// Presses stage buttons in a generated scene and checks two results: what reaches the store and
// which scene follows. A press writes the enemy and the reward at once, for a locked stage too; an
// open stage then fades to black, stores its own name and requests the load. Flags saved under the
// stage names decide the locks, so they must be set before open(), which loads the scene and
// leaves SelectStage::instance pointing at its table. That pointer lasts as long as the scene
// does.
class SelectStageTest : public ::testing::Test {
protected:
    void SetUp() override {
        assets.write("scenes/GameScene.json", kStageScene);
        for (const char* s : {"Match", "Mainmenu"}) assets.write(std::string("scenes/") + s + ".json", R"({"objects": []})");
        world = menutest::makeWorld(assets.path());
    }
    // Returns void because the ASSERT macros need it. It can be called again within a test to
    // return to the stage screen after a load.
    void open() {
        ASSERT_TRUE(world->loadSceneNow("GameScene"));
        world->step();
        ASSERT_NE(SelectStage::instance, nullptr);
    }
    /// Which stages show their lock, as "1 2 3 4" with "-" for open ones.
    std::string locks() const {
        std::string s;
        for (int i = 1; i <= 4; ++i) {
            if (!s.empty()) s += " ";
            // Looked up with inactive objects included, since an open stage's lock is switched
            // off. With Stage1 won the result is "- - 3 4".
            bool locked = world->findIncludingInactive("Canvas/Stage" + std::to_string(i) + "/Lock")->activeSelf();
            s += locked ? std::to_string(i) : "-";
        }
        return s;
    }
    void pressStage(int i) const {
        auto* button = world->find("Canvas/Stage" + std::to_string(i))->getComponent<SelectStageObject>();
        ASSERT_TRUE(engine::callOperation(*button, "LoadScene"));
    }
    engine::Image& black() const { return *world->find("Canvas/Black")->getComponent<engine::Image>(); }

    menutest::TempAssets assets;
    std::unique_ptr<engine::World> world;
};

// The first stage is open without any flag; each later one looks at the flag of the stage before
// it. Winning Stage3 alone therefore opens the fourth and leaves the second and third locked.
TEST_F(SelectStageTest, AStageOpensWhenTheOneBeforeItWasWon) {
    struct Case {
        std::vector<const char*> passed;
        int value;
        const char* locks;
    };
    for (const Case& c : {Case{{}, 1, "- 2 3 4"}, Case{{"Stage1"}, 1, "- - 3 4"},
                          Case{{"Stage3"}, 1, "- 2 3 -"},  // its own flag does not open the third
                          Case{{"Stage1", "Stage2", "Stage3", "Stage4"}, 1, "- - - -"},
                          Case{{"Stage1"}, 7, "- - 3 4"}}) {  // any nonzero value counts as passed
        // Without the reset the assignment would build the new world while the old one still
        // lived.
        world.reset();  // a fresh store for every case
        world = menutest::makeWorld(assets.path());
        for (const char* name : c.passed) world->store().setInt(name, c.value);
        open();
        EXPECT_EQ(locks(), c.locks) << "passed: " << c.passed.size();
        const auto& table = SelectStage::instance->stage;
        for (size_t i = 0; i < table.size(); ++i) {
            // A stage's pass follows its own flag, unlike its lock: with Stage3 alone saved, the
            // third entry is passed and still locked.
            bool expected = false;
            for (const char* name : c.passed) expected = expected || table[i].stageName == name;
            EXPECT_EQ(table[i].pass, expected) << table[i].stageName;
        }
    }
}

TEST_F(SelectStageTest, ALockedStageStoresEnemyAndRewardButLoadsNothing) {
    // Stored beforehand so that the check below can tell a name left alone from one overwritten
    // with Stage3.
    world->store().setText("CurrentStageName", "Stage1");
    open();
    pressStage(3);
    EXPECT_EQ(SavePlayer::LoadSelectEnemy(*world), 2);
    EXPECT_EQ(SavePlayer::LoadReward(*world), 160);
    // A fade takes about 10 frames at speed 6, so 120 leave ample time for a load that must not
    // come. The alpha still at 0 shows that no fade began.
    for (int i = 0; i < 120; ++i) world->step();
    EXPECT_EQ(world->activeSceneName(), "GameScene");
    EXPECT_EQ(SavePlayer::LoadCurrentSelectStage(*world), "Stage1");
    EXPECT_EQ(black().color.a, 0);
}

TEST_F(SelectStageTest, AnOpenStageStoresItselfAndLoadsTheBattleAfterTheFade) {
    open();
    pressStage(1);
    EXPECT_EQ(SavePlayer::LoadSelectEnemy(*world), 0);
    EXPECT_EQ(SavePlayer::LoadReward(*world), 60);
    EXPECT_EQ(SavePlayer::LoadCurrentSelectStage(*world), "") << "the stage is stored once the screen is black";
    int frames = 0;
    while (world->activeSceneName() == "GameScene" && frames < 100) {
        world->step();
        ++frames;
    }
    // Speed 6 at 60 frames per second adds 0.1 alpha a frame, so full black takes about 10 frames.
    EXPECT_NEAR(frames, 10, 1);
    EXPECT_EQ(world->activeSceneName(), "Match");
    EXPECT_EQ(SavePlayer::LoadCurrentSelectStage(*world), "Stage1");
}

TEST_F(SelectStageTest, AnOpaqueImageStoresTheStageAndRequestsTheLoadDuringThePress) {
    open();
    // Made opaque before the press, so there is nothing to fade: the name is stored inside the
    // call, with no frame stepped. The load itself is still pending then.
    black().color.a = 1;
    pressStage(1);
    EXPECT_EQ(SavePlayer::LoadCurrentSelectStage(*world), "Stage1");
    EXPECT_TRUE(world->sceneLoadPending());
}

TEST_F(SelectStageTest, RepeatedNamesEachStoreTheirRewardAndTheLaterWins) {
    open();
    auto& table = SelectStage::instance->stage;
    // The copy keeps the name Stage2 and goes to the end of the table. The walk does not stop at
    // the first match: it stores 100 for the second entry, then 999 for the copy.
    table.push_back(table[1]);
    table.back().moneyReward = 999;
    SelectStage::instance->LoadScene("Match", "Stage2");  // both entries are locked
    EXPECT_EQ(SavePlayer::LoadReward(*world), 999);
    EXPECT_FALSE(world->sceneLoadPending());
}

// A reward or a stage name that did not reach the save would leave the previous stage's there for
// the win to pay or pass: the stage is not started, with one line, and the next press starts it.
TEST_F(SelectStageTest, AStageWhoseRewardOrNameCouldNotBeSavedIsNotStarted) {
    world->store().setInt("Reward", 250);  // the last stage played
    open();
    engine::Log::instance().clear();
    // Armed right before the press, because the count runs from here: the enemy's write is the
    // first statement, the reward's the second. The 0 after the press disarms it, so the retry can
    // save.
    engine::SettingsStore::failStatementForTest(2);  // the reward's write, after the enemy's
    pressStage(1);
    engine::SettingsStore::failStatementForTest(0);
    for (int i = 0; i < 30; ++i) world->step();
    EXPECT_EQ(world->activeSceneName(), "GameScene");
    // The old 250 is still there, which is why the stage must not start: a win would pay that
    // instead of 60.
    EXPECT_EQ(SavePlayer::LoadReward(*world), 250);
    EXPECT_EQ(engine::Log::instance().count("The reward of the stage \"Stage1\" could not be saved; the stage is not started"), 1);
    pressStage(1);
    for (int i = 0; i < 30 && world->activeSceneName() == "GameScene"; ++i) world->step();
    EXPECT_EQ(world->activeSceneName(), "Match");
    EXPECT_EQ(SavePlayer::LoadReward(*world), 60);

    // The stage's name is written once the screen is black: a failure there opens the screen again.
    world->store().setText("CurrentStageName", "Stage1");
    // Winning Stage1 opens Stage2; a locked stage would never get as far as storing its name.
    world->store().setInt("Stage1", 1);
    open();
    engine::Log::instance().clear();
    pressStage(2);
    int frames = 0;
    // Stops on the frame that reaches full black. The name is written on the next one, so the
    // failure is armed between the two; armed earlier, it would hit the press's own writes.
    for (; black().color.a < 1 && frames < 60; ++frames) world->step();
    engine::SettingsStore::failStatementForTest(1);  // the name's write, on the frame that found the screen black
    world->step();
    engine::SettingsStore::failStatementForTest(0);
    // Enough frames for the screen to clear and for a late load to show itself.
    for (int i = 0; i < 30; ++i) world->step();
    EXPECT_EQ(world->activeSceneName(), "GameScene");
    EXPECT_EQ(SavePlayer::LoadCurrentSelectStage(*world), "Stage1");
    EXPECT_EQ(black().color.a, 0) << "the screen is open again";
    EXPECT_EQ(engine::Log::instance().count("The stage \"Stage2\" could not be saved as the one played; the stage is not started"), 1);
}

TEST_F(SelectStageTest, BackLeavesTheStoredStageAlone) {
    world->store().setText("CurrentStageName", "Stage2");
    open();
    ASSERT_TRUE(engine::callOperation(*SelectStage::instance, "BackScene"));
    // Leaving goes through a fade as well, so the scene changes some frames after the call; 30 is
    // a bound that keeps a failure from looping for ever.
    for (int i = 0; i < 30 && world->activeSceneName() == "GameScene"; ++i) world->step();
    EXPECT_EQ(world->activeSceneName(), "Mainmenu");
    EXPECT_EQ(SavePlayer::LoadCurrentSelectStage(*world), "Stage2");
    EXPECT_EQ(SelectStage::instance, nullptr) << "the screen is gone with its scene";
}

}  // namespace
