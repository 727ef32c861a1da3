#pragma once
// Small components and helpers for the animation tests: probes that record the animation events
// they answer, and a World whose assets are the fixtures beside this file.
#include <string>
#include <vector>

#include "platform/systems/animation.h"
#include "platform/scene/describe.h"
#include "platform/scene/world.h"

namespace animtest {

/// Every delivery the probes saw, in order: "Object:Mark" for marks, "Type.Operation(argument)" otherwise.
std::vector<std::string>& deliveries();

/// A World reading its assets from tests/animation/fixtures.
engine::WorldConfig fixtureConfig();

/// A root (or child) object with an Animator on `controller` and the given component types.
engine::GameObject& addAnimated(engine::World& world, const std::string& name, const std::string& controller,
                                const std::vector<std::string>& components = {"TestMarks"},
                                engine::GameObject* parent = nullptr, bool active = true);
engine::Animator& animatorOf(engine::GameObject& object);
/// The texts joined by single spaces.
std::string joined(const std::vector<std::string>& texts);

}  // namespace animtest

/// Answers "Mark" with a text: keeps the marks it got and adds "Object:text" to the deliveries.
class TestMarks : public engine::Component {
public:
    std::vector<std::string> marks;
    void Mark(std::string text);
    static void describe(engine::TypeBuilder<TestMarks>& t);
};

/// Answers "CancelBrakeAction" only in the form without argument.
class TestNoArg : public engine::Component {
public:
    void CancelBrakeAction();
    static void describe(engine::TypeBuilder<TestNoArg>& t);
};

/// Answers "CancelBrakeAction" only in the form with a number.
class TestNumber : public engine::Component {
public:
    void CancelBrakeAction(float seconds);
    static void describe(engine::TypeBuilder<TestNumber>& t);
};

/// Answers "CancelBrakeAction" in both forms.
class TestBoth : public engine::Component {
public:
    void CancelBrakeAction();
    void CancelBrakeActionAfter(float seconds);
    static void describe(engine::TypeBuilder<TestBoth>& t);
};

/// Answers "PlaySound" with a text.
class TestText : public engine::Component {
public:
    void PlaySound(std::string name);
    static void describe(engine::TypeBuilder<TestText>& t);
};

/// Handlers that misbehave: destroy their own object, another one, or play another state.
class TestSaboteur : public engine::Component {
public:
    void DestroySelf();
    void DestroyVictim();
    void PlayOther();
    static void describe(engine::TypeBuilder<TestSaboteur>& t);
};

/// Stands in for a fighter's event relay: answers its six events, recorded as "Relay.Operation(...)".
class TestRelayProbe : public engine::Component {
public:
    void CanBrakeAction();
    void CancelBrakeAction();
    void SendDamageToTarget();
    void PlayerCanSwipe();
    void PlayerBrakeAction();
    void PlaySound(std::string name);
    static void describe(engine::TypeBuilder<TestRelayProbe>& t);
};

/// Stands in for the player fighter: answers "CancelBrakeAction" with a number only.
class TestControllerProbe : public engine::Component {
public:
    void CancelBrakeAction(float seconds);
    static void describe(engine::TypeBuilder<TestControllerProbe>& t);
};

/// In its per-frame call, plays `request` and notes what the animator reports right after.
class TestPlayer : public engine::Component {
public:
    std::string request;
    std::string stateAfterPlay;
    float lengthAfterPlay = -1;
    void update() override;
    static void describe(engine::TypeBuilder<TestPlayer>&) {}
};
