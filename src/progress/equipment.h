#pragma once
// The equipment of a character that wears items (the player's fighter, the main menu's character,
// the shop's preview): shows the visual piece of each equipped item and sums the items' bonuses
// into the character's Status.
#include <string>
#include <vector>

#include "core/vocabulary.h"
#include "platform/scene/component.h"
#include "platform/scene/registry.h"

class Equipment : public engine::Component {
public:
    /// An item id and the part of the character model that shows it.
    struct EquipmentObject {
        std::string itemID;
        engine::ObjectRef itemObject;
        static void describe(engine::RecordBuilder<EquipmentObject>& r);
    };

    // Designer-set pieces, per slot.
    std::vector<EquipmentObject> equipmentHeadList;
    std::vector<EquipmentObject> equipmentUpperBodyList;
    std::vector<EquipmentObject> equipmentLowerBodyList;
    std::vector<EquipmentObject> equipmentOneHandList;
    std::vector<EquipmentObject> equipmentTwoHandList;
    std::vector<EquipmentObject> equipmentSheildList;
    // Filled by LoadEquipment from the save store.
    std::string itemID_Head;
    std::string itemID_Upper_Body;
    std::string itemID_Lower_Body;
    std::string itemID_One_Hand;
    std::string itemID_Two_Hand;
    std::string itemID_Sheild;
    engine::Ref<Status> status;

    /// Reads the six equipped ids, shows their pieces (hiding all others) and, when the object has
    /// a Status, computes its stats from the items (currentHp = hp).
    void LoadEquipment();
    /// Hides the piece of every entry, in list order.
    void DisableEquipment(const std::vector<EquipmentObject>& equipmentList);
    /// Shows the piece of the first entry whose id equals `itemID` exactly; later entries are not examined.
    void ActiveEquipment(const std::vector<EquipmentObject>& equipmentList, const std::string& itemID);

    static void describe(engine::TypeBuilder<Equipment>& t);

private:
    void GetStatus();
};
