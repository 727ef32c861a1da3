#pragma once
// Slashing without a touch screen: the keys and the gamepad stick swipe through the pointer
// (engine::Input::setSwipeBindings), so a key slash is judged exactly as a drag is. The drag of
// each of the eight octants classifies as that direction with the fighter's 10-pixel dead zone
// (straight up and down lean 5 pixels right: a drag with no sideways travel is no slash).
#include "platform/scene/input.h"

namespace slash_keys {

/// Octants counter-clockwise from the right: Right, Up_Right, Up, Up_Left, Left, Down_Left, Down,
/// Down_Right. The numeric keypad around 5, and for keyboards without one Q W E / A D / Z X C
/// around S.
inline constexpr engine::SwipeKey kKeys[] = {
    {"keypad 6", 0}, {"keypad 9", 1}, {"keypad 8", 2}, {"keypad 7", 3},
    {"keypad 4", 4}, {"keypad 1", 5}, {"keypad 2", 6}, {"keypad 3", 7},
    {"d", 0},        {"e", 1},        {"w", 2},        {"q", 3},
    {"a", 4},        {"z", 5},        {"x", 6},        {"c", 7},
};

/// The drag of each octant, in canvas pixels.
inline const engine::Vec2 kDrags[] = {{100, 0}, {70, 70}, {5, 100}, {-70, 70}, {-100, 0}, {-70, -70}, {5, -100}, {70, -70}};

}  // namespace slash_keys
