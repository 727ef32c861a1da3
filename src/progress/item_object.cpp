/*
 * Handles the choice of an item button in two steps: the open shop is told the item's id, then the
 * catalogue type of that id picks which list of pieces changes on the shop's preview character.
 * Without a shop instance it logs an error and does neither.
 */
#include "progress/item_object.h"

#include "platform/scene/describe.h"
#include "platform/base/log.h"
#include "progress/equipment.h"
#include "progress/equipment_data.h"
#include "progress/shop_manager.h"

void ItemObject::SelectItem() {
    ShopManager* shop = ShopManager::instance;
    if (!shop) {
        engine::logError("ItemObject: no shop is open for \"" + gameObject().path() + "\"");
        return;
    }
    shop->GetDataItem(itemID);

    Equipment& preview = *shop->equipmentCharacter;
    std::vector<Equipment::EquipmentObject>* pieces = nullptr;
    // An id the catalogue lacks comes back as the empty record, whose type is OneHandWeapon, so
    // the one-hand list is then the one picked.
    switch (EquipmentData::GetItemWithID(world(), itemID).typeEquipment) {
        case TypeEquiptment::OneHandWeapon: pieces = &preview.equipmentOneHandList; break;
        case TypeEquiptment::TwoHandWeapon: pieces = &preview.equipmentTwoHandList; break;
        case TypeEquiptment::Shield: pieces = &preview.equipmentSheildList; break;
        case TypeEquiptment::TopArmor: pieces = &preview.equipmentUpperBodyList; break;
        case TypeEquiptment::LowArmor: pieces = &preview.equipmentLowerBodyList; break;
        case TypeEquiptment::Helm: pieces = &preview.equipmentHeadList; break;
    }
    if (!pieces) return;  // a type outside the six slots
    // Only what the preview shows changes: nothing is saved and the stats stay as they were.
    preview.DisableEquipment(*pieces);
    // Both calls get the same list, so this step hands over no pieces of another slot.
    preview.ActiveEquipment(*pieces, itemID);
}

void ItemObject::describe(engine::TypeBuilder<ItemObject>& t) {
    t.field("itemID", &ItemObject::itemID).required().names(engine::NameKind::Item).op("SelectItem", &ItemObject::SelectItem);
}
SD_REGISTER_COMPONENT(ItemObject);
