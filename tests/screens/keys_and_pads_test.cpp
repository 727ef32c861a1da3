// The duel without a touch screen: keypad slashes and stick flicks are drags to the duel's rules
// (the same run gives the same log), and the vibration follows the setting.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "screens_fixture.h"
#include "support/temp_dir.h"

namespace {

using screenstest::runScript;
using testsupport::TempDir;

// The won duel of duel_win_parry_stun.scenario, with each slash left to fill in ({Down}, ...).
const char* const kDuel = R"(save int Reward 150
save int IndexEnemy 0
save text CurrentStageName "Stage 2"
scene Match
until field @Enemy state Idle 10
until field @Enemy state Slash_UP 10
seconds 1.3
{Down}
frames 6
expect field @Player countParry 1
until field @Enemy state Idle 10
until field @Enemy state Slash_Right_UP 10
seconds 1.3
{Down_Right}
frames 6
until field @Enemy status Stunt 5
until field @Player isActiveGetDirection true 3
{Right}
until field @Player isActiveGetDirection true 3
{Left}
until field @Player isActiveGetDirection true 3
{Up}
until field @Enemy status Normal 10
until field @Enemy state Idle 10
until field @Enemy state Slash_Right 10
seconds 1.3
{Right}
frames 6
until field @Enemy state Idle 10
until field @Enemy state Slash_Right 10
seconds 1.3
{Right}
frames 6
until field @Enemy status Stunt 5
until field @Player isActiveGetDirection true 3
{Right}
until field GameManager isEnd true 10
expect field @Enemy status Dead
expect save "Stage 2" 1
print log
)";

// One slash told three ways, as the text that duelBy pastes after the matching script command. Y
// grows upwards in both the drag and the stick: Down drags from 360 to 260 and flicks to -1.
struct Way {
    const char* key;    // on the numeric keypad
    const char* drag;   // the end of a drag from the centre
    const char* stick;  // a flick
};
// The names must match the marks in kDuel without their braces. A name missing here would leave
// its mark in the script unreplaced.
const std::map<std::string, Way> kWays = {
    {"Down", {"2", "645 260", "0 -1"}},      {"Down_Right", {"3", "710 290", "0.7 -0.7"}},
    {"Right", {"6", "740 360", "1 0"}},      {"Left", {"4", "540 360", "-1 0"}},
    {"Up", {"8", "645 460", "0 1"}},
};

enum class By { Drag, Key, Stick };

// Builds the duel's script with its slashes made by one kind of input. `before` is put ahead of
// the first line, so its save lines take effect before the scene is loaded; it must end with a
// newline.
std::string duelBy(By by, const std::string& before = "") {
    std::string s = before + kDuel;
    for (const auto& [name, way] : kWays) {
        std::string slash;
        if (by == By::Drag) slash = std::string("drag 640 360 ") + way.drag + " 0.0167\nrelease";
        // Keys and stick are held for two frames and then let go, so that a later slash the same
        // way, such as the Right that kDuel asks for three times, is a new press or flick and not
        // one still held.
        if (by == By::Key) slash = std::string("key \"keypad ") + way.key + "\" down\nframes 2\nkey \"keypad " + way.key + "\" up";
        if (by == By::Stick) slash = std::string("stick ") + way.stick + "\nframes 2\nstick 0 0";
        // The closing brace keeps {Down} from matching the start of {Down_Right}.
        const std::string mark = "{" + name + "}";
        // Replaces every occurrence, searching from the start each time. It ends because no slash
        // text contains a mark.
        for (size_t at; (at = s.find(mark)) != std::string::npos;) s.replace(at, mark.size(), slash);
    }
    return s;
}

// The drag run is the reference. Each run has its own save file, since the won duel writes its
// stage flag and would otherwise change what the next run starts from.
TEST(KeysAndPads, TheSameDuelByDragsByKeysAndByTheStickGivesTheSameLog) {
    TempDir dir("keys-duel");
    const auto drags = runScript(duelBy(By::Drag), dir.file("drags.db"));
    ASSERT_EQ(drags.code, 0) << drags.err;
    // Guards the comparisons below: logs that were empty or held no parry could be equal and prove
    // nothing.
    ASSERT_NE(drags.out.find("Parry"), std::string::npos) << drags.out;
    const auto keys = runScript(duelBy(By::Key), dir.file("keys.db"));
    ASSERT_EQ(keys.code, 0) << keys.err;
    EXPECT_EQ(keys.out, drags.out);
    const auto stick = runScript(duelBy(By::Stick), dir.file("stick.db"));
    ASSERT_EQ(stick.code, 0) << stick.err;
    EXPECT_EQ(stick.out, drags.out);
}

