/*
 * Turns SDL events into calls on the engine's input: one class handles mouse and keyboard, the
 * other gamepads. Mouse positions go through a scale that setSizes stores, so it has to run before
 * the first pointer event and again after a resize. Stick and trigger events first update axis
 * state shared by all open pads, from which feedStick derives the single stick value to send. Both
 * handle methods return false for event types they don't deal with, so a caller can offer an event
 * to one and then the other.
 */
#include "backend/sdl/sdl_input.h"

#include <algorithm>
#include <cmath>

#include "platform/base/log.h"

namespace sdl {

void SdlInput::setSizes(int windowWidth, int windowHeight, int drawableWidth, int drawableHeight, engine::Input& input) {
    // A window size of zero falls back to a scale of 1 instead of dividing by zero.
    scaleX_ = windowWidth > 0 ? static_cast<float>(drawableWidth) / static_cast<float>(windowWidth) : 1.0f;
    scaleY_ = windowHeight > 0 ? static_cast<float>(drawableHeight) / static_cast<float>(windowHeight) : 1.0f;
    drawableHeight_ = static_cast<float>(drawableHeight);
    input.setScreenSize({static_cast<float>(drawableWidth), static_cast<float>(drawableHeight)});
}

// The y flip happens after scaling, in drawable pixels. With a 1280 by 720 window and a 2560 by
// 1440 drawable the scale is 2, so (100, 50) becomes (200, 1340).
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
            // Auto-repeat is consumed without being fed, so a held key gives one keyDown.
            if (e.key.repeat) return true;
            // A phone's back button is the desktop's Escape.
            SDL_Keycode code = e.key.keysym.sym == SDLK_AC_BACK ? SDLK_ESCAPE : e.key.keysym.sym;
            const char* name = SDL_GetKeyName(code);  // "Escape", "Space", "A": Input folds the case
            // SDL returns an empty name for a key it has no name for.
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

namespace sdl {

SdlGamepads::~SdlGamepads() {
    // Controllers are closed before their subsystem is shut down.
    for (const Pad& p : pads_) SDL_GameControllerClose(p.controller);
    if (opened_) SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
}

bool SdlGamepads::open() {
    if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0) {
        engine::log(std::string("gamepads are not read: ") + SDL_GetError());
        return false;
    }
    // Tells the destructor that there is a successful start to balance.
    opened_ = true;
    return true;
}

// The left stick is chosen only while the trigger is held and it is pushed strictly further than
// the right; a tie goes to the right. An unchanged result is not sent again.
void SdlGamepads::feedStick(engine::Input& input) {
    // SDL's y grows downward; the game's stick points up with y.
    const float* s = leftTrigger_ && std::hypot(left_[0], left_[1]) > std::hypot(right_[0], right_[1]) ? left_ : right_;
    const engine::Vec2 at{s[0], -s[1]};
    if (at == fed_) return;
    fed_ = at;
    input.stickMove(at);
}

bool SdlGamepads::handle(const SDL_Event& e, engine::Input& input) {
    switch (e.type) {
        case SDL_CONTROLLERDEVICEADDED:
            // `which` is the device index here; later events name the pad by its instance id.
            if (SDL_GameController* p = SDL_GameControllerOpen(e.cdevice.which)) {
                const SDL_JoystickID id = SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(p));
                if (std::any_of(pads_.begin(), pads_.end(), [&](const Pad& q) { return q.id == id; })) {
                    // SDL counts opens of the same device, so this close drops just the extra
                    // reference and the stored controller stays usable.
                    SDL_GameControllerClose(p);  // already open: a repeated added event
                    return true;
                }
                pads_.push_back({p, id, 0});
                const char* name = SDL_GameControllerName(p);
                engine::log(std::string("Gamepad connected: ") + (name ? name : "unnamed"));
            }
            return true;
        case SDL_CONTROLLERDEVICEREMOVED: {
            auto at = std::find_if(pads_.begin(), pads_.end(), [&](const Pad& p) { return p.id == e.cdevice.which; });
            if (at == pads_.end()) return true;
            // Releases go out before the entry is erased, because the held bits are the record of
            // which buttons still need a padUp.
            for (int b = 0; b < 32; ++b)
                if (at->held & (1u << b))
                    if (const char* name = SDL_GameControllerGetStringForButton(static_cast<SDL_GameControllerButton>(b)))
                        input.padUp(name);
            SDL_GameControllerClose(at->controller);
            pads_.erase(at);
            // Axis values are not kept per pad, so all are cleared; otherwise a stick pushed at
            // the moment of unplugging would stay pushed.
            right_[0] = right_[1] = left_[0] = left_[1] = 0;
            leftTrigger_ = false;
            feedStick(input);
            engine::log("Gamepad disconnected");
            return true;
        }
        case SDL_CONTROLLERBUTTONDOWN:
        case SDL_CONTROLLERBUTTONUP: {
            const bool down = e.type == SDL_CONTROLLERBUTTONDOWN;
            const char* name = SDL_GameControllerGetStringForButton(static_cast<SDL_GameControllerButton>(e.cbutton.button));
            if (!name) return true;
            // The mask has 32 bits, and shifting by 32 or more would be undefined. Button 3, for
            // example, is bit value 8.
            if (e.cbutton.button < 32)
                for (Pad& p : pads_)
                    if (p.id == e.cbutton.which) p.held = down ? (p.held | (1u << e.cbutton.button)) : (p.held & ~(1u << e.cbutton.button));
            if (down) input.padDown(name);
            else input.padUp(name);
            return true;
        }
        case SDL_CONTROLLERAXISMOTION: {
            // In hundredths and with a small dead zone, so a resting stick's noise feeds nothing.
            float v = std::clamp(std::round(static_cast<float>(e.caxis.value) / 327.67f) / 100.0f, -1.0f, 1.0f);
            // Applied to each axis separately: a raw 3600 rounds to 0.11 and becomes 0, while
            // -32768 gives -1.
            if (std::abs(v) < 0.12f) v = 0;
            switch (e.caxis.axis) {
                case SDL_CONTROLLER_AXIS_RIGHTX: right_[0] = v; break;
                case SDL_CONTROLLER_AXIS_RIGHTY: right_[1] = v; break;
                case SDL_CONTROLLER_AXIS_LEFTX: left_[0] = v; break;
                case SDL_CONTROLLER_AXIS_LEFTY: left_[1] = v; break;
                // Falls through to feedStick too, so pressing or releasing the trigger can switch
                // sticks without either one moving.
                case SDL_CONTROLLER_AXIS_TRIGGERLEFT: leftTrigger_ = v > 0.5f; break;
                default: return true;
            }
            feedStick(input);
            return true;
        }
        default:
            return false;
    }
}

void SdlGamepads::rumble(engine::Haptic h) {
    const engine::HapticPattern p = engine::hapticPattern(h);
    // Clamping comes before the cast because converting an out-of-range float to Uint16 is
    // undefined. A strength of 0.5 gives 32767, used for both motors.
    const auto strength = static_cast<Uint16>(std::clamp(p.strength, 0.0f, 1.0f) * 65535.0f);
    for (const Pad& pad : pads_) SDL_GameControllerRumble(pad.controller, strength, strength, static_cast<Uint32>(p.milliseconds));
}

}  // namespace sdl
