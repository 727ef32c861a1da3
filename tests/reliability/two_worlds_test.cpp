// Two worlds in one process: each reads and writes its own save, its own item catalogue, its own
// ad identifiers and its own sound clips, whichever of them was made last or runs a frame.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "ads/data_ads.h"
#include "platform/scene/describe.h"
#include "platform/base/log.h"
#include "platform/scene/world.h"
#include "progress/equipment_data.h"
#include "progress/save_player.h"
#include "support/temp_dir.h"

namespace {

/// Notes, when it starts, what its own world's save and catalogue say.
class WorldProbe : public engine::Component {
public:
    int money = -1;
    std::string shieldName;
    void start() override {
        money = SavePlayer::LoadMoney(world());
        shieldName = EquipmentData::GetItemWithID(world(), "SH0001").itemName;
    }
    static void describe(engine::TypeBuilder<WorldProbe>&) {}
};
SD_REGISTER_COMPONENT(WorldProbe);

// The same ids in both catalogues, with different names, prices and (for X1) types.
std::string catalogue(const char* shieldName, int shieldPrice, int x1Type) {
    return R"({"itemID": ["H0001", "SH0001", "X1"], "itemName": ["Cap", ")" + std::string(shieldName) + R"(", "Odd"],
      "hp": [10, 0, 0], "attack": [0, 0, 0], "defense": [0, 0, 0], "block": [0, 4, 0],
      "typeEquipment": [5, 2, )" + std::to_string(x1Type) + R"(], "price": [0, )" + std::to_string(shieldPrice) + R"(, 5]})";
}

struct Side {
    Side(const char* shieldName, int shieldPrice, int x1Type, const char* adUnit, const char* clip) {
        assets.write("Resources/EquipmentDataSetting.json", catalogue(shieldName, shieldPrice, x1Type));
        assets.write("Resources/AdSettings.json", std::string(R"({"intersticialAndroid": ")") + adUnit + "\"}");
        assets.write("audio/Beep.json", clip);
        assets.write("scenes/Probe.json", R"({"objects": [{"name": "Probe", "components": [
            {"type": "WorldProbe"}, {"type": "AudioSource", "clip": "Beep"}]}]})");
        engine::WorldConfig cfg;
        cfg.assetsDir = assets.path();
        world = std::make_unique<engine::World>(std::move(cfg));
    }
    WorldProbe* probe() const { return world->find("Probe")->getComponent<WorldProbe>(); }

    testsupport::TempDir assets;
    std::unique_ptr<engine::World> world;
};

const char* const kGoodClip = R"({"duration": 0.2, "layers": [{"waveform": "sine", "frequency": 440, "attack": 0.05, "decay": 0.15}]})";

TEST(TwoWorlds, NeitherSeesTheOthersSaveCatalogueAdsOrSounds) {
    engine::Log::instance().clear();
    Side a("Buckler", 60, 2, "unit-a", kGoodClip);
    Side b("Tower Shield", 90, 5, "unit-b", "{not a sound recipe");  // made last
    engine::World& wa = *a.world;
    engine::World& wb = *b.world;

    // The save.
    SavePlayer::SaveMoney(wa, 100);
    SavePlayer::SaveMoney(wb, 7);
    EXPECT_EQ(SavePlayer::LoadMoney(wa), 100);
    EXPECT_EQ(SavePlayer::LoadMoney(wb), 7);

    // The catalogue, and what a purchase equips by it: X1 is a shield in a's, a helm in b's.
    EXPECT_EQ(EquipmentData::GetItemWithID(wa, "SH0001").price, 60);
    EXPECT_EQ(EquipmentData::GetItemWithID(wb, "SH0001").price, 90);
    SavePlayer::SaveBuyItem(wa, "X1", 5);
    EXPECT_EQ(SavePlayer::LoadItem_Sheild(wa), "X1");
    EXPECT_EQ(SavePlayer::LoadItemID_Head(wa), SavePlayer::DefaultHead);
    EXPECT_EQ(SavePlayer::LoadItemInventory(wb), "") << "a's purchase reached b's save";
    SavePlayer::SaveBuyItem(wb, "X1", 5);
    EXPECT_EQ(SavePlayer::LoadItemID_Head(wb), "X1");
    EXPECT_EQ(SavePlayer::LoadItem_Sheild(wb), "");
    EXPECT_TRUE(SavePlayer::CheckUseItem(wa, "X1"));
    EXPECT_TRUE(SavePlayer::CheckUseItem(wb, "X1"));

    // A world that forgets its catalogue reads its own file again; the other keeps its own.
    a.assets.write("Resources/EquipmentDataSetting.json", catalogue("Round Shield", 61, 2));
    wa.forget<EquipmentData>();
    EXPECT_EQ(EquipmentData::GetItemWithID(wa, "SH0001").itemName, "Round Shield");
    EXPECT_EQ(EquipmentData::GetItemWithID(wb, "SH0001").itemName, "Tower Shield");

    // The ad identifiers.
    EXPECT_EQ(DataAds::intersticialAndroid(wa), "unit-a");
    EXPECT_EQ(DataAds::intersticialAndroid(wb), "unit-b");
    for (const auto& line : engine::Log::instance().lines()) EXPECT_NE(line.level, engine::LogLevel::Error) << line.text;

    // A scene load checks its sound clips in its own world's assets: a's loads although b was
    // made last and b's clip is broken; b's fails naming b's file.
    ASSERT_TRUE(wa.loadSceneNow("Probe"));
    EXPECT_FALSE(wb.loadSceneNow("Probe"));
    ASSERT_FALSE(engine::Log::instance().lines().empty());
    EXPECT_NE(engine::Log::instance().lines().back().text.find(b.assets.path()), std::string::npos)
        << engine::Log::instance().lines().back().text;

    // Components read their own world, frames of the two interleaved.
    Side c("Kite Shield", 30, 2, "unit-c", kGoodClip);
    SavePlayer::SaveMoney(*c.world, 3);
    ASSERT_TRUE(c.world->loadSceneNow("Probe"));
    wa.step();
    c.world->step();
    EXPECT_EQ(a.probe()->money, 95);
    EXPECT_EQ(a.probe()->shieldName, "Round Shield");
    EXPECT_EQ(c.probe()->money, 3);
    EXPECT_EQ(c.probe()->shieldName, "Kite Shield");

    // Ending the first world leaves the later ones whole.
    a.world.reset();
    c.world->step();
    EXPECT_EQ(SavePlayer::LoadMoney(wb), 2);
    EXPECT_EQ(EquipmentData::GetItemWithID(wb, "SH0001").itemName, "Tower Shield");
}

}  // namespace
