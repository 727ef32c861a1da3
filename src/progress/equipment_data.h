#pragma once
// The item catalogue: every item the player can own, buy or equip, loaded by each world from its
// data asset "EquipmentDataSetting" (assets/Resources/EquipmentDataSetting.json) on first use and
// then only read; the world keeps it for its lifetime. The rest of the game refers to items by id
// and asks GetItemWithID of its world for their records.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/scene/registry.h"

namespace engine {
class World;
}

/// An item's type, which is also the equipment slot it occupies.
enum class TypeEquiptment : int32_t {
    OneHandWeapon = 0,
    TwoHandWeapon = 1,
    Shield = 2,
    TopArmor = 3,
    LowArmor = 4,
    Helm = 5,
};
SD_ENUM_NAMES(TypeEquiptment, "OneHandWeapon", "TwoHandWeapon", "Shield", "TopArmor", "LowArmor", "Helm");

/// The catalogue: eight parallel arrays, entry i of each belonging to item i.
class EquipmentData {
public:
    /// One item's record, copied out of the arrays.
    struct EquipmentList {
        int32_t index = 0;  // position in the catalogue (filled by GetEquipmentListWithType)
        std::string itemID;
        std::string itemName;
        int32_t hp = 0;
        int32_t attack = 0;
        int32_t defense = 0;
        int32_t block = 0;
        int32_t price = 0;
        TypeEquiptment typeEquipment = TypeEquiptment::OneHandWeapon;
        friend bool operator==(const EquipmentList&, const EquipmentList&) = default;
    };

    /// The record of `itemID` in `world`'s catalogue; the empty id gives the empty record without
    /// consulting the catalogue. An id the catalogue lacks logs an error naming it and gives the
    /// empty record. With repeated ids the lowest position wins.
    static EquipmentList GetItemWithID(engine::World& world, const std::string& itemID);
    /// `world`'s catalogue, which the world keeps from the first use on; an asset that cannot be
    /// loaded logs an error naming the file and leaves that world an empty one. A world forgets
    /// it with world.forget<EquipmentData>() (a test that rewrote the asset), and loads it again
    /// on the next use.
    static EquipmentData& Instance(engine::World& world);

    /// Records of every item of one type, in catalogue order, with `index` set.
    std::vector<EquipmentList> GetEquipmentListWithType(TypeEquiptment _typequipment) const;
    /// Appends a blank item ("[Enter ID]", "[Enter Name]", zeros) of the type `selectList`.
    void AddItem();
    /// Removes item `_index`; a position at or past the end changes nothing; a negative one throws
    /// std::out_of_range before anything changes.
    void DeleteItem(int32_t _index);

    // The arrays themselves (not copies); a setter given the array already held does nothing.
    std::vector<std::string>& ItemID() { return itemID; }
    void ItemID(const std::vector<std::string>& value) { assignArray(itemID, value); }
    std::vector<std::string>& ItemName() { return itemName; }
    void ItemName(const std::vector<std::string>& value) { assignArray(itemName, value); }
    std::vector<int32_t>& Hp() { return hp; }
    void Hp(const std::vector<int32_t>& value) { assignArray(hp, value); }
    std::vector<int32_t>& Attack() { return attack; }
    void Attack(const std::vector<int32_t>& value) { assignArray(attack, value); }
    std::vector<int32_t>& Defense() { return defense; }
    void Defense(const std::vector<int32_t>& value) { assignArray(defense, value); }
    std::vector<int32_t>& Block() { return block; }
    void Block(const std::vector<int32_t>& value) { assignArray(block, value); }
    std::vector<TypeEquiptment>& TypeEquipments() { return typeEquipment; }
    void TypeEquipments(const std::vector<TypeEquiptment>& value) { assignArray(typeEquipment, value); }
    std::vector<int32_t>& Price() { return price; }
    void Price(const std::vector<int32_t>& value) { assignArray(price, value); }
    /// The type the editing tool has selected; AddItem gives new items this type.
    TypeEquiptment selectList_Val() const { return selectList; }
    void selectList_Val(TypeEquiptment value) { selectList = value; }

    /// Reads a catalogue from its JSON form (the nine stored fields); throws engine::LoadError
    /// naming `file` and the field when the data is malformed or the arrays differ in length.
    static std::unique_ptr<EquipmentData> fromJson(const engine::Json& json, const std::string& file);
    /// The JSON form that fromJson reads (what the editing tool saves).
    /// The stored form, its fields in the catalogue file's order (selectList, itemID, itemName,
    /// hp, attack, defense, block, typeEquipment, price), so a written catalogue diffs cleanly.
    nlohmann::ordered_json toJson() const;
    /// Breaches of the catalogue's invariants: arrays of different lengths, empty or repeated
    /// ids, types outside the enumeration. Empty when sound.
    std::vector<std::string> contentProblems() const;
    /// Loads the asset from `world`'s assets and lists its problems, the four default equipped
    /// items (present, of their slot's type) included; for the content check.
    static std::vector<std::string> checkAsset(const engine::World& world);
    /// True when the asset could not be loaded and this is the empty stand-in (every item lookup
    /// then finds nothing, and a fighter wears no stats).
    bool unreadable() const { return unreadable_; }

private:
    template <class T> static void assignArray(std::vector<T>& held, const std::vector<T>& value) {
        if (&held != &value) held = value;
    }
    EquipmentList recordAt(size_t i) const;
    static std::unique_ptr<EquipmentData> load(engine::World& world);

    bool unreadable_ = false;  // the asset could not be loaded: this is the empty stand-in
    static constexpr const char* EquipmentDataSettingAssetName = "EquipmentDataSetting";
    static constexpr const char* EquipmentDataSettingPath = "Resources";
    // The editing tool's file extension; the game loads the JSON form by name.
    static constexpr const char* EquipmentDataSettingAssetExtension = ".asset";

    TypeEquiptment selectList = TypeEquiptment::OneHandWeapon;
    std::vector<std::string> itemID;
    std::vector<std::string> itemName;
    std::vector<int32_t> hp;
    std::vector<int32_t> attack;
    std::vector<int32_t> defense;
    std::vector<int32_t> block;
    std::vector<TypeEquiptment> typeEquipment;
    std::vector<int32_t> price;
};
