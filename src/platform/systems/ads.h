#pragma once
// The mobile advertising SDK as the game uses it: ad requests, interstitial ads and banner views
// with their operations and events. An ad network backend (src/backend/ads/) implements
// AdNetwork, InterstitialAd and BannerView; AdSystem holds the world's active network and runs
// every load completion and ad event on the main thread, in the frame's events phase.
//
// Warning: handlers are called only from AdSystem's events phase (never inside the call that
// caused them), so a handler may load, show or destroy ads freely.
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/scene/world.h"

namespace engine {

class AdSystem;

/// A request for an ad. The game sends empty requests.
struct AdRequest {};

/// An error of the ad network: its code and the network's own text.
struct AdError {
    int code = 0;
    std::string message;
};

/// What an ad earned (the paid event).
struct AdValue {
    int64_t valueMicros = 0;
    std::string currencyCode;
};

enum class AdPosition { Top, Bottom };

/// A banner's size in density-independent pixels; a width of -1 spans the screen.
struct AdSize {
    int width = 320;
    int height = 50;
    /// The network's full-width banner whose height suits the screen.
    static AdSize smartBanner() { return {-1, 50}; }
};

/// A loaded interstitial ad. The game owns it (shared_ptr) and destroys it when done.
class InterstitialAd {
public:
    virtual ~InterstitialAd() = default;
    /// True while the ad is loaded, not yet shown and not destroyed.
    virtual bool canShowAd() const = 0;
    /// Covers the screen with the ad. Returns at once; opened, or failed-to-open, follows.
    virtual void show() = 0;
    /// Releases the ad (closing it if it covers the screen); no event of it follows. Accepts an ad
    /// destroyed already.
    virtual void destroy() = 0;
    /// The network's response information as text, or none.
    virtual std::optional<std::string> responseInfo() const = 0;

    // Events; an empty handler is skipped.
    std::function<void(const AdValue&)> onAdPaid;
    std::function<void()> onAdImpressionRecorded;
    std::function<void()> onAdClicked;
    std::function<void()> onAdFullScreenContentOpened;
    std::function<void()> onAdFullScreenContentClosed;
    /// The error may be absent.
    std::function<void(const AdError*)> onAdFullScreenContentFailed;
};

/// A banner view: a strip at the top or bottom of the screen. Created shown; an ad appears in it
/// once a load succeeded.
class BannerView {
public:
    virtual ~BannerView() = default;
    /// Starts loading an ad into the view; loaded or failed-to-load follows.
    virtual void loadAd(const AdRequest& request) = 0;
    virtual void show() = 0;
    virtual void hide() = 0;
    /// Removes the view; no event of it follows. Accepts a view destroyed already.
    virtual void destroy() = 0;
    /// The response information of the last loaded ad as text, or none.
    virtual std::optional<std::string> responseInfo() const = 0;
    /// Shown (not hidden) and not destroyed.
    virtual bool isShown() const = 0;
    /// Holds a loaded ad.
    virtual bool hasAd() const = 0;

    // Events; an empty handler is skipped.
    std::function<void()> onBannerAdLoaded;
    /// The error may be absent.
    std::function<void(const AdError*)> onBannerAdLoadFailed;
    std::function<void(const AdValue&)> onAdPaid;
    std::function<void()> onAdImpressionRecorded;
    std::function<void()> onAdClicked;
    std::function<void()> onAdFullScreenContentOpened;
    std::function<void()> onAdFullScreenContentClosed;
};

/// Everything an ad network backend provides. All calls come from the main thread.
class AdNetwork {
public:
    using InterstitialLoadCallback = std::function<void(std::shared_ptr<InterstitialAd> ad, const AdError* error)>;
    virtual ~AdNetwork() = default;
    /// Starts the SDK; `done` follows. Optional: the first load request starts it as well.
    virtual void initialize(std::function<void()> done) = 0;
    /// Loads an interstitial for the unit id; `done` follows with the ad, or with an error.
    virtual void loadInterstitial(const std::string& unitId, const AdRequest& request, InterstitialLoadCallback done) = 0;
    /// A new banner view for the unit id (shown, empty until loaded).
    virtual std::shared_ptr<BannerView> createBannerView(const std::string& unitId, AdSize size, AdPosition position) = 0;
    /// Called once per frame in the events phase, before the queued callbacks run: completes the
    /// work whose time has come (queueing its callbacks through AdSystem::post).
    virtual void tick() = 0;
};

/// Makes a world's ad network; a backend registers one with SD_REGISTER_AD_NETWORK.
using AdNetworkFactory = std::function<std::unique_ptr<AdNetwork>(AdSystem&)>;
/// Sets the factory every later AdSystem uses for its network.
void setAdNetworkFactory(AdNetworkFactory factory);
#define SD_REGISTER_AD_NETWORK(factory) \
    [[maybe_unused]] static const bool sd_ad_network_registered = (::engine::setAdNetworkFactory(factory), true)

/// Holds the world's active ad network and runs ad callbacks on the main thread.
class AdSystem : public System {
public:
    ~AdSystem() override;
    /// The active network; made by the registered factory on first use.
    AdNetwork& network();
    /// Replaces the active network (tests, or a device's SDK); callbacks already queued still run.
    void setNetwork(std::unique_ptr<AdNetwork> network);
    /// Queues `fn` for the next events phase. Safe from any thread (a device SDK's callbacks).
    void post(std::function<void()> fn);
    /// Events phase: the network's tick, then every callback queued before it began.
    void phase(Phase p) override;
    /// Ad traffic so far: uses of the network (requests, new views) and its callbacks run
    /// (benchmarks leave frames with ad traffic out of the steady ones).
    uint64_t traffic() const { return traffic_; }

private:
    uint64_t traffic_ = 0;
    std::unique_ptr<AdNetwork> network_;
    std::mutex mutex_;
    std::vector<std::function<void()>> queue_;  // destroyed before the network
    std::vector<std::function<void()>> running_;
};

/// Shorthand for `world`'s ad network.
AdNetwork& adNetwork(World& world);

}  // namespace engine
