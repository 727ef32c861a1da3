/*
 * Shows the shop from two sources, the item table and the save, and keeps only the selected id
 * (`itemIdSelect`) of its own. Buying and using write to the save first, then run `LoadData` and
 * `GetDataItem` again, so the money, the preview character and the buttons are read back and not
 * adjusted by hand. Tabs switch which list is active and leave the selection as it is. Leaving
 * runs as a routine over several frames, which darkens the screen before the next scene is loaded.
 */
#include "progress/shop_manager.h"

#include "platform/systems/audio.h"
#include "platform/scene/describe.h"
#include "platform/base/log.h"
#include "progress/equipment.h"
#include "progress/equipment_data.h"
#include "progress/save_player.h"

ShopManager* ShopManager::instance = nullptr;

void ShopManager::start() {
    instance = this;
    LoadData();
    SetItemListStart();
}

// A destroyed shop must not stay reachable: the pointer would dangle.
void ShopManager::onDestroy() {
    // A newer shop may have started before this one is destroyed; the comparison keeps this one
    // from clearing the newer shop's pointer.
    if (instance == this) instance = nullptr;
}

void ShopManager::LoadData() {
    text_Money->text = "$" + std::to_string(SavePlayer::LoadMoney(world()));
    // Wearing the saved equipment again drops every try-on.
    equipmentCharacter->LoadEquipment();
}

// The head tab opens first, while the panel shows `defaultItemID` whichever group that item
// belongs to.
void ShopManager::SetItemListStart() {
    showOnlyGroup(itemList_Head);
    GetDataItem(defaultItemID);
}

// Chooses the buttons from the save: an item not owned shows BUY and its price, an owned one shows
// use, and an item already worn shows neither button.
void ShopManager::GetDataItem(const std::string& itemID) {
    const EquipmentData::EquipmentList item = EquipmentData::GetItemWithID(world(), itemID);
    if (SavePlayer::CheckExistItem(world(), itemID)) {
        btnBuy->setActive(false);
        priceRootObject->setActive(false);
        btnUse->setActive(!SavePlayer::CheckUseItem(world(), itemID));
    } else {
        btnBuy->setActive(true);
        priceRootObject->setActive(true);
        btnUse->setActive(false);
    }
    // Filled whether shown or not; the plus sign stays in front of negative bonuses too.
    text_ItemName->text = item.itemName;
    text_Price->text = "$" + std::to_string(item.price);
    // The sign is fixed text, so a bonus of 10 reads "HP : +10" and one of -5 reads "HP : +-5".
    text_Hp->text = "HP : +" + std::to_string(item.hp);
    text_Attack->text = "Attack : +" + std::to_string(item.attack);
    text_Defense->text = "Defense : +" + std::to_string(item.defense);
    text_Block->text = "Block : +" + std::to_string(item.block);
    // Assigned last because the buy and use handlers pass `itemIdSelect` itself as `itemID`; in
    // that case this assigns the string to itself and changes nothing.
    itemIdSelect = itemID;
}

void ShopManager::ButtonBuyItem() {
    const int32_t price = EquipmentData::GetItemWithID(world(), itemIdSelect).price;
    // Taken before the purchase, as the outcome is read from the change in the saved inventory. An
    // unchanged inventory means no sound, yet the panel is refreshed either way.
    const std::string ownedBefore = SavePlayer::LoadItemInventory(world());
    SavePlayer::SaveBuyItem(world(), itemIdSelect, price);
    // The purchase's sound only when it went through (the item joined the inventory).
    if (SavePlayer::LoadItemInventory(world()) != ownedBefore) world().system<engine::AudioSystem>().playInterface("Purchase");
    LoadData();
    GetDataItem(itemIdSelect);
}

// Makes no ownership check of its own; `GetDataItem` offers the use button only for an item that
// is owned and not worn.
void ShopManager::ButtonUseItem() {
    SavePlayer::SaveSelectItem(world(), itemIdSelect);
    engine::log(itemIdSelect);
    LoadData();
    GetDataItem(itemIdSelect);
}

void ShopManager::showOnlyGroup(const engine::ObjectRef& group) {
    // Groups are matched by address, so `group` must be one of these six members. A copy of one
    // would match none of them and leave all six lists hidden.
    for (const engine::ObjectRef* g : {&itemList_Head, &itemList_UpperBody, &itemList_LowerBody, &itemList_1Hand,
                                       &itemList_2Hand, &itemList_Shield})
        (*g)->setActive(g == &group);
}

