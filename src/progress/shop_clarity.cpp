/*
 * Makes the state of the shop visible: what is selected, worn, owned and affordable, and how the
 * selected item compares with the one worn in its slot. On start it adds a tag and a frame to
 * every item button, then Refresh redraws everything from the shop's selection, the save module
 * and the catalogue. Refresh holds no earlier result, so it has to run again after a selection,
 * purchase, equip or tab change for the display to follow.
 */
#include "progress/shop_clarity.h"

#include "platform/scene/world.h"
#include "progress/equipment_data.h"
#include "progress/item_object.h"
#include "progress/save_player.h"
#include "progress/shop_manager.h"
#include "platform/scene/describe.h"

namespace {

// The id worn in the slot of `type`, as the save module reads it (with its defaults).
std::string wornIn(engine::World& world, TypeEquiptment type) {
    switch (type) {
        case TypeEquiptment::OneHandWeapon: return SavePlayer::LoadItemID_OneHand(world);
        case TypeEquiptment::TwoHandWeapon: return SavePlayer::LoadItemID_TwoHand(world);
        case TypeEquiptment::Shield: return SavePlayer::LoadItem_Sheild(world);
        case TypeEquiptment::TopArmor: return SavePlayer::LoadItemID_UpperBody(world);
        case TypeEquiptment::LowArmor: return SavePlayer::LoadItemID_LowerBody(world);
        case TypeEquiptment::Helm: return SavePlayer::LoadItemID_Head(world);
    }
    // Only a type outside the enumeration gets here; the empty id then looks up as the empty
    // record.
    return {};
}

}  // namespace

void ShopClarity::start() {
    // An "EQUIPPED" tag on the right end of every item button, shown for the worn item.
    std::vector<ItemObject*> items;
    // Inactive buttons are included because the item groups of closed tabs are switched off, and
    // their buttons need tags for when the tab opens.
    world().findAll(items, /*includeInactive=*/true);
    for (ItemObject* item : items) {
        engine::GameObject& tag = world().createObject("Equipped", &item->gameObject());
        engine::RectTransform& r = tag.rect();
        r.anchorMin = {0, 0};
        r.anchorMax = {1, 1};
        r.pivot = {0.5f, 0.5f};
        r.sizeDelta = {-44, -12};
        auto& text = tag.addComponent<engine::Text>();
        text.text = "EQUIPPED";
        text.fontSize = 18;
        text.color = gainColor;
        text.alignment = engine::TextAlign::LowerRight;
        engine::GameObject& frame = world().createObject("Selected", &item->gameObject());
        engine::RectTransform& f = frame.rect();
        f.anchorMin = {0, 0};
        f.anchorMax = {1, 1};
        f.pivot = {0.5f, 0.5f};
        f.sizeDelta = {6, 6};
        auto& image = frame.addComponent<engine::Image>();
        image.sprite = selectedFrame;
        image.raycastTarget = false;
        tags_.push_back({&tag, &frame, item->itemID});
    }
    // Has to follow the loop: the buttons are marked by walking tags_, which is complete only now.
    Refresh();
}

void ShopClarity::markItemButtons(const std::string& selected) {
    for (const Tag& t : tags_) {
        if (engine::GameObject* o = t.object.get()) {
            const bool worn = SavePlayer::CheckUseItem(world(), t.itemID);
            // A worn item counts as owned even when the inventory lacks it, as can happen with the
            // default gear that a slot reports before anything is saved there.
            const bool owned = worn || SavePlayer::CheckExistItem(world(), t.itemID);
            o->setActive(owned);
            if (auto* text = o->getComponent<engine::Text>()) {
                text->text = worn ? "EQUIPPED" : "OWNED";
                text->color = worn ? gainColor : ownedColor;
            }
        }
        // The empty selection is ruled out first, so a button with an empty id is not framed when
        // nothing is selected.
        if (engine::GameObject* f = t.frame.get()) f->setActive(!selected.empty() && t.itemID == selected);
    }
}

void ShopClarity::showChange(engine::Text* label, int32_t selected, int32_t worn, bool show) {
    if (!label) return;
    if (!show) {
        label->text.clear();
        return;
    }
    // 64-bit: two 32-bit bonuses can be a whole 32-bit range apart.
    const int64_t change = static_cast<int64_t>(selected) - worn;
    // Negative numbers bring their own sign, so only the others get a plus: 8 against a worn 5
    // shows "+3", 5 against 8 shows "-3", and equal values show "+0" in sameColor.
    label->text = (change >= 0 ? "+" : "") + std::to_string(change);
    label->color = change > 0 ? gainColor : change < 0 ? lossColor : sameColor;
}

