// A character's equipment: the pieces shown for the saved ids, and stats summed from the items.
#include <gtest/gtest.h>

#include "core/vocabulary.h"
#include "progress/equipment.h"
#include "progress/save_player.h"
#include "progress_fixture.h"
#include "platform/store/settings_store.h"

using progresstest::ProgressTest;

namespace {

// A knight with pieces for some slots: two head pieces for H0001 (only the first may show), a
// shield piece for the empty id, and both weapon slots.
const char* kKnight = R"({
  "name": "Knight",
  "components": [
    {"type": "Status"},
    {"type": "Equipment",
     "equipmentHeadList": [{"itemID": "H0001", "itemObject": "Knight/Cap"}, {"itemID": "H0001", "itemObject": "Knight/CapCopy"},
                           {"itemID": "H0002", "itemObject": "Knight/Helm"}],
     "equipmentUpperBodyList": [{"itemID": "UB0001", "itemObject": "Knight/Tunic"}, {"itemID": "UB0002", "itemObject": "Knight/Chain"}],
     "equipmentOneHandList": [{"itemID": "1H0001", "itemObject": "Knight/Sword"}],
     "equipmentTwoHandList": [{"itemID": "2H0001", "itemObject": "Knight/GreatSword"}],
     "equipmentSheildList": [{"itemID": "", "itemObject": "Knight/BareArm"}, {"itemID": "SH0001", "itemObject": "Knight/Buckler"}]}
  ],
  "children": [{"name": "Cap"}, {"name": "CapCopy"}, {"name": "Helm"}, {"name": "Tunic"}, {"name": "Chain"},
               {"name": "Sword"}, {"name": "GreatSword"}, {"name": "BareArm"}, {"name": "Buckler"}]
})";

// Builds the knight anew for each test and keeps raw pointers to it and its two components. They
// point into the current world and are not refreshed by makeWorld(), so a test that replaces the
// world has to build the knight again and look its components up again.
class EquipmentTest : public ProgressTest {
protected:
    void SetUp() override {
        // Must run first: it creates the world that build() dereferences.
        ProgressTest::SetUp();
        knight = &build(kKnight);
        equipment = knight->getComponent<Equipment>();
        status = knight->getComponent<Status>();
    }
    // Lists the active children in the order of the JSON "children" array. The expectations
    // compare whole vectors, so they have to name the pieces in that order too, for example Sword
    // before BareArm.
    std::vector<std::string> shown() const {
        std::vector<std::string> names;
        for (auto* c : knight->children())
            if (c->activeSelf()) names.push_back(c->name());
        return names;
    }
    engine::GameObject* knight = nullptr;
    Equipment* equipment = nullptr;
    Status* status = nullptr;
};

using Names = std::vector<std::string>;

// With nothing saved, the four default ids supply everything: hp 10 + 20 + 15 = 45, defense 3 + 2
// = 5, and attack 7 from the Short Sword alone.
TEST_F(EquipmentTest, AFreshStoreWearsTheDefaultsAndSumsTheirBonuses) {
    // A value far from the total, so the check on currentHp below proves that loading refills it
    // to the new hp.
    status->currentHp = 3;
    equipment->LoadEquipment();
    EXPECT_EQ(status->hp, 45);
    EXPECT_EQ(status->currentHp, 45);
    EXPECT_EQ(status->attack, 7);
    EXPECT_EQ(status->defense, 5);
    EXPECT_EQ(status->block, 0);
    EXPECT_TRUE(logged("Weapon Attack : 7|| Name : Short Sword"));
    EXPECT_EQ(equipment->status.get(), status);
    EXPECT_EQ(equipment->itemID_Head, "H0001");
    // The two-hand slot is empty too, but the knight lists no two-hand piece for the empty id, so
    // GreatSword stays hidden and nothing takes its place.
    EXPECT_EQ(equipment->itemID_Two_Hand, "");
    // The empty shield slot shows the piece listed for the empty id; the copy of the cap stays hidden.
    EXPECT_EQ(shown(), (Names{"Cap", "Tunic", "Sword", "BareArm"}));
}

// Head, lower body and one-hand keep their defaults, so all six slots are filled and each one adds
// to the totals.
TEST_F(EquipmentTest, EveryEquippedItemCountsAndShows) {
    SavePlayer::SaveItemID_TwoHand(*world, "2H0001");
    SavePlayer::SaveItemID_Sheild(*world, "SH0001");
    SavePlayer::SaveItemID_UpperBody(*world, "UB0002");
    equipment->LoadEquipment();
    // Cap 10, Chain Shirt 40, Trousers 15 and Great Sword 5. A weapon may carry hp, so no slot is
    // tied to a single stat.
    EXPECT_EQ(status->hp, 10 + 40 + 15 + 5);
    EXPECT_EQ(status->attack, 7 + 12);
    EXPECT_EQ(status->defense, 4 + 2);
    EXPECT_EQ(status->block, 4);
    // BareArm is gone because the shield slot no longer holds the empty id, and Tunic gave way to
    // Chain.
    EXPECT_EQ(shown(), (Names{"Cap", "Chain", "Sword", "GreatSword", "Buckler"}));
}

// Each base is added on top of the default items: 100 + 45 = 145 hp, 3 + 7 = 10 attack, 1 + 5 = 6
// defense. Block stays at the 4 points of the shield.
TEST_F(EquipmentTest, BaseKeysAddToHpAttackAndDefenseButNotBlock) {
    world->store().setInt("hpBase", 100);
    world->store().setInt("attackBase", 3);
    world->store().setInt("defenseBase", 1);
    SavePlayer::SaveItemID_Sheild(*world, "SH0001");
    equipment->LoadEquipment();
    EXPECT_EQ(status->hp, 145);
    EXPECT_EQ(status->currentHp, 145);
    EXPECT_EQ(status->attack, 10);
    EXPECT_EQ(status->defense, 6);
    EXPECT_EQ(status->block, 4);
}

