#pragma once
// The six ad identifiers (application and unit ids for Android and iOS). They are settings, read
// on first use from assets/Resources/AdSettings.json; a file ad-settings.json in the save file's
// folder overrides any of them. The game's logic reads intersticialAndroid and bannerAndroid.
#include <string>

class DataAds {
public:
    static constexpr const char* SettingsAsset = "AdSettings";
    static constexpr const char* OverrideFileName = "ad-settings.json";

    /// Android application id.
    static const std::string& appIdAndroid();
    /// Android banner unit id (empty as delivered).
    static const std::string& bannerAndroid();
    /// Android interstitial unit id.
    static const std::string& intersticialAndroid();
    /// iOS application id.
    static const std::string& appIdiOS();
    /// iOS banner unit id (empty as delivered).
    static const std::string& banneriOS();
    /// iOS interstitial unit id.
    static const std::string& intersticialiOS();

    /// For tests only: forgets the values read, so the next use reads the files again from the
    /// current world (its assets folder and its save file's folder). The game never calls it.
    static void resetForTests();
};
