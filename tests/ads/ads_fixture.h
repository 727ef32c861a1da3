/*
 * Gives each ad test its own assets folder and a `World` built on it. `SetUp` writes the files
 * before `makeWorld` runs, and a test may rewrite them and call `makeWorld` again for a fresh
 * start. The stepping helpers advance the world frame by frame in unscaled time, and the log
 * helpers search the shared engine log that `makeWorld` empties.
 */
#pragma once
// A temporary assets folder with ad settings and a fast offline network, and a World on it.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>

#include "ads/data_ads.h"
#include "backend/ads/offline_ad_network.h"
#include "platform/base/log.h"
#include "support/temp_dir.h"
#include "platform/scene/world.h"
#include "platform/store/settings_store.h"

namespace adstest {

using TempDir = testsupport::TempDir;

inline const char* kAdSettings = R"({"appIdAndroid": "test-app", "bannerAndroid": "", "intersticialAndroid": "test-interstitial",
  "appIdiOS": "test-app-ios", "banneriOS": "", "intersticialiOS": "test-interstitial-ios"})";

class AdsTest : public ::testing::Test {
protected:
    // Must match `loadLatencySeconds` written in `SetUp`; tests step to just before and just after
    // it.
    static constexpr double kLatency = 0.5;

    void SetUp() override {
        assets.write("Resources/AdSettings.json", kAdSettings);
        assets.write("Resources/OfflineAdNetwork.json", R"({"loadLatencySeconds": 0.5})");
        assets.write("scenes/Title.json", R"({"objects": [{"name": "Ads", "components": [{"type": "AdMobBannerInterstitial"}]}]})");
        assets.write("scenes/Empty.json", R"({"objects": [{"name": "Marker"}]})");
        makeWorld();
    }
    void TearDown() override { world.reset(); }
    void makeWorld(std::unique_ptr<engine::SettingsStore> store = nullptr) {
        // The old world goes before the log is cleared, so what it logs while closing is not
        // counted for the new one. References into the old world end here.
        world.reset();
        engine::Log::instance().clear();
        engine::WorldConfig cfg;
        cfg.assetsDir = assets.path();
        cfg.store = std::move(store);
        world = std::make_unique<engine::World>(std::move(cfg));
    }
    // The cast is to a reference, so it throws `std::bad_cast` if the world runs on another
    // network.
    backend::OfflineAdNetwork& network() { return dynamic_cast<backend::OfflineAdNetwork&>(engine::adNetwork(*world)); }
    void stepSeconds(double s) {
        // The small slack keeps rounding in the summed frame times from costing an extra frame.
        const double end = world->time().unscaledTime + s - 1e-6;
        while (world->time().unscaledTime < end) world->step();
    }
    /// Steps until `done` holds; false after `limit` seconds.
    bool stepUntil(const std::function<bool()>& done, double limit = 5) {
        const double end = world->time().unscaledTime + limit;
        // Tested before the first step, so a condition that already holds costs no frame.
        while (!done()) {
            if (world->time().unscaledTime > end) return false;
            world->step();
        }
        return true;
    }
    static bool logged(const std::string& part) { return engine::Log::instance().contains(part); }
    static bool loggedError(const std::string& text) {
        for (const auto& l : engine::Log::instance().lines())
            if (l.level == engine::LogLevel::Error && l.text == text) return true;
        return false;
    }
    /// Every log line from the first one equal to `from` on.
    static std::vector<std::string> linesFrom(const std::string& from) {
        std::vector<std::string> out;
        // Once the first match is in, `out` is no longer empty and every later line follows.
        // Without a match the result stays empty.
        for (const auto& l : engine::Log::instance().lines())
            if (!out.empty() || l.text == from) out.push_back(l.text);
        return out;
    }

    // Declared before `world`, so the folder is destroyed after it.
    TempDir assets;
    std::unique_ptr<engine::World> world;
};

}  // namespace adstest
