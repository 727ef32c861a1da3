#include "progress/save_player.h"

#include <string_view>

#include "platform/log.h"
#include "platform/saturating.h"
#include "platform/world.h"

namespace {

engine::SettingsStore& store() { return engine::world().store(); }

}  // namespace

bool SavePlayer::isFixedKey(const std::string& key) {
    static const char* const keys[] = {KeyMoney,         KeyReward,        KeyInventory,        KeyInit,
                                       KeyItemHead,      KeyItemUpperBody, KeyItemLowerBody,    KeyItemOneHand,
                                       KeyItemTwoHand,   KeyItemSheild,    KeyIndexPlayer,      KeyIndexEnemy,
                                       KeyCurrentStageName, KeyHpBase,     KeyAttackBase,       KeyDefenseBase};
    for (const char* k : keys)
        if (key == k) return true;
    return false;
}

const char* SavePlayer::slotKey(TypeEquiptment type) {
    switch (type) {
        case TypeEquiptment::OneHandWeapon: return KeyItemOneHand;
        case TypeEquiptment::TwoHandWeapon: return KeyItemTwoHand;
        case TypeEquiptment::Shield: return KeyItemSheild;
        case TypeEquiptment::TopArmor: return KeyItemUpperBody;
        case TypeEquiptment::LowArmor: return KeyItemLowerBody;
        case TypeEquiptment::Helm: return KeyItemHead;
    }
    return nullptr;
}

// --- money -------------------------------------------------------------------------------------------

int32_t SavePlayer::LoadMoney() { return store().getInt(KeyMoney, 0); }
void SavePlayer::SaveMoney(int32_t money) { store().setInt(KeyMoney, money); }
int32_t SavePlayer::LoadReward() { return store().getInt(KeyReward, 0); }
void SavePlayer::SaveReward(int32_t money) { store().setInt(KeyReward, money); }

int32_t SavePlayer::MoneyAfterReward(int32_t money, int32_t reward) {
    if (reward < 0) {
        engine::logError("The stage's reward " + std::to_string(reward) + " is below 0; the money stays " + std::to_string(money));
        return money;
    }
    bool held = false;
    const int32_t sum = engine::saturatingAdd(money, reward, &held);
    if (held)
        engine::logError("The money " + std::to_string(money) + " plus the reward " + std::to_string(reward) +
                         " is beyond the largest amount; the money is held at " + std::to_string(sum));
    return sum;
}

// --- inventory and equipping ---------------------------------------------------------------------------

std::string SavePlayer::LoadItemInventory() { return store().getText(KeyInventory, ""); }

void SavePlayer::SaveItemInventory(const std::string& itemID) {
    // Read and written in one transaction (a savepoint inside a purchase's).
    store().transaction([&] {
        std::string inventory = LoadItemInventory();
        if (inventory.empty()) inventory = itemID;
        else inventory += InventorySeparator + itemID;
        store().setText(KeyInventory, inventory);
    });
}

bool SavePlayer::CheckExistItem(const std::string& itemID) {
    const std::string inventory = LoadItemInventory();
    std::string_view rest = inventory;
    // Every piece between commas counts, empty ones too: "" is one empty piece.
    while (true) {
        const size_t comma = rest.find(InventorySeparator);
        if (rest.substr(0, comma) == itemID) return true;
        if (comma == std::string_view::npos) return false;
        rest.remove_prefix(comma + 1);
    }
}

void SavePlayer::SaveSelectItem(const std::string& itemID) {
    const EquipmentData::EquipmentList item = EquipmentData::GetItemWithID(itemID);
    engine::log("SaveSelectItem : " + itemID);
    // An id the catalogue lacks came back as the empty record (the lookup logged the error): its
    // OneHandWeapon type is no slot of the item's, so nothing is equipped.
    if (!itemID.empty() && item.itemID.empty()) return;
    if (const char* key = slotKey(item.typeEquipment)) store().setText(key, itemID);
}

