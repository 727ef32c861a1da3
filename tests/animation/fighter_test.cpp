// The fixture fighter controller: every state and parameter that fighters play, test and set,
// run headless with its events reaching stand-ins for the relay and the fighter by name.
#include <gtest/gtest.h>

#include "platform/base/log.h"
#include "probes.h"

using namespace animtest;

namespace {

// Drives the "fighter" controller one fixed frame at a time and checks its states, parameters and
// event order. SetUp builds "@Player" with two probes and steps once, so each test starts with the
// default state entered. Tests then request a state or set a bool, step the world, and read the
// animator or deliveries(). A request shows only after a step, so checks of the new state must
// follow one. These suffixes must match the controller's spelling, mixed case included.
const char* const kDirections[] = {"UP", "Down", "Left", "Right", "Right_UP", "Right_Down", "Left_UP", "Left_Down"};

class FighterController : public ::testing::Test {
protected:
    void SetUp() override {
        engine::Log::instance().clear();
        deliveries().clear();
        // The relay probe is listed before the controller probe, which fixes the order of their
        // entries when both answer one event.
        fighter = &animatorOf(addAnimated(world, "@Player", "fighter", {"TestRelayProbe", "TestControllerProbe"}));
        world.step();
    }
    // Steps fixed frames until the fighter is in `state` or `maxFrames` pass; the frames taken.
    int framesUntil(const char* state, int maxFrames) {
        // The state is tested only after a step, as a Play request leaves the old state current
        // until then; testing first would find "Idle" before a slash had begun. The count starts
        // at 1, so -1 cannot be mistaken for a number of frames.
        for (int i = 1; i <= maxFrames; ++i) {
            world.step();
            if (fighter->IsName(state)) return i;
        }
        return -1;
    }
    engine::World world{fixtureConfig()};
    engine::Animator* fighter = nullptr;
};

TEST_F(FighterController, EveryStateTheFightersPlayExists) {
    // Three groups of eight directions plus six single states make 30 names.
    std::vector<std::string> names;
    for (const char* group : {"Slash_", "Damage_", "Reflect_"})
        for (const char* d : kDirections) names.push_back(std::string(group) + d);
    for (const char* n : {"Idle", "EvedeLeft", "EvedeRight", "BlockLoop", "BlockDamage", "Dead"}) names.push_back(n);
    for (const auto& name : names) {
        fighter->Play(name);
        world.step();
        EXPECT_TRUE(fighter->IsName(name)) << name;
    }
    // GetBool also returns false for an unknown name but logs an error, so the empty log checked
    // below is what proves these parameters exist.
    for (const char* p : {"EvedeLeft", "EvedeRight", "Block", "IsDead", "IsBlock"}) EXPECT_FALSE(fighter->GetBool(p)) << p;
    // The streamed text is evaluated only when the check fails, so lines()[0] is not read from an
    // empty log.
    EXPECT_TRUE(engine::Log::instance().lines().empty()) << engine::Log::instance().lines()[0].text;
}

TEST_F(FighterController, ASlashDeliversItsEventsInOrderAndReturnsToIdle) {
    fighter->Play("Slash_Left_UP");
    int frames = framesUntil("Idle", 120);
    // 0.75 s times 60 frames per second is 45 frames, counting the one that enters the slash.
    EXPECT_EQ(frames, 45) << "a 0.75 s slash at 60 frames per second";
    EXPECT_EQ(deliveries(), (std::vector<std::string>{
                                "Relay.PlaySound(Sword Swing)", "Relay.CanBrakeAction()", "Relay.PlayerBrakeAction()",
                                "Relay.CancelBrakeAction()", "Controller.CancelBrakeAction(0)",
                                "Relay.SendDamageToTarget()", "Relay.PlayerCanSwipe()"}));
}

TEST_F(FighterController, ACancelBrakeActionWithANumberReachesBothForms) {
    fighter->Play("Reflect_Right");
    framesUntil("Idle", 60);
    // One event gives two entries: the relay's form takes no argument and drops the 0.5, while the
    // controller's form receives it.
    EXPECT_EQ(deliveries(), (std::vector<std::string>{"Relay.CancelBrakeAction()", "Controller.CancelBrakeAction(0.5)"}));
}

TEST_F(FighterController, DefenceParametersLeadFromIdleAndBack) {
    struct Case {
        const char* parameter;
        const char* state;
    };
    for (const Case& c : {Case{"EvedeLeft", "EvedeLeft"}, Case{"EvedeRight", "EvedeRight"}, Case{"Block", "BlockLoop"}}) {
        SCOPED_TRACE(c.parameter);
        ASSERT_TRUE(fighter->IsName("Idle"));
        // As the player fighter does: true for one frame while free, false in the others.
        fighter->SetBool(c.parameter, true);
        world.step();
        EXPECT_TRUE(fighter->IsName(c.state));
        // Must drop before the wait, since a held "Block" keeps the fighter in "BlockLoop".
        fighter->SetBool(c.parameter, false);
        EXPECT_GT(framesUntil("Idle", 60), 0);
    }
}

TEST_F(FighterController, TheShieldStaysUpWhileBlockHolds) {
    fighter->SetBool("Block", true);
    // 90 frames are 1.5 s, longer than the 60 frames within which the shield comes down once
    // "Block" is false.
    for (int i = 0; i < 90; ++i) world.step();
    EXPECT_TRUE(fighter->IsName("BlockLoop"));
}

TEST_F(FighterController, IsDeadHoldsTheDeadState) {
    fighter->SetBool("IsDead", true);
    fighter->Play("Dead");
    world.step();
    EXPECT_TRUE(fighter->IsName("Dead"));
    fighter->Play("Damage_Left");  // a late hit's animation is taken back at once
    world.step();
    EXPECT_TRUE(fighter->IsName("Dead"));
    for (int i = 0; i < 120; ++i) world.step();
    EXPECT_TRUE(fighter->IsName("Dead"));
    // The clip has reached its end and holds there. If the transition entered "Dead" again on
    // every frame, the time would stay near 0.
    EXPECT_FLOAT_EQ(fighter->NormalizedTime(), 1.0f);
}

}  // namespace
