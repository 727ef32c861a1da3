/*
 * Turns SDL mouse and key events into calls on the engine's input. The scales and height stored by
 * setSizes feed each pointer conversion, so it has to run again whenever the window or drawable
 * size changes, or positions drift.
 */
#include "backend/sdl/sdl_input.h"

namespace sdl {

void SdlInput::setSizes(int windowWidth, int windowHeight, int drawableWidth, int drawableHeight, engine::Input& input) {
    scaleX_ = windowWidth > 0 ? static_cast<float>(drawableWidth) / static_cast<float>(windowWidth) : 1.0f;
    scaleY_ = windowHeight > 0 ? static_cast<float>(drawableHeight) / static_cast<float>(windowHeight) : 1.0f;
    drawableHeight_ = static_cast<float>(drawableHeight);
    input.setScreenSize({static_cast<float>(drawableWidth), static_cast<float>(drawableHeight)});
}

// At scale 2 with a drawable 1440 high, window point (100, 50) becomes (200, 1340).
engine::Vec2 SdlInput::toPixels(int x, int y) const {
    return {static_cast<float>(x) * scaleX_, drawableHeight_ - static_cast<float>(y) * scaleY_};
}

bool SdlInput::handle(const SDL_Event& e, engine::Input& input) const {
    switch (e.type) {
        case SDL_MOUSEBUTTONDOWN:
            if (e.button.button != SDL_BUTTON_LEFT) return false;
            input.pointerDown(toPixels(e.button.x, e.button.y));
            return true;
        case SDL_MOUSEBUTTONUP:
            if (e.button.button != SDL_BUTTON_LEFT) return false;
            input.pointerUp(toPixels(e.button.x, e.button.y));
            return true;
        case SDL_MOUSEMOTION:
            input.pointerMove(toPixels(e.motion.x, e.motion.y));
            return true;
        case SDL_KEYDOWN:
        case SDL_KEYUP: {
            // Repeats of a held key count as handled but go no further, so one press gives one
            // keyDown.
            if (e.key.repeat) return true;
            // A phone's back button is the desktop's Escape.
            SDL_Keycode code = e.key.keysym.sym == SDLK_AC_BACK ? SDLK_ESCAPE : e.key.keysym.sym;
            const char* name = SDL_GetKeyName(code);  // "Escape", "Space", "A": Input folds the case
            // SDL gives an empty name for a key it cannot name; such a key is reported as not
            // handled.
            if (!name || !*name) return false;
            if (e.type == SDL_KEYDOWN) input.keyDown(name);
            else input.keyUp(name);
            return true;
        }
        default:
            return false;
    }
}

}  // namespace sdl
