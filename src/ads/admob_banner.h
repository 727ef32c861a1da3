#pragma once
// The banner ad controller: one per run, created in the first scene that carries it and kept
// across scene loads. It creates and loads one banner view at the bottom of the screen, shows it
// or hides it by the active scene's name after every scene load and every finished load, and
// after a failed load tries again after a pause that doubles from 1 s up to 60 s.
#include <memory>
#include <string>

#include "platform/systems/ads.h"
#include "platform/scene/component.h"
#include "platform/scene/registry.h"

class AdMobBanner : public engine::Component {
public:
    /// The live controller, set when the first one is created; a later copy destroys itself.
    static engine::Ref<AdMobBanner> Instance;
    /// Pause before the first retry after a failed load, and the most it grows to.
    static constexpr float FirstRetryDelay = 1;
    static constexpr float MaxRetryDelay = 60;

    /// Shows the held view (logs "Showing banner view."); nothing without a view.
    void ShowBanner();
    /// Hides the held view (logs "Hiding banner view."); nothing without a view.
    void HideBanner();
    /// Destroys and forgets the held view (logs "Destroying banner view."); nothing without a view.
    void DestroyAd();

    /// The held view, or nullptr (for tests and the runner).
    const std::shared_ptr<engine::BannerView>& heldView() const { return _bannerView; }
    /// The pause before the next retry, should the next load fail.
    float nextRetryDelay() const { return retryDelay; }

    void awake() override;
    void start() override;
    void onDestroy() override;
    static void describe(engine::TypeBuilder<AdMobBanner>& t);

private:
    /// Replaces the held view by a new one at the bottom of the screen and loads it.
    void RequestBanner();
    void ListenToAdEvents();
    /// After every scene load: hidden in "Match", shown elsewhere. Reads the active scene's name.
    void OnSceneLoaded(const std::string& scene);
    void OnBannerLoadFailed(const engine::AdError* error);
    engine::Routine WaitRetryBanner(float deley);

    std::shared_ptr<engine::BannerView> _bannerView;
    float retryDelay = FirstRetryDelay;
    engine::RoutineHandle retry;
};
