#pragma once
// The browser backend (emscripten's html5 API): a WebGL 2 canvas drawn by the desktop's renderer
// (its OpenGL ES 3.0 path), touch and mouse input, the keyboard (the desktop's key names), the
// Gamepad API, navigator.vibrate, Escape from a phone's Back, emscripten's OpenAL on WebAudio, and the page's state: a hidden page or a portrait
// screen does not step the world and asks for the game's pause (World::requestPause); a lost
// WebGL context is rebuilt when it comes back.
// Frames are driven by the browser (emscripten_set_main_loop): frame() is called once per
// animation frame and steps the world by the real time passed, clamped; at the player's 30 fps it
// steps and draws in every other one (an animation frame that draws nothing leaves the canvas as
// it was). The picture is drawn at the render scale (platform/systems/render_scale.h): the 3D view at a
// share of the drawing buffer, and at its lowest steps the buffer itself at fewer pixels than the
// device's (down to one per CSS pixel), the UI at the buffer's full resolution.
#include <emscripten/html5.h>

#include <memory>
#include <string>
#include <vector>

#include "backend/gl/font_atlas.h"
#include "backend/openal/openal_audio.h"
#include "backend/gl/scene_renderer.h"
#include "backend/gl/ui_renderer.h"
#include "platform/scene/backend.h"
#include "backend/gl/scene_target.h"
#include "platform/systems/render_scale.h"

namespace web {

/// The label font inside the page's data file.
inline constexpr const char* kFontPath = "/fonts/DejaVuSans.ttf";

/// The longest real frame time one step advances the world by (a stalled tab slows the game).
inline constexpr float kMaxFrameDelta = 0.1f;

/// Opens http and https addresses in a new browser tab.
class WebApplication : public engine::Application {
protected:
    void openUrlOnDevice(std::string_view url) override;
    /// navigator.vibrate, and the rumble of gamepads that have one.
    void vibrateOnDevice(engine::Haptic pattern) override;
};

/// Why the world is not stepped this frame.
struct PageState {
    bool hidden = false;    // the page is not visible (another tab, the screen off)
    bool portrait = false;  // the canvas is taller than wide: the page asks to turn the phone
    bool contextLost = false;
    bool stepping() const { return !hidden && !portrait; }
};

class WebBackend : public engine::Backend {
public:
    /// `canvas` is the CSS selector of the canvas element ("#canvas").
    explicit WebBackend(engine::BackendOptions options, std::string canvas = "#canvas");
    ~WebBackend() override;
    WebBackend(const WebBackend&) = delete;
    WebBackend& operator=(const WebBackend&) = delete;

    /// Creates the WebGL 2 context and the renderer, and installs the input callbacks. False
    /// with the reason on failure.
    bool open(std::string& error);

    std::unique_ptr<engine::Application> createApplication() override;
    void attach(engine::World& world) override;
    bool frame(engine::World& world) override;
    void detach(engine::World& world) override;
    const char* name() const override { return "web"; }

    const PageState& page() const { return page_; }
    /// World steps taken so far (frames skipped while hidden or portrait do not count).
    uint64_t steps() const { return steps_; }
    int drawableWidth() const { return width_; }
    int drawableHeight() const { return height_; }
    double devicePixelRatio() const { return dpr_; }
    /// The share of each side of the drawing buffer the 3D view was last drawn at.
    float renderScale() const { return lastScale_; }
    /// Drawing-buffer pixels per CSS pixel (the devicePixelRatio, or fewer at the lowest steps).
    double bufferRatio() const { return bufferRatio_; }
    /// Draw calls and items of the last drawn frame.
    const sdl::FrameStats& lastFrameStats() const { return stats_; }

    /// The page's Back (a history entry popped): Escape goes down now and up next frame.
    void back();
    /// The page became hidden or visible (visibilitychange, pagehide, pageshow).
    void setHidden(bool hidden) { page_.hidden = hidden; }

private:
    static EM_BOOL onTouch(int type, const EmscriptenTouchEvent* e, void* self);
    static EM_BOOL onMouse(int type, const EmscriptenMouseEvent* e, void* self);
    static EM_BOOL onKey(int type, const EmscriptenKeyboardEvent* e, void* self);
    static EM_BOOL onContextLost(int type, const void* reserved, void* self);
    static EM_BOOL onContextRestored(int type, const void* reserved, void* self);

    bool buildRenderer(std::string& error);
    /// The Gamepad API's pads (standard mapping), read every frame: buttons that changed and the
    /// slash stick. Pads come and go between frames.
    void pollGamepads(engine::Input& input);
    void updateSize();
    engine::Vec2 toPixels(double cssX, double cssY) const;
    void draw(engine::World& world);

    engine::BackendOptions options_;
    std::string canvas_;
    EMSCRIPTEN_WEBGL_CONTEXT_HANDLE context_ = 0;
    engine::World* world_ = nullptr;
    int width_ = 0, height_ = 0;  // drawable pixels
    double cssWidth_ = 0, cssHeight_ = 0, cssLeft_ = 0, cssTop_ = 0, dpr_ = 1;
    double bufferRatio_ = 1;  // drawing-buffer pixels per CSS pixel: dpr_, or fewer at the render scale's lowest steps
    PageState page_;
    bool rendererBroken_ = false;
    int primaryTouch_ = -1;  // identifier of the touch that drives the pointer, -1 for none
    bool mouseDown_ = false;
    bool pointerSinceStep_ = false;  // a touch or mouse event came since the world last stepped
    bool backHeld_ = false;
    bool wasStepping_ = true;
    double lastNow_ = 0;
    double lastDrawnAt_ = 0;  // emscripten_get_now() of the last frame stepped and drawn
    engine::RenderScale renderScale_;
    float lastScale_ = 1;
    uint64_t steps_ = 0;
    sdl::FontAtlas font_;
    std::unique_ptr<sdl::SceneRenderer> scene_;
    std::unique_ptr<sdl::UiRenderer> ui_;
    std::unique_ptr<sdl::SceneTarget> target_;
    sdl::OpenAlAudio audio_;
    sdl::FrameStats stats_;
    std::vector<engine::Camera*> cameras_;
    static constexpr int kMaxPads = 4, kPadButtonCount = 17;
    bool padHeld_[kMaxPads][kPadButtonCount] = {};
    engine::Vec2 fedStick_{0, 0};
};

}  // namespace web
