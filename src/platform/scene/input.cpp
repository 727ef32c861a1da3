/*
 * Queues pointer, key, pad and stick events as they arrive and applies them in order in sample(),
 * which renews the one-frame flags and leaves a steady state to query until its next call. Pointer
 * positions are queued in window pixels and become canvas pixels there, by subtracting the origin
 * that canvasArea gives. Keys and pad buttons share one table of named keys. A bound key or a
 * stick flick plays a swipe through the same pointer state, one step for each sample().
 */
#include "platform/scene/input.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace engine {

namespace {
// Lowers ASCII letters and cuts the name to 23 characters, so names differing only in case or
// after that point are the same key. The unused tail stays zero, which sameKey needs because it
// compares the whole array.
std::array<char, 24> keyName(std::string_view name) {
    std::array<char, 24> out{};
    size_t n = std::min(name.size(), out.size() - 1);
    for (size_t i = 0; i < n; ++i) {
        char c = name[i];
        out[i] = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    }
    return out;
}
bool sameKey(const std::array<char, 24>& a, const std::array<char, 24>& b) { return std::memcmp(a.data(), b.data(), a.size()) == 0; }
}  // namespace

CanvasArea canvasArea(Vec2 window, float narrowestAspect) {
    CanvasArea a{{0, 0}, window};
    if (window.x <= 0 || window.y <= 0 || narrowestAspect <= 0) return a;
    // The canvas keeps the full width and loses height when the window is too tall. At aspect 1.6
    // a 1600 x 1200 window gives height 1000 and origin y 100, a bar of 100 above and below.
    const float height = std::round(window.x / narrowestAspect);
    if (height >= window.y) return a;  // wide enough (16:9 itself lands here, whatever the rounding)
    a.size.y = height;
    a.origin.y = std::floor((window.y - height) / 2);
    return a;
}

Input::Input() = default;

bool Input::onBar(Vec2 p) const {
    const bool inWindow = p.x >= 0 && p.y >= 0 && p.x <= window_.x && p.y <= window_.y;
    return inWindow && !area_.contains(p);
}

void Input::setScreenSize(Vec2 windowPixels) {
    window_ = windowPixels;
    area_ = canvasArea(windowPixels, narrowestAspect_);
}

void Input::setNarrowestAspect(float aspect) {
    narrowestAspect_ = aspect;
    area_ = canvasArea(window_, narrowestAspect_);
}

void Input::pointerDown(Vec2 p) {
    // A full queue drops the event. The position stays in window pixels, so it is the area in
    // force at sample() that counts.
    if (eventCount_ < kMaxEvents) events_[eventCount_++] = {Ev::Down, p, {}};
}
void Input::pointerMove(Vec2 p) {
    // Consecutive moves collapse into the latest, so a fast drag never overflows the queue.
    if (eventCount_ > 0 && events_[eventCount_ - 1].kind == Ev::Move) {
        events_[eventCount_ - 1].position = p;
        return;
    }
    if (eventCount_ < kMaxEvents) events_[eventCount_++] = {Ev::Move, p, {}};
}
void Input::pointerUp() {
    // Released where the pointer last went, also when that move is still queued this frame.
    Vec2 at = windowPoint(position_);
    // Searches from the newest event back, passing over key, pad and stick events, whose positions
    // are not the pointer's.
    for (size_t i = eventCount_; i-- > 0;)
        if (events_[i].kind == Ev::Down || events_[i].kind == Ev::Move || events_[i].kind == Ev::Up) {
            at = events_[i].position;
            break;
        }
    pointerUp(at);
}
void Input::pointerUp(Vec2 p) {
    if (eventCount_ < kMaxEvents) events_[eventCount_++] = {Ev::Up, p, {}};
}
void Input::keyDown(std::string_view name) {
    if (eventCount_ < kMaxEvents) events_[eventCount_++] = {Ev::KeyDown, {}, keyName(name)};
}
void Input::keyUp(std::string_view name) {
    if (eventCount_ < kMaxEvents) events_[eventCount_++] = {Ev::KeyUp, {}, keyName(name)};
}
void Input::padDown(std::string_view button) {
    if (eventCount_ < kMaxEvents) events_[eventCount_++] = {Ev::PadDown, {}, keyName(button)};
}
void Input::padUp(std::string_view button) {
    if (eventCount_ < kMaxEvents) events_[eventCount_++] = {Ev::PadUp, {}, keyName(button)};
}
void Input::stickMove(Vec2 p) {
    // Like pointer moves, consecutive stick positions collapse into the latest.
    if (eventCount_ > 0 && events_[eventCount_ - 1].kind == Ev::Stick) {
        events_[eventCount_ - 1].position = p;
        return;
    }
    if (eventCount_ < kMaxEvents) events_[eventCount_++] = {Ev::Stick, p, {}};
}

