#pragma once
// What the shop's panels tell at a glance, beside the shop's own logic (which stays as it is): a
// BUY button drawn disabled with "Need $N" while the money is short (a tap still does what BUY
// does: nothing is bought), "EQUIPPED" on the item worn in its slot (on its list button and in the
// detail panel), the open tab highlighted, and each bonus's change against the worn item ("+10" in
// green, "-5" in red). Bound after the shop's operations on the same buttons (`Refresh`), and run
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
    /// The change of each bonus against the worn item: hit points, attack, defence, block.
    engine::Ref<engine::Text> changeHp, changeAttack, changeDefense, changeBlock;
    /// The six tab buttons, in the order of the shop's groups (head, upper body, lower body,
    /// one-hand, two-hand, shield).
    std::vector<engine::Ref<engine::Image>> tabs;
    engine::Color tabColor{0.55f, 0.55f, 0.6f, 1}, openTabColor{1, 1, 1, 1};
    engine::Color buyColor{1, 1, 1, 1}, disabledColor{0.45f, 0.45f, 0.45f, 0.8f};
    engine::Color gainColor{0.35f, 0.9f, 0.4f, 1}, lossColor{1, 0.4f, 0.35f, 1}, sameColor{0.7f, 0.7f, 0.7f, 1};

    void start() override;
    /// Brings every mark up to date with the shop's selection and the save.
    void Refresh();

    static void describe(engine::TypeBuilder<ShopClarity>& t);

private:
    void markEquippedButtons();
    void showChange(engine::Text* label, int32_t selected, int32_t worn, bool show);
    struct Tag {
        engine::ObjectRef object;
        std::string itemID;
    };
    std::vector<Tag> tags_;  // "EQUIPPED" on every item button, made when started
};
