/*
 * Dresses a character from six saved item ids and, if it has a Status, recomputes its stats.
 * LoadEquipment reads the ids, hides the pieces of all slots, shows the chosen piece of each slot
 * and then calls GetStatus, which looks the ids up in the catalogue. The totals start from base
 * values in the store and not from the Status, so a second run does not add the bonuses twice.
 */
#include "progress/equipment.h"

#include <initializer_list>

#include "platform/scene/describe.h"
#include "platform/base/log.h"
#include "platform/base/saturating.h"
#include "platform/scene/world.h"
#include "platform/store/settings_store.h"
#include "progress/equipment_data.h"
#include "progress/save_player.h"

namespace {

// A stat total of 32-bit bonuses, held at the 32-bit limits instead of wrapping, with one error line.
int32_t total(const Equipment& e, const char* stat, int32_t base, std::initializer_list<int32_t> bonuses) {
    int32_t sum = base;
    bool held = false;
    for (int32_t b : bonuses) {
        bool h = false;
        // Each addition is held on its own, so the order of the bonuses matters once a limit is
        // hit: 2147483000 + 1000 is held at 2147483647, and a following -500 gives 2147483147.
        // `held` remembers the event even if later additions stay in range.
        sum = engine::saturatingAdd(sum, b, &h);
        held = held || h;
    }
    if (held)
        engine::logError("Equipment on " + e.gameObject().path() + ": the " + stat +
                         " total is beyond the 32-bit range; it is held at " + std::to_string(sum));
    return sum;
}

// Only reports; the callers carry on, so one incomplete entry does not stop the other slots. An
// equipped entry without an object is reported twice per LoadEquipment, once on hiding and once on
// showing.
void pieceMissing(const Equipment& e, const Equipment::EquipmentObject& entry) {
    engine::logError("Equipment on " + e.gameObject().path() + ": the piece for item \"" + entry.itemID + "\" has no object");
}

}  // namespace

void Equipment::EquipmentObject::describe(engine::RecordBuilder<EquipmentObject>& r) {
    r.field("itemID", &EquipmentObject::itemID).names(engine::NameKind::Item).field("itemObject", &EquipmentObject::itemObject).shouldBeSet();
}

void Equipment::describe(engine::TypeBuilder<Equipment>& t) {
    t.field("equipmentHeadList", &Equipment::equipmentHeadList).names(engine::NameKind::Item, "Helm")
        .field("equipmentUpperBodyList", &Equipment::equipmentUpperBodyList).names(engine::NameKind::Item, "TopArmor")
        .field("equipmentLowerBodyList", &Equipment::equipmentLowerBodyList).names(engine::NameKind::Item, "LowArmor")
        .field("equipmentOneHandList", &Equipment::equipmentOneHandList).names(engine::NameKind::Item, "OneHandWeapon")
        .field("equipmentTwoHandList", &Equipment::equipmentTwoHandList).names(engine::NameKind::Item, "TwoHandWeapon")
        .field("equipmentSheildList", &Equipment::equipmentSheildList).names(engine::NameKind::Item, "Shield")
        .state("itemID_Head", &Equipment::itemID_Head)
        .state("itemID_Upper_Body", &Equipment::itemID_Upper_Body)
        .state("itemID_Lower_Body", &Equipment::itemID_Lower_Body)
        .state("itemID_One_Hand", &Equipment::itemID_One_Hand)
        .state("itemID_Two_Hand", &Equipment::itemID_Two_Hand)
        .state("itemID_Sheild", &Equipment::itemID_Sheild)
        .state("status", &Equipment::status)
        .op("LoadEquipment", &Equipment::LoadEquipment);
}
SD_REGISTER_COMPONENT(Equipment);

