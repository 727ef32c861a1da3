/*
 * Builds a ladder of resolution steps and picks one from the quality setting and, in Auto, from
 * frame timing. configure lays out the steps and the starting level; frameInterval then gathers
 * intervals into windows and moves through setLevel, where a higher level means fewer pixels. Each
 * move restarts the measurement, so timings from two levels never mix.
 */
#include "platform/systems/render_scale.h"

#include <algorithm>

namespace engine {

void RenderScale::configure(display::Quality quality, double period, double pixelRatio, bool canvasCanShrink) {
    // Called every frame, so unchanged inputs must leave the level and the running window alone.
    if (configured_ && quality == quality_ && period == period_ && pixelRatio == pixelRatio_ && canvasCanShrink == canvasCanShrink_)
        return;
    configured_ = true;
    quality_ = quality;
    period_ = period;
    pixelRatio_ = pixelRatio;
    canvasCanShrink_ = canvasCanShrink;
    const double ratio = pixelRatio > 0 ? pixelRatio : 1;
    count_ = 0;
    for (float scene : kSceneSteps) steps_[static_cast<size_t>(count_++)] = {1.0f, scene};
    const int lowScene = count_ - 1;
    if (canvasCanShrink) {
        // Below the full buffer the 3D view keeps at most the pixels of the step above it.
        const double sceneRatio = ratio * kSceneSteps.back();
        // With ratio 3 the view's cap is 1.5, so canvas ratio 2 gives the step {0.667, 0.75} and
        // 1.5 gives {0.5, 1}.
        for (float canvasRatio : kCanvasRatios) {
            if (canvasRatio >= ratio - 1e-3) continue;
            const float scene = static_cast<float>(std::min(1.0, sceneRatio / canvasRatio));
            steps_[static_cast<size_t>(count_++)] = {static_cast<float>(canvasRatio / ratio), scene};
        }
        // At one pixel per CSS pixel the 3D view goes on down as on a screen of that ratio.
        if (ratio > 1 + 1e-3)
            for (size_t i = 1; i < kSceneSteps.size(); ++i) steps_[static_cast<size_t>(count_++)] = {static_cast<float>(1 / ratio), kSceneSteps[i]};
    }
    changes_ = 0;
    calmNeeded_ = kFirstCalm;
    tryWindows_ = 0;
    int level = 0;
    if (quality == display::Quality::Low) {
        level = lowScene;
    } else if (quality == display::Quality::Auto) {
        // Ratio 2 gives 0.75, so Auto starts at the 0.71 step; ratio 3 gives 0.5, the last
        // full-buffer step.
        const double start = std::min(1.0, 1.5 / ratio);
        while (level < lowScene && kSceneSteps[static_cast<size_t>(level)] > start + 1e-3) ++level;
    }
    level_ = level;
    settle_ = kSettleFrames;
    frames_ = late_ = 0;
    windowSeconds_ = calmSeconds_ = 0;
}

void RenderScale::setLevel(int level) {
    level_ = std::clamp(level, 0, count_ - 1);
    ++changes_;
    settle_ = kSettleFrames;
    frames_ = late_ = 0;
    windowSeconds_ = calmSeconds_ = 0;
}

void RenderScale::frameInterval(double seconds) {
    if (quality_ != display::Quality::Auto || period_ <= 0) return;
    if (seconds <= 0 || seconds > 0.25) return;
    if (settle_ > 0) {
        --settle_;
        return;
    }
    ++frames_;
    windowSeconds_ += seconds;
    if (seconds > period_ * kLate) ++late_;
    // Tested before the window is full: the fourth late frame ends it at once.
    const bool slow = late_ > kLateInWindow;
    if (!slow && frames_ < kWindow) return;
    const bool calm = late_ == 0;
    const double window = windowSeconds_;
    frames_ = late_ = 0;
    windowSeconds_ = 0;
    if (tryWindows_ > 0) {
        if (slow) {
            // The step up did not hold: back, and wait longer before the next try.
            tryWindows_ = 0;
            calmNeeded_ = std::min(calmNeeded_ * 2, kLongestCalm);
            // In range, because a try begins only after moving up from this level.
            setLevel(level_ + 1);
        } else {
            --tryWindows_;
        }
        return;
    }
    if (slow) {
        if (level_ < count_ - 1) setLevel(level_ + 1);
        calmSeconds_ = 0;
        return;
    }
    // One to three late frames do not step down, but they restart the calm count.
    calmSeconds_ = calm ? calmSeconds_ + window : 0;
    if (calmSeconds_ >= calmNeeded_ && level_ > 0) {
        setLevel(level_ - 1);
        // Set after the move, so the next two windows judge the new level.
        tryWindows_ = 2;
    }
}

}  // namespace engine
