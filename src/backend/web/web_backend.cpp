#include "backend/web/web_backend.h"

#include <emscripten.h>

#include <algorithm>
#include <cctype>
#include <cmath>

#include "platform/systems/audio.h"
#include "platform/base/log.h"
#include "platform/store/display_settings.h"

namespace web {

namespace {

// The page's own script (shell/page.js) shows and hides its messages; these reach it.
EM_JS(void, pageShowReloadMessage, (), {
    if (Module.sdPage) Module.sdPage.showReload();
});
EM_JS(void, pageOpenUrl, (const char* url), {
    window.open(UTF8ToString(url), "_blank", "noopener");
});
// The phone's vibration, and the rumble of the gamepads that have one.
EM_JS(void, pageVibrate, (int ms, double strength), {
    if (navigator.vibrate) navigator.vibrate(ms);
    const pads = navigator.getGamepads ? navigator.getGamepads() : [];
    for (const pad of pads) {
        const a = pad && pad.vibrationActuator;
        if (a && a.playEffect)
            a.playEffect("dual-rumble", {duration: ms, strongMagnitude: strength, weakMagnitude: strength}).catch(() => {});
    }
});

// Names the engine's input uses for the keys a player presses here, the desktop's names
// ("escape", "space", "return", "left", "keypad 8", "left shift", "a"), so that both builds
// read the same keys. The numeric keypad is told apart by the key's place (its code).
std::string keyName(const char* key, const char* code) {
    const std::string_view c(code);
    if (c.rfind("Numpad", 0) == 0 && c.size() == 7 && c[6] >= '0' && c[6] <= '9') return std::string("keypad ") + c[6];
    if (c == "NumpadEnter") return "keypad enter";
    if (c == "ShiftLeft") return "left shift";
    if (c == "ShiftRight") return "right shift";
    static const std::pair<std::string_view, const char*> named[] = {
        {" ", "space"},      {"Enter", "return"},     {"ArrowUp", "up"}, {"ArrowDown", "down"},
        {"ArrowLeft", "left"}, {"ArrowRight", "right"}, {"Tab", "tab"}, {"Escape", "escape"},
    };
    for (const auto& [web, engine] : named)
        if (key == web) return engine;
    std::string name(key);
    for (char& ch : name) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    return name;
}

// The keys whose browser default (scrolling, moving the page's focus, leaving fullscreen) the
// game takes over.
bool gameKey(const std::string& name) {
    static const char* const taken[] = {"escape", "space", "return", "up", "down", "left", "right", "tab"};
    for (const char* t : taken)
        if (name == t) return true;
    return name.rfind("keypad ", 0) == 0;
}

// The standard gamepad mapping's buttons by index, in the desktop's names (the triggers are
// axes there: the left one is read as the stick modifier).
constexpr const char* kPadButtons[] = {"a",        "b",         "x",          "y",           "leftshoulder", "rightshoulder",
                                       nullptr,    nullptr,     "back",       "start",       "leftstick",    "rightstick",
                                       "dpup",     "dpdown",    "dpleft",     "dpright",     "guide"};

}  // namespace

void WebApplication::vibrateOnDevice(engine::Haptic h) {
    const engine::HapticPattern p = engine::hapticPattern(h);
    pageVibrate(p.milliseconds, static_cast<double>(p.strength));
}

void WebApplication::openUrlOnDevice(std::string_view url) {
    // Application::openUrl has already refused everything but http and https addresses.
    std::string address(url);
    pageOpenUrl(address.c_str());
}

WebBackend::WebBackend(engine::BackendOptions options, std::string canvas)
    : options_(std::move(options)), canvas_(std::move(canvas)) {}

WebBackend::~WebBackend() {
    audio_.close();
    const char* c = canvas_.c_str();
    emscripten_set_touchstart_callback(c, nullptr, true, nullptr);
    emscripten_set_touchmove_callback(c, nullptr, true, nullptr);
    emscripten_set_touchend_callback(c, nullptr, true, nullptr);
    emscripten_set_touchcancel_callback(c, nullptr, true, nullptr);
    emscripten_set_mousedown_callback(c, nullptr, true, nullptr);
    emscripten_set_mousemove_callback(c, nullptr, true, nullptr);
    emscripten_set_mouseup_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, nullptr, true, nullptr);
    emscripten_set_keydown_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, nullptr, true, nullptr);
    emscripten_set_keyup_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, nullptr, true, nullptr);
    emscripten_set_webglcontextlost_callback(c, nullptr, true, nullptr);
    emscripten_set_webglcontextrestored_callback(c, nullptr, true, nullptr);
    if (context_) {
        emscripten_webgl_make_context_current(context_);
        target_.reset();
        ui_.reset();
        scene_.reset();
        emscripten_webgl_destroy_context(context_);
    }
}

