// Play requests, transitions, bool parameters and the order in which animators advance.
#include <gtest/gtest.h>

#include "platform/base/log.h"
#include "probes.h"

using namespace animtest;

namespace {

// machine.json: A (1 s, loop, default), B (0.5 s), C (1 s, loop), D (1 s), Held (2 s).
//   * -> Held when Stop; A -> B when Go and Also; B -> A when Back; B -> C at exit time 1;
//   C -> D when Go at exit time 0.5; D -> D when Also at exit time 0.5.
class StateMachine : public ::testing::Test {
protected:
    void SetUp() override {
        engine::Log::instance().clear();
        deliveries().clear();
    }
    engine::Animator& machine(const std::vector<std::string>& components = {}) {
        return animatorOf(addAnimated(world, "Subject", "machine", components));
    }
    // Steps one frame of `dt` for each entry and returns the state after each.
    std::vector<std::string> run(engine::Animator& a, const std::vector<float>& steps) {
        std::vector<std::string> states;
        for (float dt : steps) {
            world.step(dt);
            states.push_back(a.CurrentStateName());
        }
        return states;
    }
    engine::World world{fixtureConfig()};
};

using States = std::vector<std::string>;

TEST_F(StateMachine, DefaultStateIsEnteredAtTheFirstUpdate) {
    engine::Animator& a = machine();
    EXPECT_EQ(a.CurrentStateName(), "");
    EXPECT_FALSE(a.IsName("A"));
    EXPECT_EQ(a.CurrentLength(), 0);
    world.step(0.25f);
    EXPECT_TRUE(a.IsName("A"));
    EXPECT_FLOAT_EQ(a.NormalizedTime(), 0.25f);
}

TEST_F(StateMachine, PlayBeforeTheFirstUpdateReplacesTheDefaultState) {
    engine::Animator& a = machine();
    a.Play("B");
    EXPECT_EQ(run(a, {0.125f}), States{"B"});
}

TEST_F(StateMachine, AStateTestAfterAPlayRequestSeesThePreviousStateUntilTheAnimationPhase) {
    engine::Animator& a = machine({"TestPlayer"});
    auto& player = *a.getComponent<TestPlayer>();
    world.step(0.25f);
    player.request = "B";  // played in the next frame's per-frame call
    world.step(0.25f);
    EXPECT_EQ(player.stateAfterPlay, "A");
    EXPECT_FLOAT_EQ(player.lengthAfterPlay, 1.0f);
    EXPECT_TRUE(a.IsName("B"));
    EXPECT_FLOAT_EQ(a.CurrentLength(), 0.5f);
    EXPECT_FLOAT_EQ(a.NormalizedTime(), 0.5f) << "a played state starts at 0 and advances in that update";
}

TEST_F(StateMachine, ATransitionNeedsAllItsConditions) {
    engine::Animator& a = machine();
    world.step(0.125f);
    a.SetBool("Go", true);
    EXPECT_EQ(run(a, {0.125f}), States{"A"});
    a.SetBool("Also", true);
    EXPECT_EQ(run(a, {0.125f}), States{"B"});
}

TEST_F(StateMachine, AtMostOneTransitionPerUpdate) {
    engine::Animator& a = machine();
    world.step(0.125f);
    for (const char* p : {"Go", "Also", "Back"}) a.SetBool(p, true);
    // A -> B and B -> A both hold: one hop per update.
    EXPECT_EQ(run(a, {0.125f, 0.125f, 0.125f}), (States{"B", "A", "B"}));
}

TEST_F(StateMachine, ANonLoopingStateLeavesAtItsExitTimeAndHoldsItsEndMeanwhile) {
    engine::Animator& a = machine();
    a.Play("D");
    world.step(0.75f);
    world.step(0.75f);
    EXPECT_TRUE(a.IsName("D"));
    EXPECT_FLOAT_EQ(a.NormalizedTime(), 1.0f) << "held at its end";
    a.Play("B");  // B -> C at exit time 1 (B is 0.5 s)
    EXPECT_EQ(run(a, {0.25f, 0.125f, 0.125f}), (States{"B", "B", "C"}));
}

TEST_F(StateMachine, ALoopingStateTakesAnExitTimeTransitionOnlyWhenACycleCrossesIt) {
    engine::Animator& a = machine();
    a.Play("C");
    world.step(0.75f);  // past 0.5 while Go is still false
    a.SetBool("Go", true);
    EXPECT_EQ(run(a, {0.125f, 0.5f, 0.25f}), (States{"C", "C", "D"}));  // 0.875, 1.375, then 1.625 crosses 1.5
}

TEST_F(StateMachine, ATransitionFromTheStateItselfRestartsIt) {
    engine::Animator& a = machine();
    a.Play("D");
    a.SetBool("Also", true);
    world.step(0.25f);
    EXPECT_FLOAT_EQ(a.NormalizedTime(), 0.25f);
    world.step(0.25f);  // reaches 0.5: D -> D
    EXPECT_TRUE(a.IsName("D"));
    EXPECT_FLOAT_EQ(a.NormalizedTime(), 0.0f);
}

TEST_F(StateMachine, ATransitionFromAnyStateHoldsItsTargetWithoutRestartingIt) {
    engine::Animator& a = machine();
    world.step(0.125f);
    a.SetBool("Stop", true);
    EXPECT_EQ(run(a, {0.25f}), States{"Held"});
    world.step(0.5f);
    world.step(0.5f);
    EXPECT_TRUE(a.IsName("Held"));
    EXPECT_FLOAT_EQ(a.NormalizedTime(), 0.5f) << "not restarted while it is current";
    a.Play("A");  // played, then taken back by the transition from any state in the same update
    EXPECT_EQ(run(a, {0.25f}), States{"Held"});
    EXPECT_FLOAT_EQ(a.NormalizedTime(), 0.0f);
}

TEST_F(StateMachine, BoolParametersStartAtTheirDefaults) {
    engine::Animator& a = machine();
    EXPECT_FALSE(a.GetBool("Go"));
    a.SetBool("Go", true);
    EXPECT_TRUE(a.GetBool("Go"));
}

TEST_F(StateMachine, UnknownNamesLogAnErrorNamingTheObjectAndChangeNothing) {
    engine::Animator& a = machine();
    world.step(0.125f);
    struct Call {
        const char* what;
        std::function<void()> call;
        const char* name;
    };
    const Call calls[] = {
        {"Play", [&] { a.Play("Slash_Up"); }, "\"Slash_Up\""},
        {"SetBool", [&] { a.SetBool("IsDaed", true); }, "\"IsDaed\""},
        {"GetBool", [&] { EXPECT_FALSE(a.GetBool("Evade")); }, "\"Evade\""},
    };
    for (const Call& c : calls) {
        SCOPED_TRACE(c.what);
        engine::Log::instance().clear();
        c.call();
        ASSERT_EQ(engine::Log::instance().lines().size(), 1u);
        const engine::LogLine& line = engine::Log::instance().lines()[0];
        EXPECT_EQ(line.level, engine::LogLevel::Error);
        EXPECT_NE(line.text.find("Subject"), std::string::npos) << line.text;
        EXPECT_NE(line.text.find(c.name), std::string::npos) << line.text;
    }
    world.step(0.125f);
    EXPECT_TRUE(a.IsName("A"));
}

TEST_F(StateMachine, AnAnimatorWhoseControllerFailsToLoadLogsItAndStaysInert) {
    engine::Animator& a = animatorOf(addAnimated(world, "Broken", "bad_duplicate"));
    EXPECT_TRUE(engine::Log::instance().contains("bad_duplicate.json"));
    engine::Log::instance().clear();
    a.Play("Idle");
    a.SetBool("Block", true);
    world.step(0.25f);
    EXPECT_FALSE(a.IsName("Idle"));
    EXPECT_EQ(a.CurrentLength(), 0);
    EXPECT_TRUE(engine::Log::instance().lines().empty()) << "the load error is reported once";
}

TEST_F(StateMachine, AnimatorsAdvanceInHierarchyOrderWhenActiveAndEnabled) {
    // Created in the order B, A, Kid (under B), Hidden (inactive), Off (animator disabled);
    // the hierarchy order is B, Kid, A.
    engine::GameObject& b = addAnimated(world, "B", "events");
    engine::GameObject& a = addAnimated(world, "A", "events");
    addAnimated(world, "Kid", "events", {"TestMarks"}, &b);
    addAnimated(world, "Hidden", "events", {"TestMarks"}, nullptr, /*active=*/false);
    animatorOf(addAnimated(world, "Off", "events")).enabled = false;
    world.step(0.125f);
    EXPECT_EQ(deliveries(), (std::vector<std::string>{"B:t0", "Kid:t0", "A:t0"}));

    // The order follows a move, and a new animator takes its place in it at once.
    a.setAsFirstSibling();
    addAnimated(world, "New", "events", {"TestMarks"}, &a);
    deliveries().clear();
    world.step(0.125f);
    EXPECT_EQ(deliveries(), (std::vector<std::string>{"A:t25", "New:t0", "B:t25", "Kid:t25"}));
}

TEST_F(StateMachine, TheEngineTimeScaleFreezesAnimation) {
    engine::Animator& a = machine();
    world.step(0.25f);
    world.setTimeScale(0);
    world.step(0.25f);
    EXPECT_FLOAT_EQ(a.NormalizedTime(), 0.25f);
}

}  // namespace
