#pragma once
// The desktop backend: an SDL2 window with an OpenGL 3.3 core (or OpenGL ES 3.0) context,
// mouse and touch input, OpenAL sound, and the renderer. A frame polls the window's events into
// the engine's input, steps the world by the real time passed (clamped), draws the scene from
// the active camera and the UI over it, and presents. Screenshot runs step in fixed frames and
// can draw off screen (SDL's "offscreen" video driver on EGL), with no display at all.
#include <SDL2/SDL.h>

#include <memory>
#include <string>
#include <vector>

#include "backend/gl/font_atlas.h"
#include "backend/openal/openal_audio.h"
#include "backend/gl/scene_renderer.h"
#include "backend/sdl/sdl_input.h"
#include "backend/gl/ui_renderer.h"
#include "platform/scene/backend.h"
#include "backend/gl/scene_target.h"
#include "platform/systems/render_scale.h"

namespace sdl {

/// The longest real frame time a step advances the world by: after a stall (a dragged window,
/// a debugger) the game slows down instead of leaping.
inline constexpr float kMaxFrameDelta = 0.1f;

/// Opens the window; null (with an error line) when no window can be had.
std::unique_ptr<engine::Backend> createDesktopBackend(const engine::BackendOptions& options, std::string& why);

/// Opens web addresses in the browser, except in off-screen runs, which only record them.
class DesktopApplication : public engine::Application {
public:
    DesktopApplication(bool canOpen, SdlGamepads* pads) : canOpen_(canOpen), pads_(pads) {}

protected:
    void openUrlOnDevice(std::string_view url) override;
    /// A gamepad's rumble (a desktop has nothing else that vibrates).
    void vibrateOnDevice(engine::Haptic pattern) override;

private:
    bool canOpen_;
    SdlGamepads* pads_;
};

/// The saved keys of the remembered window (docs/settings.md).
namespace window_keys {
inline constexpr const char* kX = "Settings.WindowX";
inline constexpr const char* kY = "Settings.WindowY";
inline constexpr const char* kWidth = "Settings.WindowWidth";
inline constexpr const char* kHeight = "Settings.WindowHeight";
inline constexpr const char* kFullscreen = "Settings.Fullscreen";
}  // namespace window_keys

class DesktopBackend : public engine::Backend {
public:
    explicit DesktopBackend(engine::BackendOptions options);
    ~DesktopBackend() override;

    /// Creates the window, the GL context and the renderer. False with the reason on failure.
    bool open(std::string& error);

    std::unique_ptr<engine::Application> createApplication() override;
    void attach(engine::World& world) override;
    bool frame(engine::World& world) override;
    void detach(engine::World& world) override;
    const char* name() const override { return "desktop"; }
    /// False while a screenshot was asked for and has not been written.
    bool finished() const override { return options_.screenshotPath.empty() || screenshotWritten_; }

    /// Draws the world as it is now into the back buffer (done by every frame()).
    void draw(engine::World& world);
    /// The back buffer's pixels as RGBA rows from the top, and its size.
    void readPixels(std::vector<uint8_t>& rgba, int& width, int& height);
    /// The label font (not loaded when the font file could not be read).
    const FontAtlas& font() const { return font_; }
    /// Draw calls and items of the last drawn frame.
    const FrameStats& lastFrameStats() const { return stats_; }
    /// Drawable size in pixels.
    int drawableWidth() const { return drawableWidth_; }
    int drawableHeight() const { return drawableHeight_; }
    bool offscreen() const { return offscreen_; }
    SDL_Window* window() const { return window_; }
    /// The share of each side of the canvas the 3D view was last drawn at.
    float renderScale() const { return lastScale_; }
    /// Draws the 3D view at `scale` whatever the settings say (0: as the settings say).
    void forceRenderScale(float scale) { forcedScale_ = scale; }

private:
    void updateSizes(engine::World& world);
    float nextDelta(engine::World& world);
    /// F11 and Alt+Enter: true when the event was one (it goes no further).
    bool fullscreenKey(const SDL_Event& e);
    void setFullscreen(bool on);
    /// The window's place, size and fullscreen from the save / into it (plain play only).
    void restoreWindow(engine::SettingsStore& store);
    void rememberWindow(engine::SettingsStore& store);
    // Paces the window at `framesPerSecond` at most (the player's setting).
    void applyFrameRate(int framesPerSecond);

    engine::BackendOptions options_;
    bool offscreen_ = false;
    bool fixedStep_ = false;
    double displaySeconds_ = 1.0 / 60;   // a display refresh
    double minFrameSeconds_ = 1.0 / 60;  // the shortest real-time frame
    int frameRate_ = 0;                  // the setting applied, 0 before the first
    double lastInterval_ = 0;            // seconds between the starts of the last two frames
    SDL_Window* window_ = nullptr;
    SDL_GLContext context_ = nullptr;
    int drawableWidth_ = 0, drawableHeight_ = 0;
    SdlInput input_;
    SdlGamepads pads_;
    bool fullscreen_ = false;
    // The windowed place and size, kept while fullscreen so that they are what is remembered.
    int windowedX_ = 0, windowedY_ = 0, windowedW_ = 0, windowedH_ = 0;
    FontAtlas font_;
    std::unique_ptr<SceneRenderer> scene_;
    std::unique_ptr<UiRenderer> ui_;
    std::unique_ptr<SceneTarget> target_;
    engine::RenderScale renderScale_;
    float forcedScale_ = 0, lastScale_ = 1;
    OpenAlAudio audio_;
    FrameStats stats_;
    std::vector<engine::Camera*> cameras_;
    uint64_t lastCounter_ = 0;
    // Seconds of frames run, paused ones too (a paused world's clock stands still): the --at clock.
    double runSeconds_ = 0;
    bool closeRequested_ = false;
    bool screenshotDone_ = false;
    bool screenshotWritten_ = false;
    engine::World* attached_ = nullptr;
};

}  // namespace sdl
