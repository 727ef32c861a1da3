// The item catalogue: lookups by id, listing by type, the editing operations, and loading.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <stdexcept>

#include "platform/scene/describe.h"
#include "progress_fixture.h"
#include "support/shipped.h"

using Item = EquipmentData::EquipmentList;
using progresstest::ProgressTest;

namespace {

// A catalogue built through the editing operations: ids, types and prices given, other stats from the price.
EquipmentData catalogue(const std::vector<std::pair<std::string, TypeEquiptment>>& items) {
    // Sets the selected type before each addition, since AddItem gives the new item that type. The
    // accessors return the arrays themselves, so writing through back() edits the item just added.
    EquipmentData d;
    int n = 0;
    for (const auto& [id, type] : items) {
        d.selectList_Val(type);
        d.AddItem();
        d.ItemID().back() = id;
        d.ItemName().back() = "Item " + id;
        // The counter goes up in this line, so the hit points below use the new value. The first
        // item gets price 10 and 1 hit point, the third gets 30 and 3, which lets the tests
        // recognise an item by its numbers.
        d.Price().back() = 10 * ++n;
        d.Hp().back() = n;
    }
    return d;
}

// Compares one record as a whole and then single fields of two others, so a lookup that mixed
// values from different positions would show up.
TEST_F(ProgressTest, LookupReturnsTheWholeRecordOfAnId) {
    Item expected;
    expected.itemID = "UB0001";
    expected.itemName = "Tunic";
    expected.hp = 20;
    expected.defense = 3;
    expected.typeEquipment = TypeEquiptment::TopArmor;
    EXPECT_EQ(EquipmentData::GetItemWithID(*world, "UB0001"), expected);
    EXPECT_EQ(EquipmentData::GetItemWithID(*world, "SH0001").block, 4);
    EXPECT_EQ(EquipmentData::GetItemWithID(*world, "2H0001").price, 300);
}

// The catalogue belongs to the world that loaded it, not to the process. A second world with a
// changed file must see the new value without any explicit reset.
TEST_F(ProgressTest, EachWorldKeepsTheCatalogueOfItsOwnAssets) {
    EXPECT_EQ(EquipmentData::GetItemWithID(*world, "SH0001").block, 4);
    // The next game runs on other assets; nothing is reset in between.
    std::string other = progresstest::kCatalogue;
    const std::string blocks = "[0, 0, 0, 0, 0, 4, 0]";
    // Relies on the exact spelling of the block array in the shared catalogue text. If that text
    // changes, find gives npos and replace throws, so the test cannot go on with an unchanged
    // copy.
    other.replace(other.find(blocks), blocks.size(), "[0, 0, 0, 0, 0, 9, 0]");
    progresstest::TempDir otherAssets;
    otherAssets.write("Resources/EquipmentDataSetting.json", other);
    // The first world ends here, and its catalogue must not be carried into the next one.
    world.reset();
    engine::WorldConfig cfg;
    cfg.assetsDir = otherAssets.path();
    world = std::make_unique<engine::World>(std::move(cfg));
    EXPECT_EQ(EquipmentData::GetItemWithID(*world, "SH0001").block, 9);
}

// An id matches only as a whole and with the same case. The near misses cover case, trailing space
// and prefixes in both directions, and every miss gives a default record instead of throwing.
TEST_F(ProgressTest, LookupsThatFindNothingGiveTheEmptyRecord) {
    struct Case {
        const char* id;
        bool error;  // a non-empty id the catalogue lacks is reported, naming it
    } cases[] = {
        {"", false},
        {"h0001", true},     // case differs
        {"H0001 ", true},    // no trimming
        {"H000", true},      // a prefix of an id
        {"H00011", true},    // an id is a prefix of it
        {"NOPE", true},
    };
    for (const Case& c : cases) {
        engine::Log::instance().clear();
        EXPECT_EQ(EquipmentData::GetItemWithID(*world, c.id), Item{}) << c.id;
        // The id is searched for together with its quotes, so the trailing space in one case has
        // to appear in the message and a shorter id does not match inside a longer one.
        EXPECT_EQ(loggedError("\"" + std::string(c.id) + "\""), c.error) << c.id;
        // The empty id is a normal request for nothing, so it must leave the log completely empty,
        // not just free of errors.
        if (!c.error) {
            EXPECT_TRUE(engine::Log::instance().lines().empty()) << c.id;
        }
    }
}

TEST_F(ProgressTest, TheEmptyIdNeedsNoCatalogue) {
    std::filesystem::remove(assets.file("Resources/EquipmentDataSetting.json"));
    // A new world is needed after removing the file, since the one from the setup could already
    // hold a loaded catalogue. With the file gone, any attempt to load it would leave a line in
    // the log.
    makeWorld();
    EXPECT_EQ(EquipmentData::GetItemWithID(*world, ""), Item{});
    EXPECT_TRUE(engine::Log::instance().lines().empty()) << "the catalogue was consulted";
}

// A catalogue with one bad entry is rejected as a whole. Lookups then behave as on an empty
// catalogue, and the message names the file and the field, down to the position where a single
// value is at fault.
TEST_F(ProgressTest, AnUnreadableCatalogueIsReportedOnceAndLeavesAnEmptyOne) {
    struct Case {
        const char* name;
        const char* content;  // nullptr: no file
        const char* mentions;
    } cases[] = {
        {"missing", nullptr, "cannot be read"},
        {"not JSON", "{\"itemID\": [", "not valid JSON"},
        {"arrays out of step", R"({"itemID": ["A", "B"], "itemName": ["a", "b"], "hp": [1], "attack": [0, 0],
             "defense": [0, 0], "block": [0, 0], "typeEquipment": [0, 0], "price": [0, 0]})",
         "field 'hp'"},
        {"an array missing", R"({"itemID": ["A"], "itemName": ["a"], "hp": [1], "attack": [0],
             "defense": [0], "block": [0], "typeEquipment": [0]})",
         "field 'price'"},
        {"a text where a number goes", R"({"itemID": ["A"], "itemName": ["a"], "hp": ["10"], "attack": [0],
             "defense": [0], "block": [0], "typeEquipment": [0], "price": [0]})",
         "field 'hp[0]'"},
        {"an unknown field", R"({"itemID": [], "itemName": [], "hp": [], "attack": [], "defense": [], "block": [],
             "typeEquipment": [], "price": [], "weight": []})",
         "field 'weight'"},
        {"a negative price, which would pay the buyer", R"({"itemID": ["A"], "itemName": ["a"], "hp": [1], "attack": [0],
             "defense": [0], "block": [0], "typeEquipment": [0], "price": [-2147483648]})",
         "field 'price[0]': is -2147483648; a price must be 0 or more"},
        {"a price beyond 32 bits", R"({"itemID": ["A"], "itemName": ["a"], "hp": [1], "attack": [0],
             "defense": [0], "block": [0], "typeEquipment": [0], "price": [3000000000]})",
         "field 'price[0]': outside the 32-bit range"},
        {"an id holding the inventory's separator", R"({"itemID": ["H0001,UB0001"], "itemName": ["a"], "hp": [1], "attack": [0],
             "defense": [0], "block": [0], "typeEquipment": [5], "price": [0]})",
         "field 'itemID[0]': \"H0001,UB0001\" holds a comma"},
    };
    for (const Case& c : cases) {
        // Clears away the file of the case before, because the case without content writes none
        // and would otherwise read the old one. Removing a file that does not exist is not an
        // error here.
        std::filesystem::remove(assets.file("Resources/EquipmentDataSetting.json"));
        if (c.content) assets.write("Resources/EquipmentDataSetting.json", c.content);
        makeWorld();
        // Several of the rejected files do contain the id "A", so the empty record shows that no
        // part of a bad file is kept.
        EXPECT_EQ(EquipmentData::GetItemWithID(*world, "A"), Item{}) << c.name;
        // The last case holds this id in front of a comma, and it must not be found by splitting
        // the text.
        EXPECT_EQ(EquipmentData::GetItemWithID(*world, "H0001"), Item{}) << c.name;
        // Two lookups have run by now, so a count of one shows that a failed load is remembered
        // and not tried again.
        EXPECT_EQ(engine::Log::instance().count("EquipmentDataSetting.json"), 1) << c.name;
        EXPECT_TRUE(loggedError(c.mentions)) << c.name;
    }
}

