// The frame's input state built from fed pointer and key events.
#include <gtest/gtest.h>

#include "platform/scene/input.h"

namespace {

using engine::Input;
using engine::Vec2;

TEST(Input, PressAndReleaseInOneFrameStillCountAsAPress) {
    Input in;
    in.pointerDown({10, 20});
    in.pointerUp({12, 20});
    in.sample();
    EXPECT_TRUE(in.pointerPressed());
    EXPECT_TRUE(in.pointerReleased());
    EXPECT_FALSE(in.pointerHeld());
    EXPECT_EQ(in.pressPosition(), Vec2(10, 20));
    in.sample();
    EXPECT_FALSE(in.pointerPressed());
    EXPECT_FALSE(in.pointerReleased());
}

TEST(Input, PressHoldMoveRelease) {
    Input in;
    in.pointerDown({0, 0});
    in.sample();
    EXPECT_TRUE(in.pointerPressed());
    EXPECT_TRUE(in.pointerHeld());
    for (int i = 1; i <= 100; ++i) in.pointerMove({static_cast<float>(i), 0});  // a burst of moves collapses
    in.sample();
    EXPECT_FALSE(in.pointerPressed());
    EXPECT_TRUE(in.pointerHeld());
    EXPECT_EQ(in.pointerPosition(), Vec2(100, 0));
    EXPECT_EQ(in.pressPosition(), Vec2(0, 0));
    in.pointerUp();
    in.sample();
    EXPECT_TRUE(in.pointerReleased());
    EXPECT_FALSE(in.pointerHeld());
    EXPECT_EQ(in.pointerPosition(), Vec2(100, 0));
}

TEST(Input, ADoubledDownDoesNotStartASecondPress) {
    Input in;
    in.pointerDown({1, 1});
    in.sample();
    in.pointerDown({5, 5});  // e.g. a touch and its mouse echo
    in.sample();
    EXPECT_FALSE(in.pointerPressed());
    EXPECT_EQ(in.pressPosition(), Vec2(1, 1));
    EXPECT_EQ(in.pointerPosition(), Vec2(5, 5));
}

TEST(Input, KeysByNameCaseInsensitive) {
    Input in;
    in.keyDown("Escape");
    in.sample();
    EXPECT_TRUE(in.keyHeld("escape"));
    EXPECT_TRUE(in.keyPressed("ESCAPE"));
    in.sample();
    EXPECT_TRUE(in.keyHeld("escape"));
    EXPECT_FALSE(in.keyPressed("escape"));
    in.keyUp("escape");
    in.keyDown("space");
    in.keyUp("space");  // tapped within one frame: pressed and held for that frame
    in.sample();
    EXPECT_FALSE(in.keyHeld("escape"));
    EXPECT_TRUE(in.keyPressed("space"));
    EXPECT_TRUE(in.keyHeld("space"));
    EXPECT_FALSE(in.keyHeld("a"));
}

// A taken press is gone for every later reader: the key reads as up until it is released, and
// only a new press can be taken again.
TEST(Input, ATakenPressReadsAsUpUntilTheKeyIsReleased) {
    Input in;
    in.keyDown("escape");
    in.sample();
    EXPECT_TRUE(in.takeKeyPress("Escape"));
    EXPECT_FALSE(in.takeKeyPress("escape")) << "one press, one taker";
    EXPECT_FALSE(in.keyPressed("escape"));
    EXPECT_FALSE(in.keyHeld("escape"));
    in.sample();  // still held
    EXPECT_FALSE(in.keyHeld("escape"));
    EXPECT_FALSE(in.takeKeyPress("escape")) << "no new press";
    in.keyUp("escape");
    in.keyDown("escape");  // released and pressed again within one frame: a new press
    in.sample();
    EXPECT_TRUE(in.keyHeld("escape"));
    EXPECT_TRUE(in.takeKeyPress("escape"));
    in.keyUp("escape");
    in.sample();
    in.keyDown("escape");
    in.keyUp("escape");  // a press inside one frame can be taken too
    in.sample();
    EXPECT_TRUE(in.keyPressed("escape"));
    EXPECT_TRUE(in.takeKeyPress("escape"));
    EXPECT_FALSE(in.keyPressed("escape"));
    EXPECT_FALSE(in.takeKeyPress("space")) << "a key never pressed";
}

TEST(Input, AFloodOfEventsIsBoundedAndKeepsTheLastState) {
    Input in;
    for (int i = 0; i < 1000; ++i) {
        in.pointerDown({1, 1});
        in.pointerUp({1, 1});
    }
    in.sample();  // the queue is full after 64 events; the rest are dropped, nothing overflows
    EXPECT_TRUE(in.pointerPressed());
    EXPECT_FALSE(in.pointerHeld());
}

// Which windows letterbox, and where their canvas lies: landscape windows of 16:9 or wider are
// all canvas; narrower ones get a centred 16:9 strip across their full width.
TEST(Input, WindowsNarrowerThanTheLayoutAreLetterboxed) {
    struct Case {
        Vec2 window, origin, size;
    };
    const Case cases[] = {
        {{1280, 720}, {0, 0}, {1280, 720}},
        {{2400, 1080}, {0, 0}, {2400, 1080}},   // wider than 16:9: the layout stretches
        {{720, 1280}, {0, 437}, {720, 405}},    // a portrait phone
        {{1280, 800}, {0, 40}, {1280, 720}},    // 16:10
        {{1001, 1000}, {0, 218}, {1001, 563}},  // bars of 218 below, 219 above
        {{0, 0}, {0, 0}, {0, 0}},               // a minimised window
    };
    EXPECT_EQ(engine::canvasArea({720, 1280}, 0).size, Vec2(720, 1280)) << "an aspect of 0 never letterboxes";
    for (const Case& c : cases) {
        engine::CanvasArea a = engine::canvasArea(c.window);
        EXPECT_EQ(a.origin, c.origin) << c.window.x << "x" << c.window.y;
        EXPECT_EQ(a.size, c.size) << c.window.x << "x" << c.window.y;
        Input in;
        in.setScreenSize(c.window);
        EXPECT_EQ(in.screenSize(), c.size) << "the game lays out in the canvas";
        EXPECT_EQ(in.windowSize(), c.window);
        EXPECT_EQ(in.windowPoint({10, 20}), c.origin + Vec2(10, 20));
    }
}

// Positions are fed in window pixels and read in canvas pixels; a press that goes down on a bar
// is no press at all, while a press in the canvas may be dragged over a bar.
TEST(Input, PointerPositionsAreMappedIntoTheLetterboxedCanvas) {
    Input in;
    in.setScreenSize({720, 1280});  // canvas 720 x 405 from y = 437
    in.pointerDown({100, 1200});    // the top bar
    in.pointerUp({100, 1200});
    in.sample();
    EXPECT_FALSE(in.pointerPressed());
    EXPECT_FALSE(in.pointerReleased());
    in.pointerDown({100, 20});  // the bottom bar
    in.sample();
    EXPECT_FALSE(in.pointerPressed());
    EXPECT_FALSE(in.pointerHeld());
    in.pointerUp({100, 20});
    in.sample();
    EXPECT_FALSE(in.pointerReleased());

    in.pointerDown({100, 500});
    in.sample();
    EXPECT_TRUE(in.pointerPressed());
    EXPECT_EQ(in.pressPosition(), Vec2(100, 63));
    in.pointerMove({300, 1000});  // on into the top bar
    in.sample();
    EXPECT_TRUE(in.pointerHeld());
    EXPECT_EQ(in.pointerPosition(), Vec2(300, 563));
    in.pointerUp();
    in.sample();
    EXPECT_TRUE(in.pointerReleased());
    EXPECT_EQ(in.pointerPosition(), Vec2(300, 563)) << "released where it last went";
}

}  // namespace

