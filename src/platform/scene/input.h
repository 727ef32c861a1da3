#pragma once
// Input state of one frame: the primary pointer (a touch or the left mouse button, in pixels,
// origin bottom-left, y up), keyboard keys held by name ("escape", "space", "a", ...), gamepad
// buttons (read as keys named "pad:a", "pad:start", ...) and the slash stick.
// Backends and the scenario runner feed events; the frame's input phase turns them into state.
//
// Swipes without a pointer: while swipe bindings are set (the battle sets them), a bound key's
// press or a flick of the stick is played as a short drag of the pointer from the canvas centre:
// down on the frame of the press, moved along the binding's drag on the next, up on the one after.
// What reads the pointer (the fighter, the recorder's replay) sees an ordinary swipe; a real
// press during that drag is dropped. Gamepad B also presses "escape" and Start also presses "p".
//
// Letterboxing: the game is laid out for landscape screens. A window narrower than
// kNarrowestAspect (width / height: portrait phones, tall windows) shows a centred canvas of that
// aspect, as wide as the window, with bars above and below. Events are fed in window pixels; the
// game reads positions and the screen size in canvas pixels (origin at the canvas's bottom left),
// and a press that goes down on a bar is dropped, so it taps nothing and starts no swipe.
#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/base/math.h"

namespace engine {

/// The narrowest aspect (width / height) the landscape layout is drawn at: 16:9, the narrowest it
/// is laid out and checked for (a 4:3 or 16:10 screen would push rows of buttons off its sides).
inline constexpr float kNarrowestAspect = 16.0f / 9.0f;

/// The part of a window the game draws and lays out in, in whole window pixels.
struct CanvasArea {
    Vec2 origin{0, 0};  // bottom-left corner in the window
    Vec2 size{0, 0};
    bool contains(Vec2 windowPoint) const {
        return windowPoint.x >= origin.x && windowPoint.y >= origin.y && windowPoint.x <= origin.x + size.x &&
               windowPoint.y <= origin.y + size.y;
    }
};

/// The canvas of a window of `window` pixels: the whole window when it is at least
/// `narrowestAspect` wide, else the centred strip of that aspect across its full width. An aspect
/// of 0 never letterboxes.
CanvasArea canvasArea(Vec2 window, float narrowestAspect = kNarrowestAspect);

/// A key whose press is a swipe: `octant` indexes the drags of Input::setSwipeBindings.
struct SwipeKey {
    const char* name;
    int octant;
};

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
    /// Pointer position in canvas pixels (x right, y up).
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
    /// Some key or gamepad button went down this frame.
    bool anyKeyPressed() const { return anyKeyPressed_; }
    /// The slash stick (right stick, or the left with its modifier held), x right, y up, -1..1.
    Vec2 stick() const { return stick_; }
    /// A swipe made from a key or the stick is under way (its pointer is the synthetic drag's).
    bool syntheticSwipe() const { return swipeStage_ != 0; }
    /// Size in pixels of the canvas the game lays out in (the window, letterboxed).
    Vec2 screenSize() const { return area_.size; }
    /// The window's whole size in pixels, bars included.
    Vec2 windowSize() const { return window_; }
    /// Where the canvas lies in the window.
    const CanvasArea& canvas() const { return area_; }
    /// A canvas point in window pixels (what to feed for a tap at that point).
    Vec2 windowPoint(Vec2 canvasPoint) const { return canvasPoint + area_.origin; }

    // --- what backends and the runner feed (positions in window pixels) -------------------------
    void pointerDown(Vec2 position);
    void pointerMove(Vec2 position);
    /// Released where the pointer last went (its latest fed position).
    void pointerUp();
    void pointerUp(Vec2 position);
    void keyDown(std::string_view name);
    void keyUp(std::string_view name);
    /// A gamepad button ("a", "b", "start", "dpup", "leftshoulder", ...; SDL's names).
    void padDown(std::string_view button);
    void padUp(std::string_view button);
    /// The slash stick's position (x right, y up, each -1..1).
    void stickMove(Vec2 position);
    /// Keys that swipe and the drag (canvas pixels) of each of the eight octants, counter-clockwise
    /// from the right (0 right, 2 up, 4 left, 6 down). Both spans must outlive their use; empty
    /// spans end swipes by key and stick. A flick of the stick swipes in the octant it points to.
    void setSwipeBindings(std::span<const SwipeKey> keys, std::span<const Vec2> octantDrags);
    /// The window's size in pixels; the canvas follows from it (canvasArea).
    void setScreenSize(Vec2 windowPixels);
    /// The aspect below which windows are letterboxed (kNarrowestAspect; 0: never, so the UI lays
    /// out against any window, as layout tests of tall screens need).
    void setNarrowestAspect(float aspect);
    /// The frame's input phase: applies the events fed since the last frame.
    void sample();

    enum class EventKind : uint8_t { Down, Move, Up, KeyDown, KeyUp, PadDown, PadUp, Stick };
    struct Event {
        EventKind kind;
        Vec2 position;             // Down, Move, Up: window pixels; Stick: the stick
        std::array<char, 24> key;  // KeyDown, KeyUp: the lower-case name; PadDown, PadUp: the button's; 0-terminated
    };
    /// The stick must rise past this from rest to flick, and fall below kStickRest before the next.
    static constexpr float kStickFlick = 0.7f;
    static constexpr float kStickRest = 0.3f;
    /// The events fed since the last frame, which its input phase will apply (for recording).
    std::span<const Event> pendingEvents() const { return {events_.data(), eventCount_}; }

private:
    using Ev = EventKind;
    static constexpr size_t kMaxEvents = 64;
    std::array<Event, kMaxEvents> events_{};
    size_t eventCount_ = 0;
    bool pressed_ = false, released_ = false, held_ = false;
    Vec2 position_{0, 0}, pressPosition_{0, 0};
    Vec2 window_{1280, 720};
    CanvasArea area_{{0, 0}, {1280, 720}};
    float narrowestAspect_ = kNarrowestAspect;
    struct Key {
        std::array<char, 24> name{};
        bool held = false;
        bool pressedThisFrame = false;
        bool taken = false;  // the press was taken: the key reads as up until released
    };
    std::array<Key, 48> keys_{};  // named in the order keys were first met; never unnamed
    size_t namedKeys_ = 0;
    Vec2 stick_{0, 0};
    bool anyKeyPressed_ = false;
    bool stickArmed_ = true;  // back at rest since the last flick
    std::span<const SwipeKey> swipeKeys_;
    std::span<const Vec2> octantDrags_;
    int swipeStage_ = 0;      // 0 none; 1 pressed (moves next frame); 2 moved (released next frame)
    int swipeOctant_ = 0;
    void pressKey(const std::array<char, 24>& name);
    void releaseKey(const std::array<char, 24>& name);
    /// Starts a synthetic swipe when none is under way and the pointer is up.
    void startSwipe(int octant);
    void advanceSwipe();
    /// Inside the window and outside its canvas.
    bool onBar(Vec2 windowPoint) const;
    Key* key(std::string_view name, bool create);
    const Key* key(std::string_view name) const;
};

}  // namespace engine
