// The table from direction to animation state, seen through each play operation.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "core/vocabulary.h"
#include "platform/systems/animation.h"
#include "platform/scene/world.h"

namespace {

using D = DirectionTouch;

/// An animator on a controller that has every slash, damage, parry and reflect state.
class AnimationDirectionTest : public ::testing::Test {
protected:
    // The controller name is set before awake() and one frame is stepped before the check. The
    // assertion on Idle fixes the starting point that every test in this fixture relies on.
    void SetUp() override {
        engine::WorldConfig cfg;
        cfg.assetsDir = std::string(SD_TEST_DATA_DIR) + "/fixtures";
        world = std::make_unique<engine::World>(std::move(cfg));
        animator = &world->createObject("Fighter").addComponent<engine::Animator>();
        animator->controller = "every_name";
        animator->awake();
        world->step();
        ASSERT_TRUE(animator->IsName("Idle"));
    }

    /// The state after `play` and one animation update, then back to Idle.
    std::string playedBy(const std::function<void(engine::Animator&)>& play) {
        // Play takes effect in the following step, so the state is read only after it. The name is
        // copied into a string before the return to Idle changes the current state.
        play(*animator);
        world->step();
        std::string name = animator->CurrentStateName();
        // Going back to Idle keeps the calls independent: a play operation that did nothing would
        // report "Idle", not the name left by the previous call.
        animator->Play("Idle");
        world->step();
        return name;
    }

    std::unique_ptr<engine::World> world;
    engine::Animator* animator = nullptr;
};

// One direction and the state expected from each operation. Only the damage column mirrors, and
// only for the pure sides: Left expects Damage_Right, while Up_Left keeps its side with
// Damage_Left_UP.
struct Row {
    D direction;
    const char* slash;
    const char* damage;
    const char* reflect;
};

const Row kRows[] = {
    {D::Up, "Slash_UP", "Damage_UP", "Reflect_UP"},
    {D::Down, "Slash_Down", "Damage_Down", "Reflect_Down"},
    {D::Left, "Slash_Left", "Damage_Right", "Reflect_Left"},
    {D::Right, "Slash_Right", "Damage_Left", "Reflect_Right"},
    {D::Up_Left, "Slash_Left_UP", "Damage_Left_UP", "Reflect_Left_UP"},
    {D::Up_Right, "Slash_Right_UP", "Damage_Right_UP", "Reflect_Right_UP"},
    {D::Down_Left, "Slash_Left_Down", "Damage_Left_Down", "Reflect_Left_Down"},
    {D::Down_Right, "Slash_Right_Down", "Damage_Right_Down", "Reflect_Right_Down"},
};

TEST_F(AnimationDirectionTest, EachDirectionPlaysItsSlashDamageAndReflectState) {
    AnimationDirection& names = AnimationDirection::Instance();
    for (const Row& row : kRows) {
        SCOPED_TRACE(engine::enumName(row.direction));
        EXPECT_EQ(playedBy([&](engine::Animator& a) { names.PlayAttackAnimation(a, row.direction); }), row.slash);
        EXPECT_EQ(playedBy([&](engine::Animator& a) { names.PlayDamageAnimation(a, row.direction); }), row.damage);
        EXPECT_EQ(playedBy([&](engine::Animator& a) { names.PlayReflectAnimation(a, row.direction); }), row.reflect);
    }
    // Block and death take no direction, so one call each outside the loop covers them.
    EXPECT_EQ(playedBy([&](engine::Animator& a) { names.PlayBlockAnimation(a); }), "BlockDamage");
    EXPECT_EQ(playedBy([&](engine::Animator& a) { names.PlayDeadAnimation(a); }), "Dead");
}

TEST_F(AnimationDirectionTest, NullAndOutOfRangeDirectionsLeaveTheStateMachineAlone) {
    AnimationDirection& names = AnimationDirection::Instance();
    // The test starts from a slash, not Idle, so that both a change of state and a restart of the
    // same state would show.
    animator->Play("Slash_Down");
    world->step();
    for (D d : {D::Null, static_cast<D>(9), static_cast<D>(-1)}) {
        names.PlayAttackAnimation(*animator, d);
        names.PlayDamageAnimation(*animator, d);
        names.PlayReflectAnimation(*animator, d);
    }
    // Sampled after the ignored calls but before the step that would carry out a pending request.
    // A restart would bring the time back to about this value, one frame into the slash, instead
    // of past it.
    const float before = animator->NormalizedTime();
    world->step();
    EXPECT_EQ(animator->CurrentStateName(), "Slash_Down");
    EXPECT_GT(animator->NormalizedTime(), before) << "no restart was requested either";
}

// Reads the table directly, so it needs no world or animator. Parry_UP is the one name checked
// here that the play tests above do not reach.
TEST(AnimationDirectionTable, TheFirstReadAlreadyHoldsTheDefaultNames) {
    const AnimationDirection& names = AnimationDirection::Instance();
    EXPECT_EQ(&names, &AnimationDirection::Instance()) << "one table for the process";
    EXPECT_EQ(names.animSlashRightUpName, "Slash_Right_UP");
    EXPECT_EQ(names.animDamageLeftDownName, "Damage_Left_Down");
    EXPECT_EQ(names.animParryUpName, "Parry_UP");
    EXPECT_EQ(names.animReflectRightDownName, "Reflect_Right_Down");
    EXPECT_EQ(names.animBlockName, "BlockDamage");
    EXPECT_EQ(names.animDeadName, "Dead");
}

}  // namespace
