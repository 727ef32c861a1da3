#include "backend/sdl/desktop_backend.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>

#include "backend/gl/gl_util.h"
#include "backend/gl/screenshot.h"
#include "platform/systems/audio.h"
#include "platform/base/install_paths.h"
#include "platform/base/log.h"
#include "platform/store/settings_store.h"
#include "platform/store/display_settings.h"

namespace sdl {

namespace {

bool haveDisplay() {
    const char* x = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    return (x && *x) || (wayland && *wayland);
}

// OpenGL 3.3 core first; OpenGL ES 3.0 where desktop GL is missing (phones, some EGL drivers).
SDL_GLContext createContext(SDL_Window* window) {
    const int profiles[][3] = {{SDL_GL_CONTEXT_PROFILE_CORE, 3, 3}, {SDL_GL_CONTEXT_PROFILE_ES, 3, 0}};
    for (const auto& p : profiles) {
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, p[0]);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, p[1]);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, p[2]);
        if (SDL_GLContext c = SDL_GL_CreateContext(window)) return c;
    }
    return nullptr;
}

}  // namespace

void DesktopApplication::openUrlOnDevice(std::string_view url) {
    // Application::openUrl has already refused everything but http and https addresses.
    if (!canOpen_) return;
    std::string address(url);
    if (SDL_OpenURL(address.c_str()) != 0) engine::logError("cannot open " + address + ": " + SDL_GetError());
}

void DesktopApplication::vibrateOnDevice(engine::Haptic pattern) {
    if (pads_) pads_->rumble(pattern);
}

DesktopBackend::DesktopBackend(engine::BackendOptions options) : options_(std::move(options)) {
    fixedStep_ = !options_.screenshotPath.empty();
}

DesktopBackend::~DesktopBackend() {
    audio_.close();
    if (context_) {
        SDL_GL_MakeCurrent(window_, context_);
        target_.reset();
        ui_.reset();
        scene_.reset();
        SDL_GL_DeleteContext(context_);
    }
    if (window_) SDL_DestroyWindow(window_);
    SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
}

bool DesktopBackend::open(std::string& error) {
    // A screenshot run with no display, or one asked to stay off screen, draws through EGL
    // without a window system. An explicit SDL_VIDEODRIVER is left alone.
    const char* chosen = std::getenv("SDL_VIDEODRIVER");
    const bool driverChosen = chosen && *chosen;
    const bool wantOffscreen = options_.offscreen || !options_.screenshotPath.empty();
    if (!driverChosen && (options_.offscreen || (!options_.screenshotPath.empty() && !haveDisplay())))
        SDL_SetHint(SDL_HINT_VIDEODRIVER, "offscreen");
    // A window needs a display: without one SDL would pick its invisible off-screen driver and
    // the game would run for ever with nobody to see it.
    if (!driverChosen && !wantOffscreen && !haveDisplay()) {
        error = "no display (DISPLAY and WAYLAND_DISPLAY are unset)";
        return false;
    }
    // The primary pointer is built from mouse events; a touch screen's first finger makes
    // them, and mouse events make no touches, so a finger never counts twice.
    SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "1");
    SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
        error = std::string("cannot start SDL's video: ") + SDL_GetError();
        return false;
    }
    offscreen_ = std::string_view(SDL_GetCurrentVideoDriver()) == "offscreen";
    if (offscreen_ && !wantOffscreen && !driverChosen) {
        error = "no display could be opened (SDL fell back to its off-screen driver)";
        return false;
    }

    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 8);
    Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
    if (options_.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    int w = std::max(options_.windowWidth, 1), h = std::max(options_.windowHeight, 1);
    // 4x multisampling on the window's own framebuffer (the driver resolves it when showing or
    // reading it); without it where the driver has no such framebuffer, and on CPU rasterisers
    // unless SD_MSAA=4 asks for it (they shade every sample: docs/desktop.md). Which renderer it
    // is shows only once a context exists, so a software one is opened again without samples.
    const char* msaa = std::getenv("SD_MSAA");
    for (int samples : {multisamplesFor(msaa, ""), 0}) {
        SDL_GL_SetAttribute(SDL_GL_MULTISAMPLEBUFFERS, samples > 0 ? 1 : 0);
        SDL_GL_SetAttribute(SDL_GL_MULTISAMPLESAMPLES, samples);
        window_ = SDL_CreateWindow("Sword Duel", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, w, h, flags);
        if (!window_) continue;
        context_ = createContext(window_);
        if (context_) {
            const auto* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
            if (samples == 0 || multisamplesFor(msaa, renderer ? renderer : "") > 0) break;
            SDL_GL_DeleteContext(context_);
            context_ = nullptr;
        }
        SDL_DestroyWindow(window_);
        window_ = nullptr;
    }
    if (!window_) {
        error = std::string("cannot open the window: ") + SDL_GetError();
        return false;
    }
    if (!context_) {
        error = std::string("cannot create an OpenGL 3.3 or OpenGL ES 3.0 context: ") + SDL_GetError();
        return false;
    }
    SDL_GL_MakeCurrent(window_, context_);
    fullscreen_ = options_.fullscreen;
    SDL_GetWindowPosition(window_, &windowedX_, &windowedY_);
    SDL_GetWindowSize(window_, &windowedW_, &windowedH_);
    // Gamepads in a window; off-screen runs read none.
    if (!offscreen_) pads_.open();
    // Fixed-step runs go as fast as they can; a window is paced by vsync (applyFrameRate).
    if (fixedStep_) SDL_GL_SetSwapInterval(0);
    SDL_DisplayMode mode;
    int refresh = SDL_GetCurrentDisplayMode(std::max(SDL_GetWindowDisplayIndex(window_), 0), &mode) == 0 ? mode.refresh_rate : 0;
    displaySeconds_ = 1.0 / (refresh > 0 ? refresh : std::max(options_.fps, 1));
    applyFrameRate(60);

    // SD_FONT, else the font installed with the game, else the system's DejaVu Sans.
    const char* fontSetting = std::getenv("SD_FONT");
    std::string fontPath = fontSetting && *fontSetting ? fontSetting : kDefaultFontPath;
    if (!(fontSetting && *fontSetting)) {
        std::error_code ec;
        std::string installed = engine::installedDataDir() + "/fonts/DejaVuSans.ttf";
        if (!engine::installedDataDir().empty() && std::filesystem::is_regular_file(installed, ec)) fontPath = installed;
    }
    std::string fontError;
    if (!font_.load(fontPath, fontError)) engine::logError("labels are not drawn: " + fontError);

    scene_ = std::make_unique<SceneRenderer>();
    ui_ = std::make_unique<UiRenderer>();
    target_ = std::make_unique<SceneTarget>();
    if (!scene_->init(error) || !ui_->init(font_, error) || !target_->init(error)) {
        error = "cannot build the shaders: " + error;
        return false;
    }
    return true;
}

