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
    const std::string plain = "save int Settings.TutorialDone 1\n" + wonDuelOnStageOne();
    // Only expects are added: the two scripts run the same frames.
    std::string taught = wonDuelOnStageOne();
    taught = insertAfter(taught, "expect field GameManager isEnd false",
                         std::string("expect text ") + kPrompt + " \"Swipe to slash\"\n");
    taught = insertAfter(taught, "seconds 0.8", std::string("expect text ") + kPrompt + " \"Dodge!\"\n");
    taught = insertAfter(taught, "expect field GameManager isBulletTime true",
                         "expect field Canvas/Tutorial/Panel active false\n");
    taught = insertAfter(taught, "seconds 0.8",
                         std::string("expect text ") + kPrompt + " \"Swipe against the blow to parry\"\n", 2);
    // The stunned enemy is struck at once here: its prompt shows for the frames before the blow.
    taught = insertAfter(taught, "until field @Enemy status Stunt 5",
                         "expect field Canvas/Tutorial stunShown false\n");
    taught = insertAfter(taught, "drag 640 400 790 405 0.05",
                         "expect field Canvas/Tutorial stunShown true\nexpect field Canvas/Tutorial running false\n");
    ASSERT_NE(taught.find("stunShown true"), std::string::npos);
    TempDir dir;
    ScriptRun a = runScript(plain, dir.file("plain.db"));
    ScriptRun b = runScript(taught + "expect save Settings.TutorialDone 1\n", dir.file("taught.db"));
    ASSERT_EQ(a.code, 0) << a.err;
    ASSERT_EQ(b.code, 0) << b.err;
    EXPECT_EQ(a.out, b.out);
}

TEST(Tutorial, SkipEndsItForGoodUntilAResetInTheSettings) {
    TempDir dir;
    const std::string save = dir.file("s.db");
    ScriptRun skipped = runScript(
        "save text CurrentStageName \"Stage1\"\nscene Match\nframes 2\n"
        "expect field Canvas/Tutorial/Panel active true\n"
        "click Canvas/Tutorial/Panel/ButtonSkip\n"
        "expect field Canvas/Tutorial/Panel active false\n"
        "expect save Settings.TutorialDone 1\n"
        "seconds 8\nexpect field Canvas/Tutorial/Panel active false\n",
        save);
    ASSERT_EQ(skipped.code, 0) << skipped.err;
    ScriptRun again = runScript(
        "save text CurrentStageName \"Stage1\"\nscene Match\nseconds 1\n"
        "expect field Canvas/Tutorial running false\n"
        "expect field Canvas/Tutorial/Panel active false\n"
        "scene Mainmenu\nframes 1\n"
        "click Canvas/ButtonSettings\nclick Canvas/Settings/Panel/Box/ButtonResetTutorial\n"
        "expect save Settings.TutorialDone 0\n"
        "scene Match\nframes 1\n"
        "expect text Canvas/Tutorial/Panel/Prompt \"Swipe to slash\"\n",
        save);
    EXPECT_EQ(again.code, 0) << again.err;
}

TEST(Tutorial, OnlyTheTeachingStageTeachesAndOnlyOnce) {
    TempDir dir;
    const std::string save = dir.file("s.db");
    ScriptRun other = runScript(
        "save text CurrentStageName \"Stage2\"\nscene Match\nseconds 1\n"
        "expect field Canvas/Tutorial running false\n",
        save);
    EXPECT_EQ(other.code, 0) << other.err;
    // A battle on the teaching stage that is decided marks the tutorial done.
    ScriptRun lost = runScript(
        "save text CurrentStageName \"Stage1\"\nscene Match\nframes 1\n"
        "expect field Canvas/Tutorial running true\n"
        "until field GameManager isEnd true 120\nframes 1\n"
        "expect save Settings.TutorialDone 1\nexpect field Canvas/Tutorial/Panel active false\n",
        save);
    EXPECT_EQ(lost.code, 0) << lost.err;
}

}  // namespace
}  // namespace screenstest
