// Mouse and touch through SDL become the engine's pointer exactly as the headless runner's
// scripted input does, frame by frame: same presses, holds, releases and positions.
#include <gtest/gtest.h>

#ifdef SD_HAS_DESKTOP
#include <cstdlib>
#include <sstream>

#include "app/scenario.h"
#include "backend/headless/headless_backend.h"
#include "backend/sdl/desktop_backend.h"
#include "desktop_fixture.h"
#include "platform/scene/describe.h"
#include "platform/scene/registry.h"
#include "platform/systems/ui.h"

namespace desktoptest {

// Records the pointer as every frame's components see it, and counts taps on its button.
class PointerRecorder : public engine::Component {
public:
    struct State {
        bool pressed, released, held;
        engine::Vec2 position;
        bool escape;
        friend bool operator==(const State&, const State&) = default;
    };
    static std::vector<State> frames;
    static int taps;
    void update() override {
        const engine::Input& in = world().input();
        frames.push_back({in.pointerPressed(), in.pointerReleased(), in.pointerHeld(), in.pointerPosition(), in.keyHeld("escape")});
    }
    void ButtonTap() { ++taps; }
    static void describe(engine::TypeBuilder<PointerRecorder>& t) { t.op("ButtonTap", &PointerRecorder::ButtonTap); }
};
std::vector<PointerRecorder::State> PointerRecorder::frames;
int PointerRecorder::taps = 0;

std::ostream& operator<<(std::ostream& os, const PointerRecorder::State& s) {
    return os << "{pressed " << s.pressed << ", released " << s.released << ", held " << s.held << ", at (" << s.position.x << ", "
              << s.position.y << "), escape " << s.escape << "}";
}

}  // namespace desktoptest

using desktoptest::PointerRecorder;
SD_REGISTER_COMPONENT(PointerRecorder);

namespace {

constexpr int kWidth = 1280, kHeight = 720;

// A recorder, and a button filling the lower left quarter of a 1280 × 720 canvas.
const char* kScene = R"({"objects": [
    {"name": "Recorder", "components": [{"type": "PointerRecorder"}]},
    {"name": "Canvas", "components": [{"type": "Canvas", "referenceResolution": [1280, 720]}], "children": [
        {"name": "Tap", "rect": {"anchorMin": [0, 0], "anchorMax": [0.5, 0.5], "sizeDelta": [0, 0]},
         "components": [{"type": "Image"}, {"type": "Button", "onClick": [{"target": "Recorder", "operation": "ButtonTap"}]}]}]}
]})";

class SdlPointer : public ::testing::Test {
protected:
    void SetUp() override {
        setenv("SDL_VIDEODRIVER", "offscreen", 1);
        assets.write("scenes/Pointer.json", kScene);
        engine::BackendOptions options;
        options.windowWidth = kWidth;
        options.windowHeight = kHeight;
        options.offscreen = true;
        options.screenshotPath.clear();
        backend = std::make_unique<sdl::DesktopBackend>(options);
        std::string error;
        ASSERT_TRUE(backend->open(error)) << error;
        restart();
    }
    // A new world on the scene, its input untouched.
    void restart() {
        if (world) backend->detach(*world);
        world = desktoptest::makeWorld(assets);
        backend->attach(*world);
        ASSERT_TRUE(world->loadSceneNow("Pointer"));
        PointerRecorder::frames.clear();
        PointerRecorder::taps = 0;
    }
    void TearDown() override {
        if (world) backend->detach(*world);
        world.reset();
        backend.reset();
    }
    // One frame after pushing `events` into SDL's queue, as the window system would.
    void frame(std::initializer_list<SDL_Event> events) {
        for (SDL_Event e : events) ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError();
        ASSERT_TRUE(backend->frame(*world));
    }

    desktoptest::TempAssets assets;
    std::unique_ptr<sdl::DesktopBackend> backend;
    std::unique_ptr<engine::World> world;
};

