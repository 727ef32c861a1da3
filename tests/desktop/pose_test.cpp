// Pose keys as the renderer samples them: interpolated between the two keys around the time,
// held before the first and after the last, per part.
#include <gtest/gtest.h>

#ifdef SD_HAS_DESKTOP
#include "backend/gl/pose.h"

namespace {

using engine::Vec3;

engine::AnimationStateData slash() {
    engine::AnimationStateData s;
    s.name = "Slash_UP";
    s.length = 1;
    // Sorted by time, as the controller loader leaves them.
    s.poses = {{0.0f, "ArmR", {0, 0, 0}, {0, 0, 0}},
               {0.25f, "Head", {10, 0, 0}, {0, 0.5f, 0}},
               {0.5f, "ArmR", {0, 90, 0}, {0, 1, 0}},
               {1.0f, "ArmR", {0, 90, 0}, {0, 1, 2}}};
    return s;
}

float yawOf(engine::Quat q) { return engine::toEulerDegrees(q).y; }

TEST(PoseSampling, InterpolatesAndHoldsPerPart) {
    struct Case {
        float time;
        float armYaw;
        Vec3 armOffset;
    };
    const Case cases[] = {
        {-1.0f, 0, {0, 0, 0}},     // before the first key: held
        {0.0f, 0, {0, 0, 0}},
        {0.25f, 45, {0, 0.5f, 0}}, // halfway between the first two keys, the rotation too
        {0.5f, 90, {0, 1, 0}},
        {0.75f, 90, {0, 1, 1}},
        {3.0f, 90, {0, 1, 2}},     // after the last key: held
    };
    engine::AnimationStateData state = slash();
    for (const Case& c : cases) {
        std::vector<sdl::PartPose> poses;
        sdl::samplePoses(state, c.time, poses);
        ASSERT_EQ(poses.size(), 2u) << "one pose per part at t=" << c.time;
        const sdl::PartPose* arm = *poses[0].part == "ArmR" ? &poses[0] : &poses[1];
        const sdl::PartPose* head = *poses[0].part == "Head" ? &poses[0] : &poses[1];
        EXPECT_NEAR(yawOf(arm->rotation), c.armYaw, 1e-3f) << "t=" << c.time;
        EXPECT_NEAR(glm::distance(arm->offset, c.armOffset), 0.0f, 1e-5f) << "t=" << c.time;
        // A part with one key keeps it throughout.
        EXPECT_NEAR(engine::toEulerDegrees(head->rotation).x, 10, 1e-3f);
        EXPECT_EQ(head->offset, Vec3(0, 0.5f, 0));
    }
}

TEST(PoseSampling, AppendsAfterWhatIsAlreadyThere) {
    // The renderer keeps the poses of enclosing animators in the same list.
    engine::AnimationStateData state = slash();
    std::vector<sdl::PartPose> poses;
    std::string outer = "ArmR";
    poses.push_back({&outer, engine::identityRotation(), Vec3(9)});
    sdl::samplePoses(state, 0.5f, poses);
    ASSERT_EQ(poses.size(), 3u);
    EXPECT_EQ(poses[0].offset, Vec3(9)) << "untouched";
    EXPECT_EQ(*poses[1].part, "ArmR");
    EXPECT_EQ(poses[1].offset, Vec3(0, 1, 0));
}

}  // namespace
#endif
