// The command line's runs through the desktop backend, off screen: a screenshot is a PNG of the
// window's size at the asked time, with an exit code that says whether it was written; a scripted
// run whose game quits ends as it does headless.
#include <gtest/gtest.h>

#ifdef SD_HAS_DESKTOP
#include <cstdlib>
#include <fstream>
#include <optional>
#include <sstream>

#include "app/game.h"
#include "backend/sdl/desktop_backend.h"
#include "desktop_fixture.h"
#include "support/shipped.h"

namespace {

struct GameRun {
    int code;
    std::string out, err;
};

GameRun game(const std::vector<std::string>& args) {
    std::ostringstream out, err;
    int code = app::runGame(args, out, err, &sdl::createDesktopBackend);
    return {code, out.str(), err.str()};
}

// Width and height from a PNG's header, or {0, 0} when the file is no PNG.
std::pair<int, int> pngSize(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    unsigned char h[24] = {};
    in.read(reinterpret_cast<char*>(h), sizeof h);
    if (!in || h[1] != 'P' || h[2] != 'N' || h[3] != 'G') return {0, 0};
    auto be32 = [&](int at) { return (h[at] << 24) | (h[at + 1] << 16) | (h[at + 2] << 8) | h[at + 3]; };
    return {be32(16), be32(20)};
}

class ScreenshotRun : public ::testing::Test {
protected:
    void SetUp() override {
        unsetenv("SDL_VIDEODRIVER");  // --headless alone must choose the off-screen driver
        assets.write("scenes/Shot.json", R"({"objects": [
            {"name": "Camera", "components": [{"type": "Camera", "backgroundColor": "#336699"}]}]})");
    }
    std::vector<std::string> args(std::vector<std::string> more) const {
        std::vector<std::string> a = {"--headless", "--quiet", "--assets", assets.path(), "--scene", "Shot",
                                      "--save", assets.path() + "/save.db"};
        a.insert(a.end(), more.begin(), more.end());
        return a;
    }
    desktoptest::TempAssets assets;
};

TEST_F(ScreenshotRun, WritesTheFrameAtTheAskedTimeAndStops) {
    std::string shot = assets.path() + "/shot.png";
    GameRun r = game(args({"--window", "320x200", "--screenshot", shot, "--at", "0.5"}));
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(pngSize(shot), std::make_pair(320, 200));
}

TEST_F(ScreenshotRun, ARunThatEndsBeforeTheTimeOrCannotWriteFails) {
    GameRun early = game(args({"--screenshot", assets.path() + "/early.png", "--at", "2", "--seconds", "1"}));
    EXPECT_EQ(early.code, 1);
    EXPECT_NE(early.err.find("no screenshot"), std::string::npos) << early.err;
    EXPECT_EQ(pngSize(assets.path() + "/early.png"), std::make_pair(0, 0));

    GameRun unwritable = game(args({"--screenshot", assets.path() + "/missing/dir/shot.png", "--at", "0"}));
    EXPECT_EQ(unwritable.code, 1);
    EXPECT_NE(unwritable.err.find("cannot write the screenshot"), std::string::npos) << unwritable.err;
}

// Sets an environment variable for one test and puts the old value back.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const char* value) : name_(name) {
        if (const char* old = std::getenv(name)) old_ = old;
        value ? setenv(name, value, 1) : unsetenv(name);
    }
    ~ScopedEnv() { old_ ? setenv(name_, old_->c_str(), 1) : unsetenv(name_); }
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    const char* name_;
    std::optional<std::string> old_;
};

// A window asked for on a machine with no display: one line says so and the run is headless
// (it ends by --seconds, not never); a driver named in SDL_VIDEODRIVER is still obeyed.
TEST_F(ScreenshotRun, WithoutADisplayTheGameSaysSoOnceAndRunsHeadless) {
    ScopedEnv noX("DISPLAY", nullptr), noWayland("WAYLAND_DISPLAY", nullptr);
    std::vector<std::string> windowed = {"--assets", assets.path(), "--scene", "Shot", "--save", assets.path() + "/save.db",
                                         "--seconds", "0.5"};
    GameRun r = game(windowed);
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.err, "[error] no display (DISPLAY and WAYLAND_DISPLAY are unset), so the game runs the headless runner\n");
    EXPECT_EQ(r.out.find("no display"), std::string::npos) << "said once, on standard error: " << r.out;

    ScopedEnv offscreen("SDL_VIDEODRIVER", "offscreen");
    r = game(windowed);
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.err.find("headless runner"), std::string::npos) << r.err;
}

// A script in a window whose game asks to quit (Escape in the main menu) goes on to check that, as
// a headless run does: the window's frames ending with the quit are no closed device.
TEST_F(ScreenshotRun, AScriptedRunInAWindowWhoseGameQuitsGoesOnToItsEnd) {
    ScopedEnv offscreen("SDL_VIDEODRIVER", "offscreen");
    const std::string script =
        assets.write("quit.scenario", "scene Mainmenu\nframes 1\nkey escape down\nframes 1\nexpect quit\nframes 2\nexpect quit\n");
    GameRun r = game({"--quiet", "--window", "320x200", "--assets", testsupport::shippedAssets(), "--script", script, "--save",
                      assets.file("save.db")});
    EXPECT_EQ(r.code, 0) << r.err;
}

}  // namespace
#endif