// The file is read at the first lookup and the result is kept, so rewriting the file has no effect
// until the world is told to forget the catalogue. The next lookup then loads it again.
TEST_F(ProgressTest, TheCatalogueIsLoadedOnceAndKeptUntilReset) {
    EXPECT_EQ(EquipmentData::GetItemWithID(*world, "H0001").hp, 10);
    // The type is given by name here, while other tests give it as a number. Both spellings are
    // accepted on loading.
    assets.write("Resources/EquipmentDataSetting.json", R"({"selectList": 5, "itemID": ["H0001"], "itemName": ["New"],
        "hp": [99], "attack": [0], "defense": [0], "block": [0], "typeEquipment": ["Helm"], "price": [0]})");
    EXPECT_EQ(EquipmentData::GetItemWithID(*world, "H0001").hp, 10) << "kept for the run";
    world->forget<EquipmentData>();
    EXPECT_EQ(EquipmentData::GetItemWithID(*world, "H0001").hp, 99);
}

// Loading accepts a repeated id, and a lookup returns the entry with the lower position. Here "X"
// stands at 0 and 2 with different names, prices and types, so each check tells the two apart.
TEST_F(ProgressTest, RepeatedIdsResolveToTheLowerPosition) {
    assets.write("Resources/EquipmentDataSetting.json", R"({"itemID": ["X", "H0001", "X"], "itemName": ["first", "cap", "second"],
        "hp": [1, 2, 3], "attack": [0, 0, 0], "defense": [0, 0, 0], "block": [0, 0, 0], "typeEquipment": [0, 5, 2],
        "price": [5, 0, 7]})");
    // Starts a new world so that the file just written is the one that gets loaded.
    makeWorld();
    const Item x = EquipmentData::GetItemWithID(*world, "X");
    EXPECT_EQ(x.itemName, "first");
    EXPECT_EQ(x.price, 5);
    EXPECT_EQ(x.typeEquipment, TypeEquiptment::OneHandWeapon);
}

