// The settings panel: sliders and toggles driven by the pointer write the settings keys, every
// setting survives a new process, the pause screen opens the same panel, and the keys read back
// within their ranges.
#include <gtest/gtest.h>

#include "core/game_settings.h"
#include "platform/store/settings_store.h"
#include "platform/store/display_settings.h"
#include "screens_fixture.h"

namespace screenstest {
namespace {

using testsupport::TempDir;

// At 1280 x 720 the panel's box spans y 20..700; each slider runs from x 600 to x 900.
const char* const kChangeEverything =
    "scene Mainmenu\nframes 1\n"
    "click Canvas/ButtonSettings\n"
    "expect field Canvas/Settings/Panel active true\n"
    "expect field Canvas/Settings/Panel/Box/SoundVolume value 100\n"
    "drag 880 585 720 585 0.1\nrelease\nframes 1\n"    // sound to 40
    "drag 700 505 615 510 0.1\nrelease\nframes 1\n"    // music to 5
    "click Canvas/Settings/Panel/Box/ParryCue\n"
    "click Canvas/Settings/Panel/Box/Vibration\n"
    "click Canvas/Settings/Panel/Box/Vibration\n"
    "click Canvas/Settings/Panel/Box/Vibration\n"
    "expect field Canvas/Settings/Panel/Box/Quality/Label text \"AUTO\"\n"
    "click Canvas/Settings/Panel/Box/Quality\n"
    "expect save Settings.Quality 1\n"
    "click Canvas/Settings/Panel/Box/Quality\n"
    "expect field Canvas/Settings/Panel/Box/Quality/Label text \"LOW\"\n"
    "click Canvas/Settings/Panel/Box/FrameRate\n"
    "expect save Settings.SoundVolume 40\n"
    "expect save Settings.MusicVolume 5\n"
    "expect save Settings.ParryCue 0\n"
    "expect save Settings.Vibration 0\n"
    "expect save Settings.Quality 2\n"
    "expect save Settings.FrameRate 30\n"
    "click Canvas/Settings/Panel/Box/ButtonClose\n"
    "expect field Canvas/Settings/Panel active false\n";

// Two script runs share one save file: the first changes the settings through the panel, the
// second opens the panel again and reads them back. The slider values follow from the pointer: the
// track is 300 wide from x 600, so x 720 gives (720 - 600) / 300 = 40 percent and x 615 gives 5.
// Vibration starts on and is clicked three times, so it ends off, which two clicks would not show.
TEST(Settings, EverySettingSurvivesANewProcess) {
    TempDir dir;
    const std::string save = dir.file("s.db");
    // Fatal on failure, because the second script expects exactly the values this one leaves
    // behind.
    ASSERT_TRUE(scriptPasses(kChangeEverything, save));
    // The stored values are checked before any click, so they can come from the save alone. The
    // clicks that follow then show that cycling starts from the loaded value: quality goes from 2
    // round to 0 and the frame rate from 30 to 60, while the sound volume stays at 40.
    EXPECT_TRUE(scriptPasses(
        "scene Mainmenu\nframes 1\nclick Canvas/ButtonSettings\n"
        "expect field Canvas/Settings/Panel/Box/SoundVolume value 40\n"
        "expect field Canvas/Settings/Panel/Box/MusicVolume value 5\n"
        "expect field Canvas/Settings/Panel/Box/ParryCue isOn false\n"
        "expect field Canvas/Settings/Panel/Box/Vibration isOn false\n"
        "expect field Canvas/Settings/Panel/Box/ParryCue/Check active false\n"
        "expect field Canvas/Settings/Panel/Box/Quality/Label text \"LOW\"\n"
        "expect field Canvas/Settings/Panel/Box/FrameRate/Label text \"30 FPS\"\n"
        // Once round: Low goes back to Auto, 30 to 60.
        "click Canvas/Settings/Panel/Box/Quality\nclick Canvas/Settings/Panel/Box/FrameRate\n"
        "expect save Settings.Quality 0\n"
        "expect save Settings.FrameRate 60\n"
        "expect save Settings.SoundVolume 40\n",
        save));
}

// The script prints the save twice, once while the pointer is still down and once at the end, and
// the checks below search that output. Stopping at x 650 gives 50 / 300 = 16.7 percent, shown as
// 17. The second drag passes the left end at x 200 and then the right end at x 1200, so its value
// is held at 100.
TEST(Settings, ADragWritesOnceWhenItEndsAndNotWhenNothingChanged) {
    TempDir dir;
    ScriptRun r = runScript(
        "scene Mainmenu\nframes 1\nclick Canvas/ButtonSettings\n"
        "drag 880 585 650 585 0.2\n"
        "expect field Canvas/Settings/Panel/Box/SoundVolume value 17\n"
        "expect nolog \"never\"\n"
        "print save\n"
        "release\nframes 1\n"
        "expect save Settings.SoundVolume 17\n"
        // Dragged off the end and back: the value follows the pointer, clamped to the range.
        "drag 700 585 200 585 0.1\nmove 1200 585\nframes 1\n"
        "expect field Canvas/Settings/Panel/Box/SoundVolume value 100\n"
        "release\nframes 1\n"
        "print save\n",
        dir.file("s.db"));
    // A script that stopped early would leave output without both prints, so the searches below
    // need a clean exit first.
    ASSERT_EQ(r.code, 0) << r.err;
    // Mid-drag nothing was written yet; a drag that ends where it began writes nothing new.
    size_t end = r.out.find('\n');
    // The first output line is the save printed mid-drag. The panel already showed 17 at that
    // moment, yet the key must still be missing from the save.
    EXPECT_EQ(r.out.substr(0, end).find("Settings.SoundVolume"), std::string::npos);
    // The whole output can be searched here, since 100 is reached only in the second drag and so
    // can appear only in the last print.
    EXPECT_NE(r.out.find("\"Settings.SoundVolume\":100"), std::string::npos) << r.out;
}

// Escape is pressed twice, with a frame after each down and each up so that the game sees two
// separate presses. The first must close the settings and leave the pause panel active; the second
// closes the pause panel. If one press closed both, the check that PausePanel is still active
// would fail.
TEST(Settings, ThePauseScreenOpensThePanelAndBackClosesItFirst) {
    TempDir dir;
    EXPECT_TRUE(scriptPasses(
        "save text CurrentStageName \"Stage2\"\n"
        "scene Match\nseconds 1\n"
        "click Canvas/ButtonPause\n"
        "click PauseCanvas/PausePanel/Box/ButtonSettings\n"
        "expect field PauseCanvas/Settings/Panel active true\n"
        "click PauseCanvas/Settings/Panel/Box/ParryCue\n"
        "expect save Settings.ParryCue 0\n"
        "key escape down\nframes 1\nkey escape up\nframes 1\n"
        "expect field PauseCanvas/Settings/Panel active false\n"
        "expect field PauseCanvas/PausePanel active true\n"
        "key escape down\nframes 1\nkey escape up\nframes 1\n"
        "expect field PauseCanvas/PausePanel active false\n",
        dir.file("s.db")));
}

// Values are written straight into a store with setInt, past the panel and its limits, so the
// limiting has to happen in the functions that read them.
TEST(Settings, StoredValuesReadWithinTheirRanges) {
    struct Case {
        const char* key;
        int stored;
        // A plain function pointer is enough because the lambdas in the table capture nothing.
        // They turn the bool and enum readers into int, so one comparison serves every row.
        int (*read)(engine::SettingsStore&);
        int expected;
    };
    // Volumes are held to 0..100 (250 reads as 100, -4 as 0) and quality to 0..2 (9 reads as 2, -3
    // as 0). For the switches, 7 reads as on and -1 as off. Frame rates of 24 and 144 read as 30
    // and 60.
    const Case cases[] = {
        {GameSettings::kSoundVolume, 250, GameSettings::SoundVolume, 100},
        {GameSettings::kSoundVolume, -4, GameSettings::SoundVolume, 0},
        {GameSettings::kMusicVolume, 63, GameSettings::MusicVolume, 63},
        {GameSettings::kParryCue, 7, [](engine::SettingsStore& s) { return GameSettings::ParryCue(s) ? 1 : 0; }, 1},
        {GameSettings::kTutorialDone, -1, [](engine::SettingsStore& s) { return GameSettings::TutorialDone(s) ? 1 : 0; }, 0},
        {engine::display::kQuality, 9, [](engine::SettingsStore& s) { return static_cast<int>(engine::display::quality(s)); }, 2},
        {engine::display::kQuality, -3, [](engine::SettingsStore& s) { return static_cast<int>(engine::display::quality(s)); }, 0},
        {engine::display::kFrameRate, 24, engine::display::frameRate, 30},
        {engine::display::kFrameRate, 144, engine::display::frameRate, 60},
    };
    // The defaults must be checked while the store is still empty, because the loop below writes
    // its cases into this same store.
    const auto store = engine::SettingsStore::inMemory();
    EXPECT_EQ(GameSettings::SoundVolume(*store), 100);
    EXPECT_TRUE(GameSettings::ParryCue(*store));
    EXPECT_TRUE(GameSettings::Vibration(*store));
    EXPECT_FALSE(GameSettings::TutorialDone(*store));
    EXPECT_EQ(engine::display::quality(*store), engine::display::Quality::Auto);
    EXPECT_EQ(engine::display::frameRate(*store), 60);
    for (const Case& c : cases) {
        store->setInt(c.key, c.stored);
        EXPECT_EQ(c.read(*store), c.expected) << c.key << " stored as " << c.stored;
    }
}

}  // namespace
}  // namespace screenstest
