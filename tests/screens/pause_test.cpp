// The battle's pause: a paused battle ends exactly as one never paused; focus loss pauses and
// regaining focus does not resume; Leave battle records nothing; an open interstitial is not
// paused over.
#include <gtest/gtest.h>

#include "platform/store/settings_store.h"
#include "screens_fixture.h"

namespace screenstest {
namespace {

using testsupport::TempDir;

const char* const kResume = "click PauseCanvas/PausePanel/Box/ButtonResume\n";

// The won duel of the scenario suite, ending with everything it logged and saved.
std::string wonDuel() {
    std::string s = readText(SD_SOURCE_DIR "/tests/scenarios/duel_win_parry_stun.scenario");
    return s + "print log\nprint save\n";
}

TEST(Pause, APausedBattleEndsExactlyAsOneNeverPaused) {
    const std::string plain = wonDuel();
    // Paused by Escape in bullet time, by a lost focus while the enemy is stunned; the defence
    // buttons are tapped while paused, and the resumed battle carries on.
    std::string paused = insertAfter(plain, "expect field GameManager isBulletTime true",
                                     "key escape down\nframes 1\nkey escape up\n"
                                     "expect field PauseCanvas/PausePanel active true\n"
                                     "frames 45\nclick Canvas/Controls/ButtonEvadeLeft\nclick Canvas/Controls/ButtonBlock\n" +
                                         std::string(kResume) + "expect field PauseCanvas/PausePanel active false\n");
    paused = insertAfter(paused, "until field @Enemy status Stunt 5",
                         "focus lost\nframes 1\nexpect field PauseCanvas/PausePanel active true\n"
                         "focus gained\nseconds 2\nexpect field PauseCanvas/PausePanel active true\n" +
                             std::string(kResume));
    ASSERT_FALSE(paused.empty());
    TempDir dir;
    ScriptRun a = runScript(plain, dir.file("plain.db"));
    ScriptRun b = runScript(paused, dir.file("paused.db"));
    ASSERT_EQ(a.code, 0) << a.err;
    ASSERT_EQ(b.code, 0) << b.err;
    EXPECT_NE(a.out.find("\"MyMoney\""), std::string::npos);
    EXPECT_EQ(a.out, b.out);
}

TEST(Pause, PauseButtonAndEscapeOpenItAndEscapeResumes) {
    TempDir dir;
    ScriptRun r = runScript(
        "save text CurrentStageName \"Stage 2\"\n"
        "scene Match\n"
        "seconds 1\n"
        "click Canvas/ButtonPause\n"
        "expect field PauseCanvas/PausePanel active true\n"
        "print object @Enemy\n"
        "seconds 3\n"
        "print object @Enemy\n"
        "key escape down\nframes 1\nkey escape up\nframes 1\n"
        "expect field PauseCanvas/PausePanel active false\n"
        "key escape down\nframes 1\nkey escape up\nframes 1\n"
        "expect field PauseCanvas/PausePanel active true\n",
        dir.file("s.db"));
    EXPECT_EQ(r.code, 0) << r.err;
    // The enemy stood still through three seconds of pause: both prints are the same.
    size_t end = r.out.find('\n');
    ASSERT_NE(end, std::string::npos);
    EXPECT_EQ(r.out.substr(0, end + 1), r.out.substr(end + 1));
}

TEST(Pause, LeaveBattleRecordsNothingAndShowsNoInterstitial) {
    TempDir dir;
    const std::string save = dir.file("s.db");
    EXPECT_TRUE(scriptPasses(
        "save int MyMoney 120\nsave int Reward 80\nsave text CurrentStageName \"Stage 1\"\nsave int \"Stage 1\" 1\n"
        "scene Match\n"
        "until field @Player currentHp 90 10\n"
        "click Canvas/ButtonPause\n"
        "click PauseCanvas/PausePanel/Box/ButtonLeave\n"
        "expect scene GameScene\n"
        "seconds 3\n"
        "expect save MyMoney 120\n"
        "expect save \"Stage 1\" 1\n"
        "expect nolog \"Showing interstitial ad.\"\n"
        "expect nolog \"Interstitial ad is not ready yet.\"\n",
        save));
    // A stage never passed stays without a flag at all.
    EXPECT_TRUE(scriptPasses(
        "save text CurrentStageName \"Stage 2\"\nscene Match\nseconds 2\n"
        "click Canvas/ButtonPause\nclick PauseCanvas/PausePanel/Box/ButtonLeave\nframes 2\n",
        dir.file("fresh.db")));
    auto store = engine::SettingsStore::open(dir.file("fresh.db"));
    EXPECT_FALSE(store->hasKey("Stage 2"));
}

TEST(Pause, AnOpenInterstitialIsNotPausedOver) {
    TempDir dir;
    engine::WorldConfig config;
    config.assetsDir = shippedAssets();
    engine::World world(std::move(config));
    world.input().setScreenSize({1280, 720});
    ASSERT_TRUE(world.loadSceneNow("Match"));
    world.step();
    world.setTimeScale(0);  // what an open interstitial does
    world.requestPause();
    world.step();
    world.step();
    EXPECT_FALSE(world.paused());
    world.setTimeScale(1);
    world.requestPause();
    world.step();
    EXPECT_TRUE(world.paused());
}

}  // namespace
}  // namespace screenstest
