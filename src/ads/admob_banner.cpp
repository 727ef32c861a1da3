#include "ads/admob_banner.h"

#include <algorithm>

#include "ads/data_ads.h"
#include "platform/scene/describe.h"
#include "platform/base/log.h"
#include "platform/scene/world.h"

engine::Ref<AdMobBanner> AdMobBanner::Instance;

void AdMobBanner::awake() {
    if (Instance && Instance.get() != this) {
        // A later copy (the first scene opened again): it goes at once, never starts, never listens.
        world().destroy(gameObject());
        return;
    }
    world().keepOnLoad(gameObject());
    Instance = this;
    world().onSceneLoaded(*this, [this](const std::string& scene) { OnSceneLoaded(scene); });
}

void AdMobBanner::start() { RequestBanner(); }

void AdMobBanner::onDestroy() {
    // Only when the world itself ends: the reference must not outlive its world. By id, since a
    // reference to an object being destroyed already reads empty.
    if (Instance.objectId() == gameObject().id()) Instance = nullptr;
    if (_bannerView) _bannerView->destroy();
    _bannerView.reset();
}

void AdMobBanner::RequestBanner() {
    const std::string adUnitId = DataAds::bannerAndroid(world());
    if (_bannerView) DestroyAd();
    _bannerView = engine::adNetwork(world()).createBannerView(adUnitId, engine::AdSize::smartBanner(), engine::AdPosition::Bottom);
    engine::AdRequest request;
    _bannerView->loadAd(request);
    ListenToAdEvents();
}

void AdMobBanner::ListenToAdEvents() {
    engine::Ref<AdMobBanner> self(this);
    engine::BannerView& view = *_bannerView;
    view.onBannerAdLoaded = [self] {
        if (!self) return;
        self->retryDelay = FirstRetryDelay;  // the network answers again: the next failure starts over
        engine::log("Banner view loaded an ad with response : " + self->_bannerView->responseInfo().value_or(""));
        if (self->world().activeSceneName() == "GameScene") self->ShowBanner();
        else self->HideBanner();
    };
    view.onBannerAdLoadFailed = [self](const engine::AdError* error) {
        if (self) self->OnBannerLoadFailed(error);
    };
    view.onAdPaid = [](const engine::AdValue&) {};
    view.onAdImpressionRecorded = [] { engine::log("Banner view recorded an impression."); };
    view.onAdClicked = [] { engine::log("Banner view was clicked."); };
    view.onAdFullScreenContentOpened = [] { engine::log("Banner view full screen content opened."); };
    view.onAdFullScreenContentClosed = [] { engine::log("Banner view full screen content closed."); };
}

void AdMobBanner::OnBannerLoadFailed(const engine::AdError* error) {
    engine::logError("Banner view failed to load an ad with error : " + (error ? error->message : std::string()));
    // An immediate retry would loop without end while loads keep failing (an empty unit id always
    // does): wait instead, twice as long after every failure in a row, at most a minute.
    const float pause = retryDelay;
    retryDelay = std::min(retryDelay * 2, MaxRetryDelay);
    stopRoutine(retry);
    retry = startRoutine(WaitRetryBanner(pause));
}

engine::Routine AdMobBanner::WaitRetryBanner(float deley) {
    co_await engine::seconds(deley);
    RequestBanner();
}

void AdMobBanner::OnSceneLoaded(const std::string&) {
    // The active scene decides, not the scene passed in.
    if (world().activeSceneName() == "Match") HideBanner();
    else ShowBanner();
}

void AdMobBanner::ShowBanner() {
    if (!_bannerView) return;
    engine::log("Showing banner view.");
    _bannerView->show();
}

void AdMobBanner::HideBanner() {
    if (!_bannerView) return;
    engine::log("Hiding banner view.");
    _bannerView->hide();
}

void AdMobBanner::DestroyAd() {
    if (!_bannerView) return;
    engine::log("Destroying banner view.");
    _bannerView->destroy();
    _bannerView.reset();
}

void AdMobBanner::describe(engine::TypeBuilder<AdMobBanner>& t) {
    t.op("ShowBanner", &AdMobBanner::ShowBanner)
        .op("HideBanner", &AdMobBanner::HideBanner)
        .op("DestroyAd", &AdMobBanner::DestroyAd);
}
SD_REGISTER_COMPONENT(AdMobBanner);
