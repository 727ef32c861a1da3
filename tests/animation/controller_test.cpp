// Loading controller files: what they hold, the per-world cache, and the errors for bad data.
#include <gtest/gtest.h>

#include "probes.h"

using namespace animtest;

namespace {

// Two fixture files are read so that both written-out and defaulted fields are seen. The size
// checks use ASSERT because the lines after them index straight into the vectors; with EXPECT, a
// short list would be read out of range instead of ending the test.
TEST(AnimationController, HoldsTheFileAsWrittenWithEventsAndPosesInTimeOrder) {
    engine::World world(fixtureConfig());
    auto c = engine::loadAnimationController(world, "events");
    ASSERT_EQ(c->states.size(), 3u);
    EXPECT_EQ(c->defaultState, "Once");

    const auto& once = c->states[0];
    EXPECT_EQ(once.clip, "Once") << "the clip defaults to the state's name";
    EXPECT_FALSE(once.loop);
    EXPECT_EQ(once.speed, 1);
    // Only the texts are gathered, so that one comparison checks both number and order. The two
    // events at 0.5 are told apart by their a and b, which pins down that equal times keep the
    // order of the file.
    std::vector<std::string> order;
    for (const auto& e : once.events) order.push_back(e.argument.text);
    EXPECT_EQ(order, (std::vector<std::string>{"t0", "t25", "t50a", "t50b", "t100"}));
    EXPECT_EQ(once.events[0].argument.kind, engine::OpArg::Kind::Text);

    EXPECT_EQ(c->states[1].clip, "loop_clip");
    EXPECT_TRUE(c->states[1].loop);

    const auto& fast = c->states[2];
    EXPECT_EQ(fast.speed, 2);
    ASSERT_EQ(fast.poses.size(), 2u);
    EXPECT_EQ(fast.poses[0].time, 0);
    EXPECT_EQ(fast.poses[0].part, "Arm");
    EXPECT_EQ(fast.poses[0].rotation, engine::Vec3(10, 0, 0));
    EXPECT_EQ(fast.poses[0].offset, engine::Vec3(0, 0.5f, 0));
    EXPECT_EQ(fast.poses[1].offset, engine::Vec3(0, 0, 0));

    // A second controller covers the other argument kinds: the same operation carries the number 2
    // in one event and no argument in the next, and the loader must keep these apart because
    // delivery picks the handler's form by kind.
    auto d = engine::loadAnimationController(world, "delivery");
    EXPECT_EQ(d->defaultState, "Deliver") << "without a default the first state is it";
    EXPECT_EQ(d->states[0].events[0].argument.kind, engine::OpArg::Kind::Number);
    EXPECT_EQ(d->states[0].events[0].argument.number, 2);
    EXPECT_EQ(d->states[0].events[1].argument.kind, engine::OpArg::Kind::None);
}

// The handles are compared, not the contents, so an equal copy would fail the first check. The
// first world is still alive when the second one loads, so the inequality cannot come out wrong
// through reused memory.
TEST(AnimationController, IsLoadedOncePerWorld) {
    engine::World first(fixtureConfig());
    auto a = engine::loadAnimationController(first, "machine");
    EXPECT_EQ(engine::loadAnimationController(first, "machine"), a);
    engine::World second(fixtureConfig());
    EXPECT_NE(engine::loadAnimationController(second, "machine"), a);
}

// One row for each broken fixture. The entry and problem texts are fragments searched for in the
// message, so wording around them may change without touching the table.
struct BadFile {
    const char* file;
    const char* entry;    // the part of the message that names the entry
    const char* problem;  // the part that says what is wrong
};

// An entry combines the position in the file with the names found there, as in transitions[0]
// (Idle -> Nowhere), so the author of a controller can find it either way. A new loader check
// needs a fixture and a row here.
const BadFile kBadFiles[] = {
    {"bad_transition_to", "transitions[0] (Idle -> Nowhere)", "unknown state \"Nowhere\""},
    {"bad_transition_from", "transitions[0] (Nowhere -> Idle)", "unknown state \"Nowhere\""},
    {"bad_default", "defaultState", "unknown state \"Nowhere\""},
    {"bad_parameter", "transitions[0] (Idle -> BlockLoop)", "unknown parameter \"Blcok\""},
    {"bad_zero_length", "state \"Idle\"", "length must be positive"},
    {"bad_negative_length", "state \"Idle\"", "length must be positive"},
    {"bad_event_late", "state \"Slash\", events[0] (Mark)", "outside the state's length"},
    {"bad_event_early", "state \"Slash\", events[0] (Mark)", "outside the state's length"},
    {"bad_duplicate", "state \"Idle\"", "duplicate state"},
    {"bad_operation", "state \"Slash\", events[0] (SendDamageToTargte)", "no component type answers"},
    {"bad_exit_time", "transitions[0] (Slash -> Idle)", "past the end of non-looping state \"Slash\""},
    {"bad_unknown_key", "state \"Idle\"", "unknown key \"looping\""},
    {"bad_self_loop", "transitions[0] (Intro -> Intro)", "restarts it at every update"},
    {"bad_self_loop_looping", "transitions[0] (Idle -> Idle)", "restarts it at every update"},
    {"bad_instant_ring", "transitions", "the states Ready -> Set -> Ready pass each other on at exit time 0"},
    {"bad_any_state_ring", "transitions", "the states Idle -> Dead -> Idle pass each other on"},
    {"no_such_controller", "", ""},
};

TEST(AnimationController, BadDataFailsWithAMessageNamingTheFileAndTheEntry) {
    for (const BadFile& bad : kBadFiles) {
        SCOPED_TRACE(bad.file);
        // Controllers are cached per world, so a fresh world for each row keeps one load from
        // affecting the next.
        engine::World world(fixtureConfig());
        try {
            engine::loadAnimationController(world, bad.file);
            // Reached only when the load did not throw. ADD_FAILURE does not leave the loop, so
            // the remaining rows still run; an exception of another type is not caught here and
            // ends the whole test.
            ADD_FAILURE() << "loaded";
        } catch (const engine::LoadError& e) {
            std::string message = e.what();
            // The path is rebuilt from the row, for example animation/bad_default.json, so the
            // message must give folder and extension as well as the name.
            EXPECT_NE(message.find(std::string("animation/") + bad.file + ".json"), std::string::npos) << message;
            EXPECT_NE(message.find(bad.entry), std::string::npos) << message;
            EXPECT_NE(message.find(bad.problem), std::string::npos) << message;
        }
    }
}

}  // namespace
