// The frame's input state built from fed pointer and key events.
#include <gtest/gtest.h>

#include "platform/input.h"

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

}  // namespace
