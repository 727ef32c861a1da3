#pragma once
// SDL events into the engine's input: the primary pointer comes from the left mouse button, and
// a touch screen's first finger reaches it as the mouse events SDL makes from touches (the hints
// are set by the backend), so one finger never counts twice. Positions are drawable pixels with
// the origin at the bottom left, y up.
#include <SDL2/SDL.h>

#include "platform/scene/input.h"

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

}  // namespace sdl
