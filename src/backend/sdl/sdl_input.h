#pragma once
// SDL events into the engine's input: the primary pointer comes from the left mouse button, and
// a touch screen's first finger reaches it as the mouse events SDL makes from touches (the hints
// are set by the backend), so one finger never counts twice. Positions are drawable pixels with
// the origin at the bottom left, y up.
//
// Gamepads come through SDL's game controller API (any pad SDL knows the layout of), plugged in
// or out at any time: every open pad feeds the same buttons, named as SDL names them ("a",
// "dpup", "leftshoulder", ...). The right stick is the slash stick, and so is the left stick while
// the left trigger is held.
#include <SDL2/SDL.h>

#include <cstdint>
#include <vector>

#include "platform/scene/input.h"
#include "platform/scene/world.h"

namespace sdl {

class SdlInput {
public:
    /// The window's size in SDL's window coordinates and its drawable size in pixels (they
    /// differ on high-DPI screens). Also sets the input's screen size.
    void setSizes(int windowWidth, int windowHeight, int drawableWidth, int drawableHeight, engine::Input& input);
    /// Feeds one event; returns whether it was a pointer or key event.
    bool handle(const SDL_Event& event, engine::Input& input) const;
    /// A window position in pixels with y up.
    engine::Vec2 toPixels(int x, int y) const;

private:
    float scaleX_ = 1, scaleY_ = 1;
    float drawableHeight_ = 720;
};

class SdlGamepads {
public:
    SdlGamepads() = default;
    ~SdlGamepads();
    SdlGamepads(const SdlGamepads&) = delete;
    SdlGamepads& operator=(const SdlGamepads&) = delete;
    /// Starts SDL's game controller subsystem (pads already plugged in arrive as added events).
    /// False, with nothing to undo, where it cannot start.
    bool open();
    /// Feeds one event; returns whether it was a gamepad's.
    bool handle(const SDL_Event& event, engine::Input& input);
    /// Rumbles every open pad with the pattern. A pad that goes lets go of what it held.
    void rumble(engine::Haptic pattern);
    size_t count() const { return pads_.size(); }

private:
    void feedStick(engine::Input& input);
    struct Pad {
        SDL_GameController* controller;
        SDL_JoystickID id;
        uint32_t held;  // a bit per SDL_GameControllerButton
    };
    std::vector<Pad> pads_;
    bool opened_ = false;
    float right_[2] = {0, 0}, left_[2] = {0, 0};
    bool leftTrigger_ = false;
    engine::Vec2 fed_{0, 0};
};

}  // namespace sdl