void Input::setSwipeBindings(std::span<const SwipeKey> keys, std::span<const Vec2> octantDrags) {
    swipeKeys_ = keys;
    octantDrags_ = octantDrags;
}

void Input::startSwipe(int octant) {
    // A swipe never interrupts another one or a held pointer. It presses at the canvas centre now,
    // jumps to the centre plus the octant's drag at the next sample(), and releases there at the
    // one after, so readers see press, drag and release in separate frames.
    if (swipeStage_ != 0 || held_ || octant < 0 || static_cast<size_t>(octant) >= octantDrags_.size()) return;
    swipeOctant_ = octant;
    swipeStage_ = 1;
    pressed_ = true;
    held_ = true;
    pressPosition_ = position_ = area_.size * 0.5f;
}

void Input::advanceSwipe() {
    if (swipeStage_ == 1) {
        position_ = area_.size * 0.5f + octantDrags_[static_cast<size_t>(swipeOctant_)];
        swipeStage_ = 2;
    } else if (swipeStage_ == 2) {
        released_ = true;
        held_ = false;
        swipeStage_ = 0;
    }
}

void Input::pressKey(const std::array<char, 24>& name) {
    Key* k = key(std::string_view(name.data()), true);
    // A repeated down event for a key still held is no new press. With the table full, an unknown
    // key has no effect at all, not even on anyKeyPressed_.
    if (!k || k->held) return;
    k->pressedThisFrame = true;
    k->taken = false;
    k->held = true;
    anyKeyPressed_ = true;
    for (const SwipeKey& s : swipeKeys_)
        if (sameKey(keyName(s.name), name)) startSwipe(s.octant);
}

void Input::releaseKey(const std::array<char, 24>& name) {
    // pressedThisFrame is left alone, so a key tapped down and up within one batch of events still
    // reads as pressed until the next sample().
    if (Key* k = key(std::string_view(name.data()), false)) k->held = k->taken = false;
}

Input::Key* Input::key(std::string_view name, bool create) {
    if (namedKeys_ == 0 && !create) return nullptr;
    auto n = keyName(name);
    if (!n[0]) return nullptr;  // no key has an empty name
    for (size_t i = 0; i < namedKeys_; ++i)
        if (sameKey(keys_[i].name, n)) return &keys_[i];
    // Slots are handed out at a name's first press and not given back here, so the table's size
    // limits how many different names can be used.
    if (create && namedKeys_ < keys_.size()) {
        Key& k = keys_[namedKeys_++];
        k.name = n;
        return &k;
    }
    return nullptr;
}

const Input::Key* Input::key(std::string_view name) const {
    if (namedKeys_ == 0) return nullptr;
    auto n = keyName(name);
    for (size_t i = 0; i < namedKeys_; ++i)
        if (sameKey(keys_[i].name, n)) return &keys_[i];
    return nullptr;
}

bool Input::keyHeld(std::string_view name) const {
    const Key* k = key(name);
    // A press that was taken hides the hold as well, until the key is released or pressed anew.
    return k && !k->taken && (k->held || k->pressedThisFrame);
}

bool Input::keyPressed(std::string_view name) const {
    const Key* k = key(name);
    return k && !k->taken && k->pressedThisFrame;
}