void ShopClarity::Refresh() {
    ShopManager* s = shop.get();
    // Without a shop there is no selection to read, so the display stays as it was.
    if (!s) return;
    const std::string& id = s->selectedItem();
    const EquipmentData::EquipmentList item = EquipmentData::GetItemWithID(world(), id);
    // The test for an empty id is needed because CheckExistItem finds the empty id in an empty
    // inventory, which would make "nothing selected" count as owned.
    const bool owned = !id.empty() && SavePlayer::CheckExistItem(world(), id);
    const bool worn = owned && SavePlayer::CheckUseItem(world(), id);

    const int32_t money = SavePlayer::LoadMoney(world());
    // An owned item is never short of money, whatever its price. With nothing selected the empty
    // record's price is 0, so a balance of 0 or more leaves the button on "BUY".
    const bool short_ = !owned && money < item.price;
    if (buyImage) buyImage->color = short_ ? disabledColor : buyColor;
    // Shows the missing amount, so price 500 with money 120 gives "Need $380"; the subtraction is
    // done in 64 bits so it cannot overflow.
    if (buyLabel) buyLabel->text = short_ ? "Need $" + std::to_string(static_cast<int64_t>(item.price) - money) : "BUY";
    if (engine::GameObject* mark = equippedMark.get()) mark->setActive(worn);
    if (engine::Text* slot = slotLabel.get()) {
        // Converted to an unsigned index, a negative type becomes a huge number, so the single
        // upper bound below rejects values off either end.
        const auto index = static_cast<size_t>(item.typeEquipment);
        slot->text = id.empty() || index >= slotNames.size() ? std::string() : slotNames[index];
    }

    const std::string wornId = id.empty() ? std::string() : wornIn(world(), item.typeEquipment);
    // An empty slot gives a record of zeros, so the selected item's full bonus appears as the
    // change: a shield with block 10 and no shield worn shows "+10".
    const EquipmentData::EquipmentList current = EquipmentData::GetItemWithID(world(), wornId);
    const bool compare = !id.empty() && !worn;
    showChange(changeHp.get(), item.hp, current.hp, compare);
    showChange(changeAttack.get(), item.attack, current.attack, compare);
    showChange(changeDefense.get(), item.defense, current.defense, compare);
    showChange(changeBlock.get(), item.block, current.block, compare);

    // The order is a contract with the scene data: tabs[i] is coloured by groups[i], so the tabs
    // must be listed as head, upper body, lower body, one-hand, two-hand, shield.
    const engine::ObjectRef* groups[] = {&s->itemList_Head,  &s->itemList_UpperBody, &s->itemList_LowerBody,
                                         &s->itemList_1Hand, &s->itemList_2Hand,     &s->itemList_Shield};
    // The 6 is the length of groups and must change with it; a shorter tabs list is fine and extra
    // tabs are left uncoloured.
    for (size_t i = 0; i < tabs.size() && i < 6; ++i) {
        engine::Image* tab = tabs[i].get();
        const engine::GameObject* group = groups[i]->get();
        if (tab) tab->color = group && group->activeSelf() ? openTabColor : tabColor;
    }
    markItemButtons(id);
}

void ShopClarity::describe(engine::TypeBuilder<ShopClarity>& t) {
    // Only the shop is required. The object, image and label references may be left unset, which
    // is why Refresh and showChange test each one before using it.
    t.field("shop", &ShopClarity::shop).required()
        .field("buyImage", &ShopClarity::buyImage)
        .field("buyLabel", &ShopClarity::buyLabel)
        .field("equippedMark", &ShopClarity::equippedMark)
        .field("slotLabel", &ShopClarity::slotLabel)
        .field("slotNames", &ShopClarity::slotNames)
        .field("selectedFrame", &ShopClarity::selectedFrame)
        .field("changeHp", &ShopClarity::changeHp)
        .field("changeAttack", &ShopClarity::changeAttack)
        .field("changeDefense", &ShopClarity::changeDefense)
        .field("changeBlock", &ShopClarity::changeBlock)
        .field("tabs", &ShopClarity::tabs)
        .field("tabColor", &ShopClarity::tabColor)
        .field("openTabColor", &ShopClarity::openTabColor)
        .field("buyColor", &ShopClarity::buyColor)
        .field("disabledColor", &ShopClarity::disabledColor)
        .field("gainColor", &ShopClarity::gainColor)
        .field("lossColor", &ShopClarity::lossColor)
        .field("sameColor", &ShopClarity::sameColor)
        .field("ownedColor", &ShopClarity::ownedColor)
        .op("Refresh", &ShopClarity::Refresh);
}
SD_REGISTER_COMPONENT(ShopClarity);
