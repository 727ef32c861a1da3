#pragma once
// The device side of a run, behind one narrow interface. The app creates one backend (headless,
// or the desktop window when it is compiled in), hands its Application to the World, and then
// advances the game only through frame(). Every operation below is one a new backend provides.
#include <memory>
#include <string>

#include "platform/scene/world.h"

namespace engine {

/// What the app tells a backend when it creates it.
struct BackendOptions {
    int fps = 60;  // the fixed step of the world
    // The desktop window (unused headless): its size in window units, or the whole screen.
    int windowWidth = 1280, windowHeight = 720;
    bool fullscreen = false;
    // Plain play with no window size asked for: the window's place, size and fullscreen are
    // read from the save when it opens and written back when the run ends.
    bool rememberWindow = false;
    // Non-empty: the run advances in fixed steps, writes the frame shown at `screenshotAt`
    // seconds to this PNG file, and then closes.
    std::string screenshotPath;
    double screenshotAt = 0;
    // Draw without showing a window, so no display is needed (headless screenshot runs).
    bool offscreen = false;
    // Every frame advances the game by the fixed step (1 / fps), whatever real time passed, so a
    // recorded or scripted run plays the same in a window as headless; frames stay paced.
    bool fixedDelta = false;
};

class Backend {
public:
    virtual ~Backend() = default;
    /// The Application the World gets: quitting and opening addresses on this device.
    virtual std::unique_ptr<Application> createApplication() = 0;
    /// Called once the World exists and before its first scene loads (screen size, devices).
    virtual void attach(World& world) = 0;
    /// One frame: feeds the device's pending input into world.input(), calls world.step(), and
    /// presents what the frame drew. Returns false once the device asks to close (window closed).
    virtual bool frame(World& world) = 0;
    /// Called before the World is destroyed; releases what attach() took.
    virtual void detach(World& world) = 0;
    /// False when the run did not do what the options asked (a screenshot not written).
    virtual bool finished() const { return true; }
    /// A short name for messages ("headless", "desktop").
    virtual const char* name() const = 0;
};

}  // namespace engine
