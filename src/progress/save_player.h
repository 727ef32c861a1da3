#pragma once
// The save module: every piece of the player's progress, read from and written to the saved
// settings store of the world it is given (world.store()) at the moment of the call; equipping
// also reads that world's item catalogue. No state of its own.
//
// Keys: "MyMoney", "Reward", "Inventory" (owned ids joined by ","), "Init", the six slot keys
// "ItemID_Head", "ItemID_Upper_Body", "ItemID_Lower_Body", "ItemID_One_Hand", "ItemID_Two_Hand",
// "ItemID_Sheild", "IndexPlayer", "IndexEnemy", "CurrentStageName", one integer key per stage
// (the stage's name), and the stat bases "hpBase", "attackBase", "defenseBase".
// Stage names reach the store only as bound parameters of its statements.
#include <cstdint>
#include <string>

#include "progress/equipment_data.h"

namespace engine {
class World;
}

class SavePlayer {
public:
    // Fixed keys of the store.
    static constexpr const char* KeyMoney = "MyMoney";
    static constexpr const char* KeyReward = "Reward";
    static constexpr const char* KeyInventory = "Inventory";
    /// Separates the ids in the inventory text, so no item id may hold it.
    static constexpr char InventorySeparator = ',';
    static constexpr const char* KeyInit = "Init";
    static constexpr const char* KeyItemHead = "ItemID_Head";
    static constexpr const char* KeyItemUpperBody = "ItemID_Upper_Body";
    static constexpr const char* KeyItemLowerBody = "ItemID_Lower_Body";
    static constexpr const char* KeyItemOneHand = "ItemID_One_Hand";
    static constexpr const char* KeyItemTwoHand = "ItemID_Two_Hand";
    static constexpr const char* KeyItemSheild = "ItemID_Sheild";
    static constexpr const char* KeyIndexPlayer = "IndexPlayer";
    static constexpr const char* KeyIndexEnemy = "IndexEnemy";
    static constexpr const char* KeyCurrentStageName = "CurrentStageName";
    static constexpr const char* KeyHpBase = "hpBase";
    static constexpr const char* KeyAttackBase = "attackBase";
    static constexpr const char* KeyDefenseBase = "defenseBase";
    // What a fresh store wears.
    static constexpr const char* DefaultHead = "H0001";
    static constexpr const char* DefaultUpperBody = "UB0001";
    static constexpr const char* DefaultLowerBody = "LB0001";
    static constexpr const char* DefaultOneHand = "1H0001";

    /// True when `key` is one of the fixed keys above (stage names must differ from them).
    static bool isFixedKey(const std::string& key);
    /// The slot key of an item type; nullptr for a type outside the enumeration.
    static const char* slotKey(TypeEquiptment type);

    /// "MyMoney", default 0.
    static int32_t LoadMoney(engine::World& world);
    /// Writes "MyMoney".
    static void SaveMoney(engine::World& world, int32_t money);
    /// "Reward", default 0: the money reward of the stage being played.
    static int32_t LoadReward(engine::World& world);
    /// Writes "Reward".
    static void SaveReward(engine::World& world, int32_t money);
    /// `money` + `reward` for a win: held at the largest 32-bit value (with an error line) instead
    /// of wrapping; a negative reward adds nothing (with an error line), so a win never costs money.
    static int32_t MoneyAfterReward(int32_t money, int32_t reward);

    /// "Inventory", default "": owned ids in order of acquisition, joined by ",".
    static std::string LoadItemInventory(engine::World& world);
    /// Appends `itemID` to the inventory (even when already owned).
    static void SaveItemInventory(engine::World& world, const std::string& itemID);
    /// True when some comma-separated piece of the inventory equals `itemID` exactly
    /// (the empty inventory is one empty piece, so it "holds" the empty id).
    static bool CheckExistItem(engine::World& world, const std::string& itemID);
    /// True when `itemID` is the id equipped in the slot of its type.
    static bool CheckUseItem(engine::World& world, const std::string& itemID);
    /// Equips `itemID` in the slot of its catalogue type (logs "SaveSelectItem : " + id). An id the
    /// catalogue lacks is not written anywhere. Ownership is the caller's test.
    static void SaveSelectItem(engine::World& world, const std::string& itemID);
    /// If the money reaches `price`: takes it, adds the item to the inventory and equips it, all in
    /// one store transaction that also reads the money; otherwise changes nothing. A negative price
    /// is refused with an error line: a purchase never pays the buyer.
    static void SaveBuyItem(engine::World& world, const std::string& itemID, int32_t price);

    /// The slot keys with their defaults ("H0001", "UB0001", "LB0001", "1H0001", "", "").
    static std::string LoadItemID_Head(engine::World& world);
    static std::string LoadItemID_UpperBody(engine::World& world);
    static std::string LoadItemID_LowerBody(engine::World& world);
    static std::string LoadItemID_OneHand(engine::World& world);
    static std::string LoadItemID_TwoHand(engine::World& world);
    static std::string LoadItem_Sheild(engine::World& world);
    /// Write the slot keys.
    static void SaveItemID_Head(engine::World& world, const std::string& itemID);
    static void SaveItemID_UpperBody(engine::World& world, const std::string& itemID);
    static void SaveItemID_LowerBody(engine::World& world, const std::string& itemID);
    static void SaveItemID_OneHand(engine::World& world, const std::string& itemID);
    static void SaveItemID_TwoHand(engine::World& world, const std::string& itemID);
    static void SaveItemID_Sheild(engine::World& world, const std::string& itemID);

    /// "IndexPlayer", default 0.
    static int32_t LoadSelectPlayer(engine::World& world);
    /// Writes "IndexPlayer".
    static void SaveSelectPlayer(engine::World& world, int32_t index);
    /// "IndexEnemy", default 0.
    static int32_t LoadSelectEnemy(engine::World& world);
    /// Writes "IndexEnemy".
    static void SaveSelectEnemy(engine::World& world, int32_t index);
    /// "CurrentStageName", default "".
    static std::string LoadCurrentSelectStage(engine::World& world);
    /// Writes "CurrentStageName".
    static void SaveCurrentSelectStage(engine::World& world, const std::string& stageName);
    /// The integer under the stage's name, default 0 (1 once passed).
    static int32_t LoadStagePass(engine::World& world, const std::string& stageName);
    /// Writes `value` under the stage's name only while it reads 0: a passed stage stays passed.
    static void SaveStagePass(engine::World& world, const std::string& stageName, int32_t value);
};