// The index in each listed record is the position in the whole catalogue, not in the filtered
// list, so it can be used to edit or delete the item.
TEST(EquipmentDataEditing, ListingByTypeKeepsCatalogueOrderAndPositions) {
    EquipmentData d = catalogue({{"A", TypeEquiptment::Helm},
                                 {"B", TypeEquiptment::OneHandWeapon},
                                 {"S1", TypeEquiptment::Shield},
                                 {"C", TypeEquiptment::TopArmor},
                                 {"D", TypeEquiptment::Helm},
                                 {"S2", TypeEquiptment::Shield}});
    const std::vector<Item> shields = d.GetEquipmentListWithType(TypeEquiptment::Shield);
    ASSERT_EQ(shields.size(), 2u);
    // Positions count from zero while the helper's numbers count from one: S1 is the third item,
    // so it has index 2 and price 30, and S2 at index 5 has 6 hit points.
    EXPECT_EQ(shields[0].index, 2);
    EXPECT_EQ(shields[0].itemID, "S1");
    EXPECT_EQ(shields[0].price, 30);
    EXPECT_EQ(shields[1].index, 5);
    EXPECT_EQ(shields[1].itemID, "S2");
    EXPECT_EQ(shields[1].hp, 6);
    EXPECT_TRUE(d.GetEquipmentListWithType(TypeEquiptment::TwoHandWeapon).empty());
}

// A new catalogue has one-hand weapons selected. The selection stays in force after an addition,
// so one call to set it gives both new items the same type.
TEST(EquipmentDataEditing, AddItemAppendsABlankItemOfTheSelectedType) {
    EquipmentData d;
    EXPECT_EQ(d.selectList_Val(), TypeEquiptment::OneHandWeapon);
    d.selectList_Val(TypeEquiptment::Helm);
    d.AddItem();
    d.AddItem();
    ASSERT_EQ(d.ItemID().size(), 2u);
    for (size_t i = 0; i < 2; ++i) {
        // The new id is a placeholder and is the same for each added item, so ids are not unique
        // until they have been filled in.
        EXPECT_EQ(d.ItemID()[i], "[Enter ID]");
        EXPECT_EQ(d.ItemName()[i], "[Enter Name]");
        EXPECT_EQ(d.Hp()[i] + d.Attack()[i] + d.Defense()[i] + d.Block()[i] + d.Price()[i], 0);
        EXPECT_EQ(d.TypeEquipments()[i], TypeEquiptment::Helm);
    }
    const std::vector<Item> helms = d.GetEquipmentListWithType(TypeEquiptment::Helm);
    ASSERT_EQ(helms.size(), 2u);
    EXPECT_EQ(helms[1].index, 1);
}

// An item is spread over parallel arrays that share one position, so a deletion has to shorten all
// of them at the same place or the later items would mix their values.
TEST(EquipmentDataEditing, DeleteItemRemovesOnePositionFromEveryArray) {
    EquipmentData d = catalogue({{"A", TypeEquiptment::Helm}, {"B", TypeEquiptment::Shield}, {"C", TypeEquiptment::LowArmor}});
    const auto before = d.toJson();

    // With three items the valid positions are 0 to 2. A position past the end is quietly ignored,
    // whereas a negative one throws.
    d.DeleteItem(3);  // past the end: nothing
    EXPECT_EQ(d.toJson(), before);
    EXPECT_THROW(d.DeleteItem(-1), std::out_of_range);
    // The check has to come before any array is changed, so that a throw never leaves the arrays
    // with different lengths.
    EXPECT_EQ(d.toJson(), before) << "a rejected position changes nothing";

    d.DeleteItem(1);
    EXPECT_EQ(d.ItemID(), (std::vector<std::string>{"A", "C"}));
    EXPECT_EQ(d.ItemName(), (std::vector<std::string>{"Item A", "Item C"}));
    // The middle item had price 20 and 2 hit points. Their absence here shows that the values
    // moved up together with the ids.
    EXPECT_EQ(d.Price(), (std::vector<int32_t>{10, 30}));
    EXPECT_EQ(d.Hp(), (std::vector<int32_t>{1, 3}));
    EXPECT_EQ(d.TypeEquipments(), (std::vector<TypeEquiptment>{TypeEquiptment::Helm, TypeEquiptment::LowArmor}));
    // The helper leaves these three at zero for every item, so only their length can show that an
    // entry was removed.
    for (const auto& a : {d.Attack(), d.Defense(), d.Block()}) EXPECT_EQ(a.size(), 2u);
}

