#pragma once
// How many pixels the picture is drawn at: a ladder of steps, each a share of the device pixel
// ratio for the canvas's drawing buffer (1 where the canvas cannot shrink: a desktop window) and
// a share of each side of that buffer for the 3D view (the UI is drawn at the buffer's full
// resolution). From the top: the 3D view from 1 down to half of each side of the full buffer
// (1, 0.84, 0.71, 0.6, 0.5); then, where the canvas can shrink (a browser's canvas at a
// devicePixelRatio above 1, which the browser stretches to its CSS size), the buffer down to
// 2, 1.5, 1.25 and 1 pixel per CSS pixel, the 3D view at most half the device's pixels per side,
// and at one pixel per CSS pixel the 3D view down to half of each side again.
// A phone's GPU pays for the 3D view's lighting per pixel; a software one (SwiftShader) pays as
// much for every pixel of the canvas the browser composites: the ladder serves both.
// "High" is the top step; "Low" half of each side of the full buffer; "Auto" moves one step at a
// time from the intervals between drawn frames so that the frame rate holds:
// - more than 3 late frames (an interval over 1.25 frame periods: a refresh missed) within a
//   window of 30 step down at once;
// - a step up is tried only after a calm stretch (no late frame in whole windows), at first 4 s;
//   a try that brings late frames within its first two windows steps back and doubles the calm
//   stretch needed before the next try (up to a minute), so a step that cannot hold is not tried
//   again and again: the picture changes rarely and never pumps;
// - the frames just after a change, and intervals over a quarter second (a stall, a hidden
//   page), are not counted.
// Auto starts at 1.5 scene pixels per layout pixel at most. Pure logic, no GPU.
#include <array>
#include <cstddef>

#include "platform/store/display_settings.h"

namespace engine {

class RenderScale {
public:
    static constexpr std::array<float, 5> kSceneSteps{1.0f, 0.84f, 0.71f, 0.6f, 0.5f};
    static constexpr std::array<float, 4> kCanvasRatios{2.0f, 1.5f, 1.25f, 1.0f};  // pixels per CSS pixel
    static constexpr int kWindow = 30;          // frames judged together
    static constexpr int kSettleFrames = 5;     // not counted after a change
    static constexpr double kLate = 1.25;       // an interval this many periods long missed a refresh
    static constexpr int kLateInWindow = 3;     // more late frames than this in a window step down
    static constexpr double kFirstCalm = 4.0;   // seconds without late frames before a step up
    static constexpr double kLongestCalm = 64.0;

    struct Step {
        float canvas = 1;  // share of the device pixel ratio the drawing buffer has
        float scene = 1;   // share of each side of the buffer the 3D view is drawn at
    };

    /// The setting, the frame period to hold (seconds), the device pixels per layout pixel (the
    /// browser's devicePixelRatio; 1 on a desktop without scaling) and whether the canvas's
    /// buffer may have fewer pixels than the device. Called every frame; starts over only when
    /// one of them changed.
    void configure(display::Quality quality, double period, double pixelRatio, bool canvasCanShrink = false);
    /// The interval between the starts of the last two drawn frames, in seconds (Auto only).
    void frameInterval(double seconds);
    const Step& step() const { return steps_[static_cast<size_t>(level_)]; }
    /// The 3D view's share of each side of the buffer.
    float scale() const { return step().scene; }
    /// The drawing buffer's share of the device pixel ratio.
    float canvasShare() const { return step().canvas; }
    /// The step: 0 is the full resolution, each one below draws fewer pixels.
    int level() const { return level_; }
    int levels() const { return count_; }
    const Step& stepAt(int level) const { return steps_[static_cast<size_t>(level)]; }
    /// Steps Auto took since configure() last started over.
    int changes() const { return changes_; }

private:
    void setLevel(int level);

    std::array<Step, 2 * kSceneSteps.size() + kCanvasRatios.size()> steps_{};
    int count_ = 1;
    display::Quality quality_ = display::Quality::High;
    double period_ = 0, pixelRatio_ = 0;
    bool canvasCanShrink_ = false;
    bool configured_ = false;
    int level_ = 0;
    int changes_ = 0;
    int settle_ = 0;        // frames still to skip after a change
    int frames_ = 0, late_ = 0;
    double windowSeconds_ = 0;
    double calmSeconds_ = 0;  // whole windows without a late frame, in a row
    double calmNeeded_ = kFirstCalm;
    int tryWindows_ = 0;      // windows still to judge a step up by (0: not trying)
};

}  // namespace engine
