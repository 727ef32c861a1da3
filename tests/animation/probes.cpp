/*
 * Builds animated test objects from JSON and supplies components that write down each event they
 * answer. An event reaches a probe through the operation names listed in its describe(), and the
 * handler appends a line to the one list behind deliveries(). Tests clear that list, step a world
 * and compare the lines, so the exact text written here is part of what they expect. TestSaboteur
 * instead changes the world or the animator from inside a handler, and TestPlayer acts in its
 * per-frame update.
 */
#include "platform/scene/describe.h"
#include "probes.h"

#include <sstream>

namespace animtest {

// The list is created on the first call and lasts for the whole process, shared by all worlds and
// tests. Callers get a reference and clear it themselves.
std::vector<std::string>& deliveries() {
    static std::vector<std::string> seen;
    return seen;
}

engine::WorldConfig fixtureConfig() {
    engine::WorldConfig config;
    // Adjacent string literals are merged by the compiler, so SD_TEST_DATA_DIR must expand to a
    // quoted literal.
    config.assetsDir = SD_TEST_DATA_DIR "/fixtures";
    return config;
}

engine::GameObject& addAnimated(engine::World& world, const std::string& name, const std::string& controller,
                                const std::vector<std::string>& components, engine::GameObject* parent, bool active) {
    engine::Json comps = engine::Json::array({{{"type", "Animator"}, {"controller", controller}}});
    // Appended after the Animator in the caller's order, which is also the order in which the
    // components answer an event.
    for (const auto& c : components) comps.push_back({{"type", c}});
    engine::Json object = {{"name", name}, {"active", active}, {"components", comps}};
    return *world.instantiateJson(object, "animation test", parent);
}

// The lookup is dereferenced directly, so the object must have an Animator, as those from
// addAnimated do.
engine::Animator& animatorOf(engine::GameObject& object) { return *object.getComponent<engine::Animator>(); }

std::string joined(const std::vector<std::string>& texts) {
    std::string out;
    // The separator depends on the result so far: "t0" and "t25" give "t0 t25", and an empty list
    // gives "". An empty text after the first word still adds its space.
    for (const auto& t : texts) out += (out.empty() ? "" : " ") + t;
    return out;
}

namespace {
// Stream formatting writes 2 as "2" and 0.5 as "0.5", the short forms the tests expect, where
// std::to_string would give "2.000000".
std::string number(float v) {
    std::ostringstream s;
    s << v;
    return s.str();
}
}  // namespace

}  // namespace animtest

using animtest::deliveries;

void TestMarks::Mark(std::string text) {
    // The component's own list holds the bare text, while the shared one adds the object's name so
    // that marks from several objects can be told apart.
    marks.push_back(text);
    deliveries().push_back(gameObject().name() + ":" + text);
}
void TestMarks::describe(engine::TypeBuilder<TestMarks>& t) { t.op("Mark", &TestMarks::Mark); }
SD_REGISTER_COMPONENT(TestMarks);

void TestNoArg::CancelBrakeAction() { deliveries().push_back("TestNoArg.CancelBrakeAction()"); }
void TestNoArg::describe(engine::TypeBuilder<TestNoArg>& t) { t.op("CancelBrakeAction", &TestNoArg::CancelBrakeAction); }
SD_REGISTER_COMPONENT(TestNoArg);

void TestNumber::CancelBrakeAction(float seconds) {
    deliveries().push_back("TestNumber.CancelBrakeAction(" + animtest::number(seconds) + ")");
}
void TestNumber::describe(engine::TypeBuilder<TestNumber>& t) { t.op("CancelBrakeAction", &TestNumber::CancelBrakeAction); }
SD_REGISTER_COMPONENT(TestNumber);

void TestBoth::CancelBrakeAction() { deliveries().push_back("TestBoth.CancelBrakeAction()"); }
// A separate C++ name avoids an overload set when the address is taken in describe(). The recorded
// text still uses the event's name, so only the argument shows which form ran.
void TestBoth::CancelBrakeActionAfter(float seconds) {
    deliveries().push_back("TestBoth.CancelBrakeAction(" + animtest::number(seconds) + ")");
}
void TestBoth::describe(engine::TypeBuilder<TestBoth>& t) {
    // Both forms are listed under one name: an event with the number 2 reaches the second, and one
    // without an argument reaches the first.
    t.op("CancelBrakeAction", &TestBoth::CancelBrakeAction);
    t.op("CancelBrakeAction", &TestBoth::CancelBrakeActionAfter);
}
SD_REGISTER_COMPONENT(TestBoth);