// Each accessor without an argument gives access to the stored array itself, so a change made
// through it is visible to the listing at once. With an argument it replaces the whole array.
TEST(EquipmentDataEditing, ArrayPropertiesAreTheArraysThemselves) {
    EquipmentData d = catalogue({{"A", TypeEquiptment::Helm}});
    d.Price()[0] = 77;
    EXPECT_EQ(d.GetEquipmentListWithType(TypeEquiptment::Helm)[0].price, 77);
    // The argument refers to the very array that is to be replaced, so the setter must cope with
    // source and target being the same and keep the contents.
    d.Price(d.Price());  // the array already held: nothing happens
    EXPECT_EQ(d.Price(), std::vector<int32_t>{77});
    d.ItemID(std::vector<std::string>{"Z"});
    EXPECT_EQ(d.GetEquipmentListWithType(TypeEquiptment::Helm)[0].itemID, "Z");
}

TEST(EquipmentDataEditing, TheStoredFormReadsBackAsTheSameCatalogue) {
    EquipmentData d = catalogue({{"A", TypeEquiptment::Helm}, {"B", TypeEquiptment::TwoHandWeapon}});
    // Compares the stored forms, which covers all arrays and the selected type in one test without
    // reaching into the object.
    auto back = EquipmentData::fromJson(d.toJson(), "round trip");
    EXPECT_EQ(back->toJson(), d.toJson());
}

TEST(EquipmentDataEditing, TheStoredFormKeepsTheShippedFilesFieldOrder) {
    std::ifstream in(testsupport::shippedAssets() + "/Resources/EquipmentDataSetting.json");
    // The ordered variant keeps keys in the order of the file. The plain JSON type sorts them by
    // name, which would hide a change of order.
    const auto shipped = nlohmann::ordered_json::parse(in);
    auto keys = [](const nlohmann::ordered_json& j) {
        std::vector<std::string> k;
        for (auto it = j.begin(); it != j.end(); ++it) k.push_back(it.key());
        return k;
    };
    const auto written = EquipmentData::fromJson(shipped, "shipped")->toJson();
    // Checked before the full text because a difference in the list of keys is far easier to read
    // than two long dumps.
    EXPECT_EQ(keys(written), keys(shipped));
    // Both sides are printed in the same compact form, so spacing and line breaks of the file do
    // not matter, but order and values do.
    EXPECT_EQ(written.dump(), shipped.dump()) << "the shipped catalogue is written back as it is stored";
}

// Breaks several rules at once and expects each of them in the list, so the check must go on after
// the first problem it finds. Nothing is thrown: the problems are returned as text.
TEST(EquipmentDataEditing, ContentProblemsNameTheBrokenInvariants) {
    EquipmentData d = catalogue({{"A", TypeEquiptment::Helm}, {"", TypeEquiptment::Shield}, {"A", TypeEquiptment::Helm}});
    d.TypeEquipments()[0] = static_cast<TypeEquiptment>(9);
    // Leaves two entries where the other arrays have three, which is the count the message below
    // must give.
    d.Block().pop_back();
    const auto problems = d.contentProblems();
    // Searches for a part of a message, so the order of the problems and the wording around the
    // part are free to change.
    auto mentions = [&](const std::string& part) {
        for (const auto& p : problems)
            if (p.find(part) != std::string::npos) return true;
        return false;
    };
    EXPECT_TRUE(mentions("array block has 2 entries")) << ::testing::PrintToString(problems);
    EXPECT_TRUE(mentions("item 1 has the empty id"));
    EXPECT_TRUE(mentions("\"A\" is used more than once"));
    EXPECT_TRUE(mentions("the type 9"));
    // The counterpart to the broken catalogue: without a broken rule the list must be empty, so a
    // check that always complains would fail here.
    EXPECT_TRUE(catalogue({{"A", TypeEquiptment::Helm}}).contentProblems().empty());
}

}  // namespace
