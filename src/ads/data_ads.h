#pragma once
// The six ad identifiers (application and unit ids for Android and iOS). They are settings, read
// by each world on first use from its assets/Resources/AdSettings.json; a file ad-settings.json in
// the folder of that world's save file overrides any of them. The world keeps what it read for its
// lifetime. The game's logic reads intersticialAndroid and bannerAndroid.
#include <string>

namespace engine {
class World;
}

class DataAds {
public:
    static constexpr const char* SettingsAsset = "AdSettings";
    static constexpr const char* OverrideFileName = "ad-settings.json";

    /// Android application id.
    static const std::string& appIdAndroid(engine::World& world);
    /// Android banner unit id (empty as delivered).
    static const std::string& bannerAndroid(engine::World& world);
    /// Android interstitial unit id.
    static const std::string& intersticialAndroid(engine::World& world);
    /// iOS application id.
    static const std::string& appIdiOS(engine::World& world);
    /// iOS banner unit id (empty as delivered).
    static const std::string& banneriOS(engine::World& world);
    /// iOS interstitial unit id.
    static const std::string& intersticialiOS(engine::World& world);
};