bool SavePlayer::CheckUseItem(const std::string& itemID) {
    const EquipmentData::EquipmentList item = EquipmentData::GetItemWithID(itemID);
    switch (item.typeEquipment) {
        case TypeEquiptment::OneHandWeapon: return LoadItemID_OneHand() == itemID;
        case TypeEquiptment::TwoHandWeapon: return LoadItemID_TwoHand() == itemID;
        case TypeEquiptment::Shield: return LoadItem_Sheild() == itemID;
        case TypeEquiptment::TopArmor: return LoadItemID_UpperBody() == itemID;
        case TypeEquiptment::LowArmor: return LoadItemID_LowerBody() == itemID;
        case TypeEquiptment::Helm: return LoadItemID_Head() == itemID;
    }
    return false;
}

void SavePlayer::SaveBuyItem(const std::string& itemID, int32_t price) {
    if (price < 0) {
        engine::logError("SaveBuyItem : the price of \"" + itemID + "\" is " + std::to_string(price) + ", below 0; not bought");
        return;
    }
    // The money is read inside the transaction, which holds the store's write lock: money,
    // inventory and the equipped slot land together or not at all, from the money as it is then.
    store().transaction([&] {
        const int32_t money = LoadMoney();
        if (money < price) return;
        SaveMoney(money - price);  // no overflow: 0 <= price <= money
        SaveItemInventory(itemID);
        SaveSelectItem(itemID);
    });
}

// --- slots -----------------------------------------------------------------------------------------

std::string SavePlayer::LoadItemID_Head() { return store().getText(KeyItemHead, DefaultHead); }
std::string SavePlayer::LoadItemID_UpperBody() { return store().getText(KeyItemUpperBody, DefaultUpperBody); }
std::string SavePlayer::LoadItemID_LowerBody() { return store().getText(KeyItemLowerBody, DefaultLowerBody); }
std::string SavePlayer::LoadItemID_OneHand() { return store().getText(KeyItemOneHand, DefaultOneHand); }
std::string SavePlayer::LoadItemID_TwoHand() { return store().getText(KeyItemTwoHand, ""); }
std::string SavePlayer::LoadItem_Sheild() { return store().getText(KeyItemSheild, ""); }

void SavePlayer::SaveItemID_Head(const std::string& itemID) { store().setText(KeyItemHead, itemID); }
void SavePlayer::SaveItemID_UpperBody(const std::string& itemID) { store().setText(KeyItemUpperBody, itemID); }
void SavePlayer::SaveItemID_LowerBody(const std::string& itemID) { store().setText(KeyItemLowerBody, itemID); }
void SavePlayer::SaveItemID_OneHand(const std::string& itemID) { store().setText(KeyItemOneHand, itemID); }
void SavePlayer::SaveItemID_TwoHand(const std::string& itemID) { store().setText(KeyItemTwoHand, itemID); }
void SavePlayer::SaveItemID_Sheild(const std::string& itemID) { store().setText(KeyItemSheild, itemID); }

// --- fighters and stages ---------------------------------------------------------------------------

int32_t SavePlayer::LoadSelectPlayer() { return store().getInt(KeyIndexPlayer, 0); }
void SavePlayer::SaveSelectPlayer(int32_t index) { store().setInt(KeyIndexPlayer, index); }
int32_t SavePlayer::LoadSelectEnemy() { return store().getInt(KeyIndexEnemy, 0); }
void SavePlayer::SaveSelectEnemy(int32_t index) { store().setInt(KeyIndexEnemy, index); }
std::string SavePlayer::LoadCurrentSelectStage() { return store().getText(KeyCurrentStageName, ""); }
void SavePlayer::SaveCurrentSelectStage(const std::string& stageName) { store().setText(KeyCurrentStageName, stageName); }

int32_t SavePlayer::LoadStagePass(const std::string& stageName) { return store().getInt(stageName, 0); }

void SavePlayer::SaveStagePass(const std::string& stageName, int32_t value) {
    store().transaction([&] {
        if (store().getInt(stageName, 0) == 0) store().setInt(stageName, value);
    });
}
