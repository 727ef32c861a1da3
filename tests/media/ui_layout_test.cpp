// Canvas scaling and rect resolution.
#include <gtest/gtest.h>

#include <cmath>

#include "media_fixture.h"

using engine::RectTransform;
using engine::ScreenRect;
using engine::Vec2;
using engine::Vec3;

namespace {

// The expected factor is 2 to the power of a blend of two logarithms: log2(width / 1280) weighted
// by 1 - match and log2(height / 720) weighted by match. For 2560 x 720 at match 0.25 the ratios
// are 2 and 1, so the exponent is 0.75 * 1 + 0.25 * 0 and the factor is 2^0.75, about 1.68.
TEST(CanvasScale, LogAverageOfWidthAndHeightRatios) {
    struct Case {
        Vec2 screen;
        float match;
        float expected;
    };
    const Case cases[] = {
        {{1280, 720}, 0.5f, 1.0f},
        {{2560, 1440}, 0.5f, 2.0f},
        {{640, 360}, 0.0f, 0.5f},
        {{1280, 1440}, 0.0f, 1.0f},           // width matches: only the width ratio counts
        {{1280, 1440}, 1.0f, 2.0f},           // height matches
        {{1280, 1440}, 0.5f, std::sqrt(2.0f)},  // between the two, on a log scale
        {{2560, 720}, 0.25f, std::pow(2.0f, 0.75f)},
    };
    for (const Case& c : cases) {
        // A bare component without an object or a world is enough, because the factor follows from
        // the two fields set here and the screen size passed in.
        engine::Canvas canvas;
        canvas.referenceResolution = {1280, 720};
        canvas.matchWidthOrHeight = c.match;
        EXPECT_NEAR(canvas.scaleFactor(c.screen), c.expected, 1e-4f) << c.screen.x << "x" << c.screen.y << " match " << c.match;
    }
}

// Fills the fields in one call so a case fits on one line. Anchors and pivot are fractions from 0
// to 1 with y pointing up; position and sizeDelta are in canvas units.
RectTransform rect(Vec2 anchorMin, Vec2 anchorMax, Vec2 pivot, Vec2 position, Vec2 sizeDelta) {
    RectTransform r;
    r.anchorMin = anchorMin;
    r.anchorMax = anchorMax;
    r.pivot = pivot;
    r.anchoredPosition = Vec3(position, 7);  // z is carried and never moves the rect
    r.sizeDelta = sizeDelta;
    return r;
}

// The width is the anchor span times the parent's width plus sizeDelta, and likewise for the
// height. The pivot point is placed between the anchors and moved by the position, and the rect
// extends around it. Stretching 1280 x 720 with a sizeDelta of {-20, -40} gives 1260 x 680 centred
// on {640, 360}, so the lower left corner is {10, 20}.
TEST(RectResolution, AnchorsPivotsAndParents) {
    // Anchored to all four corners with no size change, so a parent with this rect has exactly the
    // canvas's area.
    const RectTransform full = rect({0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0});
    // A 400x200 panel hanging from the centre of the canvas by its top-left corner.
    const RectTransform topLeftPivot = rect({0.5f, 0.5f}, {0.5f, 0.5f}, {0, 1}, {0, 0}, {400, 200});
    struct Case {
        const char* name;
        Vec2 screen;
        float match;
        RectTransform parent;
        RectTransform child;
        // In screen pixels, after the canvas scale, while the parent and child rects are in canvas
        // units.
        ScreenRect expected;
    };
    // The panel's top-left pivot at the canvas centre makes it span x 640 to 1040 and y 160 to
    // 360. A child anchored to its bottom middle starts from {840, 160}; 10 units up and 100 wide
    // gives {790, 170, 100, 20}. On a 2560 x 1440 screen all four numbers double. The tall case
    // has scale 2 and a canvas 640 units wide, so 600 units become 1200 pixels.
    const Case cases[] = {
        {"stretch with margins", {1280, 720}, 0.5f, full, rect({0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {-20, -40}), {10, 20, 1260, 680}},
        {"bottom-left point, pivot at corner", {1280, 720}, 0.5f, full, rect({0, 0}, {0, 0}, {0, 0}, {30, 40}, {100, 50}), {30, 40, 100, 50}},
        {"top-right point, pivot at corner", {1280, 720}, 0.5f, full, rect({1, 1}, {1, 1}, {1, 1}, {-10, -10}, {200, 100}), {1070, 610, 200, 100}},
        {"parent with a corner pivot", {1280, 720}, 0.5f, topLeftPivot, rect({0.5f, 0}, {0.5f, 0}, {0.5f, 0}, {0, 10}, {100, 20}), {790, 170, 100, 20}},
        {"horizontal stretch in a parent", {1280, 720}, 0.5f, topLeftPivot, rect({0, 0.5f}, {1, 0.5f}, {0.5f, 0.5f}, {0, -30}, {-100, 60}), {690, 200, 300, 60}},
        {"scaled canvas, point anchor", {2560, 1440}, 0.5f, full, rect({0, 0}, {0, 0}, {0, 0}, {30, 40}, {100, 50}), {60, 80, 200, 100}},
        {"scaled canvas, parent with a corner pivot", {2560, 1440}, 0.5f, topLeftPivot, rect({0.5f, 0}, {0.5f, 0}, {0.5f, 0}, {0, 10}, {100, 20}), {1580, 340, 200, 40}},
        {"tall screen matched on height", {1280, 1440}, 1.0f, full, rect({0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {-40, 0}), {40, 0, 1200, 1440}},
    };
    for (const Case& c : cases) {
        mediatest::Fixture f;
        // Must come before the layout is read: with a narrowest aspect in force a tall window gets
        // bars, and the canvas would no longer be 1440 pixels high.
        f.world->input().setNarrowestAspect(0);  // the rects of any screen, tall ones too
        f.world->input().setScreenSize(c.screen);
        engine::GameObject& canvas = f.canvas();
        canvas.getComponent<engine::Canvas>()->matchWidthOrHeight = c.match;
        engine::GameObject& parent = f.world->createObject("Parent", &canvas);
        parent.rect() = c.parent;
        engine::GameObject& child = f.world->createObject("Child", &parent);
        child.rect() = c.child;
        // Read without a world step, so the rect has to be worked out from the current fields on
        // demand.
        ScreenRect r = f.world->system<engine::UiSystem>().screenRect(child);
        EXPECT_NEAR(r.x, c.expected.x, 1e-3f) << c.name;
        EXPECT_NEAR(r.y, c.expected.y, 1e-3f) << c.name;
        EXPECT_NEAR(r.width, c.expected.width, 1e-3f) << c.name;
        EXPECT_NEAR(r.height, c.expected.height, 1e-3f) << c.name;
    }
}

TEST(RectResolution, CanvasCoversTheScreenAndPlainObjectsCoverTheirParent) {
    mediatest::Fixture f;
    f.world->input().setScreenSize({1000, 500});
    engine::GameObject& canvas = f.canvas();
    canvas.localScale = {3, 3, 3};  // a screen canvas ignores its own transform
    auto& ui = f.world->system<engine::UiSystem>();
    ScreenRect c = ui.screenRect(canvas);
    EXPECT_FLOAT_EQ(c.x, 0);
    EXPECT_FLOAT_EQ(c.y, 0);
    // The full 1000 pixels of the screen; had the scale of 3 been applied, this would be 3000.
    EXPECT_FLOAT_EQ(c.width, 1000);
    EXPECT_FLOAT_EQ(c.height, 500);

    engine::GameObject& panel = f.element(canvas, "Panel", {100, 0}, {200, 100});
    engine::GameObject& group = f.world->createObject("Group", &panel);  // no rect of its own
    engine::GameObject& leaf = f.world->createObject("Leaf", &group);
    // Stretched over its parent with no margins, so the leaf's rect exposes the one its parent
    // hands down. "Group" never sets a rect and has to pass the panel's through unchanged.
    leaf.rect() = rect({0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0});
    ScreenRect p = ui.screenRect(panel);
    ScreenRect l = ui.screenRect(leaf);
    EXPECT_FLOAT_EQ(l.x, p.x);
    EXPECT_FLOAT_EQ(l.y, p.y);
    EXPECT_FLOAT_EQ(l.width, p.width);
    EXPECT_FLOAT_EQ(l.height, p.height);

    // There is no canvas above this object and so no screen to lay it out on. Its sizeDelta is
    // ignored and the result has no area.
    engine::GameObject& outside = f.world->createObject("Outside");
    outside.rect().sizeDelta = {50, 50};
    ScreenRect o = ui.screenRect(outside);
    EXPECT_EQ(o.width, 0);
    EXPECT_EQ(o.height, 0);
}

TEST(RectResolution, LocalScaleGrowsTheRectAboutItsPivot) {
    mediatest::Fixture f;
    engine::GameObject& canvas = f.canvas();
    engine::GameObject& e = f.element(canvas, "E", {0, 0}, {100, 40});
    // With the pivot in the lower left corner the scale leaves that corner at {640, 360}, and the
    // growth shows in width and height alone: 100 * 2 and 40 * 0.5.
    e.rect().pivot = {0, 0};
    e.localScale = {2, 0.5f, 1};
    engine::GameObject& child = f.world->createObject("Child", &e);
    // Anchored to the parent's top right corner, which is {100, 40} in the parent's own unscaled
    // units, and moved 10 further to the right.
    child.rect() = rect({1, 1}, {1, 1}, {0, 0}, {10, 0}, {10, 10});
    auto& ui = f.world->system<engine::UiSystem>();
    ScreenRect r = ui.screenRect(e);
    EXPECT_FLOAT_EQ(r.x, 640);
    EXPECT_FLOAT_EQ(r.y, 360);
    EXPECT_FLOAT_EQ(r.width, 200);
    EXPECT_FLOAT_EQ(r.height, 20);
    // Children live in the scaled space of their parent.
    ScreenRect c = ui.screenRect(child);
    // 100 + 10 = 110 units from the parent's left edge, each worth 2 pixels, gives 860. The
    // child's own size is scaled the same way, so 10 x 10 becomes 20 x 5.
    EXPECT_FLOAT_EQ(c.x, 640 + 2 * 110);
    EXPECT_FLOAT_EQ(c.y, 360 + 0.5f * 40);
    EXPECT_FLOAT_EQ(c.width, 20);
    EXPECT_FLOAT_EQ(c.height, 5);
}

TEST(RectResolution, OutermostCanvasRectFollowsTheScreen) {
    mediatest::Fixture f;
    f.world->input().setScreenSize({1920, 1080});
    engine::GameObject& canvas = f.canvas();
    engine::GameObject& nested = f.world->createObject("Nested", &canvas);
    nested.addComponent<engine::Canvas>();
    // An explicit size that the code driving the outer canvas must leave alone.
    nested.rect().sizeDelta = {10, 20};
    // Driven from creation on, so layout code that starts before the first frame reads the screen.
    EXPECT_EQ(canvas.rect().sizeDelta, Vec2(1280, 720));
    // The position is the middle of the canvas in canvas units, not in pixels: 1920 x 1080 at
    // scale 1.5 is 1280 x 720, and half of that is {640, 360}.
    EXPECT_EQ(canvas.rect().anchoredPosition, Vec3(640, 360, 0));
    f.world->input().setScreenSize({2560, 1080});
    // A change of screen size reaches the stored rect with the next frame, so the step has to come
    // before the values are read.
    f.world->step();
    // The factor is taken from the canvas itself, so the expectations hold for whatever match
    // value the fixture gives it.
    float k = canvas.getComponent<engine::Canvas>()->scaleFactor({2560, 1080});
    EXPECT_NEAR(canvas.rect().sizeDelta.x, 2560 / k, 1e-3f);
    EXPECT_NEAR(canvas.rect().sizeDelta.y, 1080 / k, 1e-3f);
    EXPECT_NEAR(canvas.rect().anchoredPosition.y, 540 / k, 1e-3f);
    EXPECT_EQ(nested.rect().sizeDelta, Vec2(10, 20));  // a nested canvas is laid out like any element
}

}  // namespace
