/*
 * Joins the starting item ids with commas and stores them as the inventory, once per store, with
 * the flag under KeyInit guarding the write.
 */
#include "progress/init_data_first_game.h"

#include "platform/scene/describe.h"
#include "platform/scene/world.h"
#include "platform/store/settings_store.h"
#include "progress/save_player.h"

void InitDataFirstGame::describe(engine::TypeBuilder<InitDataFirstGame>& t) { t.field("defaultItemID", &InitDataFirstGame::defaultItemID).required().names(engine::NameKind::Item); }
SD_REGISTER_COMPONENT(InitDataFirstGame);

void InitDataFirstGame::awake() {
    engine::SettingsStore& store = world().store();
    std::string inventory;
    for (size_t i = 0; i < defaultItemID.size(); ++i) {
        if (i > 0) inventory += ',';
        inventory += defaultItemID[i];
    }
    // The flag is read, and inventory and flag land, in one durable transaction.
    store.transaction([&] {
        // This return leaves only the lambda; a store already seeded keeps its inventory, so items
        // bought since are not overwritten.
        if (store.getInt(SavePlayer::KeyInit, 0) != 0) return;
        store.setText(SavePlayer::KeyInventory, inventory);
        store.setInt(SavePlayer::KeyInit, 1);
    });
}
