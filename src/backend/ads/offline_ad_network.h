#pragma once
// The offline ad network: behaves like a real one without a connection. Loads complete after a
// configurable latency in unscaled engine time (so they also finish while an interstitial has
// frozen the time scale); an empty unit id always fails, with the network's error text. An open
// interstitial covers the screen with a house ad until it is closed; a shown banner with an ad
// draws a strip at the bottom of the screen.
//
// Closing an open interstitial, as a player does:
//   - tap its close button: the UI object "HouseAd/CloseAd" (scenario scripts: `click HouseAd/CloseAd`);
//   - or press Escape (a phone's Back);
//   - or call closeFullScreenAd() (tests, the autoplay bot).
// Tapping anywhere else on the house ad ("HouseAd/Picture") raises the ad's clicked event, unless
// the tap's press came in the ad's first 0.75 s of unscaled time (a swipe that ended the battle).
//
// Settings (optional): assets/Resources/OfflineAdNetwork.json
//   {"loadLatencySeconds": 1.0, "noFill": false}
// noFill makes every load fail with the no-fill error, for trying the failure paths.
//
// Warning: the ads and views it hands out refer to it; do not use them after their world is gone.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/systems/ads.h"

namespace backend {

class OfflineInterstitialAd;

class OfflineAdNetwork : public engine::AdNetwork {
public:
    struct Config {
        double loadLatency = 1.0;  // seconds of unscaled engine time from a load request to its result
        bool noFill = false;       // every load fails with the no-fill error
    };
    static constexpr const char* SettingsAsset = "OfflineAdNetwork";
    static constexpr const char* HouseAdObject = "HouseAd";
    static constexpr const char* CloseButtonPath = "HouseAd/CloseAd";
    static constexpr const char* BannerObject = "AdBanner";
    // Error codes, as ad SDKs number them.
    static constexpr int InvalidRequest = 1;
    static constexpr int NoFill = 3;
    static constexpr int AlreadyShown = 4;
    static constexpr int FullScreenBusy = 5;

    /// Reads the settings asset when the world's assets have one.
    explicit OfflineAdNetwork(engine::AdSystem& system);
    OfflineAdNetwork(engine::AdSystem& system, Config config);
    ~OfflineAdNetwork() override;

    void initialize(std::function<void()> done) override;
    void loadInterstitial(const std::string& unitId, const engine::AdRequest& request, InterstitialLoadCallback done) override;
    std::shared_ptr<engine::BannerView> createBannerView(const std::string& unitId, engine::AdSize size,
                                                         engine::AdPosition position) override;
    void tick() override;

    Config& config() { return config_; }
    /// True while an interstitial covers the screen.
    bool fullScreenAdOpen() const;
    /// Closes the open interstitial as its close button does; false when none is open.
    bool closeFullScreenAd();
    /// Taps the open interstitial's picture (its clicked event); false when none is open.
    bool clickFullScreenAd();
    /// Load requests made so far, interstitial and banner.
    int loadRequests() const { return loadRequests_; }

    // --- used by the network's own ads ---------------------------------------------------------
    engine::AdSystem& system() { return system_; }
    /// Runs `fn` in the first tick at least `delay` seconds of unscaled time from now.
    void schedule(double delay, std::function<void()> fn);
    /// The error of a load for this unit id right now, or none when the load succeeds.
    std::optional<engine::AdError> loadError(const std::string& unitId) const;
    void setOpenAd(const std::shared_ptr<OfflineInterstitialAd>& ad) { open_ = ad; }
    std::shared_ptr<OfflineInterstitialAd> openAd() const { return open_.lock(); }
    int nextSerial() { return ++serial_; }

private:
    struct Pending {
        double at;
        std::function<void()> fn;
    };
    engine::AdSystem& system_;
    Config config_;
    std::vector<Pending> pending_;
    std::vector<Pending> due_;
    int loadRequests_ = 0;
    int serial_ = 0;
    std::weak_ptr<OfflineInterstitialAd> open_;
};

}  // namespace backend