bool Input::takeKeyPress(std::string_view name) {
    Key* k = key(name, false);
    if (!k || k->taken || !k->pressedThisFrame) return false;
    // The first caller gets the press; later ones in the same frame see neither the press nor the
    // hold.
    k->taken = true;
    return true;
}

void Input::sample() {
    pressed_ = false;
    released_ = false;
    for (auto& k : keys_) k.pressedThisFrame = false;
    anyKeyPressed_ = false;
    // Runs before the queue is read, so a swipe started by an event below shows its press for a
    // whole frame before it moves.
    advanceSwipe();
    // A gamepad's B is the back key everywhere and its Start pauses, as P does.
    auto padAlias = [](const std::array<char, 24>& button) -> const char* {
        if (std::strcmp(button.data(), "b") == 0) return "escape";
        if (std::strcmp(button.data(), "start") == 0) return "p";
        return nullptr;
    };
    auto padKey = [](const std::array<char, 24>& button) {
        std::array<char, 24> name{'p', 'a', 'd', ':'};
        // Four bytes hold the prefix and the last one stays zero as terminator, which leaves 19
        // for the button: "start" becomes "pad:start".
        std::memcpy(name.data() + 4, button.data(), name.size() - 5);
        return name;
    };
    for (size_t i = 0; i < eventCount_; ++i) {
        const Event& e = events_[i];
        const Vec2 at = e.position - area_.origin;  // canvas pixels
        // The pointer belongs to a swipe made from a key or the stick until it ends.
        const bool pointerEvent = e.kind == Ev::Down || e.kind == Ev::Move || e.kind == Ev::Up;
        // These events are discarded, not postponed, including those queued behind the key that
        // started the swipe in this same batch.
        if (pointerEvent && swipeStage_ != 0) continue;
        switch (e.kind) {
            case Ev::Down:
                // A press on a letterbox bar touches nothing of the game. (One outside the window,
                // which a grabbed pointer can report, is left to the game as before.)
                if (!held_ && onBar(e.position)) break;
                // A second down while held moves the pointer but neither counts as a press nor
                // changes pressPosition_.
                if (!held_) {
                    pressed_ = true;
                    pressPosition_ = at;
                }
                held_ = true;
                position_ = at;
                break;
            case Ev::Move:
                position_ = at;
                break;
            case Ev::Up:
                // An up without a hold, as after a press on a bar, reports no release. A quick
                // click can set both pressed_ and released_ in one frame.
                if (held_) released_ = true;
                held_ = false;
                position_ = at;
                break;
            case Ev::KeyDown: pressKey(e.key); break;
            case Ev::KeyUp: releaseKey(e.key); break;
            case Ev::PadDown:
                pressKey(padKey(e.key));
                if (const char* alias = padAlias(e.key)) pressKey(keyName(alias));
                break;
            case Ev::PadUp:
                releaseKey(padKey(e.key));
                if (const char* alias = padAlias(e.key)) releaseKey(keyName(alias));
                break;
            case Ev::Stick: {
                stick_ = e.position;
                const float reach = std::sqrt(stick_.x * stick_.x + stick_.y * stick_.y);
                // One flick gives at most one swipe: the stick must come back inside kStickRest
                // before it can trigger again. Between the two limits nothing changes, and a flick
                // that startSwipe turns down is spent too.
                if (reach < kStickRest) {
                    stickArmed_ = true;
                } else if (stickArmed_ && reach >= kStickFlick) {
                    stickArmed_ = false;
                    constexpr float kOctant = 3.14159265f / 4.0f;
                    // Rounds the angle to the nearest eighth of a turn, from -4 to 4; adding 8
                    // before the remainder makes it 0 to 7. A stick at (0, -1) gives -2 and so
                    // octant 6.
                    const int octant = static_cast<int>(std::lround(std::atan2(stick_.y, stick_.x) / kOctant));
                    startSwipe((octant + 8) % 8);
                }
                break;
            }
        }
    }
    eventCount_ = 0;
}

}  // namespace engine