TEST(KeysAndPads, TheVibrationSettingDecidesWhetherHitsParriesAndPerfectDefencesVibrate) {
    // Standing still until the enemy's first blow lands.
    const std::string hit = "save int IndexEnemy 0\nscene Match\nuntil field @Player currentHp 90 10\n";
    for (bool on : {true, false}) {
        SCOPED_TRACE(on ? "on" : "off");
        TempDir dir("vibration");
        // The trailing newline keeps this a line of its own when it is put ahead of either script.
        const std::string setting = std::string("save int Settings.Vibration ") + (on ? "1" : "0") + "\n";
        const auto duel = runScript(duelBy(By::Key, setting), dir.file("duel.db"));
        ASSERT_EQ(duel.code, 0) << duel.err;
        // Two ordinary parries, two perfect ones (the long pulse alone) and no blow taken.
        EXPECT_EQ(duel.parryPulses, on ? 2 : 0);
        EXPECT_EQ(duel.perfectPulses, on ? 2 : 0);
        EXPECT_EQ(duel.hitPulses, 0);
        // No input is sent here, and the script stops as soon as health reads 90, so a single blow
        // is counted.
        const auto struck = runScript(setting + hit, dir.file("hit.db"));
        ASSERT_EQ(struck.code, 0) << struck.err;
        EXPECT_EQ(struck.hitPulses, on ? 1 : 0);
        // Holds for both settings: a blow taken must not be counted as a defence.
        EXPECT_EQ(struck.parryPulses + struck.perfectPulses, 0);
    }
}

// The press is never released in the script, yet the flag must be true after one frame and false
// after the next: holding a button down counts as one press.
TEST(KeysAndPads, DefenceKeysAndPadButtonsPressTheDefenceButtons) {
    struct Case {
        const char* down;  // the script's line that presses
        const char* flag;  // the defence button's flag that the press raises
    };
    // Names with a space, such as keypad 5, carry quotes within the script line.
    const Case cases[] = {
        {"key left", "btnEvadeLeft"},         {"key j", "btnEvadeLeft"},           {"pad leftshoulder", "btnEvadeLeft"},
        {"key right", "btnEvadeRight"},       {"key l", "btnEvadeRight"},          {"pad rightshoulder", "btnEvadeRight"},
        {"key down", "btnBlock"},             {"key \"keypad 5\"", "btnBlock"}, {"pad x", "btnBlock"},
    };
    // Every case gets a new world and save, so an input left down by one cannot reach the next.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.down);
        TempDir dir("defence");
        // The flag is first expected false, so that the later true can only come from the press.
        const std::string script = std::string("scene Match\nframes 30\nexpect field InputManager ") + c.flag + " false\n" +
                                   c.down + " down\nframes 1\nexpect field InputManager " + c.flag + " true\n" +
                                   "frames 1\nexpect field InputManager " + c.flag + " false\n";
        const auto r = runScript(script, dir.file("s.db"));
        EXPECT_EQ(r.code, 0) << r.err;
    }
}

TEST(KeysAndPads, PAndStartPauseTheBattleAndResumeIt) {
    for (const char* key : {"key p", "pad start"}) {
        SCOPED_TRACE(key);
        TempDir dir("pause");
        // The release has a frame of its own, because the same text is used twice: once to open
        // the pause and again to close it.
        const std::string press = std::string(key) + " down\nframes 1\n" + key + " up\nframes 1\n";
        const std::string script = "scene Match\nframes 10\n" + press + "expect field PauseCanvas/PausePanel active true\n" + press +
                                   "expect field PauseCanvas/PausePanel active false\n";
        const auto r = runScript(script, dir.file("s.db"));
        EXPECT_EQ(r.code, 0) << r.err;
    }
}

// Start opens the pause, one step down reaches the settings button and A opens the settings with
// focus on their first expected entry. B then closes one layer at a time: the settings first, with
// the pause panel still active, and the pause second.
TEST(KeysAndPads, ThePauseScreenAndItsSettingsAreWalkedByThePadAndBGoesBack) {
    TempDir dir("pause-pad");
    auto press = [](const char* button) {
        return std::string("pad ") + button + " down\nframes 1\npad " + button + " up\nframes 1\n";
    };
    const std::string script = "scene Match\nframes 10\n" + press("start") + press("dpdown") +
                               "expect focus PauseCanvas/PausePanel/Box/ButtonSettings\n" + press("a") +
                               "expect field PauseCanvas/Settings/Panel active true\n"
                               "expect focus PauseCanvas/Settings/Panel/Box/ParryCue\n" +
                               press("b") + "expect field PauseCanvas/Settings/Panel active false\n"
                               "expect field PauseCanvas/PausePanel active true\n" +
                               press("b") + "expect field PauseCanvas/PausePanel active false\n";
    const auto r = runScript(script, dir.file("s.db"));
    // A script that cannot be parsed also fails here, as runScript then leaves the code at -1 and
    // puts the offending line in err.
    EXPECT_EQ(r.code, 0) << r.err;
}

}  // namespace
