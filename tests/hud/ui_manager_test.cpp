// The battle HUD: bars and labels from both fighters' stats, and the two screen fades.
#include <gtest/gtest.h>

#include "combat/controller.h"
#include "combat/enemy_controller.h"
#include "combat/game_manager.h"
#include "hud/ui_manager.h"
#include "platform/scene/describe.h"
#include "platform/systems/ui.h"
#include "presentation/fixture.h"

using presentationtest::logCount;
using presentationtest::runFor;

namespace {

// The HUD reads the fighters through the battle manager. The fighters and the manager sit on
// hidden objects, so only the stats matter and none of them starts.
class BattleHud : public ::testing::Test {
protected:
    void SetUp() override {
        // The scene that the fade-out test loads at full black. Its one named object shows that
        // the change really happened.
        assets.write("scenes/Next.json", R"({"objects": [{"name": "NextRoot"}]})");
        world.reset();  // one world at a time: a case may set up afresh
        world = presentationtest::makeWorld(assets);
        presentationtest::loadScene(*world, assets, "Hud", R"(
            {"name": "Fighters", "active": false, "children": [
                {"name": "P", "components": [{"type": "Controller"}, {"type": "Status"}]},
                {"name": "E", "components": [{"type": "EnemyController"}, {"type": "Status"}]},
                {"name": "Manager", "components": [{"type": "GameManager"}]}]},
            {"name": "Canvas", "components": [{"type": "Canvas"}], "children": [
                {"name": "Black", "components": [{"type": "Image", "color": [0, 0, 0, 1]}]},
                {"name": "BarP", "components": [{"type": "Image"}]},
                {"name": "BarE", "components": [{"type": "Image"}]},
                {"name": "LabelP", "components": [{"type": "Text"}]},
                {"name": "LabelE", "components": [{"type": "Text"}]},
                {"name": "Block", "components": [{"type": "Text"}]}]},
            {"name": "Hud", "components": [{"type": "UIManager", "hpPlayer": "Canvas/BarP", "hpEnemy": "Canvas/BarE",
                "hpPlayer_Label": "Canvas/LabelP", "hpEnemy_Label": "Canvas/LabelE", "textBlockUI": "Canvas/Block",
                "blackSceen": "Canvas/Black", "speedFade": 1}]})");
        // The fighters' parent is inactive, so these lookups must include inactive objects. The
        // manager does not start there, which is why its instance and both fighters are set by
        // hand, before the first step lets the HUD read them.
        auto* manager = world->findIncludingInactive("Fighters/Manager")->getComponent<GameManager>();
        GameManager::instance = manager;
        manager->player = world->findIncludingInactive("Fighters/P")->getComponent<Controller>();
        manager->enemy = world->findIncludingInactive("Fighters/E")->getComponent<EnemyController>();
        playerStats = world->findIncludingInactive("Fighters/P")->getComponent<Status>();
        enemyStats = world->findIncludingInactive("Fighters/E")->getComponent<Status>();
        black = world->find("Canvas/Black");
    }
    // The instance points into this fixture's world, which is destroyed after this call. Clearing
    // it keeps a later test from finding a dangling pointer.
    void TearDown() override { GameManager::instance = nullptr; }

    std::string text(const char* path) const { return world->find(path)->getComponent<engine::Text>()->text; }
    float fill(const char* path) const { return world->find(path)->getComponent<engine::Image>()->fillAmount; }
    float alpha() const { return black->getComponent<engine::Image>()->color.a; }
    // Siblings are drawn in order, so the last one lies on top. The canvas has six children: the
    // cover starts at index 0 and is on top at index 5.
    bool coverOnTop() const { return black->siblingIndex() == static_cast<int>(black->parent()->children().size()) - 1; }