bool WebBackend::open(std::string& error) {
    EmscriptenWebGLContextAttributes attributes;
    emscripten_webgl_init_context_attributes(&attributes);
    attributes.majorVersion = 2;  // WebGL 2: OpenGL ES 3.0 and GLSL ES 3.00
    attributes.minorVersion = 0;
    attributes.alpha = false;
    attributes.depth = true;
    attributes.stencil = true;  // the planar shadows
    attributes.antialias = false;
    attributes.preserveDrawingBuffer = false;
    attributes.powerPreference = EM_WEBGL_POWER_PREFERENCE_HIGH_PERFORMANCE;
    context_ = emscripten_webgl_create_context(canvas_.c_str(), &attributes);
    if (context_ <= 0) {
        error = "this browser gives no WebGL 2 context";
        context_ = 0;
        return false;
    }
    emscripten_webgl_make_context_current(context_);

    std::string fontError;
    if (!font_.load(kFontPath, fontError))
        engine::logError("labels are not drawn: " + fontError);
    if (!buildRenderer(error)) return false;

    const char* c = canvas_.c_str();
    // Returning true from a touch callback cancels the browser's default: no scrolling, no
    // zoom, and no mouse events made up from the touch, so a finger never counts twice.
    emscripten_set_touchstart_callback(c, this, true, &WebBackend::onTouch);
    emscripten_set_touchmove_callback(c, this, true, &WebBackend::onTouch);
    emscripten_set_touchend_callback(c, this, true, &WebBackend::onTouch);
    emscripten_set_touchcancel_callback(c, this, true, &WebBackend::onTouch);
    emscripten_set_mousedown_callback(c, this, true, &WebBackend::onMouse);
    emscripten_set_mousemove_callback(c, this, true, &WebBackend::onMouse);
    // A release outside the canvas still ends the drag.
    emscripten_set_mouseup_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, this, true, &WebBackend::onMouse);
    emscripten_set_keydown_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, this, true, &WebBackend::onKey);
    emscripten_set_keyup_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, this, true, &WebBackend::onKey);
    emscripten_set_webglcontextlost_callback(c, this, true, &WebBackend::onContextLost);
    emscripten_set_webglcontextrestored_callback(c, this, true, &WebBackend::onContextRestored);
    // Later changes come from the page's script (visibilitychange, pagehide, pageshow).
    EmscriptenVisibilityChangeEvent visibility;
    if (emscripten_get_visibility_status(&visibility) == EMSCRIPTEN_RESULT_SUCCESS) page_.hidden = visibility.hidden;
    return true;
}

bool WebBackend::buildRenderer(std::string& error) {
    target_.reset();
    ui_.reset();
    scene_.reset();
    scene_ = std::make_unique<sdl::SceneRenderer>();
    ui_ = std::make_unique<sdl::UiRenderer>();
    target_ = std::make_unique<sdl::SceneTarget>();
    if (!scene_->init(error) || !ui_->init(font_, error) || !target_->init(error)) {
        error = "cannot build the shaders: " + error;
        return false;
    }
    if (world_) ui_->setAssetsDir(world_->assetsDir());
    return true;
}

