#include "progress/equipment.h"

#include "platform/log.h"
#include "platform/world.h"
#include "progress/equipment_data.h"
#include "progress/save_player.h"

namespace {

// 32-bit addition that wraps like the stored integers do, instead of overflowing.
int32_t add(int32_t a, int32_t b) { return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b)); }

void pieceMissing(const Equipment& e, const Equipment::EquipmentObject& entry) {
    engine::logError("Equipment on " + e.gameObject().path() + ": the piece for item \"" + entry.itemID + "\" has no object");
}

}  // namespace

void Equipment::EquipmentObject::describe(engine::RecordBuilder<EquipmentObject>& r) {
    r.field("itemID", &EquipmentObject::itemID).field("itemObject", &EquipmentObject::itemObject);
}

void Equipment::describe(engine::TypeBuilder<Equipment>& t) {
    t.field("equipmentHeadList", &Equipment::equipmentHeadList)
        .field("equipmentUpperBodyList", &Equipment::equipmentUpperBodyList)
        .field("equipmentLowerBodyList", &Equipment::equipmentLowerBodyList)
        .field("equipmentOneHandList", &Equipment::equipmentOneHandList)
        .field("equipmentTwoHandList", &Equipment::equipmentTwoHandList)
        .field("equipmentSheildList", &Equipment::equipmentSheildList)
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
    status = getComponent<Status>();

    itemID_Head = SavePlayer::LoadItemID_Head();
    itemID_Upper_Body = SavePlayer::LoadItemID_UpperBody();
    itemID_Lower_Body = SavePlayer::LoadItemID_LowerBody();
    itemID_One_Hand = SavePlayer::LoadItemID_OneHand();
    itemID_Two_Hand = SavePlayer::LoadItemID_TwoHand();
    itemID_Sheild = SavePlayer::LoadItem_Sheild();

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
    const Item items[] = {EquipmentData::GetItemWithID(itemID_Head),      EquipmentData::GetItemWithID(itemID_Upper_Body),
                          EquipmentData::GetItemWithID(itemID_Lower_Body), EquipmentData::GetItemWithID(itemID_Sheild),
                          EquipmentData::GetItemWithID(itemID_One_Hand),   EquipmentData::GetItemWithID(itemID_Two_Hand)};
    const Item& oneHand = items[4];
    engine::log("Weapon Attack : " + std::to_string(oneHand.attack) + "|| Name : " + oneHand.itemName);

    engine::SettingsStore& store = world().store();
    int32_t hp = store.getInt(SavePlayer::KeyHpBase, 0);
    int32_t attack = store.getInt(SavePlayer::KeyAttackBase, 0);
    int32_t defense = store.getInt(SavePlayer::KeyDefenseBase, 0);
    int32_t block = 0;
    for (const Item& item : items) {
        hp = add(hp, item.hp);
        attack = add(attack, item.attack);
        defense = add(defense, item.defense);
        block = add(block, item.block);
    }
    status->hp = hp;
    status->attack = attack;
    status->defense = defense;
    status->currentHp = status->hp;
    status->block = block;
}
