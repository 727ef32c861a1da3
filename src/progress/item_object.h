#pragma once
// One item button of the shop: selects its item and tries it on the preview character.
#include <string>

#include "platform/scene/registry.h"

class ItemObject : public engine::Component {
public:
    std::string itemID;

    /// Shows the item in the shop's panel and puts it on the preview character (nothing saved).
    void SelectItem();

    static void describe(engine::TypeBuilder<ItemObject>& t);
};
