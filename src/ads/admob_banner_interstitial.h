#pragma once
// The interstitial ad controller: one per run, created in the first scene that carries it and
// kept across scene loads. It holds at most one loaded interstitial, shows it on request, freezes
// the engine time scale (0) while the ad covers the screen, and loads the next one once the
// shown ad is gone.
#include <memory>

#include "platform/systems/ads.h"
#include "platform/scene/component.h"
#include "platform/scene/registry.h"

class AdMobBannerInterstitial : public engine::Component {
public:
    /// The live controller, set when the first one is created. Empty while none lives (a later
    /// copy never takes the place: it destroys itself when created).
    static engine::Ref<AdMobBannerInterstitial> Instance;

    /// Drops any held ad and starts loading a new one with the world's DataAds::intersticialAndroid.
    void RequestInterstitial();
    /// Shows the held interstitial if the SDK says it can be shown; otherwise logs
    /// "Interstitial ad is not ready yet." (error). Despite the name, no banner is involved.
    void ShowBanner();
    /// Destroys and forgets the held ad.
    void DestroyAd();
    /// Logs the held ad's response information.
    void LogResponseInfo();

    /// The held ad, or nullptr (for tests and the runner).
    const std::shared_ptr<engine::InterstitialAd>& heldAd() const { return _interstitialAd; }

    void awake() override;
    void start() override;
    void onDestroy() override;
    static void describe(engine::TypeBuilder<AdMobBannerInterstitial>& t);

private:
    void OnInterstitialLoaded(std::shared_ptr<engine::InterstitialAd> ad, const engine::AdError* error);
    void RegisterEventHandlers(const std::shared_ptr<engine::InterstitialAd>& ad);

    std::shared_ptr<engine::InterstitialAd> _interstitialAd;
};
