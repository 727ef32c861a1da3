#include "ads/admob_banner_interstitial.h"

#include "ads/data_ads.h"
#include "platform/scene/describe.h"
#include "platform/base/log.h"
#include "platform/scene/world.h"

engine::Ref<AdMobBannerInterstitial> AdMobBannerInterstitial::Instance;

void AdMobBannerInterstitial::describe(engine::TypeBuilder<AdMobBannerInterstitial>& t) {
    t.op("RequestInterstitial", &AdMobBannerInterstitial::RequestInterstitial)
        .op("ShowBanner", &AdMobBannerInterstitial::ShowBanner)
        .op("DestroyAd", &AdMobBannerInterstitial::DestroyAd)
        .op("LogResponseInfo", &AdMobBannerInterstitial::LogResponseInfo);
}
SD_REGISTER_COMPONENT(AdMobBannerInterstitial);

void AdMobBannerInterstitial::awake() {
    if (Instance && Instance.get() != this) {
        // A later copy (the first scene opened again): it goes at once and never starts.
        world().destroy(gameObject());
        return;
    }
    world().keepOnLoad(gameObject());
    Instance = this;
}

void AdMobBannerInterstitial::start() { RequestInterstitial(); }

void AdMobBannerInterstitial::onDestroy() {
    // Only when the world itself ends: the reference must not outlive its world. By id, since a
    // reference to an object being destroyed already reads empty.
    if (Instance.objectId() == gameObject().id()) Instance = nullptr;
}

void AdMobBannerInterstitial::RequestInterstitial() {
    const std::string adUnitId = DataAds::intersticialAndroid(world());
    if (_interstitialAd) DestroyAd();
    engine::log("Loading interstitial ad.");
    engine::AdRequest request;
    engine::Ref<AdMobBannerInterstitial> self(this);
    engine::adNetwork(world()).loadInterstitial(adUnitId, request,
                                         [self](std::shared_ptr<engine::InterstitialAd> ad, const engine::AdError* error) {
                                             if (self) self->OnInterstitialLoaded(std::move(ad), error);
                                             else if (ad) ad->destroy();  // nobody left to own it
                                         });
}

void AdMobBannerInterstitial::OnInterstitialLoaded(std::shared_ptr<engine::InterstitialAd> ad, const engine::AdError* error) {
    if (error) {
        engine::logError("Interstitial ad failed to load an ad with error : " + error->message);
        return;
    }
    if (!ad) {
        engine::logError("Unexpected error: Interstitial load event fired with null ad and null error.");
        return;
    }
    engine::log("Interstitial ad loaded with response : " + ad->responseInfo().value_or(""));
    _interstitialAd = ad;
    RegisterEventHandlers(ad);
}

void AdMobBannerInterstitial::RegisterEventHandlers(const std::shared_ptr<engine::InterstitialAd>& ad) {
    engine::Ref<AdMobBannerInterstitial> self(this);
    // The ad belongs to this world's ad network, so the world outlives every callback.
    engine::World* const game = &world();
    ad->onAdPaid = [](const engine::AdValue&) {};
    ad->onAdImpressionRecorded = [] { engine::log("Interstitial ad recorded an impression."); };
    ad->onAdClicked = [] { engine::log("Interstitial ad was clicked."); };
    ad->onAdFullScreenContentOpened = [game] {
        engine::log("Interstitial ad full screen content opened.");
        game->setTimeScale(0);
    };
    // The ad is destroyed without being forgotten: the request that follows finds it held and
    // destroys it once more (logging "Destroying interstitial ad.").
    std::weak_ptr<engine::InterstitialAd> weak = ad;
    ad->onAdFullScreenContentClosed = [self, weak, game] {
        engine::log("Interstitial ad full screen content closed.");
        game->setTimeScale(1);
        if (auto held = weak.lock()) held->destroy();
        if (self) self->RequestInterstitial();
    };
    ad->onAdFullScreenContentFailed = [self, weak, game](const engine::AdError* error) {
        engine::logError("Interstitial ad failed to open full screen content with error : " + (error ? error->message : std::string()));
        game->setTimeScale(1);
        if (auto held = weak.lock()) held->destroy();
        if (self) self->RequestInterstitial();
    };
}

void AdMobBannerInterstitial::ShowBanner() {
    if (!_interstitialAd || !_interstitialAd->canShowAd()) {
        engine::logError("Interstitial ad is not ready yet.");
        return;
    }
    engine::log("Showing interstitial ad.");
    _interstitialAd->show();
}

void AdMobBannerInterstitial::DestroyAd() {
    if (!_interstitialAd) return;
    engine::log("Destroying interstitial ad.");
    _interstitialAd->destroy();
    _interstitialAd = nullptr;
}

void AdMobBannerInterstitial::LogResponseInfo() {
    if (_interstitialAd) engine::log(_interstitialAd->responseInfo().value_or(""));
}
