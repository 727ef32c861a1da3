#include "core/vocabulary.h"

#include <cmath>

#include "platform/scene/describe.h"

// --- TouchHandle --------------------------------------------------------------------------------

float TouchHandle::RadToDegree(float radius) { return radius * 180.0f / engine::kPi; }

float TouchHandle::GetAngle(engine::Vec3 form, engine::Vec3 to) {
    // The quotient comes first: a vertical drag divides by zero and gives +-90, a drag of zero
    // length gives NaN, which every sector test below rejects.
    const float slope = (to.y - form.y) / (to.x - form.x);
    return RadToDegree(engine::atanf32(slope));
}

TouchHandle::DirectionTouch TouchHandle::GetTouchDirection(engine::Vec3 oldPositionTouch,
                                                           engine::Vec3 currentPositionTouch, float distanceActive,
                                                           const FunctionHandle& callBackFunction) {
    const float a = GetAngle(oldPositionTouch, currentPositionTouch);
    const float dx = currentPositionTouch.x - oldPositionTouch.x;
    const float dy = currentPositionTouch.y - oldPositionTouch.y;
    const float d = distanceActive;

    // A steep drag past the dead zone is Up or Down whatever its sideways travel: judged first, so a
    // fast near-vertical swipe whose first judged frame already passes the dead zone sideways is
    // not lost, and a drag with no sideways travel (angle +-90) counts too. Exactly 67.5 stays a
    // border.
    DirectionTouch result = DirectionTouch::Null;
    if ((dy > d || dy < -d) && std::fabs(a) > 67.5f) {
        result = dy > 0 ? DirectionTouch::Up : DirectionTouch::Down;
    } else if (dx > d) {
        // Otherwise the first horizontal branch whose entry condition holds decides, even when
        // none of its sectors match.
        if (a > -22.5f && a < 22.5f) result = DirectionTouch::Right;
        else if (a > 22.5f && a < 67.5f) result = DirectionTouch::Up_Right;
        else if (a > -67.5f && a < -22.5f) result = DirectionTouch::Down_Right;
    } else if (dx < -d) {
        // On the left the slope's sign is mirrored: up-left has a negative angle.
        if (a > -22.5f && a < 22.5f) result = DirectionTouch::Left;
        else if (a > -67.5f && a < -22.5f) result = DirectionTouch::Up_Left;
        else if (a > 22.5f && a < 67.5f) result = DirectionTouch::Down_Left;
    }
    // Anything else (inside the dead zone, between sectors inside it, exactly on a border, or of
    // zero length, whose angle is NaN) is Null.

    if (result != DirectionTouch::Null && callBackFunction) callBackFunction(result);
    return result;
}

SD_REGISTER_COMPONENT(TouchHandle);

// --- Status -------------------------------------------------------------------------------------

void Status::describe(engine::TypeBuilder<Status>& t) {
    t.field("hp", &Status::hp)
        .field("currentHp", &Status::currentHp)
        .field("attack", &Status::attack)
        .field("defense", &Status::defense)
        .field("block", &Status::block);
}
SD_REGISTER_COMPONENT(Status);

// --- AnimationDirection -------------------------------------------------------------------------

std::unique_ptr<AnimationDirection> AnimationDirection::instance;

AnimationDirection& AnimationDirection::Instance() {
    if (!instance) instance = std::make_unique<AnimationDirection>();
    return *instance;
}

namespace {

/// The name of the given group for a direction, or nullptr for Null and values outside 1..8.
/// Each group lists its eight names in the order of the direction values (Up .. Down_Right).
const std::string* pick(DirectionTouch direction, const std::string& up, const std::string& down,
                        const std::string& left, const std::string& right, const std::string& upLeft,
                        const std::string& upRight, const std::string& downLeft, const std::string& downRight) {
    switch (direction) {
    case DirectionTouch::Up: return &up;
    case DirectionTouch::Down: return &down;
    case DirectionTouch::Left: return &left;
    case DirectionTouch::Right: return &right;
    case DirectionTouch::Up_Left: return &upLeft;
    case DirectionTouch::Up_Right: return &upRight;
    case DirectionTouch::Down_Left: return &downLeft;
    case DirectionTouch::Down_Right: return &downRight;
    default: return nullptr;
    }
}

}  // namespace

void AnimationDirection::PlayAttackAnimation(engine::Animator& animator, DirectionTouch direction) {
    if (const std::string* name = pick(direction, animSlashUpName, animSlashDownName, animSlashLeftName,
                                       animSlashRightName, animSlashLeftUpName, animSlashRightUpName,
                                       animSlashLeftDownName, animSlashRightDownName))
        animator.Play(*name);
}

void AnimationDirection::PlayDamageAnimation(engine::Animator& animator, DirectionTouch direction) {
    // A blow from the left throws the fighter to the right and the reverse; the diagonals keep
    // their own names.
    if (const std::string* name = pick(direction, animDamageUpName, animDamageDownName, animDamageRightName,
                                       animDamageLeftName, animDamageLeftUpName, animDamageRightUpName,
                                       animDamageLeftDownName, animDamageRightDownName))
        animator.Play(*name);
}

void AnimationDirection::PlayReflectAnimation(engine::Animator& animator, DirectionTouch direction) {
    if (const std::string* name = pick(direction, animReflectUpName, animReflectDownName, animReflectLeftName,
                                       animReflectRightName, animReflectLeftUpName, animReflectRightUpName,
                                       animReflectLeftDownName, animReflectRightDownName))
        animator.Play(*name);
}

void AnimationDirection::PlayBlockAnimation(engine::Animator& animator) { animator.Play(animBlockName); }

void AnimationDirection::PlayDeadAnimation(engine::Animator& animator) { animator.Play(animDeadName); }
