// Soak: many headless battles played by the bot, at several seeds and skills, from fresh saves.
// Every run must log no error but the ad network's expected ones, and the money must add up:
// after each battle and each purchase the bot's line shows the money it had before, plus the
// stage's reward after a win, minus the price paid, and the saved money at the end is the sum of
// the rewards won minus the sum of the prices paid.
//
// The default test run plays a few battles; SD_SOAK_BATTLES=N plays at least N (the long soak,
// `ctest -C soak -L soak`, asks for 200; see docs/autoplay.md).
#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>

#include "bot/bot_run.h"
#include "platform/store/settings_store.h"

namespace {

using namespace bottest;

// Error lines a run may show: the banner has no unit id in the delivered settings, and an
// interstitial that has not finished loading when a battle fades out is skipped.
bool expectedError(const std::string& line) {
    for (const char* ok : {"[error] Banner view failed to load an ad with error : Invalid request: the ad unit id is empty; set it in assets/Resources/AdSettings.json or in ad-settings.json beside the save file (docs/ads.md).",
                           "[error] Interstitial ad is not ready yet."})
        if (line == ok) return true;
    return false;
}

int battlesWanted() {
    if (const char* env = std::getenv("SD_SOAK_BATTLES"); env && *env) return std::max(1, std::atoi(env));
    return 4;
}

struct Skill {
    const char* reaction;
    const char* accuracy;
};
// The bot at its defaults, one too slow to win a battle, one slow enough to lose the later
// stages, and a clumsy one.
constexpr Skill kSkills[] = {{"0.15", "0.95"}, {"0.8", "0.95"}, {"0.6", "0.95"}, {"0.15", "0.7"}};

TEST(Soak, BattlesLogOnlyExpectedErrorsAndTheMoneyAddsUp) {
    const int wanted = battlesWanted();
    int battles = 0, wins = 0, losses = 0, purchases = 0;
    for (int run = 0; battles < wanted; ++run) {
        const Skill& skill = kSkills[run % std::size(kSkills)];
        const std::string seed = std::to_string(100 + run);
        SCOPED_TRACE("run " + std::to_string(run) + ": --seed " + seed + " --bot-reaction " + skill.reaction +
                     " --bot-accuracy " + skill.accuracy);
        // About 45 s of play for each of half the battles still wanted (so that even a short soak
        // meets two skills), and at most the time of a whole table.
        const int seconds = std::min(600, 30 + 45 * ((wanted - battles + 1) / 2));
        TempDir dir("soak");
        const std::string save = dir.file("save.db");
        BotRun r = runBot(save, {"--seed", seed, "--bot-reaction", skill.reaction, "--bot-accuracy", skill.accuracy,
                                 "--seconds", std::to_string(seconds)});
        ASSERT_EQ(r.code, 0) << r.err;

        std::istringstream err(r.err);
        for (std::string line; std::getline(err, line);) EXPECT_TRUE(expectedError(line)) << line;

        int money = 0;  // a fresh save holds none
        int rewards = 0, prices = 0, runBattles = 0;
        for (const std::string& text : r.lines) {
            SCOPED_TRACE(text);
            const app::BotLine line = *app::parseBotLine(text);
            auto field = [&](const char* key) { return std::stoi(line.fields.at(key)); };
            if (line.kind == "battle") {
                ++runBattles;
                const std::string& result = line.fields.at("result");
                ASSERT_TRUE(result == "win" || result == "lose") << "no battle ends in a draw";
                if (result == "win") {
                    money += field("reward");
                    rewards += field("reward");
                    ++wins;
                } else {
                    ++losses;
                }
                EXPECT_EQ(field("money"), money);
            } else if (line.kind == "bought") {
                ++purchases;
                EXPECT_GT(field("price"), 0);
                EXPECT_LE(field("price"), money) << "bought with money it did not have";
                money -= field("price");
                prices += field("price");
                EXPECT_EQ(field("money"), money);
            } else if (line.kind == "end") {
                EXPECT_EQ(field("money"), money);
                EXPECT_EQ(field("battles"), runBattles);
            }
        }
        EXPECT_EQ(engine::SettingsStore::open(save)->getInt("MyMoney"), rewards - prices);
        ASSERT_GT(runBattles, 0) << r.out;
        battles += runBattles;
    }
    RecordProperty("battles", battles);
    std::cout << "soak: " << battles << " battles (" << wins << " won, " << losses << " lost), " << purchases
              << " purchases" << std::endl;
}

}  // namespace
