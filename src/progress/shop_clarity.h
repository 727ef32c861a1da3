#pragma once
// What the shop's panels tell at a glance, beside the shop's own logic (which stays as it is): a
// BUY button drawn disabled with "Need $N" while the money is short (a tap still does what BUY
// does: nothing is bought), "EQUIPPED" on the item worn in its slot (on its list button and in the
// detail panel) and "OWNED" on a list button of an item owned but not worn, a frame around the
// list button of the selected item, the selected item's slot named on the detail panel (the
// selection stays when the tab changes, so the panel says which slot BUY is for), the open tab
// highlighted, and each bonus's change against the worn item ("+10" in green, "-5" in red). Bound after the shop's operations on the same buttons (`Refresh`), and run
// once when started, after the shop.
#include <string>
#include <vector>

#include "platform/scene/registry.h"
#include "platform/systems/ui.h"

class ShopManager;

class ShopClarity : public engine::Component {
public:
    engine::Ref<ShopManager> shop;
    engine::Ref<engine::Image> buyImage;
    engine::Ref<engine::Text> buyLabel;
    engine::ObjectRef equippedMark;  // the detail panel's "EQUIPPED", shown for the worn item
    engine::Ref<engine::Text> slotLabel;  // the detail panel's name of the selected item's slot
    /// The name of each slot on slotLabel, in the order of TypeEquiptment's values.
    std::vector<std::string> slotNames{"One-hand weapon", "Two-hand weapon", "Shield", "Upper body", "Lower body", "Head"};
    engine::Sprite selectedFrame{"frame"};  // drawn around the selected item's list button
    /// The change of each bonus against the worn item: hit points, attack, defence, block.
    engine::Ref<engine::Text> changeHp, changeAttack, changeDefense, changeBlock;
    /// The six tab buttons, in the order of the shop's groups (head, upper body, lower body,
    /// one-hand, two-hand, shield).
    std::vector<engine::Ref<engine::Image>> tabs;
    engine::Color tabColor{0.55f, 0.55f, 0.6f, 1}, openTabColor{1, 1, 1, 1};
    engine::Color buyColor{1, 1, 1, 1}, disabledColor{0.45f, 0.45f, 0.45f, 0.8f};
    engine::Color gainColor{0.35f, 0.9f, 0.4f, 1}, lossColor{1, 0.4f, 0.35f, 1}, sameColor{0.7f, 0.7f, 0.7f, 1};
    engine::Color ownedColor{0.85f, 0.88f, 0.95f, 1};

    void start() override;
    /// Brings every mark up to date with the shop's selection and the save.
    void Refresh();

    static void describe(engine::TypeBuilder<ShopClarity>& t);

private:
    void markItemButtons(const std::string& selected);
    void showChange(engine::Text* label, int32_t selected, int32_t worn, bool show);
    struct Tag {
        engine::ObjectRef object;  // "EQUIPPED" or "OWNED"
        engine::ObjectRef frame;   // the selection's frame
        std::string itemID;
    };
    std::vector<Tag> tags_;  // on every item button, made when started
};
