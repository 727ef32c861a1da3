// The shop: the detail panel's three states, buying with enough and too little money, using an
// owned item, trying items on the preview character, the tabs and the fade back.
#include <gtest/gtest.h>

#include "core/vocabulary.h"
#include "progress/equipment.h"
#include "progress/item_object.h"
#include "progress/save_player.h"
#include "progress/shop_manager.h"
#include "shop_fixture.h"
#include "platform/store/settings_store.h"

using engine::GameObject;

namespace {

// The ids in the loop must match those in kCatalogue and characterJson: select() finds a list
// entry as "Item" plus the id, and wearing() finds the preview's piece by the id. The text fields
// of ShopManager hold paths from the scene's root, so renaming an object in this scene means
// changing its path there too.
std::string shopScene() {
    std::string items;
    for (const char* id : {"H0001", "H0002", "UB0001", "UB0002", "LB0001", "1H0001", "2H0001", "SH0001"}) {
        if (!items.empty()) items += ",";
        items += std::string(R"({"name": "Item)") + id + R"(", "components": [{"type": "ItemObject", "itemID": ")" + id + R"("}]})";
    }
    return R"({"objects": [)" + menutest::characterJson("Preview") + R"(,
      {"name": "Canvas", "components": [{"type": "Canvas"}], "children": [
        {"name": "Money", "components": [{"type": "Text"}]},
        {"name": "Panel", "children": [
          {"name": "Name", "components": [{"type": "Text"}]},
          {"name": "PriceRoot", "children": [{"name": "Price", "components": [{"type": "Text"}]}]},
          {"name": "Hp", "components": [{"type": "Text"}]},
          {"name": "Attack", "components": [{"type": "Text"}]},
          {"name": "Defense", "components": [{"type": "Text"}]},
          {"name": "Block", "components": [{"type": "Text"}]},
          {"name": "Buy"}, {"name": "Use"}]},
        {"name": "Head"}, {"name": "UpperBody"}, {"name": "LowerBody"}, {"name": "OneHand"}, {"name": "TwoHand"},
        {"name": "Shield"},
        {"name": "Items", "children": [)" + items + R"(]},
        {"name": "Black", "components": [{"type": "Image", "color": [0, 0, 0, 0]}]},
        {"name": "Shop", "components": [{"type": "ShopManager",
          "text_Money": "Canvas/Money", "text_ItemName": "Canvas/Panel/Name", "text_Price": "Canvas/Panel/PriceRoot/Price",
          "text_Hp": "Canvas/Panel/Hp", "text_Attack": "Canvas/Panel/Attack", "text_Defense": "Canvas/Panel/Defense",
          "text_Block": "Canvas/Panel/Block", "blackSceen": "Canvas/Black", "speedFade": 6,
          "defaultItemID": "H0002", "sceneNameBack": "Mainmenu", "equipmentCharacter": "Preview",
          "priceRootObject": "Canvas/Panel/PriceRoot", "btnBuy": "Canvas/Panel/Buy", "btnUse": "Canvas/Panel/Use",
          "itemList_Head": "Canvas/Head", "itemList_UpperBody": "Canvas/UpperBody", "itemList_LowerBody": "Canvas/LowerBody",
          "itemList_1Hand": "Canvas/OneHand", "itemList_2Hand": "Canvas/TwoHand", "itemList_Shield": "Canvas/Shield"}]}
      ]}]})";
}

