// The interstitial controller: its cycle of load, show, close and reload, the engine time scale,
// the failure paths, and the one controller per run.
#include <gtest/gtest.h>

#include "ads/admob_banner_interstitial.h"
#include "ads_fixture.h"

using adstest::AdsTest;
using Lines = std::vector<std::string>;

namespace {

// These texts are compared as whole lines, so they must match the controller's wording exactly.
// The number after # counts the house ads: the second load in the first test gives #2.
const char* kLoading = "Loading interstitial ad.";
const char* kLoaded = "Interstitial ad loaded with response : Offline ad network: unit test-interstitial, house ad #1";
const char* kNotReady = "Interstitial ad is not ready yet.";

class Interstitial : public AdsTest {
protected:
    // An `ASSERT` in a helper returns from the helper only, so a failure here does not end the
    // test that called it.
    void openTitle() {
        ASSERT_TRUE(world->loadSceneNow("Title"));
        world->step();  // started: the first load begins
        controller = AdMobBannerInterstitial::Instance.get();
        ASSERT_NE(controller, nullptr);
    }
    // Steps frame by frame until the controller holds an ad, for at most the 5 seconds `stepUntil`
    // allows by default.
    void waitLoaded() {
        ASSERT_TRUE(stepUntil([this] { return controller->heldAd() != nullptr; }));
    }
    AdMobBannerInterstitial* controller = nullptr;
};

TEST_F(Interstitial, ShowFreezesTimeUntilTheAdClosesThenTheNextLoadBegins) {
    openTitle();
    waitLoaded();
    EXPECT_EQ(linesFrom(kLoading), (Lines{kLoading, kLoaded}));

    engine::Log::instance().clear();
    controller->ShowBanner();
    // Events are delivered after `ShowBanner` has returned, so a step is needed before their
    // effect on the time scale can be seen.
    world->step();
    EXPECT_EQ(world->time().timeScale, 0);
    // The handler set the scale during the step before; this is the first frame whose `deltaTime`
    // is computed with it.
    world->step();
    EXPECT_EQ(world->time().deltaTime, 0) << "engine time stands still under the ad";
    network().clickFullScreenAd();
    world->step();
    network().closeFullScreenAd();
    world->step();
    EXPECT_EQ(world->time().timeScale, 1);
    // The list is exact, so an extra or reordered line fails it. The old ad is destroyed before
    // the next load starts, and the paid event leaves no line.
    EXPECT_EQ(linesFrom("Showing interstitial ad."),
              (Lines{"Showing interstitial ad.", "Interstitial ad full screen content opened.",
                     "Interstitial ad recorded an impression.", "Interstitial ad was clicked.",
                     "Interstitial ad full screen content closed.", "Destroying interstitial ad.", kLoading}));

    engine::Log::instance().clear();
    // No time for the load latency has passed since the ad closed, so the controller holds no ad
    // yet.
    controller->ShowBanner();  // the next ad is still loading
    EXPECT_TRUE(loggedError(kNotReady));
    EXPECT_FALSE(network().fullScreenAdOpen());
    waitLoaded();
    EXPECT_TRUE(logged("Interstitial ad loaded with response : Offline ad network: unit test-interstitial, house ad #2"));
}

TEST_F(Interstitial, ShowBeforeTheFirstLoadCompletesShowsNothing) {
    openTitle();
    controller->ShowBanner();
    EXPECT_TRUE(loggedError(kNotReady));
    world->step();
    EXPECT_FALSE(network().fullScreenAdOpen());
    EXPECT_EQ(network().loadRequests(), 1) << "showing starts no load";
}

TEST_F(Interstitial, TheFirstControllerStaysTheOnlyOne) {
    assets.write("scenes/Other.json", R"({"objects": [{"name": "Ads2", "components": [{"type": "AdMobBannerInterstitial"}]},
                                                     {"name": "Marker"}]})");
    openTitle();
    // "Other" brings a second controller under another name, "Title" brings a second copy of the
    // first one's own object, and "Empty" brings none. The first must outlive all three loads.
    for (const char* scene : {"Other", "Title", "Empty"}) {
        world->loadScene(scene);
        world->step();
        ASSERT_EQ(world->activeSceneName(), scene);
        EXPECT_EQ(AdMobBannerInterstitial::Instance.get(), controller) << scene;
        EXPECT_NE(world->find("Ads"), nullptr) << "the first survives the load of " << scene;
    }
    EXPECT_EQ(world->findIncludingInactive("Ads2"), nullptr) << "the copy destroyed itself";
    std::vector<AdMobBannerInterstitial*> all;
    // Counts inactive objects too. The copy from "Title" is also named "Ads", so a search by name
    // could not tell it from the first; the count can.
    world->findAll(all, true);
    EXPECT_EQ(all.size(), 1u);
    // Leaves time for a late request by a copy to show up in the log.
    stepSeconds(1);
    EXPECT_EQ(engine::Log::instance().count(kLoading), 1) << "only the first requests ads";
}

