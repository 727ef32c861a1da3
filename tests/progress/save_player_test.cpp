// The save module: defaults, the inventory text, buying, equipping by type, and stage passes.
#include <gtest/gtest.h>

#include "progress/save_player.h"
#include "progress_fixture.h"
#include "platform/store/settings_store.h"

using progresstest::ProgressTest;

namespace {

// The head, both body slots and the one-hand slot fall back to a real item, while the two-hand and
// shield slots fall back to the empty id.
TEST_F(ProgressTest, AFreshStoreReadsTheDefaults) {
    EXPECT_EQ(SavePlayer::LoadMoney(*world), 0);
    EXPECT_EQ(SavePlayer::LoadReward(*world), 0);
    EXPECT_EQ(SavePlayer::LoadItemInventory(*world), "");
    EXPECT_EQ(SavePlayer::LoadItemID_Head(*world), "H0001");
    EXPECT_EQ(SavePlayer::LoadItemID_UpperBody(*world), "UB0001");
    EXPECT_EQ(SavePlayer::LoadItemID_LowerBody(*world), "LB0001");
    EXPECT_EQ(SavePlayer::LoadItemID_OneHand(*world), "1H0001");
    EXPECT_EQ(SavePlayer::LoadItemID_TwoHand(*world), "");
    EXPECT_EQ(SavePlayer::LoadItem_Sheild(*world), "");
    EXPECT_EQ(SavePlayer::LoadSelectPlayer(*world), 0);
    EXPECT_EQ(SavePlayer::LoadSelectEnemy(*world), 0);
    EXPECT_EQ(SavePlayer::LoadCurrentSelectStage(*world), "");
    EXPECT_EQ(SavePlayer::LoadStagePass(*world, "Stage 1"), 0);
    // A fallback must not be stored by the read that returns it, or a key would exist that no save
    // ever wrote.
    EXPECT_TRUE(world->store().all().empty()) << "reading writes nothing";
}

// The values differ from each other and from the defaults, so a setter that wrote to a neighbour's
// key would show up in the reads below.
TEST_F(ProgressTest, EachSaveWritesItsOwnKey) {
    SavePlayer::SaveMoney(*world, 250);
    SavePlayer::SaveReward(*world, 60);
    SavePlayer::SaveSelectPlayer(*world, 2);
    SavePlayer::SaveSelectEnemy(*world, 3);
    SavePlayer::SaveCurrentSelectStage(*world, "Stage 4");
    SavePlayer::SaveItemID_Head(*world, "H0002");
    SavePlayer::SaveItemID_UpperBody(*world, "UB0002");
    SavePlayer::SaveItemID_LowerBody(*world, "LB0002");
    SavePlayer::SaveItemID_OneHand(*world, "1H0002");
    SavePlayer::SaveItemID_TwoHand(*world, "2H0001");
    SavePlayer::SaveItemID_Sheild(*world, "SH0001");
    EXPECT_EQ(world->store().getInt("MyMoney"), 250);
    EXPECT_EQ(world->store().getInt("Reward"), 60);
    EXPECT_EQ(world->store().getInt("IndexPlayer"), 2);
    EXPECT_EQ(world->store().getInt("IndexEnemy"), 3);
    EXPECT_EQ(world->store().getText("CurrentStageName"), "Stage 4");
    EXPECT_EQ(world->store().getText("ItemID_Head"), "H0002");
    EXPECT_EQ(world->store().getText("ItemID_Upper_Body"), "UB0002");
    EXPECT_EQ(world->store().getText("ItemID_Lower_Body"), "LB0002");
    EXPECT_EQ(world->store().getText("ItemID_One_Hand"), "1H0002");
    EXPECT_EQ(world->store().getText("ItemID_Two_Hand"), "2H0001");
    // The key names are the format of the saved data, this spelling included. Renaming one would
    // make the load fall back to its default for players who already have a save.
    EXPECT_EQ(world->store().getText("ItemID_Sheild"), "SH0001");
    // Eleven saves, eleven keys: no setter writes a second key on the side.
    EXPECT_EQ(world->store().all().size(), 11u);
}

TEST_F(ProgressTest, TheInventoryAppendsIdsWithOneCommaBetween) {
    // The first id goes into an empty inventory and must not get a leading comma, which would
    // leave an empty piece in front of it.
    SavePlayer::SaveItemInventory(*world, "H0001");
    EXPECT_EQ(SavePlayer::LoadItemInventory(*world), "H0001");
    SavePlayer::SaveItemInventory(*world, "UB0001");
    SavePlayer::SaveItemInventory(*world, "H0001");  // owned already: appended all the same
    EXPECT_EQ(SavePlayer::LoadItemInventory(*world), "H0001,UB0001,H0001");
}

TEST_F(ProgressTest, OwnershipIsAWholePieceOfTheInventory) {
    // The text is split at commas and each piece is compared whole and with case. "A,B" holds the
    // pieces "A" and "B", so the id "A,B" is not owned, and neither is the empty id. A plain
    // substring search would wrongly find H0001 inside "H00011" or "XH0001".
    struct Case {
        const char* inventory;
        const char* id;
        bool owned;
    } cases[] = {
        {"A,B", "A", true},
        {"A,B", "B", true},
        {"A,B", "AB", false},
        {"A,B", "A,B", false},
        {"A,B", "", false},
        {"", "", true},  // the empty inventory is one empty piece
        {"", "A", false},
        {"H00011", "H0001", false},  // ids that are prefixes of each other
        {"H0001", "H00011", false},
        {"H00011,H0001", "H0001", true},
        {"XH0001", "H0001", false},
        {"h0001", "H0001", false},
    };
    for (const Case& c : cases) {
        // Written straight to the store, so a row can hold text that appending ids would not give.
        world->store().setText("Inventory", c.inventory);
        EXPECT_EQ(SavePlayer::CheckExistItem(*world, c.id), c.owned) << "\"" << c.id << "\" in \"" << c.inventory << "\"";
    }
}

// The test is money >= price. 100 for 100 leaves 0 and 0 for 0 succeeds, but a balance of -5 is
// refused even when the price is 0.
TEST_F(ProgressTest, BuyingNeedsMoneyAtLeastThePrice) {
    struct Case {
        int money;
        int price;
        bool bought;
    } cases[] = {{100, 100, true}, {100, 101, false}, {0, 0, true}, {100, 40, true}, {-5, 0, false}};
    for (const Case& c : cases) {
        // Every row needs an empty store, or the UB0002 bought in an earlier row would still be
        // owned and worn.
        makeWorld();
        SavePlayer::SaveMoney(*world, c.money);
        SavePlayer::SaveBuyItem(*world, "UB0002", c.price);
        const std::string when = std::to_string(c.money) + " for " + std::to_string(c.price);
        EXPECT_EQ(SavePlayer::LoadMoney(*world), c.bought ? c.money - c.price : c.money) << when;
        EXPECT_EQ(SavePlayer::CheckExistItem(*world, "UB0002"), c.bought) << when;
        // Buying also equips the item at once. After a refusal the slot key is still unwritten and
        // reads as the default UB0001.
        EXPECT_EQ(SavePlayer::LoadItemID_UpperBody(*world), c.bought ? "UB0002" : "UB0001") << when;
        EXPECT_EQ(logged("SaveSelectItem : UB0002"), c.bought) << when;
        if (!c.bought) {
            // The one key is the money saved at the top of the loop.
            EXPECT_EQ(world->store().all().size(), 1u) << "a refused purchase writes nothing";
        }
    }
}

// The catalogue's typeEquipment decides the slot: H0001 has type 5 and lands in ItemID_Head,
// SH0001 has type 2 and lands in ItemID_Sheild.
TEST_F(ProgressTest, EquippingWritesTheSlotOfTheItemsType) {
    struct Case {
        const char* id;
        const char* key;
    } cases[] = {{"H0001", "ItemID_Head"},      {"UB0002", "ItemID_Upper_Body"}, {"LB0001", "ItemID_Lower_Body"},
                 {"1H0001", "ItemID_One_Hand"}, {"2H0001", "ItemID_Two_Hand"},   {"SH0001", "ItemID_Sheild"}};
    for (const Case& c : cases) {
        makeWorld();
        SavePlayer::SaveSelectItem(*world, c.id);
        // An assertion rather than an expectation, since the next lines read element 0 and must
        // not run on an empty list.
        ASSERT_EQ(world->store().all().size(), 1u) << c.id;
        EXPECT_EQ(world->store().all()[0].key, c.key);
        EXPECT_EQ(world->store().all()[0].textValue, c.id);
        // Not enough on its own: H0001, LB0001 and 1H0001 are defaults and would count as in use
        // with nothing written. The key check above is what proves the save.
        EXPECT_TRUE(SavePlayer::CheckUseItem(*world, c.id)) << c.id;
        EXPECT_TRUE(logged(std::string("SaveSelectItem : ") + c.id));
    }
}

// Equipping the two-hand weapon writes its own slot and does not clear the other one, which still
// reads as the default 1H0001.
TEST_F(ProgressTest, ATwoHandWeaponIsWornBesideTheOneHandWeapon) {
    SavePlayer::SaveSelectItem(*world, "2H0001");
    EXPECT_EQ(SavePlayer::LoadItemID_OneHand(*world), "1H0001");
    EXPECT_EQ(SavePlayer::LoadItemID_TwoHand(*world), "2H0001");
    EXPECT_TRUE(SavePlayer::CheckUseItem(*world, "1H0001"));
    EXPECT_TRUE(SavePlayer::CheckUseItem(*world, "2H0001"));
}

TEST_F(ProgressTest, EquippingTheEmptyIdEmptiesTheOneHandSlot) {
    SavePlayer::SaveSelectItem(*world, "");
    // With the fallback "unset", an empty result means the key was written as empty, which differs
    // from a missing key that would bring 1H0001 back.
    EXPECT_EQ(world->store().getText("ItemID_One_Hand", "unset"), "");
    EXPECT_TRUE(logged("SaveSelectItem : "));
}

// Unlike the empty id, an unknown id must not end up in the one-hand slot. It is reported with its
// name in quotes and the store stays untouched.
TEST_F(ProgressTest, AnIdTheCatalogueLacksIsEquippedNowhere) {
    SavePlayer::SaveSelectItem(*world, "ZZ0001");
    EXPECT_TRUE(world->store().all().empty()) << "the one-hand slot must not receive an unknown id";
    EXPECT_TRUE(loggedError("\"ZZ0001\""));
    EXPECT_FALSE(SavePlayer::CheckUseItem(*world, "ZZ0001"));
}

TEST_F(ProgressTest, AShieldIsInUseOnlyWhileItsSlotHoldsIt) {
    // Owning the shield is not wearing it: this fills the inventory but leaves the slot empty.
    SavePlayer::SaveItemInventory(*world, "SH0001");
    EXPECT_FALSE(SavePlayer::CheckUseItem(*world, "SH0001")) << "nothing in the shield slot";
    SavePlayer::SaveItemID_Sheild(*world, "SH0009");
    EXPECT_FALSE(SavePlayer::CheckUseItem(*world, "SH0001")) << "another shield";
    SavePlayer::SaveSelectItem(*world, "SH0001");
    EXPECT_TRUE(SavePlayer::CheckUseItem(*world, "SH0001"));
}

TEST_F(ProgressTest, AStageOncePassedStaysPassed) {
    // Saving 0 for a stage not yet passed still creates its key, and a later 1 replaces it.
    SavePlayer::SaveStagePass(*world, "Stage 2", 0);
    EXPECT_TRUE(world->store().hasKey("Stage 2"));
    EXPECT_EQ(SavePlayer::LoadStagePass(*world, "Stage 2"), 0);
    SavePlayer::SaveStagePass(*world, "Stage 2", 1);
    EXPECT_EQ(SavePlayer::LoadStagePass(*world, "Stage 2"), 1);
    // A replay that ends in a loss saves 0 again, and this must not take the earlier pass away.
    SavePlayer::SaveStagePass(*world, "Stage 2", 0);
    EXPECT_EQ(SavePlayer::LoadStagePass(*world, "Stage 2"), 1);
    EXPECT_EQ(SavePlayer::LoadStagePass(*world, "Stage 3"), 0);
}

TEST_F(ProgressTest, StageNamesAreOnlyKeys) {
    // The stage name itself is the store key. This one holds a quote, a semicolon and an SQL
    // comment mark, so it would break out of a statement built by joining text; it has to be
    // stored as plain data.
    const std::string name = "Boss'); DELETE FROM settings; --";
    SavePlayer::SaveMoney(*world, 70);
    SavePlayer::SaveStagePass(*world, name, 1);
    EXPECT_EQ(SavePlayer::LoadStagePass(*world, name), 1);
    EXPECT_EQ(SavePlayer::LoadMoney(*world), 70);
    // One row for the money and one for the stage, so the name neither removed a row nor added
    // another.
    EXPECT_EQ(world->store().all().size(), 2u);
}

}  // namespace