// The fixture stops short of loading the shop, because the saved money and inventory differ from
// test to test and must be in the store before the scene starts. A test therefore calls open()
// first; until then `shop` is null and press() has nothing to call. The world is declared after
// the assets, so it is destroyed before them.
class ShopTest : public ::testing::Test {
protected:
    void SetUp() override {
        menutest::writeCatalogue(assets);
        assets.write("scenes/Shop.json", shopScene());
        // An empty scene under the name that "sceneNameBack" holds, so that the fade back has
        // something to load.
        assets.write("scenes/Mainmenu.json", R"({"objects": []})");
        world = menutest::makeWorld(assets.path());
    }
    /// Saves `money` and `inventory`, opens the shop and runs its start.
    void open(int money, const std::string& inventory = "") {
        world->store().setInt("MyMoney", money);
        world->store().setText("Inventory", inventory);
        // A failed assertion in a helper returns from the helper alone, so the log's last line is
        // added here to tell why the scene did not load.
        ASSERT_TRUE(world->loadSceneNow("Shop")) << engine::Log::instance().lines().back().text;
        world->step();
        shop = ShopManager::instance;
        ASSERT_NE(shop, nullptr);
    }
    // Inactive objects are searched too, since many checks ask about tabs, buttons and pieces that
    // the shop has hidden.
    GameObject& obj(const std::string& path) const {
        GameObject* o = world->findIncludingInactive(path);
        EXPECT_NE(o, nullptr) << path;
        return *o;
    }
    std::string text(const std::string& path) const { return obj(path).getComponent<engine::Text>()->text; }
    bool shown(const std::string& path) const { return obj(path).activeSelf(); }
    /// Which of buy, price and use the panel shows, as "buy price use" with "-" for hidden ones.
    std::string panel() const {
        return std::string(shown("Canvas/Panel/Buy") ? "buy" : "-") + " " + (shown("Canvas/Panel/PriceRoot") ? "price" : "-") +
               " " + (shown("Canvas/Panel/Use") ? "use" : "-");
    }
    // Tells what the preview shows, not what is saved: a piece that is merely tried on counts as
    // worn.
    bool wearing(const std::string& id) const { return shown("Preview/Model/" + id); }
    // Calls the operation by its registered name, so an operation missing from the registration
    // fails here as well.
    void press(const std::string& op) const { ASSERT_TRUE(engine::callOperation(*shop, op)); }
    // Goes through the list entry's own component, so the step from the list to the shop is
    // covered too. Selecting fills the panel and puts the piece on the preview, while nothing is
    // saved yet.
    void select(const std::string& id) const {
        ASSERT_TRUE(engine::callOperation(*obj("Canvas/Items/Item" + id).getComponent<ItemObject>(), "SelectItem"));
    }
    const Status& stats() const { return *obj("Preview").getComponent<Status>(); }

    menutest::TempAssets assets;
    std::unique_ptr<engine::World> world;
    ShopManager* shop = nullptr;
};

TEST_F(ShopTest, OpensOnTheHeadGroupWithTheDefaultItemInThePanel) {
    open(250);
    EXPECT_EQ(text("Canvas/Money"), "$250");
    for (const char* group : {"UpperBody", "LowerBody", "OneHand", "TwoHand", "Shield"})
        EXPECT_FALSE(shown(std::string("Canvas/") + group)) << group;
    EXPECT_TRUE(shown("Canvas/Head"));
    EXPECT_EQ(shop->selectedItem(), "H0002");
    EXPECT_EQ(text("Canvas/Panel/Name"), "Horned Helm");
    EXPECT_EQ(text("Canvas/Panel/PriceRoot/Price"), "$100");
    EXPECT_EQ(text("Canvas/Panel/Hp"), "HP : +5");
    EXPECT_EQ(text("Canvas/Panel/Attack"), "Attack : +0");
    EXPECT_EQ(text("Canvas/Panel/Defense"), "Defense : +-2") << "the plus sign stays in front of a negative bonus";
    EXPECT_EQ(text("Canvas/Panel/Block"), "Block : +0");
    EXPECT_EQ(panel(), "buy price -");
    // The default item fills the panel but is not tried on, so the preview still wears H0001 while
    // the panel describes H0002.
    EXPECT_TRUE(wearing("H0001"));
    EXPECT_FALSE(wearing("H0002"));
}