void ShopManager::ButtonItemListHead() { showOnlyGroup(itemList_Head); }
void ShopManager::ButtonItemListUpperBody() { showOnlyGroup(itemList_UpperBody); }
void ShopManager::ButtonItemListLowerBody() { showOnlyGroup(itemList_LowerBody); }
void ShopManager::ButtonItemList1Hand() { showOnlyGroup(itemList_1Hand); }
void ShopManager::ButtonItemList2Hand() { showOnlyGroup(itemList_2Hand); }
void ShopManager::ButtonItemListShield() { showOnlyGroup(itemList_Shield); }

void ShopManager::ButtonBack() { startRoutine(FadeScreenToBlack(0, sceneNameBack)); }
void ShopManager::FadeBlack(float deley, std::string sceneName) {
    startRoutine(FadeScreenToBlack(deley, std::move(sceneName)));
}

// Both parameters are taken by value because the routine goes on after its caller has returned; a
// reference could dangle by the time the scene is loaded.
engine::Routine ShopManager::FadeScreenToBlack(float deley, std::string sceneName) {
    co_await engine::seconds(deley);
    blackSceen->gameObject().setAsLastSibling();
    while (blackSceen->color.a < 1) {
        // `speedFade` is alpha per second: at 2, a clear image turns opaque in about half a
        // second. The step is scaled by `deltaTime`, so the fade gains nothing while that is 0.
        blackSceen->color.a += speedFade * world().time().deltaTime;
        co_await engine::nextFrame();
    }
    world().loadScene(sceneName);
}

// `speedFade` is declared positive because the fade loop ends only if its steps add alpha.
void ShopManager::describe(engine::TypeBuilder<ShopManager>& t) {
    t.field("text_Money", &ShopManager::text_Money).required()
        .field("text_ItemName", &ShopManager::text_ItemName).required()
        .field("text_Price", &ShopManager::text_Price).required()
        .field("text_Hp", &ShopManager::text_Hp).required()
        .field("text_Attack", &ShopManager::text_Attack).required()
        .field("text_Defense", &ShopManager::text_Defense).required()
        .field("text_Block", &ShopManager::text_Block).required()
        .field("blackSceen", &ShopManager::blackSceen).required()
        .field("speedFade", &ShopManager::speedFade).positive()
        .field("defaultItemID", &ShopManager::defaultItemID).required().names(engine::NameKind::Item)
        .field("sceneNameBack", &ShopManager::sceneNameBack).required().names(engine::NameKind::Scene)
        .field("equipmentCharacter", &ShopManager::equipmentCharacter).required()
        .field("priceRootObject", &ShopManager::priceRootObject).required()
        .field("btnBuy", &ShopManager::btnBuy).required()
        .field("btnUse", &ShopManager::btnUse).required()
        .field("itemList_Head", &ShopManager::itemList_Head).required()
        .field("itemList_UpperBody", &ShopManager::itemList_UpperBody).required()
        .field("itemList_LowerBody", &ShopManager::itemList_LowerBody).required()
        .field("itemList_1Hand", &ShopManager::itemList_1Hand).required()
        .field("itemList_2Hand", &ShopManager::itemList_2Hand).required()
        .field("itemList_Shield", &ShopManager::itemList_Shield).required()
        .state("itemIdSelect", &ShopManager::itemIdSelect)
        .op("GetDataItem", &ShopManager::GetDataItem)
        .op("ButtonBuyItem", &ShopManager::ButtonBuyItem)
        .op("ButtonUseItem", &ShopManager::ButtonUseItem)
        .op("ButtonItemListHead", &ShopManager::ButtonItemListHead)
        .op("ButtonItemListUpperBody", &ShopManager::ButtonItemListUpperBody)
        .op("ButtonItemListLowerBody", &ShopManager::ButtonItemListLowerBody)
        .op("ButtonItemList1Hand", &ShopManager::ButtonItemList1Hand)
        .op("ButtonItemList2Hand", &ShopManager::ButtonItemList2Hand)
        .op("ButtonItemListShield", &ShopManager::ButtonItemListShield)
        .op("ButtonBack", &ShopManager::ButtonBack);
}
SD_REGISTER_COMPONENT(ShopManager);
