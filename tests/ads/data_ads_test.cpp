// Ad identifiers: read from the settings asset, overridden by a file beside the save file.
#include <gtest/gtest.h>

#include "ads_fixture.h"
#include "platform/store/settings_store.h"
#include "support/shipped.h"

using adstest::AdsTest;

namespace {

TEST_F(AdsTest, TheShippedSettingsGiveEmptyBannerIds) {
    // Builds the world by hand because `makeWorld` points at the temporary folder. The log is not
    // cleared here, so the last check also covers what the fixture's first world logged.
    world.reset();
    engine::WorldConfig cfg;
    cfg.assetsDir = testsupport::shippedAssets();
    world = std::make_unique<engine::World>(std::move(cfg));
    EXPECT_EQ(DataAds::bannerAndroid(*world), "");
    EXPECT_EQ(DataAds::banneriOS(*world), "");
    // Taking the addresses works only because these calls return references and not temporaries.
    for (const std::string* id : {&DataAds::appIdAndroid(*world), &DataAds::intersticialAndroid(*world), &DataAds::appIdiOS(*world),
                                  &DataAds::intersticialiOS(*world)})
        EXPECT_FALSE(id->empty());
    EXPECT_TRUE(engine::Log::instance().lines().empty());
}

TEST_F(AdsTest, AFileBesideTheSaveOverridesSomeIdentifiers) {
    adstest::TempDir saveDir;
    // One entry per path: two known texts replace the asset's values, an unknown key and a number
    // are reported. The bad entries must not stop the good ones from applying.
    saveDir.write("ad-settings.json", R"({"intersticialAndroid": "my-unit", "bannerAndroid": "my-banner", "colour": "red",
                                          "appIdiOS": 7})");
    // The store's path decides where the override file is looked for: in the folder of `save.db`.
    makeWorld(engine::SettingsStore::open(saveDir.file("save.db")));
    EXPECT_EQ(DataAds::intersticialAndroid(*world), "my-unit");
    EXPECT_EQ(DataAds::bannerAndroid(*world), "my-banner");
    EXPECT_EQ(DataAds::appIdAndroid(*world), "test-app") << "the rest come from the asset";
    EXPECT_EQ(DataAds::appIdiOS(*world), "test-app-ios") << "a value that is no text is skipped";
    EXPECT_TRUE(logged("unknown identifier 'colour'"));
    EXPECT_TRUE(logged("'appIdiOS' must be a text"));
}

TEST_F(AdsTest, UnreadableSettingsAreReported) {
    struct Case {
        const char* asset;     // nullptr: no asset file
        const char* override;  // nullptr: no override file
        const char* unit;      // the interstitial id that results
        const char* mentions;
    } cases[] = {
        {nullptr, nullptr, "", "AdSettings.json: cannot be read"},
        {"[1, 2]", nullptr, "", "expected an object"},
        {R"({"intersticialAndroid": "a"})", "{not json", "a", "ad-settings.json: not valid JSON"},
    };
    // The assets folder is shared by the rounds, so its file is removed before each case, while
    // `saveDir` is new each time. `[1, 2]` is valid JSON of the wrong shape, and a broken override
    // leaves the asset's "a" in force.
    for (const Case& c : cases) {
        adstest::TempDir saveDir;
        std::filesystem::remove(assets.file("Resources/AdSettings.json"));
        if (c.asset) assets.write("Resources/AdSettings.json", c.asset);
        if (c.override) saveDir.write("ad-settings.json", c.override);
        makeWorld(engine::SettingsStore::open(saveDir.file("save.db")));
        EXPECT_EQ(DataAds::intersticialAndroid(*world), c.unit) << c.mentions;
        EXPECT_TRUE(logged(c.mentions)) << c.mentions;
    }
}

}  // namespace
