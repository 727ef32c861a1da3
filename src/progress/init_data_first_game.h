#pragma once
// First-run seeding: the first time a scene carrying this component is opened, the inventory is
// set to the starting items and "Init" to 1. Acts when created, so every component of the same
// scene already sees the seeded inventory when it starts.
#include <string>
#include <vector>

#include "platform/scene/component.h"
#include "platform/scene/registry.h"

class InitDataFirstGame : public engine::Component {
public:
    /// Ids of the items a new player owns, in inventory order.
    std::vector<std::string> defaultItemID;

    void awake() override;
    static void describe(engine::TypeBuilder<InitDataFirstGame>& t);
};
