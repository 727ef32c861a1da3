#pragma once
// Animation state machines, data-driven from assets/animation/NAME.json (see docs/content-format.md).
// One layer (layer 0). A play request takes effect at the next animation update (the frame's
// animation phase); state tests and length reads before then still see the previous state.
// Events fire when playback crosses their time: each event at most once per update (several
// events in one step; across a looping clip's wrap, those after the old time and those up to
// the new time), at any positive speed, never at speed 0 or a zero step. They are delivered by
// name to every component of the animated object that answers that operation.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/scene/registry.h"
#include "platform/scene/world.h"

namespace engine {

/// One pose key of a clip: at `time`, part `part` has this local rotation (Euler degrees) and offset.
struct PoseKey {
    float time = 0;
    std::string part;
    Vec3 rotation{0, 0, 0};
    Vec3 offset{0, 0, 0};
};

struct AnimationEvent {
    float time = 0;
    std::string operation;
    OpArg argument;
};

struct AnimationStateData {
    std::string name;
    std::string clip;
    float length = 1;   // seconds at speed 1
    bool loop = false;
    float speed = 1;    // the state's own speed multiplier
    std::vector<AnimationEvent> events;  // sorted by time
    std::vector<PoseKey> poses;          // for the renderer; empty headless is fine
};

struct AnimationCondition {
    std::string parameter;
    bool value = true;
    int parameterIndex = -1;  // resolved at load
};

struct AnimationTransition {
    std::string from;  // a state name, or "" for any state
    std::string to;
    std::vector<AnimationCondition> conditions;  // all must hold
    bool hasExitTime = false;
    float exitTime = 1;  // normalized time of the source state at which the transition may fire
    int fromIndex = -1;  // resolved at load; -1 for any state
    int toIndex = -1;
};

/// A loaded controller asset (shared by every animator that uses it).
struct AnimationController {
    std::string name;
    std::string file;
    std::string defaultState;
    std::vector<AnimationStateData> states;
    std::vector<std::pair<std::string, bool>> parameters;  // bool parameters with defaults
    std::vector<AnimationTransition> transitions;
    // Indices into transitions, each list in file order: those from any state, and those from
    // each state (by state index), so an update looks only at the transitions that may fire.
    std::vector<int> fromAnyState;
    std::vector<std::vector<int>> fromState;
    int stateIndex(std::string_view name) const;
    int parameterIndex(std::string_view name) const;
};

/// Loads and validates a controller; throws LoadError naming the file and the entry.
std::shared_ptr<const AnimationController> loadAnimationController(World& world, std::string_view name);

/// The animation state machine component of a fighter (or any animated object).
/// Designer fields: "controller" (asset name), "speed".
class Animator : public Component {
public:
    std::string controller;
    float speed = 1;

    /// Plays the named state from its beginning, at the next animation update.
    void Play(std::string_view stateName);
    /// Whether the current state (on layer 0) is named `stateName`.
    bool IsName(std::string_view stateName) const;
    /// The current state's length in seconds.
    float CurrentLength() const;
    /// Current state's name ("" before the first update).
    const std::string& CurrentStateName() const;
    /// Normalized time of the current state (0 at start, 1 at its end; grows past 1 when looping).
    float NormalizedTime() const;
    void SetBool(std::string_view parameter, bool value);
    bool GetBool(std::string_view parameter) const;

    /// The animation phase's step: applies a pending play, advances by dt × speed, fires events,
    /// takes transitions.
    void advance(float dt);
    const AnimationController* data() const { return data_.get(); }
    /// Time in seconds into the current cycle of the current state's clip (for the renderer's poses).
    float stateTime() const { return static_cast<float>(stateTime_); }

    /// Loads the controller named by `controller` (again, when called after a change of it);
    /// a load error is logged and leaves the animator inert.
    void awake() override;
    void onDestroy() override;
    static void describe(TypeBuilder<Animator>& t);

private:
    void enter(int state);
    bool fireEvents(double from, double to, bool includeFrom);
    bool exitTimeReached(const AnimationTransition& t, double before, double after, bool fromStart) const;
    void takeTransition(double before, bool fromStart);
    double normalized() const;

    std::shared_ptr<const AnimationController> data_;
    int current_ = -1;
    int pending_ = -1;
    double stateTime_ = 0;  // seconds into the current cycle of the clip (double: long runs of small steps)
    int loops_ = 0;        // completed cycles of a looping state
    bool atStart_ = false; // entered and not yet advanced: events at time 0 are still due
    std::string stateName_;
    std::vector<bool> params_;
    bool listed_ = false;  // known to the animation system, which advances it
};

}  // namespace engine