// --- gamepads and swipes without a pointer ----------------------------------------------------

namespace swipes {
constexpr engine::SwipeKey kKeys[] = {{"keypad 6", 0}, {"keypad 8", 2}};
const Vec2 kDrags[] = {{100, 0}, {70, 70}, {5, 100}, {-70, 70}, {-100, 0}, {-70, -70}, {5, -100}, {70, -70}};
}  // namespace swipes

// What the pointer reads on one frame.
struct PointerFrame {
    bool pressed, held, released;
    Vec2 position;
};
PointerFrame read(const Input& in) { return {in.pointerPressed(), in.pointerHeld(), in.pointerReleased(), in.pointerPosition()}; }

TEST(Input, ABoundKeyIsADragFromTheCentrePressMoveRelease) {
    Input in;
    in.setScreenSize({1280, 720});
    in.setSwipeBindings(swipes::kKeys, swipes::kDrags);
    in.keyDown("Keypad 8");
    in.sample();
    PointerFrame f = read(in);
    EXPECT_TRUE(f.pressed && f.held && !f.released);
    EXPECT_EQ(in.pressPosition(), Vec2(640, 360));
    EXPECT_TRUE(in.keyPressed("keypad 8")) << "the key still reads as a key";
    EXPECT_TRUE(in.syntheticSwipe());
    in.keyUp("keypad 8");  // letting go early changes nothing of the drag
    in.sample();
    f = read(in);
    EXPECT_TRUE(!f.pressed && f.held && !f.released);
    EXPECT_EQ(f.position, Vec2(645, 460));
    in.sample();
    f = read(in);
    EXPECT_TRUE(!f.pressed && !f.held && f.released);
    EXPECT_FALSE(in.syntheticSwipe());
    in.sample();
    EXPECT_FALSE(in.pointerReleased());
}

