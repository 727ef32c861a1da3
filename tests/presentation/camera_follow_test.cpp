// The battle camera: following and looking at the fighters, and the directional shake.
#include <gtest/gtest.h>

#include <cmath>

#include "fixture.h"
#include "presentation/camera_follow.h"

using engine::Vec3;
using presentationtest::build;
using presentationtest::runFor;

namespace {

class BattleCamera : public ::testing::Test {
protected:
    void makeCamera(const std::string& fields) {
        world = presentationtest::makeWorld(assets);
        build(*world, R"({"name": "@Player", "position": [0, 0, 0]})");
        build(*world, R"({"name": "@Enemy", "position": [0, 0, 4]})");
        build(*world, R"({"name": "Camera", "position": [0, 5, -10], "components": [{"type": "CameraFollow",
            "nameRootPlayer": "@Player", "nameRootEnemy": "@Enemy", )" + fields + "}]}");
        camera = world->find("Camera");
        world->step();
        follow = CameraFollow::instance;
        ASSERT_NE(follow, nullptr);
    }

    // The shake writes amplitude × sin(phase); the first step runs inside the call with phase
    // frequency × the last frame's delta.
    Vec3 amplitudeSeenAfterShake(DirectionTouch d, float power) {
        follow->ShakeDirection(d, power, 1, 5);
        float s = std::sin(5 * world->time().deltaTime);
        return {follow->offsetLookAt.x / s, follow->offsetLookAt.y / s, 0};
    }

    presentationtest::TempAssets assets;
    std::unique_ptr<engine::World> world;
    engine::GameObject* camera = nullptr;
    CameraFollow* follow = nullptr;
};

TEST_F(BattleCamera, ShakeAmplitudeByDirectionKeepsTheOtherAxisFromTheLastShake) {
    struct Case {
        DirectionTouch direction;
        float x, y;
    };
    // Before each case an Up_Left shake of 0.6 leaves the amplitude at (0.3, 0.3); the case shakes
    // with power -0.4, which acts as 0.4.
    const Case cases[] = {
        {DirectionTouch::Up, 0.3f, 0.4f},          {DirectionTouch::Down, 0.3f, -0.4f},
        {DirectionTouch::Left, 0.4f, 0.3f},        {DirectionTouch::Right, -0.4f, 0.3f},
        {DirectionTouch::Up_Left, 0.2f, 0.2f},     {DirectionTouch::Up_Right, -0.2f, 0.2f},
        {DirectionTouch::Down_Left, 0.2f, -0.2f},  {DirectionTouch::Down_Right, -0.2f, -0.2f},
        {DirectionTouch::Null, 0.3f, 0.3f},        {static_cast<DirectionTouch>(42), 0.3f, 0.3f},
    };
    makeCamera(R"("damping": 2, "maxDamping": 2)");
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.direction));
        amplitudeSeenAfterShake(DirectionTouch::Up_Left, 0.6f);
        Vec3 a = amplitudeSeenAfterShake(c.direction, -0.4f);
        EXPECT_NEAR(a.x, c.x, 1e-4);
        EXPECT_NEAR(a.y, c.y, 1e-4);
    }
}

TEST_F(BattleCamera, SwingGoesTowardTheHitThenBackAndComesToRestAtZero) {
    makeCamera(R"("damping": 4, "maxDamping": 4, "offsetLookAt": [0, 0, 0])");
    follow->ShakeDirection(DirectionTouch::Left, 0.3f, 1, 5);
    runFor(*world, 0.3);
    EXPECT_GT(follow->offsetLookAt.x, 0.25f) << "near the peak after about 0.31 s";
    EXPECT_FLOAT_EQ(follow->offsetLookAt.y, 0);
    runFor(*world, 0.45);
    EXPECT_LT(follow->offsetLookAt.x, -0.15f) << "past the crossing at about 0.63 s";
    runFor(*world, 10);
    EXPECT_EQ(follow->offsetLookAt, Vec3(0, 0, 0));
}

TEST_F(BattleCamera, NullShakeBeforeAnyOtherStillDrawsTheDesignerOffsetToZero) {
    makeCamera(R"("damping": 4, "maxDamping": 4, "offsetLookAt": [0.5, 1, 0.5])");
    follow->ShakeDirection(DirectionTouch::Null, 0.3f, 1, 5);
    // The swing writes zero amplitude into x and y; z is left to the return phase.
    EXPECT_EQ(follow->offsetLookAt, Vec3(0, 0, 0.5f));
    runFor(*world, 1.2);
    EXPECT_GT(follow->offsetLookAt.z, 0.0f);
    EXPECT_LT(follow->offsetLookAt.z, 0.5f);
    runFor(*world, 10);
    EXPECT_EQ(follow->offsetLookAt, Vec3(0, 0, 0));
}

