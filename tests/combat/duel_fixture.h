#pragma once
// A small battle for the fighter tests: the battle manager spawns the real fighter templates
// under "@Player" and "@Enemy", with the effect and sound registries, the camera and the
// defence buttons beside it, on the shipped assets.
#include <memory>
#include <string>

#include "combat/controller.h"
#include "combat/enemy_controller.h"
#include "combat/game_manager.h"
#include "combat/input_manager.h"
#include "platform/systems/animation.h"
#include "platform/scene/world.h"

namespace combattest {

/// The swipe that parries an attack, written out independently of the relay's rule: the same
/// direction, with up and down exchanged.
inline DirectionTouch parryAnswer(DirectionTouch enemy) {
    using D = DirectionTouch;
    switch (enemy) {
    case D::Up: return D::Down;
    case D::Down: return D::Up;
    case D::Up_Left: return D::Down_Left;
    case D::Down_Left: return D::Up_Left;
    case D::Up_Right: return D::Down_Right;
    case D::Down_Right: return D::Up_Right;
    default: return enemy;  // Left, Right and Null
    }
}

/// A drag (in pixels) along one of the eight directions, long enough to count as a swipe.
inline engine::Vec2 swipeFor(DirectionTouch d) {
    using D = DirectionTouch;
    switch (d) {
    case D::Up: return {5, 60};
    case D::Down: return {5, -60};
    case D::Left: return {-60, 5};
    case D::Right: return {60, 5};
    case D::Up_Left: return {-45, 45};
    case D::Up_Right: return {45, 45};
    case D::Down_Left: return {-45, -45};
    case D::Down_Right: return {45, -45};
    default: return {0, 0};
    }
}

/// Seconds until the animator's current slash reaches its blow, at the speed it plays now
/// (a very large number when the state delivers no blow).
inline double secondsToBlow(const engine::Animator& a) {
    const engine::AnimationController* data = a.data();
    const int index = data ? data->stateIndex(a.CurrentStateName()) : -1;
    if (index < 0 || a.speed <= 0) return 1e9;
    for (const engine::AnimationEvent& e : data->states[static_cast<size_t>(index)].events)
        if (e.operation == "SendDamageToTarget") return (e.time - a.stateTime()) / a.speed;
    return 1e9;
}

/// A swipe fed as a finger makes it: down at the screen's centre, moved along its direction the
/// next frame, up the frame after.
struct SwipeFeeder {
    int step = 0;  // 0 idle, 1 pressed (move next frame), 2 moved (release next frame)
    engine::Vec2 by{0, 0};

    void start(engine::World& world, DirectionTouch d) {
        world.input().pointerDown({640, 360});
        by = swipeFor(d);
        step = 1;
    }
    /// Feeds this frame's part of the swipe; true on the frame the finger moves, when nothing else
    /// should be fed.
    bool feed(engine::World& world) {
        if (step == 1) {
            world.input().pointerMove(engine::Vec2(640, 360) + by);
            step = 2;
            return true;
        }
        if (step == 2) {
            world.input().pointerUp();
            step = 0;
        }
        return false;
    }
};

struct DuelOptions {
    std::string enemyTemplate = "Enemy1";
    /// The enemy's pause before each attack (min = max); endless by default, so that a test
    /// delivers every blow itself. Negative: the template's own pauses.
    float attackPause = 1e6f;
};

class Duel {
public:
    explicit Duel(DuelOptions options = {});
    ~Duel();

    void frames(int n);
    /// Steps frames until `seconds` of engine time have passed.
    void seconds(double seconds);
    /// Steps frames until `done()` holds; the frames taken, or -1 after `maxFrames`.
    template <class F> int framesUntil(F done, int maxFrames) {
        for (int i = 1; i <= maxFrames; ++i) {
            world->step();
            if (done()) return i;
        }
        return -1;
    }
    /// Plays `state` on the animator and steps one frame so that it is current.
    void enter(engine::Animator& animator, const char* state);
    /// A swipe on the primary pointer: press, then move by (dx, dy) pixels on the next frame.
    void swipe(float dx, float dy);

    /// The text of the first active object named `effect`, or "(none)".
    std::string effectText(const char* effect) const;
    int countActive(const char* name) const;

    std::unique_ptr<engine::World> world;
    GameManager* manager = nullptr;
    InputManager* buttons = nullptr;
    Controller* player = nullptr;
    EnemyController* enemy = nullptr;
    Status* playerStats = nullptr;
    Status* enemyStats = nullptr;
    engine::Animator* playerAnimator = nullptr;
    engine::Animator* enemyAnimator = nullptr;
};

/// The directions 1..8 and Null.
inline constexpr DirectionTouch kAllDirections[] = {
    DirectionTouch::Null,    DirectionTouch::Up,       DirectionTouch::Down,      DirectionTouch::Left,
    DirectionTouch::Right,   DirectionTouch::Up_Left,  DirectionTouch::Up_Right,  DirectionTouch::Down_Left,
    DirectionTouch::Down_Right};

}  // namespace combattest