    // Declared before the world, so it is destroyed after it and the files outlast the world that
    // reads them.
    presentationtest::TempAssets assets;
    std::unique_ptr<engine::World> world;
    Status* playerStats = nullptr;
    Status* enemyStats = nullptr;
    engine::GameObject* black = nullptr;
};

TEST_F(BattleHud, BarsAndLabelsFollowTheStatsEveryFrame) {
    struct Case {
        int current, max, block;
        // Current over maximum as a fraction: 37 of 45 is about 0.82.
        float fill;
        const char* label;
        const char* blockLabel;
    };
    const Case cases[] = {
        {45, 45, 10, 1.0f, "45/45", "10"},
        {37, 45, 3, 37.0f / 45.0f, "37/45", "3"},
        {0, 45, 0, 0.0f, "0/45", "0"},
        // Not clamped here: a blow can leave negative hit points until the death test.
        {-4, 45, 0, -4.0f / 45.0f, "-4/45", "0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        playerStats->hp = c.max;
        playerStats->currentHp = c.current;
        playerStats->block = c.block;
        // Doubling keeps the enemy's bar equal to the player's but changes its label, 37/45
        // becoming 74/90, so a label wired to the wrong fighter is noticed.
        enemyStats->hp = c.max * 2;
        enemyStats->currentHp = c.current * 2;
        // One step per case is enough, because the HUD must show the new figures on the very next
        // frame.
        world->step();
        EXPECT_FLOAT_EQ(fill("Canvas/BarP"), c.fill);
        EXPECT_FLOAT_EQ(fill("Canvas/BarE"), c.fill);
        EXPECT_EQ(text("Canvas/LabelP"), c.label);
        EXPECT_EQ(text("Canvas/LabelE"), std::to_string(c.current * 2) + "/" + std::to_string(c.max * 2));
        EXPECT_EQ(text("Canvas/Block"), c.blockLabel);
    }
}

TEST_F(BattleHud, FadeInFromBlackThenTheCoverGoesBeneathTheHud) {
    EXPECT_EQ(black->siblingIndex(), 0);
    world->step();
    EXPECT_TRUE(coverOnTop()) << "drawn above the HUD while it fades";
    EXPECT_LT(alpha(), 1.0f);
    // At a fade speed of 1 the cover needs about a second. This stops just short of it, and the
    // further 0.2 seconds below go past it.
    runFor(*world, 0.9);
    EXPECT_GT(alpha(), 0.0f);
    EXPECT_TRUE(coverOnTop());
    runFor(*world, 0.2);
    // The last step of the fade may carry the alpha slightly below zero, so the test does not ask
    // for exactly 0.
    EXPECT_LE(alpha(), 0.0f);
    EXPECT_EQ(black->siblingIndex(), 0) << "beneath the HUD once clear";
}

TEST_F(BattleHud, FadeOutWaitsItsPauseThenShowsTheAdAndLoadsTheSceneInOneStep) {
    struct Case {
        bool adController;
        const char* adCall;  // the line the ad request leaves
    };
    // This fixture has no ad identifiers, so the controller's load fails and its show reports that.
    const Case cases[] = {{true, "Interstitial ad is not ready yet."},
                          {false, "No interstitial ad controller is alive"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.adCall);
        // Builds a fresh world for this case, since the previous one ended in another scene. The
        // first round repeats the setup the framework has already done.
        SetUp();
        if (c.adController) {
            world->instantiateJson(engine::Json::parse(R"({"name": "Ads", "components": [{"type": "AdMobBannerInterstitial"}]})"),
                                   "test", nullptr);
        }
        world->step();
        // Lets the opening fade finish, so the fade-out starts from a clear screen.
        runFor(*world, 1.2);
        ASSERT_LE(alpha(), 0.0f);
        // Kept as measured, because it may lie a little below zero and the pause must leave it
        // exactly unchanged.
        const float clear = alpha();
        const double calledAt = world->time().time;
        UIManager::instance->FadeBlack(3, "Next");
        // Stops 0.05 seconds before the three-second pause ends. The next run of 0.1 crosses that
        // point, so the start of the darkening is pinned from both sides.
        runFor(*world, 2.95);
        EXPECT_EQ(alpha(), clear) << "the screen stays unchanged during the pause";
        EXPECT_EQ(black->siblingIndex(), 0);
        runFor(*world, 0.1);
        EXPECT_TRUE(coverOnTop());
        EXPECT_GT(alpha(), clear);
        // Step to full black: the ad is asked for, and the scene changes, in the same step.
        while (world->activeSceneName() != "Next") {
            ASSERT_EQ(logCount(c.adCall), 0) << "not before full black";
            world->step();
            // Ends the loop with a failure if the scene never changes.
            ASSERT_LT(world->time().time - calledAt, 6) << "the fade-out takes about 1 / speedFade seconds";
        }
        // The pause, about 1 / speedFade seconds of darkening, and the step that finds it black.
        EXPECT_NEAR(world->time().time - calledAt, 3 + 1 + world->fixedDelta(), 2 * world->fixedDelta());
        EXPECT_EQ(logCount(c.adCall), 1);
        EXPECT_NE(world->find("NextRoot"), nullptr);
    }
}

TEST_F(BattleHud, FrozenEngineTimeHoldsAFade) {
    world->step();
    runFor(*world, 0.3);
    const float a = alpha();
    world->setTimeScale(0);
    // Steps are counted here because engine time stands still and could not measure a duration.
    for (int i = 0; i < 300; ++i) world->step();
    EXPECT_EQ(alpha(), a);
    world->setTimeScale(1);
    world->step();
    // The fade resumes from where it was held, on the first step after time runs again.
    EXPECT_LT(alpha(), a);
}

}  // namespace