TEST_F(BattleCamera, ZeroDurationSkipsTheSwing) {
    makeCamera(R"("damping": 4, "maxDamping": 4, "offsetLookAt": [0.5, 0, 0])");
    follow->ShakeDirection(DirectionTouch::Up, 0.3f, 0, 5);
    // Straight into the return phase: y never swings, x eases from its designer value.
    EXPECT_FLOAT_EQ(follow->offsetLookAt.y, 0);
    EXPECT_LT(follow->offsetLookAt.x, 0.5f);
    EXPECT_GT(follow->offsetLookAt.x, 0.45f);
}

TEST_F(BattleCamera, FollowsThePlayerAtTheOffsetAndLooksBetweenTheFightersAfterTheDelay) {
    makeCamera(R"("damping": 3, "maxDamping": 6, "offset": [0, 2, -3], "offsetLookAt": [0, 1, 0])");
    runFor(*world, 0.08);
    EXPECT_EQ(camera->position(), Vec3(0, 5, -10)) << "nothing moves before Init, 0.1 s after start";
    runFor(*world, 10);
    Vec3 c = camera->position();
    EXPECT_NEAR(c.x, 0, 1e-3);
    EXPECT_NEAR(c.y, 2, 1e-3);
    EXPECT_NEAR(c.z, -3, 1e-3);
    EXPECT_NEAR(follow->damping, 6, 1e-3) << "damping closes in on maxDamping";
    Vec3 wanted = glm::normalize(Vec3(0, 1, 2) - c);
    EXPECT_GT(glm::dot(camera->forward(), wanted), 0.9999f);
}

TEST_F(BattleCamera, OneFollowStepUsesTheFormulas) {
    makeCamera(R"("damping": 3, "maxDamping": 6, "offset": [0, 2, -3])");
    runFor(*world, 0.1);
    // Step frames until Init has run and the camera has taken its first step.
    while (camera->position() == Vec3(0, 5, -10)) world->step();
    const float dt = world->time().deltaTime;  // fixed step: the smoothed delta equals it
    const float damping = 3 + (6 - 3) * dt;
    EXPECT_NEAR(follow->damping, damping, 1e-5);
    const Vec3 start(0, 5, -10), target(0, 2, -3);
    const Vec3 expected = start + (target - start) * (damping * dt);
    EXPECT_NEAR(camera->position().y, expected.y, 1e-4);
    EXPECT_NEAR(camera->position().z, expected.z, 1e-4);
}

TEST_F(BattleCamera, MissingFighterAtInitLeavesTheCameraStillForTheBattle) {
    world = presentationtest::makeWorld(assets);
    build(*world, R"({"name": "@Player"})");
    build(*world, R"({"name": "Camera", "position": [0, 5, -10], "components": [{"type": "CameraFollow",
        "nameRootPlayer": "@Player", "nameRootEnemy": "@Enemy", "damping": 3, "maxDamping": 3, "offset": [0, 2, -3]}]})");
    world->step();
    runFor(*world, 0.2);
    build(*world, R"({"name": "@Enemy", "position": [0, 0, 4]})");  // too late
    runFor(*world, 2);
    EXPECT_EQ(world->find("Camera")->position(), Vec3(0, 5, -10));
    // Shakes still run; they only change the offset.
    CameraFollow::instance->ShakeDirection(DirectionTouch::Up, 0.3f, 1, 5);
    EXPECT_GT(CameraFollow::instance->offsetLookAt.y, 0);
}

TEST_F(BattleCamera, ZeroDampingNeverMovesAndNeverEndsTheReturn) {
    // The loader refuses a damping that is not positive: the camera's own handling of one is set in code.
    makeCamera(R"("damping": 1, "maxDamping": 1, "offset": [0, 2, -3])");
    follow->damping = 0;
    follow->maxDamping = 0;
    const engine::Quat before = camera->rotation();
    follow->ShakeDirection(DirectionTouch::Up, 0.3f, 0.5f, 5);
    runFor(*world, 0.55);
    const Vec3 left = follow->offsetLookAt;
    EXPECT_NE(left, Vec3(0, 0, 0));
    runFor(*world, 5);
    EXPECT_EQ(follow->offsetLookAt, left);
    EXPECT_EQ(camera->position(), Vec3(0, 5, -10));
    EXPECT_NEAR(std::abs(glm::dot(camera->rotation(), before)), 1.0f, 1e-6);
}

}  // namespace
