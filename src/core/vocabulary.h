#pragma once
// The words the duel is written in: directions, fighter states, a fighter's stats, and the one
// table that turns a direction into the name of a slash, damage or reflect animation state.
#include <functional>
#include <string>

#include "platform/systems/animation.h"
#include "platform/base/math.h"
#include "platform/scene/registry.h"

/// Swipe recognition: turns a drag from a press point to the current point into a direction.
class TouchHandle : public engine::Component {
public:
    enum class DirectionTouch : int32_t {
        Null = 0,
        Up = 1,
        Down = 2,
        Left = 3,
        Right = 4,
        Up_Left = 5,
        Up_Right = 6,
        Down_Left = 7,
        Down_Right = 8,
    };
    /// Called with the direction at the moment a swipe is recognised.
    using FunctionHandle = std::function<void(DirectionTouch)>;

    /// Angle in degrees of the line from `form` to `to` (single-argument arc tangent: [-90, 90]).
    static float GetAngle(engine::Vec3 form, engine::Vec3 to);
    static float RadToDegree(float radius);
    /// The direction of the drag, or Null; calls `callBackFunction` (when present) for a non-Null result.
    static DirectionTouch GetTouchDirection(engine::Vec3 oldPositionTouch, engine::Vec3 currentPositionTouch,
                                            float distanceActive, const FunctionHandle& callBackFunction);
    static void describe(engine::TypeBuilder<TouchHandle>&) {}
};

using DirectionTouch = TouchHandle::DirectionTouch;
SD_ENUM_NAMES(TouchHandle::DirectionTouch, "Null", "Up", "Down", "Left", "Right", "Up_Left", "Up_Right", "Down_Left",
              "Down_Right");

enum class StatusState : int32_t {
    Normal = 0,
    TakeDamage = 1,
    Stunt = 2,
    Brake = 3,
    Parry = 4,
    Block = 5,
    Dead = 6,
};
SD_ENUM_NAMES(StatusState, "Normal", "TakeDamage", "Stunt", "Brake", "Parry", "Block", "Dead");

/// A fighter's five stats.
class Status : public engine::Component {
public:
    int32_t hp = 0;
    int32_t currentHp = 0;
    int32_t attack = 0;
    int32_t defense = 0;
    int32_t block = 0;
    static void describe(engine::TypeBuilder<Status>& t);
};

/// The names of the animation states, by direction, and the operations that play them.
class AnimationDirection {
public:
    std::string animSlashUpName = "Slash_UP";
    std::string animSlashDownName = "Slash_Down";
    std::string animSlashLeftName = "Slash_Left";
    std::string animSlashRightName = "Slash_Right";
    std::string animSlashRightUpName = "Slash_Right_UP";
    std::string animSlashRightDownName = "Slash_Right_Down";
    std::string animSlashLeftUpName = "Slash_Left_UP";
    std::string animSlashLeftDownName = "Slash_Left_Down";

    std::string animDamageUpName = "Damage_UP";
    std::string animDamageDownName = "Damage_Down";
    std::string animDamageLeftName = "Damage_Left";
    std::string animDamageRightName = "Damage_Right";
    std::string animDamageRightUpName = "Damage_Right_UP";
    std::string animDamageRightDownName = "Damage_Right_Down";
    std::string animDamageLeftUpName = "Damage_Left_UP";
    std::string animDamageLeftDownName = "Damage_Left_Down";

    std::string animParryUpName = "Parry_UP";
    std::string animParryDownName = "Parry_Down";
    std::string animParryLeftName = "Parry_Left";
    std::string animParryRightName = "Parry_Right";
    std::string animParryRightUpName = "Parry_Right_UP";
    std::string animParryRightDownName = "Parry_Right_Down";
    std::string animParryLeftUpName = "Parry_Left_UP";
    std::string animParryLeftDownName = "Parry_Left_Down";

    std::string animReflectUpName = "Reflect_UP";
    std::string animReflectDownName = "Reflect_Down";
    std::string animReflectLeftName = "Reflect_Left";
    std::string animReflectRightName = "Reflect_Right";
    std::string animReflectRightUpName = "Reflect_Right_UP";
    std::string animReflectRightDownName = "Reflect_Right_Down";
    std::string animReflectLeftUpName = "Reflect_Left_UP";
    std::string animReflectLeftDownName = "Reflect_Left_Down";

    std::string animBlockName = "BlockDamage";
    std::string animDeadName = "Dead";

    /// The process-wide table, created on first use.
    static AnimationDirection& Instance();

    void PlayAttackAnimation(engine::Animator& animator, DirectionTouch direction);
    void PlayDamageAnimation(engine::Animator& animator, DirectionTouch direction);
    void PlayReflectAnimation(engine::Animator& animator, DirectionTouch direction);
    void PlayBlockAnimation(engine::Animator& animator);
    void PlayDeadAnimation(engine::Animator& animator);

private:
    static std::unique_ptr<AnimationDirection> instance;
};
