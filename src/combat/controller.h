#pragma once
// The player's fighter: swipes become slashes, the defence buttons become evades and the raised
// shield, enemy blows are judged (dodged, absorbed, taken), and unbroken runs of dodges, blocks
// and parries end in a perfect defence (bullet time, then the enemy's stun).
#include <cstdint>
#include <string>
#include <string_view>

#include "core/vocabulary.h"
#include "platform/systems/animation.h"
#include "platform/scene/registry.h"
#include "platform/scene/world.h"

class EnemyController;
class Equipment;

/// Seconds a perfect defence lasts: the player's brake and the bullet time, and the enemy's brake
/// before its stun.
inline constexpr float kPerfectDefenceSeconds = 2.0f;

class Controller : public engine::Component {
public:
    std::string findEnemyName;
    int32_t amountPerfectDodge = 0;
    int32_t amountPerfectBlock = 0;
    int32_t amountPerfectParry = 0;
    /// This fighter's own animation speed factor (the game time scale multiplies it).
    float speedAnimation = 0;
    /// Braked after a perfect defence: input is ignored, hits still land.
    bool isBrakeAction = false;
    /// The latest classifier result: the latest slash's direction, or Null while a drag is read.
    DirectionTouch directionAttack = DirectionTouch::Null;
    /// Swipes are being read.
    bool isActiveGetDirection = false;
    engine::Ref<EnemyController> enemyControl;
    /// A press was registered and has not yet produced a slash.
    bool isDownTouch = false;
    /// Holds the fighter's stats as `equipment->status`.
    engine::Ref<Equipment> equipment;

private:
    engine::Vec3 oldPositionTouch{0, 0, 0};
    engine::Animator* animator = nullptr;
    int32_t countDodge = 0;
    int32_t countBlock = 0;

public:
    int32_t countParry = 0;
    StatusState statusState = StatusState::Normal;

    /// Playback speed = speedAnimation x the game time scale.
    void UpdateSpeedAnimation();
    /// At 0 hit points: stops every routine, enters Dead, raises "IsDead" and plays "Dead".
    void CheckDeadStat();
    /// Reads the primary pointer and classifies the drag while swipes are on: every frame it is
    /// held, and once more on the frame it is released.
    void TouchAction();
    /// Turns the defence buttons' flags into the evade and block parameters (only in "Idle").
    void ButtonAction();
    /// The classifier's callback: starts the slash of `directionTouch` and turns swipes off.
    void OnDirectionFinish(DirectionTouch directionTouch);
    /// An enemy blow lands: judged by the current animation state (evade, shield or taken).
    void GetDamage(DirectionTouch direction, int damage);
    /// The enemy blocked this fighter's blow: recoil in `direction` and recover.
    void GetBlock(DirectionTouch direction);
    /// Animation event: the brake ends `duration` seconds from now.
    void CancelBrakeAction(float duration);
    /// Looks up the enemy fighter by `findEnemyName` every frame until it is found.
    engine::Routine FindEnemy();
    /// The brake ends after `duration` seconds of engine time.
    engine::Routine WaitCancelBrakeAction(float duration);
    /// The end of an unbroken run of dodges, blocks or parries: the player brakes and the bullet
    /// time runs for kPerfectDefenceSeconds, the enemy's routines stop and it brakes as long, then
    /// is stunned; shows the effect `textName` ("TextPerfectDodge", ...). The run's counter is the
    /// caller's to reset.
    void PerfectDefence(std::string_view textName);

    void start() override;
    void update() override;
    void onDestroy() override;
    static void describe(engine::TypeBuilder<Controller>& t);

private:
    void DoDodge();
    void DoBlock(int damage);
    void DoDamage(DirectionTouch direction, int damage);
    /// Recovery: waits the length of the state current when it starts, minus 0.5 s.
    engine::Routine WaitDeleyToNormal();

    /// The stats, or nullptr before the equipment has loaded them.
    Status* stats() const;

    TouchHandle::FunctionHandle onDirection_;  // built once: the per-frame classification allocates nothing
};