TEST(Input, SwipesWaitForTheirBindingsAndForThePointerToBeUp) {
    Input in;
    in.keyDown("keypad 6");
    in.sample();
    EXPECT_FALSE(in.pointerPressed()) << "no bindings: a key is only a key";
    in.keyUp("keypad 6");
    in.setSwipeBindings(swipes::kKeys, swipes::kDrags);
    in.pointerDown({100, 100});
    in.keyDown("keypad 6");
    in.sample();
    EXPECT_EQ(in.pressPosition(), Vec2(100, 100)) << "a finger on the screen keeps the pointer";
    EXPECT_FALSE(in.syntheticSwipe());
    in.pointerUp();
    in.keyUp("keypad 6");
    in.sample();
    // During a key's drag a real press is dropped: the drag ends as it began.
    in.keyDown("keypad 6");
    in.sample();
    in.pointerDown({10, 10});
    in.pointerMove({20, 10});
    in.sample();
    EXPECT_EQ(in.pointerPosition(), Vec2(740, 360));
    EXPECT_FALSE(in.pointerPressed());
    in.pointerUp();
    in.sample();
    EXPECT_TRUE(in.pointerReleased());
    EXPECT_EQ(in.pointerPosition(), Vec2(740, 360));
    in.setSwipeBindings({}, {});
    in.keyUp("keypad 6");
    in.keyDown("keypad 6");
    in.sample();
    EXPECT_FALSE(in.pointerPressed()) << "cleared bindings end swipes by key";
}

TEST(Input, AStickFlickSwipesInItsOctantOnceUntilItRests) {
    struct Case {
        Vec2 stick;
        Vec2 drag;  // of the octant the flick points to
    };
    const Case cases[] = {
        {{1, 0}, {100, 0}},    {{0.6f, 0.6f}, {70, 70}},   {{0.1f, 0.95f}, {5, 100}}, {{-0.8f, 0.1f}, {-100, 0}},
        {{0, -1}, {5, -100}},  {{0.7f, -0.7f}, {70, -70}}, {{-0.6f, -0.6f}, {-70, -70}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.stick.x << "," << c.stick.y);
        Input in;
        in.setSwipeBindings(swipes::kKeys, swipes::kDrags);
        in.stickMove(c.stick * 0.5f);  // not yet a flick
        in.sample();
        EXPECT_FALSE(in.pointerPressed());
        in.stickMove(c.stick);
        in.sample();
        EXPECT_TRUE(in.pointerPressed());
        EXPECT_EQ(in.stick(), c.stick);
        in.sample();
        EXPECT_EQ(in.pointerPosition(), Vec2(640, 360) + c.drag);
        in.sample();
        // Held out there, or eased back only part of the way: no second swipe.
        in.stickMove(c.stick * 0.8f);
        in.sample();
        in.stickMove(c.stick);
        in.sample();
        EXPECT_FALSE(in.pointerPressed());
        in.stickMove({0.1f, 0});
        in.sample();
        in.stickMove(c.stick);
        in.sample();
        EXPECT_TRUE(in.pointerPressed()) << "back at rest, the next flick swipes";
    }
}

TEST(Input, GamepadButtonsReadAsPadKeysAndBAndStartAsBackAndPause) {
    Input in;
    in.padDown("A");
    in.padDown("b");
    in.padDown("start");
    in.sample();
    EXPECT_TRUE(in.keyPressed("pad:a"));
    EXPECT_FALSE(in.keyPressed("a")) << "a pad's A is not the keyboard's A";
    EXPECT_TRUE(in.keyPressed("pad:b"));
    EXPECT_TRUE(in.keyPressed("escape"));
    EXPECT_TRUE(in.keyPressed("p"));
    EXPECT_TRUE(in.anyKeyPressed());
    in.padUp("b");
    in.sample();
    EXPECT_FALSE(in.keyHeld("escape"));
    EXPECT_TRUE(in.keyHeld("pad:a"));
    EXPECT_FALSE(in.anyKeyPressed());
}