std::unique_ptr<engine::Application> WebBackend::createApplication() { return std::make_unique<WebApplication>(); }

void WebBackend::updateSize() {
    double w = 0, h = 0;
    emscripten_get_element_css_size(canvas_.c_str(), &w, &h);
    cssLeft_ = EM_ASM_DOUBLE({ const c = document.querySelector(UTF8ToString($0)); return c ? c.getBoundingClientRect().left : 0; }, canvas_.c_str());
    cssTop_ = EM_ASM_DOUBLE({ const c = document.querySelector(UTF8ToString($0)); return c ? c.getBoundingClientRect().top : 0; }, canvas_.c_str());
    double dpr = emscripten_get_device_pixel_ratio();
    dpr = dpr > 0 ? dpr : 1;
    // Pointer positions the input holds are in the buffer's pixels: the render scale resizes the
    // buffer only between touches and clicks, so that none lands in the other size's layout.
    const bool pointerBusy = pointerSinceStep_ || primaryTouch_ >= 0 || mouseDown_;
    const double bufferRatio = pointerBusy && width_ > 0 && dpr == dpr_ ? bufferRatio_ : dpr * renderScale_.canvasShare();
    if (w == cssWidth_ && h == cssHeight_ && dpr == dpr_ && bufferRatio == bufferRatio_ && width_ > 0) return;
    cssWidth_ = w;
    cssHeight_ = h;
    dpr_ = dpr;
    // The drawing buffer has one pixel per device pixel, so the game is sharp on phones, unless
    // the render scale asks for fewer (the browser then stretches the canvas to its CSS size).
    bufferRatio_ = bufferRatio;
    width_ = std::max(1, static_cast<int>(std::lround(w * bufferRatio_)));
    height_ = std::max(1, static_cast<int>(std::lround(h * bufferRatio_)));
    emscripten_set_canvas_element_size(canvas_.c_str(), width_, height_);
    page_.portrait = h > w;
    if (world_) world_->input().setScreenSize({static_cast<float>(width_), static_cast<float>(height_)});
}

engine::Vec2 WebBackend::toPixels(double cssX, double cssY) const {
    // CSS pixels from the canvas's top left to drawing-buffer pixels from its bottom left.
    return {static_cast<float>(cssX * bufferRatio_), static_cast<float>(height_ - cssY * bufferRatio_)};
}

void WebBackend::attach(engine::World& world) {
    world_ = &world;
    world.setFps(options_.fps);
    updateSize();
    ui_->setAssetsDir(world.assetsDir());
    // Emscripten's OpenAL plays through WebAudio; the page resumes its context on the first
    // tap (browsers start it suspended until a touchend or click).
    if (audio_.open(world.assetsDir())) world.system<engine::AudioSystem>().setDevice(&audio_);
    lastNow_ = emscripten_get_now();
}

void WebBackend::detach(engine::World& world) {
    auto& audio = world.system<engine::AudioSystem>();
    if (audio.device() == &audio_) audio.setDevice(nullptr);
    audio_.close();
    world_ = nullptr;
}

void WebBackend::back() {
    if (!world_) return;
    world_->input().keyDown("escape");
    backHeld_ = true;
}