void TestText::PlaySound(std::string name) { deliveries().push_back("TestText.PlaySound(" + name + ")"); }
void TestText::describe(engine::TypeBuilder<TestText>& t) { t.op("PlaySound", &TestText::PlaySound); }
SD_REGISTER_COMPONENT(TestText);

// Records nothing, so a test sees only what the other components got.
void TestSaboteur::DestroySelf() { world().destroy(gameObject()); }
void TestSaboteur::DestroyVictim() {
    // Written before the search, so the entry appears even when no "Victim" is found.
    deliveries().push_back(gameObject().name() + ":DestroyVictim");
    if (engine::GameObject* victim = world().find("Victim")) world().destroy(*victim);
}
// Only requests the state: the current one stays until the animator's next update. The object
// needs an Animator beside this component.
void TestSaboteur::PlayOther() { getComponent<engine::Animator>()->Play("Other"); }
void TestSaboteur::describe(engine::TypeBuilder<TestSaboteur>& t) {
    t.op("DestroySelf", &TestSaboteur::DestroySelf);
    t.op("DestroyVictim", &TestSaboteur::DestroyVictim);
    t.op("PlayOther", &TestSaboteur::PlayOther);
}
SD_REGISTER_COMPONENT(TestSaboteur);

// These entries start with a fixed "Relay." rather than the object's name, which keeps them
// distinct from the "Controller." entries for the same event.
void TestRelayProbe::CanBrakeAction() { deliveries().push_back("Relay.CanBrakeAction()"); }
void TestRelayProbe::CancelBrakeAction() { deliveries().push_back("Relay.CancelBrakeAction()"); }
void TestRelayProbe::SendDamageToTarget() { deliveries().push_back("Relay.SendDamageToTarget()"); }
void TestRelayProbe::PlayerCanSwipe() { deliveries().push_back("Relay.PlayerCanSwipe()"); }
void TestRelayProbe::PlayerBrakeAction() { deliveries().push_back("Relay.PlayerBrakeAction()"); }
void TestRelayProbe::PlaySound(std::string name) { deliveries().push_back("Relay.PlaySound(" + name + ")"); }
void TestRelayProbe::describe(engine::TypeBuilder<TestRelayProbe>& t) {
    t.op("CanBrakeAction", &TestRelayProbe::CanBrakeAction);
    t.op("CancelBrakeAction", &TestRelayProbe::CancelBrakeAction);
    t.op("SendDamageToTarget", &TestRelayProbe::SendDamageToTarget);
    t.op("PlayerCanSwipe", &TestRelayProbe::PlayerCanSwipe);
    t.op("PlayerBrakeAction", &TestRelayProbe::PlayerBrakeAction);
    t.op("PlaySound", &TestRelayProbe::PlaySound);
}
SD_REGISTER_COMPONENT(TestRelayProbe);

// Being the only form here, it also answers an event without an argument and then records 0.
void TestControllerProbe::CancelBrakeAction(float seconds) {
    deliveries().push_back("Controller.CancelBrakeAction(" + animtest::number(seconds) + ")");
}
void TestControllerProbe::describe(engine::TypeBuilder<TestControllerProbe>& t) {
    t.op("CancelBrakeAction", &TestControllerProbe::CancelBrakeAction);
}
SD_REGISTER_COMPONENT(TestControllerProbe);

void TestPlayer::update() {
    if (request.empty()) return;
    auto* animator = getComponent<engine::Animator>();
    animator->Play(request);
    // Read straight after Play to capture what game code sees in the same frame: with "A" current
    // and "B" requested, this is still "A", and the length is that of "A".
    stateAfterPlay = animator->CurrentStateName();
    lengthAfterPlay = animator->CurrentLength();
    // Makes each request play once; later frames return early and leave the noted values for the
    // test to read.
    request.clear();
}
SD_REGISTER_COMPONENT(TestPlayer);
