#pragma once
// Sampling an animation state's pose keys for the renderer. A part's pose is drawn on top of the
// part's own placement: its local rotation is followed by the pose rotation, and the pose offset
// is added to its local position. The simulation's transforms are never changed, so the headless
// and the desktop runs stay the same.
#include <string>
#include <vector>

#include "platform/systems/animation.h"

namespace sdl {

struct PartPose {
    const std::string* part = nullptr;  // points into the controller's pose keys
    engine::Quat rotation = engine::identityRotation();
    engine::Vec3 offset{0, 0, 0};
};

/// Appends the pose of every part keyed in `state` at `time` seconds into it: linear between
/// the two keys around `time` (rotations spherically), holding the first key before it and the
/// last key after it.
void samplePoses(const engine::AnimationStateData& state, float time, std::vector<PartPose>& out);

/// The state whose pose keys show the animator's current state: that state, or when it has no
/// keys, the first state of the same clip that has some. nullptr before the first update.
const engine::AnimationStateData* poseSource(const engine::Animator& animator);

}  // namespace sdl