// Totals beyond 32 bits hold at the limit with one error line per stat instead of wrapping.
TEST_F(EquipmentTest, StatTotalsHoldAtThe32BitLimits) {
    // The item bonuses are fixed at 45 hp, 7 attack and 5 defense. A base of limit - 45 lands
    // exactly on the limit and is no error, while limit - 44 would be one over and is held. The
    // lowest base plus 5 stays in range. That base is written as -2147483647 - 1 because
    // 2147483648 does not fit a 32-bit int literal.
    struct Case {
        const char* key;
        int32_t base;
        // A pointer to member, so one loop can read a different stat of the same Status for each
        // row.
        int32_t Status::*stat;
        int32_t total;
        bool held;
    } cases[] = {
        {"hpBase", 2147483647 - 45, &Status::hp, 2147483647, false},
        {"hpBase", 2147483647 - 44, &Status::hp, 2147483647, true},
        {"attackBase", 2147483647, &Status::attack, 2147483647, true},
        {"defenseBase", -2147483647 - 1, &Status::defense, -2147483647 - 1 + 5, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.key) + " " + std::to_string(c.base));
        // The log is shared by the whole process; without clearing it, the error of an earlier row
        // would be counted again here.
        engine::Log::instance().clear();
        world->store().setInt(c.key, c.base);
        equipment->LoadEquipment();
        // Puts the key back so the next row sees only its own base. The checks below are
        // unaffected, since status already holds the loaded totals.
        world->store().setInt(c.key, 0);
        EXPECT_EQ(status->*c.stat, c.total);
        int errors = 0;
        for (const auto& l : engine::Log::instance().lines()) errors += l.level == engine::LogLevel::Error;
        // Exactly one line is expected for a held stat, as the other stats stay in range and must
        // not report anything.
        EXPECT_EQ(errors, c.held ? 1 : 0);
        EXPECT_EQ(loggedError("held at " + std::to_string(c.total)), c.held);
    }
}

TEST_F(EquipmentTest, AnEmptyOneHandSlotLogsZeroAndNoName) {
    // Saving an empty id is not the same as saving nothing: a slot that was never written reads as
    // 1H0001 and would give 7 attack.
    SavePlayer::SaveItemID_OneHand(*world, "");
    equipment->LoadEquipment();
    EXPECT_EQ(status->attack, 0);
    bool exact = false;
    // Compares the whole line, because logged() looks for a part and would also accept a line with
    // a name after the colon.
    for (const auto& l : engine::Log::instance().lines()) exact = exact || l.text == "Weapon Attack : 0|| Name : ";
    EXPECT_TRUE(exact);
}

TEST_F(EquipmentTest, LoadingAgainUndoesATryOn) {
    equipment->LoadEquipment();
    // The try-on hides the head pieces and then shows Helm without saving an id. The saved head is
    // still H0001, so the second load hides Helm and brings Cap back.
    equipment->DisableEquipment(equipment->equipmentHeadList);
    equipment->ActiveEquipment(equipment->equipmentHeadList, "H0002");
    EXPECT_EQ(shown(), (Names{"Helm", "Tunic", "Sword", "BareArm"}));
    equipment->LoadEquipment();
    EXPECT_EQ(shown(), (Names{"Cap", "Tunic", "Sword", "BareArm"}));
}

TEST_F(EquipmentTest, AnIdWithoutAPieceShowsNothingButStillCounts) {
    SavePlayer::SaveItemID_LowerBody(*world, "LB0001");  // the knight has no lower-body pieces
    // The slot setter stores the id as given, whatever the item's type. The chest item therefore
    // counts its 40 hp in the head slot, next to 20 from the default UB0001 and 15 from LB0001,
    // while no head piece matches and none is shown.
    SavePlayer::SaveItemID_Head(*world, "UB0002");       // not a head piece of this knight
    equipment->LoadEquipment();
    EXPECT_EQ(shown(), (Names{"Tunic", "Sword", "BareArm"}));
    EXPECT_EQ(status->hp, 40 + 20 + 15);
}

// The sword starts inactive, so finding it active proves that pieces are still shown when there is
// no Status to sum into. The missing weapon line shows that the stat part was skipped.
TEST_F(ProgressTest, ACharacterWithoutStatusGetsOnlyItsPieces) {
    engine::GameObject& mannequin = build(R"({"name": "Mannequin", "components": [{"type": "Equipment",
        "equipmentOneHandList": [{"itemID": "1H0001", "itemObject": "Mannequin/Sword"}]}], "children": [{"name": "Sword", "active": false}]})");
    auto* e = mannequin.getComponent<Equipment>();
    e->LoadEquipment();
    EXPECT_FALSE(e->status);
    EXPECT_TRUE(mannequin.findChild("Sword")->activeSelf());
    EXPECT_FALSE(logged("Weapon Attack"));
}

TEST_F(ProgressTest, APieceWithoutAnObjectIsReportedNotFollowed) {
    engine::GameObject& o = build(R"({"name": "Broken", "components": [{"type": "Equipment",
        "equipmentHeadList": [{"itemID": "H0001", "itemObject": null}]}]})");
    o.getComponent<Equipment>()->LoadEquipment();
    // The report has to name both the owning object and the item id, so that the broken entry can
    // be found in the data.
    EXPECT_TRUE(loggedError("Broken"));
    EXPECT_TRUE(loggedError("\"H0001\""));
}

}  // namespace