TEST_F(ShopTest, PanelStateFollowsOwnershipAndTheEquippedSlot) {
    struct Case {
        const char* item;
        const char* expected;
    };
    // Owned: H0001 (worn by default), UB0002 (not worn). Not owned: SH0001, and LB0001 although worn.
    open(0, "H0001,UB0002");
    // Ownership outweighs the slot: LB0001 is worn but not in the inventory, so it is for sale.
    // The slot matters for owned items, where the worn H0001 offers nothing and UB0002 offers
    // "use". The cases share one shop, so each call must also undo what the last one hid or
    // showed.
    for (const Case& c : {Case{"SH0001", "buy price -"}, Case{"UB0002", "- - use"}, Case{"H0001", "- - -"},
                          Case{"LB0001", "buy price -"}}) {
        shop->GetDataItem(c.item);
        EXPECT_EQ(panel(), c.expected) << c.item;
    }
    EXPECT_EQ(text("Canvas/Panel/PriceRoot/Price"), "$0") << "the price is filled although its group is hidden";
}

TEST_F(ShopTest, BuyingWithJustEnoughMoneyOwnsEquipsAndWearsTheItem) {
    // Exactly the price of H0002: 100 - 100 leaves 0, so equal money must be enough.
    open(100);
    select("H0002");
    press("ButtonBuyItem");
    EXPECT_EQ(world->store().getInt("MyMoney"), 0);
    EXPECT_EQ(text("Canvas/Money"), "$0");
    EXPECT_TRUE(SavePlayer::CheckExistItem(*world, "H0002"));
    EXPECT_EQ(SavePlayer::LoadItemID_Head(*world), "H0002");
    EXPECT_EQ(panel(), "- - -");
    EXPECT_TRUE(wearing("H0002"));
    EXPECT_FALSE(wearing("H0001"));
    // H0002 gives 5, UB0001 20 and LB0001 15. With the default H0001 the sum would be 10 + 20 + 15
    // = 45, so 40 proves that the stats were computed again.
    EXPECT_EQ(stats().hp, 5 + 20 + 15) << "the preview's stats follow the saved equipment";
}

TEST_F(ShopTest, TooLittleMoneyChangesNothingAndDropsTheTryOn) {
    // One less than the price of H0002, the nearest amount that must be refused.
    open(99);
    // This piece belongs to another slot than the item to be bought, which shows that the refusal
    // dresses the whole preview again and not just the head.
    select("UB0002");  // tried on, not bought
    select("H0002");
    EXPECT_TRUE(wearing("UB0002"));
    press("ButtonBuyItem");
    EXPECT_EQ(world->store().getInt("MyMoney"), 99);
    EXPECT_EQ(SavePlayer::LoadItemInventory(*world), "");
    // open() stores no equipped items, so H0001 is what the head slot gives when nothing was
    // chosen.
    EXPECT_EQ(SavePlayer::LoadItemID_Head(*world), "H0001");
    EXPECT_EQ(panel(), "buy price -") << "still offered for sale";
    EXPECT_EQ(text("Canvas/Money"), "$99");
    EXPECT_TRUE(wearing("UB0001")) << "the try-on is undone";
    EXPECT_FALSE(wearing("UB0002"));
    EXPECT_TRUE(wearing("H0001"));
}

TEST_F(ShopTest, AnItemWornByDefaultButNotOwnedCanBeBought) {
    open(10);
    select("H0001");
    EXPECT_EQ(panel(), "buy price -");
    press("ButtonBuyItem");  // its price is 0
    // The first id goes into an empty inventory without a comma in front; commas separate the ids,
    // as in "H0001,UB0002".
    EXPECT_EQ(SavePlayer::LoadItemInventory(*world), "H0001");
    EXPECT_EQ(world->store().getInt("MyMoney"), 10);
    EXPECT_EQ(panel(), "- - -");
}

