// Money at the 32-bit limits: a win's reward and a purchase never wrap, a negative price never
// pays the buyer and a negative reward never costs the winner; each refusal is one error line.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "combat/enemy_controller.h"
#include "combat/game_manager.h"
#include "platform/base/log.h"
#include "platform/scene/world.h"
#include "platform/store/settings_store.h"
#include "progress/save_player.h"
#include "support/shipped.h"

namespace {

// Each table row gets a fresh world, so no balance or item carries over from the row before.
// Amounts are planted through the world's settings store, then either the Match scene is stepped
// to a win or the purchase function is called directly. The balance is read back from the same
// store, and complaints are counted in the log, which all worlds share and which therefore has to
// be cleared before the action under test.
constexpr int32_t kMax = std::numeric_limits<int32_t>::max();
constexpr int32_t kMin = std::numeric_limits<int32_t>::min();

using testsupport::errorLines;
using testsupport::shippedAssets;

// A world on the shipped assets with an in-memory store.
struct ShippedWorld {
    ShippedWorld() {
        // The log outlives each world, so lines left by an earlier case would otherwise be counted
        // in this one.
        engine::Log::instance().clear();
        engine::WorldConfig cfg;
        cfg.assetsDir = shippedAssets();
        world = std::make_unique<engine::World>(std::move(cfg));
    }
    std::unique_ptr<engine::World> world;
};

TEST(Money, AWinsRewardNeverWrapsAndNeverTakesMoney) {
    struct Case {
        const char* name;
        int32_t money, reward, after;
        const char* error;  // a part of the one error line, or nullptr for none
    };
    // For example, 2147483600 + 60 is 2147483660, which is 13 above kMax, so the balance stops at
    // 2147483647 and one line reports it.
    const Case cases[] = {
        {"an ordinary win", 100, 50, 150, nullptr},
        {"a reward that reaches the largest amount exactly", kMax - 60, 60, kMax, nullptr},
        {"a reward beyond the largest amount", 2147483600, 60, kMax, "held at 2147483647"},
        {"the largest reward on the largest money", kMax, kMax, kMax, "held at 2147483647"},
        {"a negative reward", 100, -50, 100, "below 0"},
        {"the most negative reward", 0, kMin, 0, "below 0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ShippedWorld w;
        engine::SettingsStore& store = w.world->store();
        // Planted before the scene loads, so that anything reading them during start-up already
        // sees this case's amounts.
        store.setInt("MyMoney", c.money);
        store.setInt("Reward", c.reward);
        store.setText("CurrentStageName", "Stage1");
        ASSERT_TRUE(w.world->loadSceneNow("Match"));
        w.world->step();
        w.world->step();
        // Drops whatever loading and the first two steps logged, leaving only the lines of the win
        // to count.
        engine::Log::instance().clear();
        w.world->find("@Enemy")->getComponent<EnemyController>()->stat->currentHp = 0;
        w.world->step();
        w.world->step();
        // Needed because a negative reward leaves the balance unchanged, just as a match that
        // never ended would.
        ASSERT_TRUE(GameManager::instance->isEnd);
        EXPECT_EQ(store.getInt("MyMoney"), c.after);
        EXPECT_EQ(store.getInt("Stage1"), 1) << "the stage is passed all the same";
        const auto errors = errorLines();
        if (c.error) {
            ASSERT_EQ(errors.size(), 1u);
            EXPECT_NE(errors[0].find(c.error), std::string::npos) << errors[0];
        } else {
            EXPECT_EQ(errors, std::vector<std::string>{});
        }
    }
}

TEST(Money, APurchaseNeverWrapsAndANegativePriceNeverPays) {
    struct Case {
        const char* name;
        int32_t money, price;
        bool bought;
    };
    const Case cases[] = {
        {"all the money", kMax, kMax, true},
        {"nothing on no money", 0, 0, true},
        {"a price of -1", 100, -1, false},
        {"the most negative price on the largest money", kMax, kMin, false},
        {"the most negative price on no money", 0, kMin, false},
        {"the largest price on the most negative money", kMin, kMax, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ShippedWorld w;
        engine::SettingsStore& store = w.world->store();
        store.setInt("MyMoney", c.money);
        SavePlayer::SaveBuyItem(*w.world, "UB0002", c.price);
        // The subtraction is evaluated only for accepted purchases; in a refused row such as kMax
        // - kMin it would overflow a signed int.
        EXPECT_EQ(store.getInt("MyMoney"), c.bought ? c.money - c.price : c.money);
        EXPECT_EQ(SavePlayer::CheckExistItem(*w.world, "UB0002"), c.bought);
        const auto errors = errorLines();
        // The test is on the price, not on refusal: kMin money against a kMax price is refused
        // too, but without an error line.
        if (c.price < 0) {
            ASSERT_EQ(errors.size(), 1u);
            EXPECT_NE(errors[0].find("UB0002"), std::string::npos) << errors[0];
            EXPECT_NE(errors[0].find("below 0"), std::string::npos) << errors[0];
        } else {
            EXPECT_EQ(errors, std::vector<std::string>{});
        }
        if (!c.bought) {
            // The single entry is the MyMoney planted above.
            EXPECT_EQ(store.all().size(), 1u) << "a refused purchase writes nothing";
        }
    }
}

}  // namespace
