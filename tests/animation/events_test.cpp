// When animation events fire, and how they reach the components of the animated object.
#include <gtest/gtest.h>

#include "platform/base/log.h"
#include "probes.h"

using namespace animtest;

namespace {

// Steps small worlds through fixture controllers by chosen deltas and compares what the animation
// events left behind with exact lists. The table-driven test reads the marks kept by one object's
// TestMarks, while the AnimationDelivery tests read deliveries(), the list shared by the probe
// components. Both depend on order: events follow clip time, then file order, and the components
// of an object answer in the order they were added. State names, event times and arguments come
// from the JSON fixtures, so a change there moves the expected values here.
struct CrossingCase {
    const char* what;
    const char* state;
    float animatorSpeed;
    std::vector<float> steps;             // one frame's delta each
    std::vector<std::string> marksByStep;  // the marks each step fires; one entry for all when `whole`
    // Set for long runs of tiny steps, where the exact frame of an event matters less than its
    // order and how often it fires.
    bool whole = false;
};

// With dt 1/60 and animator speed 0.1, 660 frames advance a clip by 1.1 s, just past the end of a
// 1 s clip, and 1320 frames advance it by 2.2 s.
std::vector<float> repeated(float dt, int frames) { return std::vector<float>(static_cast<size_t>(frames), dt); }

// events.json: "Once" (1 s) has marks at 0, 0.25, 0.5 twice (a, b in file order) and 1; "Loop"
// (1 s, looping) at 0, 0.25 and 0.75; "Fast" (state speed 2) at 0.5.
const CrossingCase kCrossings[] = {
    {"one step crosses several events, the end fires once, then it holds", "Once", 1, {0.625f, 0.5f, 0.5f},
     {"t0 t25 t50a t50b", "t100", ""}},
    {"an event at the new time fires in that step and not again", "Once", 1, {0.25f, 0.25f}, {"t0 t25", "t50a t50b"}},
    {"zero steps fire nothing, not even time 0", "Once", 1, {0, 0, 0.125f}, {"", "", "t0"}},
    {"animator speed 0 fires nothing", "Once", 0, {0.5f, 0.5f}, {"", ""}},
    {"a wrap fires those after the old time, then those up to the new time", "Loop", 1, {0.5f, 0.625f, 0.125f},
     {"l0 l25", "l75 l0", "l25"}},
    {"a step over several cycles fires each event once", "Loop", 1, {2.5f, 0.5f}, {"l0 l25 l75", "l75 l0"}},
    {"the state's own speed multiplies the step", "Fast", 1, {0.125f, 0.125f}, {"", "f50"}},
    {"speed 0.1 through a whole clip fires each event exactly once", "Once", 0.1f, repeated(1 / 60.0f, 660),
     {"t0 t25 t50a t50b t100"}, true},
    {"speed 0.1 through 2.2 cycles of a loop fires once per cycle", "Loop", 0.1f, repeated(1 / 60.0f, 1320),
     {"l0 l25 l75 l0 l25 l75 l0"}, true},
};

TEST(AnimationEvents, FireOnceWhenPlaybackCrossesTheirTime) {
    for (const CrossingCase& c : kCrossings) {
        SCOPED_TRACE(c.what);
        // A new world for each row keeps playback time and marks from leaking into the next one.
        engine::World world(fixtureConfig());
        engine::GameObject& object = addAnimated(world, "Subject", "events");
        engine::Animator& animator = animatorOf(object);
        auto& marks = object.getComponent<TestMarks>()->marks;
        animator.speed = c.animatorSpeed;
        animator.Play(c.state);
        std::vector<std::string> byStep;
        for (float dt : c.steps) {
            // Emptied before the step so that byStep holds only what this delta fired, with an
            // empty string for a silent step.
            marks.clear();
            // In the wrap row, "Loop" stands at 0.5 and 0.625 takes it to 1.125: the mark at 0.75
            // fires, then the one at 0 of the new cycle, giving "l75 l0".
            world.step(dt);
            byStep.push_back(joined(marks));
        }
        if (c.whole) {
            std::vector<std::string> all;
            // Silent frames are dropped because joined() would still add a space for each empty
            // text after the first mark.
            for (const auto& s : byStep)
                if (!s.empty()) all.push_back(s);
            EXPECT_EQ(std::vector<std::string>{joined(all)}, c.marksByStep);
        } else {
            EXPECT_EQ(byStep, c.marksByStep);
        }
    }
}

class AnimationDelivery : public ::testing::Test {
protected:
    // The log and the deliveries outlive a single test, so leftovers must go before each one. The
    // world member already exists by now, which means messages from its construction are cleared
    // too.
    void SetUp() override {
        engine::Log::instance().clear();
        deliveries().clear();
    }
    engine::World world{fixtureConfig()};
};

TEST_F(AnimationDelivery, EveryAnsweringComponentGetsTheFormThatFitsTheArgument) {
    // delivery.json: CancelBrakeAction with 2 at 0, CancelBrakeAction without argument at 0.25,
    // PlaySound "Sword Swing" at 0.5. TestMarks answers none of them.
    addAnimated(world, "Subject", "delivery", {"TestNoArg", "TestNumber", "TestBoth", "TestText", "TestMarks"});
    const std::vector<std::vector<std::string>> expected = {
        {"TestNoArg.CancelBrakeAction()", "TestNumber.CancelBrakeAction(2)", "TestBoth.CancelBrakeAction(2)"},
        {"TestNoArg.CancelBrakeAction()", "TestNumber.CancelBrakeAction(0)", "TestBoth.CancelBrakeAction()"},
        {"TestText.PlaySound(Sword Swing)"},
    };
    // The clip stands at 0.125, 0.375 and 0.625 after these steps, so each crosses exactly one of
    // the event times 0, 0.25 and 0.5.
    const float steps[] = {0.125f, 0.25f, 0.25f};
    for (size_t i = 0; i < expected.size(); ++i) {
        deliveries().clear();
        world.step(steps[i]);
        EXPECT_EQ(deliveries(), expected[i]) << "step " << i;
    }
    EXPECT_FALSE(engine::Log::instance().contains("Subject")) << "no error for components that do not answer";
}

// TestMarks comes before TestSaboteur, and DestroySelf records nothing itself, so the single entry
// shows that no mark arrived after the destruction.
TEST_F(AnimationDelivery, AHandlerThatDestroysTheObjectEndsDelivery) {
    engine::GameObject& object = addAnimated(world, "Subject", "guard", {"TestMarks", "TestSaboteur"});
    animatorOf(object).Play("SelfDestroy");
    world.step(0.5f);
    EXPECT_EQ(deliveries(), std::vector<std::string>{"Subject:before"});
    world.step(0.5f);
    EXPECT_EQ(world.findIncludingInactive("Subject"), nullptr);
}

TEST_F(AnimationDelivery, AnObjectDestroyedByAnotherAnimatorsEventIsNotAdvanced) {
    // Killer is created first and so advances first; in the other order Victim would record its
    // mark before being destroyed.
    engine::GameObject& killer = addAnimated(world, "Killer", "guard", {"TestSaboteur"});
    addAnimated(world, "Victim", "guard");  // its default state marks "other" at time 0
    animatorOf(killer).Play("KillVictim");
    world.step(0.25f);
    EXPECT_EQ(deliveries(), std::vector<std::string>{"Killer:DestroyVictim"});
}

TEST_F(AnimationDelivery, APlayRequestedByAHandlerEndsTheStepAndTakesEffectNextUpdate) {
    // "Switch" plays "Other" at 0.25, then would mark "same-time" and "later"; its exit-time
    // transition to "Next" (at 0.25) is not taken either.
    engine::GameObject& object = addAnimated(world, "Subject", "guard", {"TestSaboteur", "TestMarks"});
    engine::Animator& animator = animatorOf(object);
    animator.Play("Switch");
    world.step(0.75f);
    // PlayOther adds no delivery of its own, so an empty list means neither remaining mark reached
    // TestMarks.
    EXPECT_TRUE(deliveries().empty());
    EXPECT_EQ(animator.CurrentStateName(), "Switch");
    world.step(0.125f);
    EXPECT_EQ(animator.CurrentStateName(), "Other");
    EXPECT_EQ(deliveries(), std::vector<std::string>{"Subject:other"});
}

}  // namespace