TEST_F(ShopTest, UsingAnOwnedItemEquipsItAndHidesTheUseButton) {
    open(0, "UB0002");
    select("UB0002");
    EXPECT_EQ(panel(), "- - use");
    press("ButtonUseItem");
    EXPECT_EQ(SavePlayer::LoadItemID_UpperBody(*world), "UB0002");
    EXPECT_TRUE(menutest::hasLog(engine::LogLevel::Log, "SaveSelectItem : UB0002"));
    EXPECT_TRUE(menutest::hasLog(engine::LogLevel::Log, "UB0002"));
    EXPECT_EQ(panel(), "- - -");
    EXPECT_TRUE(wearing("UB0002"));
    EXPECT_FALSE(wearing("UB0001"));
    // UB0002 gives 6 and LB0001 gives 2; with UB0001 still counted the sum would be 3 + 2.
    EXPECT_EQ(stats().defense, 6 + 2);
}

TEST_F(ShopTest, TryOnsAddUpAcrossSlotsAndTabsUntilTheNextRefresh) {
    open(0, "SH0001");
    // The defaults give 10 + 20 + 15 = 45. Had the try-ons below been counted, it would be 5 + 40
    // + 15 = 60, so the later comparison would notice.
    const int hpBefore = stats().hp;
    select("H0002");
    press("ButtonItemListUpperBody");
    select("UB0002");
    EXPECT_TRUE(shown("Canvas/UpperBody"));
    EXPECT_FALSE(shown("Canvas/Head"));
    press("ButtonItemListShield");
    EXPECT_TRUE(wearing("H0002"));
    EXPECT_TRUE(wearing("UB0002"));
    EXPECT_FALSE(wearing("H0001"));
    EXPECT_EQ(shop->selectedItem(), "UB0002") << "switching tabs keeps the selection";
    EXPECT_EQ(stats().hp, hpBefore) << "a try-on recomputes no stats";
    EXPECT_EQ(SavePlayer::LoadItemID_Head(*world), "H0001") << "and saves nothing";

    select("SH0001");
    press("ButtonUseItem");  // the refresh drops the two try-ons that were not saved
    EXPECT_TRUE(wearing("H0001"));
    EXPECT_TRUE(wearing("UB0001"));
    // The shield was tried on like the others, but ButtonUseItem saved it, so it stays on.
    EXPECT_TRUE(wearing("SH0001"));
}

TEST_F(ShopTest, ATwoHandWeaponJoinsTheOneHandWeapon) {
    open(300);
    select("2H0001");
    press("ButtonBuyItem");
    EXPECT_EQ(SavePlayer::LoadItemID_OneHand(*world), "1H0001");
    EXPECT_EQ(SavePlayer::LoadItemID_TwoHand(*world), "2H0001");
    EXPECT_TRUE(wearing("1H0001"));
    EXPECT_TRUE(wearing("2H0001"));
    // The two weapons fill separate slots, so buying one does not empty the other and both attacks
    // count.
    EXPECT_EQ(stats().attack, 7 + 12);
}

TEST_F(ShopTest, BackFadesToBlackThenLoadsTheNamedScene) {
    open(0);
    press("ButtonBack");
    world->step();  // the pause of 0 s ends on the next frame
    // The scene lists "Black" before "Shop", so finding it last proves that the fade moved it.
    EXPECT_EQ(obj("Canvas/Black").siblingIndex(), static_cast<int>(obj("Canvas").children().size()) - 1)
        << "the black image is drawn above the rest";
    // Starts at 1 because the pause step above is part of the expected 11 frames.
    int frames = 1;
    // The limit of 100 ends the loop with a failure below if the scene never changes.
    while (world->activeSceneName() == "Shop" && frames < 100) {
        world->step();
        ++frames;
    }
    // 6 alpha units per second at 60 frames per second: 10 steps of 0.1, after the pause frame.
    EXPECT_NEAR(frames, 11, 1);
    EXPECT_EQ(world->activeSceneName(), "Mainmenu");
}

}  // namespace