void WebBackend::pollGamepads(engine::Input& input) {
    if (emscripten_sample_gamepad_data() != EMSCRIPTEN_RESULT_SUCCESS) return;
    const int count = std::min(emscripten_get_num_gamepads(), kMaxPads);
    engine::Vec2 stick{0, 0};
    EmscriptenGamepadEvent g;
    for (int i = 0; i < kMaxPads; ++i) {
        // A pad that is gone (or never was) lets go of what it held: unplugging ends no press half-way.
        const bool connected = i < count && emscripten_get_gamepad_status(i, &g) == EMSCRIPTEN_RESULT_SUCCESS && g.connected &&
                               std::string_view(g.mapping) == "standard";
        for (int b = 0; b < kPadButtonCount; ++b) {
            const bool down = connected && b < g.numButtons && g.digitalButton[b];
            if (down == padHeld_[i][b]) continue;
            padHeld_[i][b] = down;
            if (!kPadButtons[b]) continue;
            if (down) input.padDown(kPadButtons[b]);
            else input.padUp(kPadButtons[b]);
        }
        if (!connected || g.numAxes < 4) continue;
        // The right stick slashes, and the left one while the left trigger is held; the pad
        // pushed furthest is the one read.
        auto reach = [](double x, double y) { return x * x + y * y; };
        const bool modifier = g.numButtons > 6 && g.analogButton[6] > 0.5;
        int ax = 2;
        if (modifier && reach(g.axis[0], g.axis[1]) > reach(g.axis[2], g.axis[3])) ax = 0;
        if (reach(g.axis[ax], g.axis[ax + 1]) > reach(stick.x, stick.y))
            stick = {static_cast<float>(g.axis[ax]), static_cast<float>(-g.axis[ax + 1])};  // the page's y grows downward
    }
    // In hundredths and with a small dead zone, so a resting stick's noise feeds nothing.
    for (float* v : {&stick.x, &stick.y}) {
        *v = std::clamp(std::round(*v * 100.0f) / 100.0f, -1.0f, 1.0f);
        if (std::abs(*v) < 0.12f) *v = 0;
    }
    if (stick != fedStick_) {
        fedStick_ = stick;
        input.stickMove(stick);
    }
}

bool WebBackend::frame(engine::World& world) {
    pollGamepads(world.input());
    const double now = emscripten_get_now();
    // At 30 fps every other animation frame is passed over (a little early counts: the browser's
    // frames do not come exactly a period apart).
    const double period = 1000.0 / engine::display::frameRate(world.store());
    if (now - lastNow_ < period - 4.0) return true;
    const float delta = std::clamp(static_cast<float>((now - lastNow_) / 1000.0), 0.0f, kMaxFrameDelta);
    lastNow_ = now;
    renderScale_.configure(engine::display::quality(world.store()), period / 1000.0, dpr_, true);
    if (lastDrawnAt_ > 0 && !page_.contextLost) renderScale_.frameInterval((now - lastDrawnAt_) / 1000.0);
    lastDrawnAt_ = now;
    updateSize();

    // The player turned the phone or left the page: the battle's pause screen opens when the
    // world steps again (World::requestPause, seen by the next stepped frame).
    if (!page_.stepping() && wasStepping_) world.requestPause();
    wasStepping_ = page_.stepping();
    if (page_.stepping()) {
        if (engine::Camera* camera = sdl::SceneRenderer::activeCamera(world, cameras_))
            audio_.setListener(camera->gameObject().position(), camera->gameObject().rotation());
        world.step(delta);
        ++steps_;
        pointerSinceStep_ = false;
        // Back's Escape was held through one whole frame: let it go.
        if (backHeld_) {
            world.input().keyUp("escape");
            backHeld_ = false;
        }
        audio_.update();
        // A frame that loaded a scene has not started it yet (a fighter would show without its
        // equipment): drawing nothing leaves the canvas showing the previous picture.
        if (world.sceneLoadedThisFrame()) return !world.application().quitRequested();
    }
    draw(world);
    return !world.application().quitRequested();
}

void WebBackend::draw(engine::World& world) {
    stats_ = {};
    if (page_.contextLost || rendererBroken_ || !scene_) return;
    emscripten_webgl_make_context_current(context_);
    // A portrait page shows the landscape canvas letterboxed, as the desktop does (the page's own
    // "turn your phone" overlay lies over it).
    const sdl::Viewport canvas = sdl::beginLetterboxedFrame(world.input(), width_, height_);
    lastScale_ = renderScale_.scale();
    sdl::drawFrame(world, *scene_, *target_, *ui_, canvas, lastScale_, stats_);
}