// SDL's window coordinates have y down from the top.
SDL_Event mouseButton(Uint32 type, int x, int yUp, bool fromTouch = false) {
    SDL_Event e{};
    e.type = type;
    e.button.button = SDL_BUTTON_LEFT;
    e.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
    e.button.clicks = 1;
    e.button.x = x;
    e.button.y = kHeight - yUp;
    e.button.which = fromTouch ? SDL_TOUCH_MOUSEID : 0;
    return e;
}

SDL_Event mouseMotion(int x, int yUp, bool fromTouch = false) {
    SDL_Event e{};
    e.type = SDL_MOUSEMOTION;
    e.motion.x = x;
    e.motion.y = kHeight - yUp;
    e.motion.state = SDL_BUTTON_LMASK;
    e.motion.which = fromTouch ? SDL_TOUCH_MOUSEID : 0;
    return e;
}

SDL_Event finger(Uint32 type, int x, int yUp) {
    SDL_Event e{};
    e.type = type;
    e.tfinger.touchId = 1;
    e.tfinger.fingerId = 0;
    e.tfinger.x = static_cast<float>(x) / kWidth;
    e.tfinger.y = static_cast<float>(kHeight - yUp) / kHeight;
    e.tfinger.pressure = 1;
    return e;
}

SDL_Event key(Uint32 type, SDL_Keycode code) {
    SDL_Event e{};
    e.type = type;
    e.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
    e.key.keysym.sym = code;
    return e;
}

// The headless runner's drag from (100, 100) to (400, 220) over half a second; a release, which
// the next frame sees, and two frames more.
std::vector<PointerRecorder::State> scriptedDrag() {
    desktoptest::TempAssets assets;
    assets.write("scenes/Pointer.json", kScene);
    auto world = desktoptest::makeWorld(assets);
    headless::HeadlessBackend headless;
    headless.attach(*world);
    PointerRecorder::frames.clear();
    app::Script script = app::parseScript("scene Pointer\ndrag 100 100 400 220 0.5\nrelease\nframes 3\n");
    EXPECT_TRUE(script.errors.empty());
    std::ostringstream out, err;
    app::ScenarioOptions options;
    EXPECT_EQ(app::runScenario(*world, headless, script, options, out, err), 0) << err.str();
    return PointerRecorder::frames;
}

