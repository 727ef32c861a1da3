#include "backend/gl/pose.h"

namespace sdl {

void samplePoses(const engine::AnimationStateData& state, float time, std::vector<PartPose>& out) {
    const auto& keys = state.poses;  // sorted by time
    const size_t first = out.size();
    for (size_t i = 0; i < keys.size(); ++i) {
        const engine::PoseKey& k = keys[i];
        bool seen = false;
        for (size_t j = first; j < out.size() && !seen; ++j) seen = *out[j].part == k.part;
        if (seen) continue;
        // The last key of this part at or before `time`, and the first one after it.
        const engine::PoseKey* before = nullptr;
        const engine::PoseKey* after = nullptr;
        for (size_t j = i; j < keys.size(); ++j) {
            if (keys[j].part != k.part) continue;
            if (keys[j].time <= time) before = &keys[j];
            else if (!after) after = &keys[j];
        }
        PartPose p;
        p.part = &k.part;
        if (before && after) {
            float span = after->time - before->time;
            float t = span > 0 ? (time - before->time) / span : 1.0f;
            p.rotation = engine::slerp(engine::eulerDegrees(before->rotation), engine::eulerDegrees(after->rotation), t);
            p.offset = engine::lerp(before->offset, after->offset, t);
        } else {
            const engine::PoseKey* only = before ? before : after;
            p.rotation = engine::eulerDegrees(only->rotation);
            p.offset = only->offset;
        }
        out.push_back(p);
    }
}

const engine::AnimationStateData* poseSource(const engine::Animator& animator) {
    const engine::AnimationController* data = animator.data();
    if (!data) return nullptr;
    int index = data->stateIndex(animator.CurrentStateName());
    if (index < 0) return nullptr;
    const engine::AnimationStateData& state = data->states[static_cast<size_t>(index)];
    if (!state.poses.empty()) return &state;
    // States that share a clip share its keys: the first state of that clip that has some.
    for (const auto& other : data->states)
        if (!other.poses.empty() && other.clip == state.clip) return &other;
    return &state;
}

}  // namespace sdl
