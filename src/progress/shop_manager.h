#pragma once
// The shop: the money, a preview character, six groups of item buttons switched by tabs, and a
// detail panel for the selected item with buy and use buttons.
#include <string>

#include "platform/scene/registry.h"
#include "platform/systems/ui.h"

class Equipment;

class ShopManager : public engine::Component {
public:
    engine::Ref<engine::Text> text_Money;
    engine::Ref<engine::Text> text_ItemName;
    engine::Ref<engine::Text> text_Price;
    engine::Ref<engine::Text> text_Hp;
    engine::Ref<engine::Text> text_Attack;
    engine::Ref<engine::Text> text_Defense;
    engine::Ref<engine::Text> text_Block;
    engine::Ref<engine::Image> blackSceen;
    float speedFade = 0;
    std::string defaultItemID;
    std::string sceneNameBack;
    engine::Ref<Equipment> equipmentCharacter;
    engine::ObjectRef priceRootObject;
    engine::ObjectRef btnBuy;
    engine::ObjectRef btnUse;
    engine::ObjectRef itemList_Head;
    engine::ObjectRef itemList_UpperBody;
    engine::ObjectRef itemList_LowerBody;
    engine::ObjectRef itemList_1Hand;
    engine::ObjectRef itemList_2Hand;
    engine::ObjectRef itemList_Shield;
    static ShopManager* instance;  // the shop started last; null once that shop is gone

    void start() override;
    void onDestroy() override;

    /// Shows the item in the detail panel (name, price, bonuses, buy or use) and selects it.
    void GetDataItem(const std::string& itemID);
    /// Buy button: buys the selected item if the money suffices, then refreshes.
    void ButtonBuyItem();
    /// Use button: equips the selected item, then refreshes.
    void ButtonUseItem();
    /// Tab buttons: each shows its group of item buttons and hides the five others.
    void ButtonItemListHead();
    void ButtonItemListUpperBody();
    void ButtonItemListLowerBody();
    void ButtonItemList1Hand();
    void ButtonItemList2Hand();
    void ButtonItemListShield();
    /// Back button: fades out to `sceneNameBack`.
    void ButtonBack();
    /// Fades out to `sceneName` after `deley` seconds.
    void FadeBlack(float deley, std::string sceneName);
    /// The item shown in the detail panel ("" before the first selection).
    const std::string& selectedItem() const { return itemIdSelect; }

    static void describe(engine::TypeBuilder<ShopManager>& t);

private:
    void LoadData();
    void SetItemListStart();
    void showOnlyGroup(const engine::ObjectRef& group);
    engine::Routine FadeScreenToBlack(float deley, std::string sceneName);

    std::string itemIdSelect;
};