TEST_F(SdlPointer, MouseSwipeMatchesTheScriptedDragFrameByFrame) {
    const std::vector<PointerRecorder::State> expected = scriptedDrag();
    ASSERT_EQ(expected.size(), 1u + 1u + 30u + 1u + 2u) << "scene start, press, 30 moves, release, two frames";

    for (bool touchScreen : {false, true}) {
        SCOPED_TRACE(touchScreen ? "a finger (touch events and the mouse events SDL makes of them)" : "the mouse");
        restart();
        frame({});  // the frame in which the scene starts
        if (touchScreen) frame({finger(SDL_FINGERDOWN, 100, 100), mouseButton(SDL_MOUSEBUTTONDOWN, 100, 100, true)});
        else frame({mouseButton(SDL_MOUSEBUTTONDOWN, 100, 100)});
        // A user's hand: one motion event per frame along the same line (10 px right, 4 px up).
        for (int i = 1; i <= 30; ++i) {
            int x = 100 + 10 * i, y = 100 + 4 * i;
            if (touchScreen) frame({finger(SDL_FINGERMOTION, x, y), mouseMotion(x, y, true)});
            else frame({mouseMotion(x, y)});
        }
        if (touchScreen) frame({finger(SDL_FINGERUP, 400, 220), mouseButton(SDL_MOUSEBUTTONUP, 400, 220, true)});
        else frame({mouseButton(SDL_MOUSEBUTTONUP, 400, 220)});
        frame({});
        frame({});
        ASSERT_EQ(PointerRecorder::frames.size(), expected.size());
        for (size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(PointerRecorder::frames[i], expected[i]) << "frame " << i;
    }
}

TEST_F(SdlPointer, PressAndReleaseWithinOneFrameIsATap) {
    frame({});
    frame({mouseButton(SDL_MOUSEBUTTONDOWN, 200, 150), mouseButton(SDL_MOUSEBUTTONUP, 200, 150)});
    const auto& s = PointerRecorder::frames.back();
    EXPECT_TRUE(s.pressed);
    EXPECT_TRUE(s.released);
    EXPECT_FALSE(s.held);
    EXPECT_EQ(PointerRecorder::taps, 1) << "the button under the quick tap is pressed";

    // Other mouse buttons are not the pointer.
    SDL_Event right = mouseButton(SDL_MOUSEBUTTONDOWN, 200, 150);
    right.button.button = SDL_BUTTON_RIGHT;
    frame({right});
    EXPECT_FALSE(PointerRecorder::frames.back().pressed);
    EXPECT_FALSE(PointerRecorder::frames.back().held);
}

TEST_F(SdlPointer, KeysAreHeldByName) {
    frame({});
    frame({key(SDL_KEYDOWN, SDLK_ESCAPE)});
    EXPECT_TRUE(PointerRecorder::frames.back().escape);
    frame({});
    EXPECT_TRUE(PointerRecorder::frames.back().escape) << "still held";
    frame({key(SDL_KEYUP, SDLK_ESCAPE)});
    EXPECT_FALSE(PointerRecorder::frames.back().escape);
    // A phone's back button is Escape.
    frame({key(SDL_KEYDOWN, SDLK_AC_BACK)});
    EXPECT_TRUE(PointerRecorder::frames.back().escape);
}

TEST_F(SdlPointer, ResizingTheWindowRescalesTheScreenAndTheCloseButtonEndsTheRun) {
    frame({});
    EXPECT_EQ(world->input().screenSize(), engine::Vec2(kWidth, kHeight));
    SDL_SetWindowSize(backend->window(), 640, 360);
    frame({});
    EXPECT_EQ(world->input().screenSize(), engine::Vec2(640, 360));
    // The button covers the lower left quarter of whatever size the screen has.
    engine::ScreenRect r = world->system<engine::UiSystem>().screenRect(*world->find("Canvas/Tap"));
    EXPECT_FLOAT_EQ(r.width, 320);
    EXPECT_FLOAT_EQ(r.height, 180);

    SDL_Event quit{};
    quit.type = SDL_QUIT;
    SDL_PushEvent(&quit);
    EXPECT_FALSE(backend->frame(*world)) << "the window's close button ends the run";
}

TEST_F(SdlPointer, APortraitWindowIsTappedWhereItsLetterboxedCanvasShowsTheButton) {
    // 720 x 1280: a 720 x 405 canvas from y = 437, the button its lower left quarter.
    const int width = 720, height = 1280;
    SDL_SetWindowSize(backend->window(), width, height);
    frame({});
    ASSERT_EQ(world->input().windowSize(), engine::Vec2(width, height));
    EXPECT_EQ(world->input().screenSize(), engine::Vec2(720, 405));
    auto click = [&](int x, int yUp) {
        SDL_Event down = mouseButton(SDL_MOUSEBUTTONDOWN, x, 0), up = mouseButton(SDL_MOUSEBUTTONUP, x, 0);
        down.button.y = up.button.y = height - yUp;
        frame({down, up});
    };
    struct Case {
        int x, yUp;
        int taps;
        bool pressed;
    };
    const Case cases[] = {
        {180, 540, 1, true},   // the button, where the canvas shows it
        {180, 100, 0, false},  // the bottom bar (the button's place in a window without bars)
        {180, 1200, 0, false}, // the top bar
        {540, 540, 0, true},   // the canvas beside the button
    };
    for (const Case& c : cases) {
        PointerRecorder::taps = 0;
        click(c.x, c.yUp);
        EXPECT_EQ(PointerRecorder::taps, c.taps) << c.x << ", " << c.yUp;
        EXPECT_EQ(PointerRecorder::frames.back().pressed, c.pressed) << c.x << ", " << c.yUp;
    }
    EXPECT_EQ(PointerRecorder::frames.back().position, engine::Vec2(540, 103)) << "positions in canvas pixels";
}

TEST(SdlInputScaling, HighDpiWindowsReportDrawablePixelsWithYUp) {
    // A 640 × 360 window drawn at 1280 × 720 pixels.
    sdl::SdlInput input;
    engine::Input engineInput;
    input.setSizes(640, 360, 1280, 720, engineInput);
    EXPECT_EQ(engineInput.screenSize(), engine::Vec2(1280, 720));
    EXPECT_EQ(input.toPixels(0, 0), engine::Vec2(0, 720));
    EXPECT_EQ(input.toPixels(320, 180), engine::Vec2(640, 360));
    EXPECT_EQ(input.toPixels(640, 360), engine::Vec2(1280, 0));
}

TEST(SdlGamepadInput, ButtonsAreNamedPadKeysAndTheRightStickOrTheLeftWithItsTriggerSlashes) {
    sdl::SdlGamepads pads;  // not opened: events are fed by hand, as SDL would deliver them
    engine::Input in;
    auto feed = [&](SDL_Event e) { EXPECT_TRUE(pads.handle(e, in)); };
    auto button = [](Uint32 type, SDL_GameControllerButton b) {
        SDL_Event e{};
        e.type = type;
        e.cbutton.button = static_cast<Uint8>(b);
        return e;
    };
    auto axis = [](SDL_GameControllerAxis a, Sint16 v) {
        SDL_Event e{};
        e.type = SDL_CONTROLLERAXISMOTION;
        e.caxis.axis = static_cast<Uint8>(a);
        e.caxis.value = v;
        return e;
    };
    feed(button(SDL_CONTROLLERBUTTONDOWN, SDL_CONTROLLER_BUTTON_A));
    feed(button(SDL_CONTROLLERBUTTONDOWN, SDL_CONTROLLER_BUTTON_DPAD_LEFT));
    in.sample();
    EXPECT_TRUE(in.keyPressed("pad:a"));
    EXPECT_TRUE(in.keyPressed("pad:dpleft"));
    feed(button(SDL_CONTROLLERBUTTONUP, SDL_CONTROLLER_BUTTON_A));
    in.sample();
    EXPECT_FALSE(in.keyHeld("pad:a"));
    EXPECT_TRUE(in.keyHeld("pad:dpleft"));

    struct Step {
        SDL_GameControllerAxis axis;
        Sint16 value;
        engine::Vec2 stick;  // what the game reads after it
    };
    const Step steps[] = {
        {SDL_CONTROLLER_AXIS_RIGHTX, 32767, {1, 0}},
        {SDL_CONTROLLER_AXIS_RIGHTY, -16384, {1, 0.5f}},  // SDL's y grows downward
        {SDL_CONTROLLER_AXIS_RIGHTX, 2000, {0, 0.5f}},    // inside the dead zone
        {SDL_CONTROLLER_AXIS_RIGHTY, 0, {0, 0}},
        {SDL_CONTROLLER_AXIS_LEFTX, -32767, {0, 0}},           // the left stick alone does not slash
        {SDL_CONTROLLER_AXIS_TRIGGERLEFT, 32767, {-1, 0}},     // with its trigger held it does
        {SDL_CONTROLLER_AXIS_TRIGGERLEFT, 0, {0, 0}},
    };
    for (const Step& st : steps) {
        feed(axis(st.axis, st.value));
        in.sample();
        EXPECT_NEAR(in.stick().x, st.stick.x, 0.006f) << st.axis << " " << st.value;
        EXPECT_NEAR(in.stick().y, st.stick.y, 0.006f) << st.axis << " " << st.value;
    }
    SDL_Event key{};
    key.type = SDL_KEYDOWN;
    EXPECT_FALSE(pads.handle(key, in)) << "other events are left to the rest of the input";
}

}  // namespace
#endif