TEST_F(Interstitial, AFailedLoadIsNotRetried) {
    // Rewritten after the world was built but before the scene opens, so the test relies on the
    // ids being read no earlier than that.
    assets.write("Resources/AdSettings.json", R"({"intersticialAndroid": ""})");
    openTitle();
    // Ten times the load latency, so a retry would show up in the request count.
    stepSeconds(5);
    EXPECT_TRUE(loggedError("Interstitial ad failed to load an ad with error : Invalid request: the ad unit id is empty; set it in assets/Resources/AdSettings.json or in ad-settings.json beside the save file (docs/ads.md)."));
    EXPECT_EQ(network().loadRequests(), 1);
    // Shown twice to check that a refused call changes nothing for the next one.
    for (int i = 0; i < 2; ++i) {
        engine::Log::instance().clear();
        controller->ShowBanner();
        EXPECT_TRUE(loggedError(kNotReady));
    }
}

// A scripted network, for what the offline one never does.
class ScriptedAd : public engine::InterstitialAd {
public:
    // Holds the ad system by reference without owning it, so the ad may not be used after the
    // world is gone.
    explicit ScriptedAd(engine::AdSystem& s) : system(s) {}
    bool canShowAd() const override { return destroyed == 0; }
    void show() override {
        // Reports failure to open from a posted callback and not inside the call. The callback
        // captures `this` and may pass a pointer into `failure`, so the ad must stay alive until
        // the next step; the test's own `shared_ptr` sees to that.
        system.post([this] { onAdFullScreenContentFailed(failure ? &*failure : nullptr); });
    }
    void destroy() override { ++destroyed; }
    std::optional<std::string> responseInfo() const override { return std::nullopt; }
    engine::AdSystem& system;
    std::optional<engine::AdError> failure;
    // A count and not a flag, so that a second `destroy` can be seen.
    int destroyed = 0;
};

// Completes each load with whatever `nextAd` holds at the time and never passes an error. With
// `nextAd` null, the completion therefore carries neither ad nor error.
class ScriptedNetwork : public engine::AdNetwork {
public:
    explicit ScriptedNetwork(engine::AdSystem& s) : system(s) {}
    // The completion is never called, so the tests also expect the controller to load without
    // waiting for it.
    void initialize(std::function<void()>) override {}
    void loadInterstitial(const std::string&, const engine::AdRequest&, InterstitialLoadCallback done) override {
        ++loads;
        std::shared_ptr<engine::InterstitialAd> ad = nextAd;
        // An ad is handed out once; the reload after a failure gets a null one.
        nextAd = nullptr;
        system.post([done, ad] { done(ad, nullptr); });
    }
    std::shared_ptr<engine::BannerView> createBannerView(const std::string&, engine::AdSize, engine::AdPosition) override {
        return nullptr;
    }
    void tick() override {}
    engine::AdSystem& system;
    std::shared_ptr<engine::InterstitialAd> nextAd;
    int loads = 0;
};

class ScriptedInterstitial : public Interstitial {
protected:
    void SetUp() override {
        Interstitial::SetUp();
        // Replaced before the scene is opened, so the controller's first load already goes here.
        // The ad system takes ownership and `scripted` only observes; `network()` would throw in
        // these tests.
        auto n = std::make_unique<ScriptedNetwork>(world->system<engine::AdSystem>());
        scripted = n.get();
        world->system<engine::AdSystem>().setNetwork(std::move(n));
    }
    ScriptedNetwork* scripted = nullptr;
};

TEST_F(ScriptedInterstitial, ACompletionWithNeitherAdNorErrorIsReported) {
    openTitle();
    // `openTitle` has stepped once, which started the load; the posted completion arrives in this
    // step.
    world->step();
    EXPECT_TRUE(loggedError("Unexpected error: Interstitial load event fired with null ad and null error."));
    EXPECT_EQ(controller->heldAd(), nullptr);
}

TEST_F(ScriptedInterstitial, AFailureToOpenRestoresTimeAndLoadsAgain) {
    struct Case {
        std::optional<engine::AdError> error;
        const char* line;
    } cases[] = {
        {engine::AdError{9, "display blocked"}, "Interstitial ad failed to open full screen content with error : display blocked"},
        {std::nullopt, "Interstitial ad failed to open full screen content with error : "},
    };
    for (const Case& c : cases) {
        auto ad = std::make_shared<ScriptedAd>(world->system<engine::AdSystem>());
        ad->failure = c.error;
        scripted->nextAd = ad;
        // The first round opens the scene, whose start requests the ad. The second keeps that
        // controller and requests by hand, so `nextAd` has to be set before either.
        if (!controller) openTitle();
        else controller->RequestInterstitial();
        world->step();
        ASSERT_EQ(controller->heldAd(), ad);
        EXPECT_TRUE(logged("Interstitial ad loaded with response : ")) << "the prefix alone without response information";

        engine::Log::instance().clear();
        scripted->loads = 0;
        // This ad never opens, so no handler would freeze time; it is frozen by hand to show that
        // the failure path sets it back to 1.
        world->setTimeScale(0);
        controller->ShowBanner();
        world->step();
        EXPECT_EQ(world->time().timeScale, 1);
        // The reload's own completion is posted for a later step, so its "null ad" error is not in
        // this list.
        EXPECT_EQ(linesFrom(c.line), (Lines{c.line, "Destroying interstitial ad.", kLoading}));
        EXPECT_TRUE(loggedError(c.line));
        EXPECT_EQ(ad->destroyed, 2) << "by the handler, then by the request that follows";
        EXPECT_EQ(scripted->loads, 1);
    }
}

}  // namespace