std::unique_ptr<engine::Application> DesktopBackend::createApplication() {
    return std::make_unique<DesktopApplication>(!offscreen_, &pads_);
}

void DesktopBackend::updateSizes(engine::World& world) {
    int ww = 0, wh = 0;
    SDL_GetWindowSize(window_, &ww, &wh);
    SDL_GL_GetDrawableSize(window_, &drawableWidth_, &drawableHeight_);
    input_.setSizes(ww, wh, drawableWidth_, drawableHeight_, world.input());
}

void DesktopBackend::setFullscreen(bool on) {
    if (on == fullscreen_) return;
    if (on) {
        SDL_GetWindowPosition(window_, &windowedX_, &windowedY_);
        SDL_GetWindowSize(window_, &windowedW_, &windowedH_);
    }
    if (SDL_SetWindowFullscreen(window_, on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) != 0) {
        engine::logError(std::string("cannot change fullscreen: ") + SDL_GetError());
        return;
    }
    fullscreen_ = on;
}

bool DesktopBackend::fullscreenKey(const SDL_Event& e) {
    if (e.type != SDL_KEYDOWN && e.type != SDL_KEYUP) return false;
    const SDL_Keycode k = e.key.keysym.sym;
    const bool altEnter = (k == SDLK_RETURN || k == SDLK_KP_ENTER) && (e.key.keysym.mod & KMOD_ALT) != 0;
    if (k != SDLK_F11 && !altEnter) return false;
    if (e.type == SDL_KEYDOWN && !e.key.repeat && !offscreen_) setFullscreen(!fullscreen_);
    return true;
}

