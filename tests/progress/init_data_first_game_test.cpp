// First-run seeding: once per installation, before anything of its scene starts.
#include <gtest/gtest.h>

#include "platform/scene/describe.h"
#include "platform/store/settings_store.h"
#include "progress/save_player.h"
#include "progress_fixture.h"
#include "support/shipped.h"

using progresstest::ProgressTest;

namespace {

// Records, when started, whether the seeded items were already owned.
class OwnershipProbe : public engine::Component {
public:
    bool sawSeed = false;
    // Takes its snapshot at start and never updates it, so items seeded later would leave sawSeed
    // false.
    void start() override { sawSeed = SavePlayer::CheckExistItem(world(), "UB0001"); }
    // Empty because the probe reads no fields from JSON; sawSeed is only set in start().
    static void describe(engine::TypeBuilder<OwnershipProbe>&) {}
};
SD_REGISTER_COMPONENT(OwnershipProbe);

// Probe stands before Seed on purpose. If seeding waited for start() and components started in
// child order, the probe would run first and see no items.
const char* kTitle = R"({"name": "Title", "children": [
    {"name": "Probe", "components": [{"type": "OwnershipProbe"}]},
    {"name": "Seed", "components": [{"type": "InitDataFirstGame", "defaultItemID": ["H0001", "UB0001", "LB0001"]}]}]})";

TEST_F(ProgressTest, TheFirstRunSeedsTheInventoryOnce) {
    build(kTitle);
    EXPECT_EQ(SavePlayer::LoadItemInventory(*world), "H0001,UB0001,LB0001");
    EXPECT_EQ(world->store().getInt("Init"), 1);

    // Exactly the price of the purchase below, which is just enough for it to go through.
    SavePlayer::SaveMoney(*world, 100);
    SavePlayer::SaveBuyItem(*world, "UB0002", 100);
    build(kTitle);  // the scene opened again
    // Seeding replaces the inventory, so a second run would have dropped UB0002.
    EXPECT_EQ(SavePlayer::LoadItemInventory(*world), "H0001,UB0001,LB0001,UB0002");
}

TEST_F(ProgressTest, SeedingHappensBeforeTheScenesComponentsStart) {
    engine::GameObject& title = build(kTitle);
    // build() alone has already seeded; the step is needed for the probe's start() to run.
    world->step();
    EXPECT_TRUE(title.findChild("Probe")->getComponent<OwnershipProbe>()->sawSeed);
}

TEST_F(ProgressTest, SeedingReplacesWhateverInventoryThereWas) {
    world->store().setText("Inventory", "JUNK");
    build(R"({"name": "Seed", "components": [{"type": "InitDataFirstGame", "defaultItemID": []}]})");
    // The fallback "absent" tells an inventory written as empty text from one that was never
    // written. An empty default list still counts as a finished first run and sets Init.
    EXPECT_EQ(world->store().getText("Inventory", "absent"), "");
    EXPECT_EQ(world->store().getInt("Init"), 1);
}

TEST_F(ProgressTest, TheShippedTitleSceneSeedsTheFourDefaults) {
    // Drops the world on the temporary catalogue that SetUp() made, since this test needs the
    // shipped assets.
    world.reset();
    engine::WorldConfig cfg;
    cfg.assetsDir = testsupport::shippedAssets();
    world = std::make_unique<engine::World>(std::move(cfg));
    ASSERT_TRUE(world->loadSceneNow("Title"));
    EXPECT_EQ(SavePlayer::LoadItemInventory(*world), "H0001,UB0001,LB0001,1H0001");
    // The seeded ids are the same ones the unwritten head, body and one-hand slots read as, so a
    // new player owns what the character already wears.
    for (const char* id : {"H0001", "UB0001", "LB0001", "1H0001"}) EXPECT_TRUE(SavePlayer::CheckUseItem(*world, id)) << id;
}

}  // namespace
