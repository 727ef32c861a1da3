// The first battle that teaches: its prompts at their moments, Skip, once only, again after a
// reset, and a battle whose course does not change with the prompts.
#include <gtest/gtest.h>

#include "screens_fixture.h"

namespace screenstest {
namespace {

using testsupport::TempDir;

const char* const kPrompt = "Canvas/Tutorial/Panel/Prompt";

std::string replaceAll(std::string s, const std::string& from, const std::string& to) {
    for (size_t at = s.find(from); at != std::string::npos; at = s.find(from, at + to.size())) s.replace(at, from.size(), to);
    return s;
}

// The won duel of the scenario suite, played on the teaching stage, ending with its log.
std::string wonDuelOnStageOne() {
    std::string s = readText(SD_SOURCE_DIR "/tests/scenarios/duel_win_parry_stun.scenario");
    return replaceAll(s, "Stage 2", "Stage1") + "print log\n";
}

TEST(Tutorial, PromptsShowAtTheirMomentsAndTheBattleRunsAsWithout) {
    // Both scripts run the same frames: a frame is added after each moment (the tutorial sees a
    // moment in the frame after it happens), and only the taught one checks the prompts.
    struct Moment {
        const char* after;
        int nth;
        bool extraFrame;
        const char* prompt;
    };
    const Moment moments[] = {
        {"expect field GameManager isEnd false", 1, false, "Guard up: strike as it swings"},
        {"until field @Enemy state Slash_UP 10", 1, true, "Dodge as the ring closes"},
        {"seconds 1.3", 2, false, "Parry: swipe along the sword"},
        {"until field @Enemy status Stunt 5", 1, true, "Stunned: strike now!"},
    };
    std::string plain = wonDuelOnStageOne(), taught = plain;
    for (const Moment& m : moments) {
        const std::string frame = m.extraFrame ? "frames 1\n" : "";
        plain = insertAfter(plain, m.after, frame, m.nth);
        taught = insertAfter(taught, m.after, frame + "expect text " + kPrompt + " \"" + m.prompt + "\"\n", m.nth);
        ASSERT_FALSE(taught.empty()) << "the duel script has no line \"" << m.after << "\" any more";
    }
    TempDir dir;
    ScriptRun a = runScript("save int Settings.TutorialDone 1\n" + plain, dir.file("plain.db"));
    ScriptRun b = runScript(taught + "expect save Settings.TutorialDone 1\n", dir.file("taught.db"));
    ASSERT_EQ(a.code, 0) << a.err;
    ASSERT_EQ(b.code, 0) << b.err;
    EXPECT_EQ(a.out, b.out);
}

TEST(Tutorial, SkipEndsItForGoodUntilAResetInTheSettings) {
    TempDir dir;
    const std::string save = dir.file("s.db");
    ASSERT_TRUE(scriptPasses(
        "save text CurrentStageName \"Stage1\"\nscene Match\nframes 2\n"
        "expect field Canvas/Tutorial/Panel active true\n"
        "click Canvas/Tutorial/Panel/ButtonSkip\n"
        "expect field Canvas/Tutorial/Panel active false\n"
        "expect save Settings.TutorialDone 1\n"
        "seconds 8\nexpect field Canvas/Tutorial/Panel active false\n",
        save));
    EXPECT_TRUE(scriptPasses(
        "save text CurrentStageName \"Stage1\"\nscene Match\nseconds 1\n"
        "expect field Canvas/Tutorial running false\n"
        "expect field Canvas/Tutorial/Panel active false\n"
        "scene Mainmenu\nframes 1\n"
        "click Canvas/ButtonSettings\nclick Canvas/Settings/Panel/Box/ButtonResetTutorial\n"
        "expect save Settings.TutorialDone 0\n"
        "scene Match\nframes 1\n"
        "expect text Canvas/Tutorial/Panel/Prompt \"Guard up: strike as it swings\"\n",
        save));
}

TEST(Tutorial, OnlyTheTeachingStageTeachesAndOnlyOnce) {
    TempDir dir;
    const std::string save = dir.file("s.db");
    EXPECT_TRUE(scriptPasses(
        "save text CurrentStageName \"Stage2\"\nscene Match\nseconds 1\n"
        "expect field Canvas/Tutorial running false\n",
        save));
    // A battle on the teaching stage that is decided marks the tutorial done.
    EXPECT_TRUE(scriptPasses(
        "save text CurrentStageName \"Stage1\"\nscene Match\nframes 1\n"
        "expect field Canvas/Tutorial running true\n"
        "until field GameManager isEnd true 120\nframes 1\n"
        "expect save Settings.TutorialDone 1\nexpect field Canvas/Tutorial/Panel active false\n",
        save));
}

}  // namespace
}  // namespace screenstest