EM_BOOL WebBackend::onTouch(int type, const EmscriptenTouchEvent* e, void* self) {
    auto& b = *static_cast<WebBackend*>(self);
    if (!b.world_) return true;
    b.pointerSinceStep_ = true;
    engine::Input& input = b.world_->input();
    for (int i = 0; i < e->numTouches; ++i) {
        const EmscriptenTouchPoint& t = e->touches[i];
        if (!t.isChanged) continue;
        const engine::Vec2 at = b.toPixels(static_cast<double>(t.targetX), static_cast<double>(t.targetY));
        if (type == EMSCRIPTEN_EVENT_TOUCHSTART) {
            // The first finger down drives the pointer until it lifts; others are ignored.
            if (b.primaryTouch_ >= 0) continue;
            b.primaryTouch_ = static_cast<int>(t.identifier);
            input.pointerDown(at);
        } else if (static_cast<int>(t.identifier) == b.primaryTouch_) {
            if (type == EMSCRIPTEN_EVENT_TOUCHMOVE) {
                input.pointerMove(at);
            } else {  // touchend, touchcancel
                input.pointerUp(at);
                b.primaryTouch_ = -1;
            }
        }
    }
    return true;
}

EM_BOOL WebBackend::onMouse(int type, const EmscriptenMouseEvent* e, void* self) {
    auto& b = *static_cast<WebBackend*>(self);
    if (!b.world_) return false;
    b.pointerSinceStep_ = true;
    engine::Input& input = b.world_->input();
    // The mouse-up listener is on the window, so positions are taken from the viewport's origin.
    const engine::Vec2 at = b.toPixels(static_cast<double>(e->clientX) - b.cssLeft_, static_cast<double>(e->clientY) - b.cssTop_);
    switch (type) {
        case EMSCRIPTEN_EVENT_MOUSEDOWN:
            if (e->button != 0) return false;
            b.mouseDown_ = true;
            input.pointerDown(at);
            return true;
        case EMSCRIPTEN_EVENT_MOUSEUP:
            if (e->button != 0 || !b.mouseDown_) return false;
            b.mouseDown_ = false;
            input.pointerUp(at);
            return true;
        default:
            input.pointerMove(at);
            return false;
    }
}

EM_BOOL WebBackend::onKey(int type, const EmscriptenKeyboardEvent* e, void* self) {
    auto& b = *static_cast<WebBackend*>(self);
    if (!b.world_) return false;
    const std::string name = keyName(e->key, e->code);
    if (name.empty()) return false;
    if (e->repeat) return gameKey(name);
    if (type == EMSCRIPTEN_EVENT_KEYDOWN) b.world_->input().keyDown(name);
    else b.world_->input().keyUp(name);
    return gameKey(name);  // other keys keep their browser meaning (F11, the browser's shortcuts)
}

EM_BOOL WebBackend::onContextLost(int, const void*, void* self) {
    auto& b = *static_cast<WebBackend*>(self);
    b.page_.contextLost = true;
    engine::logError("the WebGL context was lost; drawing waits until the browser gives it back");
    return true;  // cancelling the event is what lets the browser restore the context
}

EM_BOOL WebBackend::onContextRestored(int, const void*, void* self) {
    auto& b = *static_cast<WebBackend*>(self);
    b.page_.contextLost = false;
    emscripten_webgl_make_context_current(b.context_);
    std::string error;
    // Every GL object died with the old context: the renderer builds all of them again.
    if (!b.buildRenderer(error)) {
        b.rendererBroken_ = true;
        engine::logError("the WebGL context came back but cannot be drawn on (" + error + "): reload the page");
        pageShowReloadMessage();
        return true;
    }
    engine::log("The WebGL context was restored");
    return true;
}

}  // namespace web
