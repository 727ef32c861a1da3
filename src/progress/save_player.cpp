/*
 * Turns typed questions about the player's progress into reads and writes of single keys in the
 * world's settings store. Reads supply a default for a key with no value, and changes that depend
 * on an earlier value read and write inside one transaction. A purchase runs through SaveBuyItem,
 * which calls the money, inventory and equip methods in turn. Equipping and the worn test first
 * look up the item's type in the catalogue, because the type decides which slot key is used.
 */
#include "progress/save_player.h"

#include <string_view>

#include "platform/base/log.h"
#include "platform/base/saturating.h"
#include "platform/scene/world.h"
#include "platform/store/settings_store.h"

namespace {

engine::SettingsStore& store(engine::World& world) { return world.store(); }

}  // namespace

bool SavePlayer::isFixedKey(const std::string& key) {
    // Kept by hand: a fixed key added to the class must be added here too, or a stage could take
    // its name and share its value.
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
    // Reached only by a value outside the enumeration, such as a number cast to the type; callers
    // must test for null before using the key.
    return nullptr;
}

// --- money -------------------------------------------------------------------------------------------

int32_t SavePlayer::LoadMoney(engine::World& world) { return store(world).getInt(KeyMoney, 0); }
void SavePlayer::SaveMoney(engine::World& world, int32_t money) { store(world).setInt(KeyMoney, money); }
int32_t SavePlayer::LoadReward(engine::World& world) { return store(world).getInt(KeyReward, 0); }
void SavePlayer::SaveReward(engine::World& world, int32_t money) { store(world).setInt(KeyReward, money); }

int32_t SavePlayer::MoneyAfterReward(int32_t money, int32_t reward) {
    // Tested before the sum, so a reward of -50 on 200 leaves 200 rather than 150.
    if (reward < 0) {
        engine::logError("The stage's reward " + std::to_string(reward) + " is below 0; the money stays " + std::to_string(money));
        return money;
    }
    bool held = false;
    // With money 2147483000 and reward 1000 the true sum exceeds 2147483647, so that limit is
    // returned and held tells the code below to log it.
    const int32_t sum = engine::saturatingAdd(money, reward, &held);
    if (held)
        engine::logError("The money " + std::to_string(money) + " plus the reward " + std::to_string(reward) +
                         " is beyond the largest amount; the money is held at " + std::to_string(sum));
    return sum;
}

// --- inventory and equipping ---------------------------------------------------------------------------

std::string SavePlayer::LoadItemInventory(engine::World& world) { return store(world).getText(KeyInventory, ""); }

void SavePlayer::SaveItemInventory(engine::World& world, const std::string& itemID) {
    // Read and written in one transaction (a savepoint inside a purchase's).
    store(world).transaction([&] {
        std::string inventory = LoadItemInventory(world);
        // The first id goes in without a separator, since a leading comma would give
        // CheckExistItem an empty piece to match. Adding "H0001" and then "UB0001" to an empty
        // inventory gives "H0001" and then "H0001,UB0001".
        if (inventory.empty()) inventory = itemID;
        else inventory += InventorySeparator + itemID;
        store(world).setText(KeyInventory, inventory);
    });
}

bool SavePlayer::CheckExistItem(engine::World& world, const std::string& itemID) {
    // Read into storage kept for it: the shop asks this on every try-on.
    static std::string inventory;
    // The buffer is shared by all calls and refilled on each one, so nothing may keep a view into
    // it after returning, and calls must not overlap on different threads.
    store(world).readText(KeyInventory, "", inventory);
    std::string_view rest = inventory;
    // Every piece between commas counts, empty ones too: "" is one empty piece.
    while (true) {
        const size_t comma = rest.find(InventorySeparator);
        // Whole pieces are compared because one id can lie inside another: in "1H0001,UB0001" a
        // substring search for "H0001" would succeed, while here neither piece equals it. For the
        // last piece comma is npos, and substr then takes all that is left.
        if (rest.substr(0, comma) == itemID) return true;
        if (comma == std::string_view::npos) return false;
        // Drops the piece and its comma. After a trailing comma the rest is empty, and the next
        // round still compares that empty piece before ending.
        rest.remove_prefix(comma + 1);
    }
}

void SavePlayer::SaveSelectItem(engine::World& world, const std::string& itemID) {
    // The empty id also yields the empty record, but passes the test below on purpose of its own
    // emptiness: its default type is OneHandWeapon, so the empty text is written to the one-hand
    // slot.
    const EquipmentData::EquipmentList item = EquipmentData::GetItemWithID(world, itemID);
    engine::log("SaveSelectItem : " + itemID);
    // An id the catalogue lacks came back as the empty record (the lookup logged the error): its
    // OneHandWeapon type is no slot of the item's, so nothing is equipped.
    if (!itemID.empty() && item.itemID.empty()) return;
    // Only the slot of the item's own type is written; equipping a two-handed weapon, for
    // instance, leaves the one-hand and shield keys as they are.
    if (const char* key = slotKey(item.typeEquipment)) store(world).setText(key, itemID);
}

