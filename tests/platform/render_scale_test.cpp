// The render scale's steps: where each setting starts on screens of 1 to 3 device pixels per
// layout pixel, the steps below the full buffer where a browser's canvas can shrink, and how Auto
// moves against a simulated device whose frames come late above a given number of pixels.
#include "platform/systems/render_scale.h"

#include <gtest/gtest.h>

namespace {

using engine::RenderScale;
using engine::display::Quality;

constexpr double kPeriod = 1.0 / 60;

struct StartCase {
    Quality quality;
    double pixelRatio;
    float scale;
};

TEST(RenderScale, EachSettingStartsAtItsStep) {
    const StartCase cases[] = {
        {Quality::High, 1, 1.0f}, {Quality::High, 3, 1.0f},  {Quality::Low, 1, 0.5f},   {Quality::Low, 2, 0.5f},
        {Quality::Low, 3, 0.5f}, {Quality::Auto, 1, 1.0f}, {Quality::Auto, 2, 0.71f}, {Quality::Auto, 3, 0.5f},
    };
    for (const StartCase& c : cases) {
        RenderScale s;
        s.configure(c.quality, kPeriod, c.pixelRatio);
        EXPECT_FLOAT_EQ(s.scale(), c.scale) << static_cast<int>(c.quality) << " at ratio " << c.pixelRatio;
        EXPECT_FLOAT_EQ(s.canvasShare(), 1.0f);
    }
}

TEST(RenderScale, AShrinkingCanvasAddsStepsThatNeverDrawMorePixels) {
    struct Case {
        double pixelRatio;
        int levels;
    };
    for (const Case c : {Case{1, 5}, Case{2, 12}, Case{3, 13}}) {
        RenderScale s;
        s.configure(Quality::High, kPeriod, c.pixelRatio, true);
        ASSERT_EQ(s.levels(), c.levels) << "ratio " << c.pixelRatio;
        double before = 1e9, beforeCanvas = 1e9;
        for (int level = 0; level < s.levels(); ++level) {
            const RenderScale::Step& step = s.stepAt(level);
            const double canvas = step.canvas * c.pixelRatio, scene = canvas * step.scene;
            EXPECT_LE(scene, before + 1e-4) << "ratio " << c.pixelRatio << " step " << level;
            EXPECT_LE(canvas, beforeCanvas + 1e-4);
            EXPECT_GE(canvas, 1 - 1e-4) << "the buffer keeps a pixel per CSS pixel";
            EXPECT_LE(step.scene, 1.0f);
            before = scene;
            beforeCanvas = canvas;
        }
        // The lowest step: one pixel per CSS pixel, the 3D view at half of each side of it.
        EXPECT_FLOAT_EQ(static_cast<float>(s.stepAt(s.levels() - 1).canvas * c.pixelRatio), 1.0f);
        EXPECT_FLOAT_EQ(s.stepAt(s.levels() - 1).scene, 0.5f);
    }
}

// Frames on a device that holds the rate at `holds` of each side or below and comes late above.
struct Device {
    float holds;
    double interval(float scale) const { return scale <= holds + 1e-4f ? kPeriod : kPeriod * 1.7; }
};

// Runs `seconds` of frames; returns the share of them drawn at `wanted`.
double run(RenderScale& s, const Device& d, double seconds, float wanted = -1) {
    int frames = 0, atWanted = 0;
    for (double t = 0; t < seconds;) {
        const double dt = d.interval(s.scale());
        atWanted += s.scale() == wanted;
        ++frames;
        s.frameInterval(dt);
        t += dt;
    }
    return static_cast<double>(atWanted) / frames;
}

TEST(RenderScale, AutoStepsDownToWhatHoldsAndStopsAtTheLowest) {
    RenderScale s;
    s.configure(Quality::Auto, kPeriod, 1);
    run(s, Device{0.6f}, 5);
    EXPECT_FLOAT_EQ(s.scale(), 0.6f);
    EXPECT_EQ(s.changes(), 3);

    RenderScale hopeless;
    hopeless.configure(Quality::Auto, kPeriod, 1);
    run(hopeless, Device{0.1f}, 10);
    EXPECT_FLOAT_EQ(hopeless.scale(), 0.5f) << "never below half of each side";

    // A browser's canvas at ratio 3 goes on down to one pixel per CSS pixel, quickly, and stops
    // there when that holds.
    RenderScale page;
    page.configure(Quality::Auto, kPeriod, 3, true);
    double t = 0;
    while (t < 6) {
        const double dt = page.canvasShare() * 3 > 1.01 ? kPeriod * 3 : kPeriod;
        page.frameInterval(dt);
        t += dt;
    }
    EXPECT_FLOAT_EQ(page.canvasShare() * 3, 1.0f);
    EXPECT_FLOAT_EQ(page.scale(), 1.0f);
}

TEST(RenderScale, AutoClimbsWhereTheDeviceHasRoom) {
    RenderScale s;
    s.configure(Quality::Auto, kPeriod, 3, true);
    ASSERT_FLOAT_EQ(s.scale(), 0.5f);
    run(s, Device{1.0f}, 30);
    EXPECT_FLOAT_EQ(s.scale(), 1.0f);
    EXPECT_FLOAT_EQ(s.canvasShare(), 1.0f);
}

TEST(RenderScale, AutoTriesAScaleThatFailedRarelyAndNeverPumps) {
    RenderScale s;
    s.configure(Quality::Auto, kPeriod, 1);
    run(s, Device{0.71f}, 5);
    ASSERT_FLOAT_EQ(s.scale(), 0.71f);
    // Each failed try up doubles the calm stretch before the next: over ten minutes, nearly every
    // frame at the scale that holds, and tries at least a minute apart once it has waited long.
    const int before = s.changes();
    EXPECT_GT(run(s, Device{0.71f}, 120, 0.71f), 0.97);
    const int inFirstTwoMinutes = s.changes() - before;
    EXPECT_LE(inFirstTwoMinutes, 10) << "4, 8, 16, 32 and 64 s of calm: at most five tries and their returns";
    const int afterTwo = s.changes();
    EXPECT_GT(run(s, Device{0.71f}, 480, 0.71f), 0.99);
    EXPECT_LE(s.changes() - afterTwo, 2 * 8) << "one try a minute at most";
}

TEST(RenderScale, OccasionalLateFramesAndStallsChangeNothing) {
    RenderScale s;
    s.configure(Quality::Auto, kPeriod, 1);
    // Two late frames in every 30, and a half-second stall now and then: the scale stays.
    for (int i = 0; i < 3000; ++i) s.frameInterval(i % 500 == 0 ? 0.5 : i % 15 == 0 ? kPeriod * 2 : kPeriod);
    EXPECT_FLOAT_EQ(s.scale(), 1.0f);
    EXPECT_EQ(s.changes(), 0);
}

TEST(RenderScale, FixedSettingsIgnoreFrameTimesAndAChangeAppliesAtOnce) {
    RenderScale s;
    s.configure(Quality::High, kPeriod, 1);
    run(s, Device{0.1f}, 5);
    EXPECT_FLOAT_EQ(s.scale(), 1.0f);
    s.configure(Quality::Low, kPeriod, 1);
    EXPECT_FLOAT_EQ(s.scale(), 0.5f);
    s.configure(Quality::Auto, 1.0 / 30, 1);
    EXPECT_FLOAT_EQ(s.scale(), 1.0f);
    // At 30 fps a frame of 1.5 sixtieths is on time.
    for (int i = 0; i < 600; ++i) s.frameInterval(1.5 * kPeriod);
    EXPECT_FLOAT_EQ(s.scale(), 1.0f);
}

}  // namespace
