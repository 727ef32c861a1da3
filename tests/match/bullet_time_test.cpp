// The game time scale and the bullet-time window of the battle manager.
#include <gtest/gtest.h>

#include "combat/game_manager.h"
#include "fixture.h"
#include "platform/scene/describe.h"

using matchtest::runFor;

namespace {

// A manager on its own: no fighters to spawn, but its clock runs all the same.
class BulletTime : public ::testing::Test {
protected:
    void SetUp() override {
        world = matchtest::makeWorld(SD_TEST_DATA_DIR);
        world->instantiateJson(engine::Json::parse(R"({"name": "GameManager", "components": [{"type": "GameManager"}]})"),
                               "test", nullptr);
        world->step();
        manager = GameManager::instance;
        ASSERT_NE(manager, nullptr);
    }

    // Runs until the window closes (at most `limit` seconds) and returns the engine time then.
    double timeWindowCloses(double limit) {
        const double end = world->time().time + limit;
        while (manager->isBulletTime && world->time().time < end) world->step();
        return world->time().time;
    }

    std::unique_ptr<engine::World> world;
    GameManager* manager = nullptr;
};

TEST_F(BulletTime, ScaleIsOneOnceTheClockRunsAndFollowsTheFlagOneStepLater) {
    EXPECT_FLOAT_EQ(manager->scaleTimeInGame, 1.0f);
    EXPECT_FALSE(manager->isBulletTime);
    manager->ActiveBulletTime(0.5f);
    EXPECT_TRUE(manager->isBulletTime) << "the window opens inside the call";
    EXPECT_FLOAT_EQ(manager->scaleTimeInGame, 1.0f);
    world->step();
    EXPECT_FLOAT_EQ(manager->scaleTimeInGame, 0.1f);
    timeWindowCloses(1);
    // The scale routine was started before the wait, so it stepped before the flag dropped.
    EXPECT_FLOAT_EQ(manager->scaleTimeInGame, 0.1f);
    world->step();
    EXPECT_FLOAT_EQ(manager->scaleTimeInGame, 1.0f);
}

TEST_F(BulletTime, TheLatestActivationDecidesTheEnd) {
    struct Case {
        float first, second;  // durations at t = 0 and t = 0.5
        double end;           // seconds after the first activation
    };
    const Case cases[] = {{1, 2, 2.5}, {2, 1, 1.5}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.first) + " then " + std::to_string(c.second));
        const double t0 = world->time().time;
        manager->ActiveBulletTime(c.first);
        runFor(*world, 0.5);
        manager->ActiveBulletTime(c.second);
        const double closed = timeWindowCloses(5) - t0;
        EXPECT_NEAR(closed, c.end, world->fixedDelta() * 1.5);
        runFor(*world, 3);
        EXPECT_FALSE(manager->isBulletTime) << "the stopped wait changes nothing later";
    }
}

TEST_F(BulletTime, FrozenEngineTimeHoldsTheWindowWhileTheScaleKeepsStepping) {
    manager->ActiveBulletTime(1);
    runFor(*world, 0.5);
    world->setTimeScale(0);
    for (int i = 0; i < 600; ++i) world->step();
    EXPECT_TRUE(manager->isBulletTime);
    EXPECT_FLOAT_EQ(manager->scaleTimeInGame, 0.1f);
    // The enemy's guard timer may clear the flag at any time; the scale follows even while frozen.
    manager->isBulletTime = false;
    world->step();
    EXPECT_FLOAT_EQ(manager->scaleTimeInGame, 1.0f);
    manager->isBulletTime = true;
    world->setTimeScale(1);
    const double t = world->time().time;
    EXPECT_NEAR(timeWindowCloses(2) - t, 0.5, world->fixedDelta() * 1.5) << "only the unfrozen half second was left";
}

TEST_F(BulletTime, ClearingTheFlagEarlyEndsTheSlowMotionForGood) {
    manager->ActiveBulletTime(2);
    runFor(*world, 0.5);
    manager->isBulletTime = false;
    world->step();
    EXPECT_FLOAT_EQ(manager->scaleTimeInGame, 1.0f);
    runFor(*world, 2);
    EXPECT_FALSE(manager->isBulletTime);
    EXPECT_FLOAT_EQ(manager->scaleTimeInGame, 1.0f);
}

}  // namespace