bool SavePlayer::CheckUseItem(engine::World& world, const std::string& itemID) {
    // The type decides which slot is compared, so an id is never matched against another type's
    // slot. An id missing from the catalogue has the default type and is compared with the
    // one-hand slot.
    const EquipmentData::EquipmentList item = EquipmentData::GetItemWithID(world, itemID);
    switch (item.typeEquipment) {
        case TypeEquiptment::OneHandWeapon: return LoadItemID_OneHand(world) == itemID;
        case TypeEquiptment::TwoHandWeapon: return LoadItemID_TwoHand(world) == itemID;
        case TypeEquiptment::Shield: return LoadItem_Sheild(world) == itemID;
        case TypeEquiptment::TopArmor: return LoadItemID_UpperBody(world) == itemID;
        case TypeEquiptment::LowArmor: return LoadItemID_LowerBody(world) == itemID;
        case TypeEquiptment::Helm: return LoadItemID_Head(world) == itemID;
    }
    return false;
}

void SavePlayer::SaveBuyItem(engine::World& world, const std::string& itemID, int32_t price) {
    // Must come before the transaction: with a negative price the test of money against price
    // could pass, and the subtraction would raise the money.
    if (price < 0) {
        engine::logError("SaveBuyItem : the price of \"" + itemID + "\" is " + std::to_string(price) + ", below 0; not bought");
        return;
    }
    // The money is read inside the transaction, which holds the store's write lock: money,
    // inventory and the equipped slot land together or not at all, from the money as it is then.
    store(world).transaction([&] {
        const int32_t money = LoadMoney(world);
        // Money equal to the price is enough: 100 against a price of 100 goes on and leaves 0.
        // Returning here ends the lambda before its first write, so nothing changes.
        if (money < price) return;
        SaveMoney(world, money - price);  // no overflow: 0 <= price <= money
        SaveItemInventory(world, itemID);
        // Equipping comes through the catalogue lookup, so the slot follows the item's type and
        // the caller need not name it.
        SaveSelectItem(world, itemID);
    });
}

// --- slots -----------------------------------------------------------------------------------------

std::string SavePlayer::LoadItemID_Head(engine::World& world) { return store(world).getText(KeyItemHead, DefaultHead); }
std::string SavePlayer::LoadItemID_UpperBody(engine::World& world) { return store(world).getText(KeyItemUpperBody, DefaultUpperBody); }
std::string SavePlayer::LoadItemID_LowerBody(engine::World& world) { return store(world).getText(KeyItemLowerBody, DefaultLowerBody); }
std::string SavePlayer::LoadItemID_OneHand(engine::World& world) { return store(world).getText(KeyItemOneHand, DefaultOneHand); }
// The two-hand and shield slots default to no item, unlike the other four, so a fresh store starts
// with a one-handed weapon and no shield.
std::string SavePlayer::LoadItemID_TwoHand(engine::World& world) { return store(world).getText(KeyItemTwoHand, ""); }
std::string SavePlayer::LoadItem_Sheild(engine::World& world) { return store(world).getText(KeyItemSheild, ""); }

// These six setters write the id as given, with no check of the catalogue or the item's type;
// SaveSelectItem is the route that picks the slot from the type.
void SavePlayer::SaveItemID_Head(engine::World& world, const std::string& itemID) { store(world).setText(KeyItemHead, itemID); }
void SavePlayer::SaveItemID_UpperBody(engine::World& world, const std::string& itemID) { store(world).setText(KeyItemUpperBody, itemID); }
void SavePlayer::SaveItemID_LowerBody(engine::World& world, const std::string& itemID) { store(world).setText(KeyItemLowerBody, itemID); }
void SavePlayer::SaveItemID_OneHand(engine::World& world, const std::string& itemID) { store(world).setText(KeyItemOneHand, itemID); }
void SavePlayer::SaveItemID_TwoHand(engine::World& world, const std::string& itemID) { store(world).setText(KeyItemTwoHand, itemID); }
void SavePlayer::SaveItemID_Sheild(engine::World& world, const std::string& itemID) { store(world).setText(KeyItemSheild, itemID); }

// --- fighters and stages ---------------------------------------------------------------------------

int32_t SavePlayer::LoadSelectPlayer(engine::World& world) { return store(world).getInt(KeyIndexPlayer, 0); }
void SavePlayer::SaveSelectPlayer(engine::World& world, int32_t index) { store(world).setInt(KeyIndexPlayer, index); }
int32_t SavePlayer::LoadSelectEnemy(engine::World& world) { return store(world).getInt(KeyIndexEnemy, 0); }
void SavePlayer::SaveSelectEnemy(engine::World& world, int32_t index) { store(world).setInt(KeyIndexEnemy, index); }
std::string SavePlayer::LoadCurrentSelectStage(engine::World& world) { return store(world).getText(KeyCurrentStageName, ""); }
void SavePlayer::SaveCurrentSelectStage(engine::World& world, const std::string& stageName) { store(world).setText(KeyCurrentStageName, stageName); }

// The stage name itself is the key, in the same space as the fixed keys: a stage called "MyMoney"
// would read the player's money as its pass value, which is the clash isFixedKey detects.
int32_t SavePlayer::LoadStagePass(engine::World& world, const std::string& stageName) { return store(world).getInt(stageName, 0); }

void SavePlayer::SaveStagePass(engine::World& world, const std::string& stageName, int32_t value) {
    store(world).transaction([&] {
        // Only the first nonzero value sticks: after 1 is stored, a later call with 0 or 2 leaves
        // 1. The test and the write share a transaction so that no other write can land between
        // them.
        if (store(world).getInt(stageName, 0) == 0) store(world).setInt(stageName, value);
    });
}