void DesktopBackend::restoreWindow(engine::SettingsStore& store) {
    namespace k = window_keys;
    const int w = store.getInt(k::kWidth, 0), h = store.getInt(k::kHeight, 0);
    // A size no screen has is not restored (a hand-edited or damaged save).
    if (w >= 320 && h >= 180 && w <= 16384 && h <= 16384) {
        SDL_SetWindowSize(window_, w, h);
        windowedW_ = w, windowedH_ = h;
    }
    if (store.hasKey(k::kX) && store.hasKey(k::kY)) {
        const int x = store.getInt(k::kX, 0), y = store.getInt(k::kY, 0);
        // Only where some display still shows the window's top-left corner.
        for (int d = 0; d < SDL_GetNumVideoDisplays(); ++d) {
            SDL_Rect bounds;
            if (SDL_GetDisplayBounds(d, &bounds) == 0 && x >= bounds.x && y >= bounds.y && x < bounds.x + bounds.w &&
                y < bounds.y + bounds.h) {
                SDL_SetWindowPosition(window_, x, y);
                windowedX_ = x, windowedY_ = y;
                break;
            }
        }
    }
    if (store.getInt(k::kFullscreen, 0) == 1) setFullscreen(true);
}

void DesktopBackend::rememberWindow(engine::SettingsStore& store) {
    namespace k = window_keys;
    if (!fullscreen_) {
        SDL_GetWindowPosition(window_, &windowedX_, &windowedY_);
        SDL_GetWindowSize(window_, &windowedW_, &windowedH_);
    }
    store.setInt(k::kX, windowedX_);
    store.setInt(k::kY, windowedY_);
    store.setInt(k::kWidth, windowedW_);
    store.setInt(k::kHeight, windowedH_);
    store.setInt(k::kFullscreen, fullscreen_ ? 1 : 0);
}

void DesktopBackend::attach(engine::World& world) {
    attached_ = &world;
    world.setFps(options_.fps);
    if (options_.rememberWindow && !offscreen_) restoreWindow(world.store());
    updateSizes(world);
    ui_->setAssetsDir(world.assetsDir());
    if (font_.loaded()) world.system<engine::UiSystem>().setTextMeasure(&font_);
    // A window makes sound; off-screen runs stay silent.
    if (!offscreen_ && audio_.open(world.assetsDir())) world.system<engine::AudioSystem>().setDevice(&audio_);
    lastCounter_ = SDL_GetPerformanceCounter();
}

void DesktopBackend::detach(engine::World& world) {
    if (!options_.screenshotPath.empty() && !screenshotDone_)
        engine::logError("no screenshot: the run ended at " + std::to_string(runSeconds_) + " s, before the --at time");
    auto& ui = world.system<engine::UiSystem>();
    if (ui.textMeasure() == &font_) ui.setTextMeasure(nullptr);
    auto& audio = world.system<engine::AudioSystem>();
    if (audio.device() == &audio_) audio.setDevice(nullptr);
    audio_.close();
    if (options_.rememberWindow && !offscreen_) rememberWindow(world.store());
    attached_ = nullptr;
}

void DesktopBackend::applyFrameRate(int framesPerSecond) {
    frameRate_ = framesPerSecond;
    minFrameSeconds_ = std::max(displaySeconds_, 1.0 / std::max(framesPerSecond, 1));
    // Fixed game steps shown faster than the game's frame rate would run the game fast; slower,
    // slow: a recorded run keeps its own rate.
    if (options_.fixedDelta) minFrameSeconds_ = std::max(displaySeconds_, 1.0 / std::max(options_.fps, 1));
    if (fixedStep_) return;
    // Vsync on every refresh, or on every other one at 30 on a 60 Hz display: a sleep alone would
    // wake just after the refresh it aimed at and show the frame one refresh late. Adaptive where
    // the driver has it; the sleep after presenting covers a driver without vsync.
    const int interval = std::max(1, static_cast<int>(std::lround(minFrameSeconds_ / displaySeconds_)));
    if (SDL_GL_SetSwapInterval(-interval) != 0 && SDL_GL_SetSwapInterval(interval) != 0) SDL_GL_SetSwapInterval(1);
}

float DesktopBackend::nextDelta(engine::World& world) {
    uint64_t now = SDL_GetPerformanceCounter();
    double seconds = static_cast<double>(now - lastCounter_) / static_cast<double>(SDL_GetPerformanceFrequency());
    lastCounter_ = now;
    lastInterval_ = seconds;
    if (fixedStep_ || options_.fixedDelta) return world.fixedDelta();
    return std::clamp(static_cast<float>(seconds), 0.0f, kMaxFrameDelta);
}