void Equipment::LoadEquipment() {
    // Fetched anew on each load. Without a Status the pieces are still shown and only the stats
    // are skipped.
    status = getComponent<Status>();

    itemID_Head = SavePlayer::LoadItemID_Head(world());
    itemID_Upper_Body = SavePlayer::LoadItemID_UpperBody(world());
    itemID_Lower_Body = SavePlayer::LoadItemID_LowerBody(world());
    itemID_One_Hand = SavePlayer::LoadItemID_OneHand(world());
    itemID_Two_Hand = SavePlayer::LoadItemID_TwoHand(world());
    itemID_Sheild = SavePlayer::LoadItem_Sheild(world());

    // All slots are hidden before any piece is shown. If hiding and showing alternated slot by
    // slot, a model part listed in two slots could be switched off again after the first slot had
    // shown it.
    DisableEquipment(equipmentHeadList);
    DisableEquipment(equipmentUpperBodyList);
    DisableEquipment(equipmentLowerBodyList);
    DisableEquipment(equipmentOneHandList);
    DisableEquipment(equipmentTwoHandList);
    DisableEquipment(equipmentSheildList);

    ActiveEquipment(equipmentHeadList, itemID_Head);
    ActiveEquipment(equipmentUpperBodyList, itemID_Upper_Body);
    ActiveEquipment(equipmentLowerBodyList, itemID_Lower_Body);
    ActiveEquipment(equipmentOneHandList, itemID_One_Hand);
    ActiveEquipment(equipmentTwoHandList, itemID_Two_Hand);
    ActiveEquipment(equipmentSheildList, itemID_Sheild);

    if (status) GetStatus();
}

void Equipment::DisableEquipment(const std::vector<EquipmentObject>& equipmentList) {
    for (const EquipmentObject& entry : equipmentList) {
        if (entry.itemObject) entry.itemObject->setActive(false);
        else pieceMissing(*this, entry);
    }
}

// An id that no entry carries changes nothing, so after DisableEquipment the slot simply stays
// hidden.
void Equipment::ActiveEquipment(const std::vector<EquipmentObject>& equipmentList, const std::string& itemID) {
    for (const EquipmentObject& entry : equipmentList) {
        if (entry.itemID != itemID) continue;
        if (entry.itemObject) entry.itemObject->setActive(true);
        else pieceMissing(*this, entry);
        return;
    }
}

void Equipment::GetStatus() {
    using Item = EquipmentData::EquipmentList;
    // The shield stands before the two weapons in this table, and the index 4 used for the
    // one-hand weapon below depends on that order.
    const Item items[] = {EquipmentData::GetItemWithID(world(), itemID_Head),      EquipmentData::GetItemWithID(world(), itemID_Upper_Body),
                          EquipmentData::GetItemWithID(world(), itemID_Lower_Body), EquipmentData::GetItemWithID(world(), itemID_Sheild),
                          EquipmentData::GetItemWithID(world(), itemID_One_Hand),   EquipmentData::GetItemWithID(world(), itemID_Two_Hand)};
    const Item& oneHand = items[4];
    engine::log("Weapon Attack : " + std::to_string(oneHand.attack) + "|| Name : " + oneHand.itemName);

    engine::SettingsStore& store = world().store();
    // The member pointer picks which stat is added over the six records, so one lambda serves all
    // four totals. A base hp of 100 with item bonuses of 20, 5, 0, 0, 0 and 0 gives 125.
    const auto sum = [&](const char* stat, int32_t base, int32_t Item::*field) {
        return total(*this, stat, base,
                     {items[0].*field, items[1].*field, items[2].*field, items[3].*field, items[4].*field, items[5].*field});
    };
    status->hp = sum("hp", store.getInt(SavePlayer::KeyHpBase, 0), &Item::hp);
    status->attack = sum("attack", store.getInt(SavePlayer::KeyAttackBase, 0), &Item::attack);
    status->defense = sum("defense", store.getInt(SavePlayer::KeyDefenseBase, 0), &Item::defense);
    // Block has no base value in the store; it comes from the items alone.
    const int32_t block = sum("block", 0, &Item::block);
    // Follows the new hp, so a reload also refills the health of a wounded character.
    status->currentHp = status->hp;
    status->block = block;
}
