// The shipped catalogue: its invariants, the fixed ids, and the balance the stages rely on.
#include <gtest/gtest.h>

#include <cstdlib>
#include <map>

#include "platform/base/log.h"
#include "platform/scene/world.h"
#include "progress/equipment_data.h"
#include "progress/save_player.h"
#include "support/shipped.h"

namespace {

using testsupport::shippedAssets;

// Uses the shipped assets instead of the small test catalogue of ProgressTest, so a failure here
// points at the game data as well as at the code.
class ShippedCatalogue : public ::testing::Test {
protected:
    void SetUp() override {
        // The log outlives each test. The search for "no item" below relies on it holding only
        // lines from this test.
        engine::Log::instance().clear();
        engine::WorldConfig cfg;
        cfg.assetsDir = shippedAssets();
        world = std::make_unique<engine::World>(std::move(cfg));
    }
    std::unique_ptr<engine::World> world;
};

// One equipment slot: the prefix of its ids, the type its items must have, and whether item 1 is
// the free default.
struct Slot {
    const char* prefix;
    TypeEquiptment type;
    bool hasDefault;
};
// The order matters: the rank checks below pick one-hand, two-hand and shield by index 3, 4 and 5.
const Slot kSlots[] = {
    {"H", TypeEquiptment::Helm, true},           {"UB", TypeEquiptment::TopArmor, true},
    {"LB", TypeEquiptment::LowArmor, true},      {"1H", TypeEquiptment::OneHandWeapon, true},
    {"2H", TypeEquiptment::TwoHandWeapon, false}, {"SH", TypeEquiptment::Shield, false},
};

// Gives ids such as "UB0003" for n = 3. The zeros are fixed, so n has to be a single digit; 10
// would give "UB00010".
std::string id(const Slot& s, int n) { return std::string(s.prefix) + "000" + std::to_string(n); }

TEST_F(ShippedCatalogue, MeetsItsInvariants) {
    // The check returns its findings as text, and comparing with an empty list prints them when it
    // fails.
    EXPECT_EQ(EquipmentData::checkAsset(*world), std::vector<std::string>{});
}

TEST_F(ShippedCatalogue, HoldsFiveItemsPerSlotUnderTheFixedIds) {
    for (const Slot& s : kSlots)
        for (int n = 1; n <= 5; ++n) {
            const auto item = EquipmentData::GetItemWithID(*world, id(s, n));
            EXPECT_EQ(item.itemID, id(s, n));
            EXPECT_EQ(item.typeEquipment, s.type) << id(s, n);
            EXPECT_FALSE(item.itemName.empty()) << id(s, n);
        }
    EXPECT_FALSE(engine::Log::instance().contains("no item")) << "an id is missing";
}

TEST_F(ShippedCatalogue, PricesRiseAndBetterItemsGiveMore) {
    for (const Slot& s : kSlots) {
        for (int n = 1; n <= 5; ++n) {
            const auto item = EquipmentData::GetItemWithID(*world, id(s, n));
            // Default items cost nothing and would fail the 40 to 1500 range, so they are checked
            // apart. They still serve as the predecessor of item 2.
            if (s.hasDefault && n == 1) {
                EXPECT_EQ(item.price, 0) << "the default " << item.itemID << " is free";
                continue;
            }
            EXPECT_GE(item.price, 40) << item.itemID;
            EXPECT_LE(item.price, 1500) << item.itemID;
            // The first two-hand weapon and the first shield have a price but no item before them
            // to compare with.
            if (n == 1) continue;
            const auto prev = EquipmentData::GetItemWithID(*world, id(s, n - 1));
            EXPECT_GT(item.price, prev.price) << item.itemID;
            // The sum of the four stats must rise strictly, while each single stat below may stay
            // level but not fall. An upgrade therefore never trades one stat for another.
            EXPECT_GT(item.hp + item.attack + item.defense + item.block, prev.hp + prev.attack + prev.defense + prev.block)
                << item.itemID;
            EXPECT_GE(item.hp, prev.hp) << item.itemID;
            EXPECT_GE(item.attack, prev.attack) << item.itemID;
            EXPECT_GE(item.defense, prev.defense) << item.itemID;
            EXPECT_GE(item.block, prev.block) << item.itemID;
        }
    }
    for (int n = 1; n <= 5; ++n) {
        EXPECT_GT(EquipmentData::GetItemWithID(*world, id(kSlots[5], n)).block, 0) << "shields give block points";
        EXPECT_GT(EquipmentData::GetItemWithID(*world, id(kSlots[4], n)).attack, EquipmentData::GetItemWithID(*world, id(kSlots[3], n)).attack)
            << "a two-hand weapon hits harder than the one-hand weapon of its rank";
    }
}

TEST_F(ShippedCatalogue, TheBestItemsGiveSeveralTimesWhatTheDefaultsGive) {
    // Adds up item n of every slot. Without withOptional the two-hand and shield slots are left
    // out, which matches what a new player wears.
    auto total = [this](int n, bool withOptional) {
        EquipmentData::EquipmentList sum;
        for (const Slot& s : kSlots) {
            if (!s.hasDefault && !withOptional) continue;
            const auto item = EquipmentData::GetItemWithID(*world, id(s, n));
            sum.hp += item.hp;
            sum.attack += item.attack;
            sum.defense += item.defense;
            sum.block += item.block;
        }
        return sum;
    };
    const auto start = total(1, false);
    EXPECT_EQ(start.hp, 100);
    EXPECT_EQ(start.attack, 10);
    EXPECT_EQ(start.defense, 2);
    EXPECT_EQ(start.block, 0);
    const auto best = total(5, true);
    // Gear is what carries a slower player past the last stages: the best of every slot gives
    // several times the defaults, not a few points more (nor a value run wild).
    auto several = [](int best, int start) { return best >= 4 * start && best <= 8 * start; };
    // The start values fix the allowed range: 4 to 8 times 100 hp is 400 to 800, 10 attack gives
    // 40 to 80, and 2 defense gives 8 to 16.
    EXPECT_PRED2(several, best.hp, start.hp);
    EXPECT_PRED2(several, best.attack, start.attack);
    EXPECT_PRED2(several, best.defense, start.defense);
    // Block starts at 0, where 4 to 8 times the start would accept nothing but 0, so it only has
    // to be positive.
    EXPECT_GT(best.block, 0);
}

}  // namespace
