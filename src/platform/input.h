#pragma once
// Input state of one frame: the primary pointer (a touch or the left mouse button, in pixels,
// origin bottom-left, y up) and keyboard keys held by name ("escape", "space", "a", ...).
// Backends and the scenario runner feed events; the frame's input phase turns them into state.
#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/math.h"

namespace engine {

class Input {
public:
    Input();
    // --- what the game reads during a frame ------------------------------------------------
    /// A press of the primary pointer began this frame (also when it was released again within it).
    bool pointerPressed() const { return pressed_; }
    /// The pointer was released this frame.
    bool pointerReleased() const { return released_; }
    /// The pointer is down at the end of the frame's events.
    bool pointerHeld() const { return held_; }
    /// Pointer position in pixels (x right, y up).
    Vec2 pointerPosition() const { return position_; }
    /// Where the press that began this frame went down (the tap position for UI).
    Vec2 pressPosition() const { return pressPosition_; }
    /// The key is down (and its press was not taken).
    bool keyHeld(std::string_view name) const;
    /// The key went down this frame (and its press was not taken).
    bool keyPressed(std::string_view name) const;
    /// One press does one thing: true when the key went down this frame and nothing took the press
    /// yet; the press is then taken, so keyPressed and keyHeld report the key up until it is
    /// released. What covers the screen reads first (a full-screen ad in the events phase) and a
    /// screen's own code closes its panels before its Back acts.
    bool takeKeyPress(std::string_view name);
    /// Window size in pixels.
    Vec2 screenSize() const { return screen_; }

    // --- what backends and the runner feed ----------------------------------------------------
    void pointerDown(Vec2 position);
    void pointerMove(Vec2 position);
    /// Released where the pointer last went (its latest fed position).
    void pointerUp();
    void pointerUp(Vec2 position);
    void keyDown(std::string_view name);
    void keyUp(std::string_view name);
    void setScreenSize(Vec2 pixels) { screen_ = pixels; }
    /// The frame's input phase: applies the events fed since the last frame.
    void sample();

    enum class EventKind : uint8_t { Down, Move, Up, KeyDown, KeyUp };
    struct Event {
        EventKind kind;
        Vec2 position;             // Down, Move, Up
        std::array<char, 24> key;  // KeyDown, KeyUp: the lower-case name, 0-terminated
    };
    /// The events fed since the last frame, which its input phase will apply (for recording).
    std::span<const Event> pendingEvents() const { return {events_.data(), eventCount_}; }

private:
    using Ev = EventKind;
    static constexpr size_t kMaxEvents = 64;
    std::array<Event, kMaxEvents> events_{};
    size_t eventCount_ = 0;
    bool pressed_ = false, released_ = false, held_ = false;
    Vec2 position_{0, 0}, pressPosition_{0, 0};
    Vec2 screen_{1280, 720};
    struct Key {
        std::array<char, 24> name{};
        bool held = false;
        bool pressedThisFrame = false;
        bool taken = false;  // the press was taken: the key reads as up until released
    };
    std::array<Key, 32> keys_{};  // named in the order keys were first met; never unnamed
    size_t namedKeys_ = 0;
    Key* key(std::string_view name, bool create);
    const Key* key(std::string_view name) const;
};

}  // namespace engine