bool DesktopBackend::frame(engine::World& world) {
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
        // Only the game's window counts: one opened and dropped while choosing the framebuffer
        // (multisampling on a software rasteriser) reports itself hidden, which must not pause.
        if (e.type == SDL_WINDOWEVENT && e.window.windowID != SDL_GetWindowID(window_)) continue;
        if (e.type == SDL_QUIT) {
            closeRequested_ = true;
        } else if (e.type == SDL_WINDOWEVENT &&
                   (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED || e.window.event == SDL_WINDOWEVENT_RESIZED)) {
            updateSizes(world);
        } else if (e.type == SDL_WINDOWEVENT && (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST ||
                                                 e.window.event == SDL_WINDOWEVENT_MINIMIZED ||
                                                 e.window.event == SDL_WINDOWEVENT_HIDDEN)) {
            // The player is away: the battle pauses (and stays paused once the window is back).
            world.requestPause();
        } else if (!fullscreenKey(e) && !pads_.handle(e, world.input())) {
            input_.handle(e, world.input());
        }
    }
    if (closeRequested_) return false;

    // The listener sits on the active camera unless the scene has an AudioListener, which the
    // audio system applies later in the frame.
    if (engine::Camera* camera = SceneRenderer::activeCamera(world, cameras_))
        audio_.setListener(camera->gameObject().position(), camera->gameObject().rotation());

    if (const int rate = engine::display::frameRate(world.store()); rate != frameRate_) applyFrameRate(rate);
    const float delta = nextDelta(world);
    if (!fixedStep_) renderScale_.frameInterval(lastInterval_);
    // The run's time: the backend's own frames, so that a paused world (whose clock stands still)
    // can still be shot, and at least the world's unscaled time, for a world stepped by hand.
    runSeconds_ = std::max(runSeconds_ + delta, static_cast<double>(world.time().unscaledTime) + delta);
    world.step(delta);
    audio_.update();
    const bool screenshotDue =
        !options_.screenshotPath.empty() && !screenshotDone_ && runSeconds_ + 1e-6 >= options_.screenshotAt;
    // A frame that loaded a scene would show it before it started (a shop at "$0", a preview
    // without its equipment): the window keeps the previous picture for that frame.
    if (world.sceneLoadedThisFrame() && !screenshotDue) return !world.application().quitRequested();
    draw(world);

    if (screenshotDue) {
        screenshotDone_ = true;
        std::vector<uint8_t> rgba;
        int w = 0, h = 0;
        readPixels(rgba, w, h);
        std::string error;
        screenshotWritten_ = writePng(options_.screenshotPath, w, h, rgba, error);
        if (screenshotWritten_) engine::log("Screenshot written to " + options_.screenshotPath);
        else engine::logError("cannot write the screenshot: " + error);
        return false;
    }
    SDL_GL_SwapWindow(window_);
    // A driver without vsync (or one that accepts it and does not wait) would spin as fast as it
    // can: wait out the rest of a display refresh. With working vsync the rest is about 0.
    if (!fixedStep_) {
        double frameSeconds = static_cast<double>(SDL_GetPerformanceCounter() - lastCounter_) /
                              static_cast<double>(SDL_GetPerformanceFrequency());
        double rest = minFrameSeconds_ - frameSeconds;
        if (rest > 0.002) SDL_Delay(static_cast<Uint32>((rest - 0.001) * 1000));
    }
    return !world.application().quitRequested();
}

void DesktopBackend::draw(engine::World& world) {
    stats_ = {};
    SDL_GL_MakeCurrent(window_, context_);
    // A window narrower than the landscape layout shows it letterboxed: black bars, and the scene
    // and the UI inside the canvas (the input maps the pointer into it the same way).
    const Viewport canvas = beginLetterboxedFrame(world.input(), drawableWidth_, drawableHeight_);
    int windowWidth = 0, windowHeight = 0;
    SDL_GetWindowSize(window_, &windowWidth, &windowHeight);
    const double pixelRatio = windowWidth > 0 ? static_cast<double>(drawableWidth_) / windowWidth : 1.0;
    renderScale_.configure(engine::display::quality(world.store()), minFrameSeconds_, pixelRatio);
    lastScale_ = forcedScale_ > 0 ? forcedScale_ : renderScale_.scale();
    drawFrame(world, *scene_, *target_, *ui_, canvas, lastScale_, stats_);
}

void DesktopBackend::readPixels(std::vector<uint8_t>& rgba, int& width, int& height) {
    width = drawableWidth_;
    height = drawableHeight_;
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    readFramebuffer(width, height, rgba);
}

std::unique_ptr<engine::Backend> createDesktopBackend(const engine::BackendOptions& options, std::string& why) {
    auto backend = std::make_unique<DesktopBackend>(options);
    if (!backend->open(why)) return nullptr;
    return backend;
}

}  // namespace sdl
