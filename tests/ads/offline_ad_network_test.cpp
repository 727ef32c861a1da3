// The offline ad network: load latency in unscaled time, failures with the network's text, the
// house ad that covers the screen until closed, and banner strips.
#include <gtest/gtest.h>

#include <algorithm>

#include "ads_fixture.h"
#include "platform/systems/ui.h"

using adstest::AdsTest;

namespace {

// Filled through a reference by the load's callback, so it must outlive the load.
struct LoadResult {
    bool done = false;
    std::shared_ptr<engine::InterstitialAd> ad;
    std::optional<engine::AdError> error;
};

void load(backend::OfflineAdNetwork& n, const std::string& unit, LoadResult& out) {
    n.loadInterstitial(unit, engine::AdRequest{}, [&out](std::shared_ptr<engine::InterstitialAd> ad, const engine::AdError* e) {
        out.done = true;
        out.ad = std::move(ad);
        // Copies the error, since the pointer is only known to be good during the callback.
        if (e) out.error = *e;
    });
}

// Records every event of an interstitial by name, in order.
void record(engine::InterstitialAd& ad, std::vector<std::string>& events) {
    // The handlers keep a reference to `events`, so the vector must still exist when the last
    // event is raised.
    ad.onAdPaid = [&events](const engine::AdValue&) { events.push_back("paid"); };
    ad.onAdImpressionRecorded = [&events] { events.push_back("impression"); };
    ad.onAdClicked = [&events] { events.push_back("clicked"); };
    ad.onAdFullScreenContentOpened = [&events] { events.push_back("opened"); };
    ad.onAdFullScreenContentClosed = [&events] { events.push_back("closed"); };
    // The parentheses make the choice come before the joining. A null error is recorded as
    // "failed: " with nothing after it.
    ad.onAdFullScreenContentFailed = [&events](const engine::AdError* e) { events.push_back("failed: " + (e ? e->message : "")); };
}

// Presses and releases in separate frames at the centre of the object's rectangle: with x 100 and
// width 40, the tap lands at x 120. Takes three steps, so time moves on for the test as well.
void tap(engine::World& w, const char* path) {
    engine::GameObject* o = w.find(path);
    ASSERT_NE(o, nullptr) << path;
    engine::ScreenRect r = w.system<engine::UiSystem>().screenRect(*o);
    engine::Vec2 centre{r.x + r.width / 2, r.y + r.height / 2};
    w.input().pointerDown(centre);
    w.step();
    w.input().pointerUp(centre);
    w.step();
    w.step();  // the ad's event reaches its handler by the frame after the tap
}

TEST_F(AdsTest, LoadsCompleteAfterTheLatencyEvenWithTimeFrozen) {
    world->setTimeScale(0);  // as while an interstitial is open
    LoadResult r;
    load(network(), "unit", r);
    // Stops at 0.45 s, before the latency of 0.5 s; the next 0.1 s carries it to 0.55 s. Both are
    // unscaled, as the scaled clock stands still here.
    stepSeconds(kLatency - 0.05);
    EXPECT_FALSE(r.done);
    stepSeconds(0.1);
    ASSERT_TRUE(r.done);
    EXPECT_TRUE(r.ad);
    EXPECT_FALSE(r.error);
    EXPECT_TRUE(r.ad->canShowAd());
    // `responseInfo` is optional; the empty fallback makes a missing one fail the search instead
    // of throwing.
    EXPECT_NE(r.ad->responseInfo().value_or("").find("unit"), std::string::npos);
}

TEST_F(AdsTest, LoadsFailWithTheNetworksErrorText) {
    struct Case {
        const char* unit;
        bool noFill;
        int code;  // 0: the load succeeds
        const char* text;
    } cases[] = {
        {"", false, backend::OfflineAdNetwork::InvalidRequest, "Invalid request: the ad unit id is empty; set it in assets/Resources/AdSettings.json or in ad-settings.json beside the save file (docs/ads.md)."},
        {"", true, backend::OfflineAdNetwork::InvalidRequest, "Invalid request: the ad unit id is empty; set it in assets/Resources/AdSettings.json or in ad-settings.json beside the save file (docs/ads.md)."},
        {"unit", true, backend::OfflineAdNetwork::NoFill, "No fill: the offline ad network has no ad for unit unit."},
        {"unit", false, 0, ""},
    };
    for (const Case& c : cases) {
        // A new world for each case, so `noFill` and pending loads do not carry over. `network()`
        // has to be called again afterwards, as the old network went with the old world.
        makeWorld();
        network().config().noFill = c.noFill;
        LoadResult r;
        load(network(), c.unit, r);
        stepSeconds(kLatency + 0.05);
        ASSERT_TRUE(r.done) << c.unit;
        // Exactly one of ad and error is expected: code 0 stands for an ad, any other code for
        // none.
        EXPECT_EQ(bool(r.ad), c.code == 0) << c.unit;
        if (c.code != 0) {
            ASSERT_TRUE(r.error);
            EXPECT_EQ(r.error->code, c.code);
            EXPECT_EQ(r.error->message, c.text);
        }
    }
}

TEST_F(AdsTest, AShownInterstitialCoversTheScreenUntilItsCloseButtonIsTapped) {
    LoadResult r;
    load(network(), "unit", r);
    stepSeconds(kLatency + 0.05);
    ASSERT_TRUE(r.ad);
    std::vector<std::string> events;
    record(*r.ad, events);

    r.ad->show();
    EXPECT_TRUE(events.empty()) << "events follow the call, not inside it";
    // The ad counts as used from the call on, before its opened event has been delivered.
    EXPECT_FALSE(r.ad->canShowAd());
    world->step();
    EXPECT_EQ(events, (std::vector<std::string>{"opened", "impression", "paid"}));
    EXPECT_TRUE(network().fullScreenAdOpen());

    // A second show is answered with a failure event, and the ad already on screen stays open.
    r.ad->show();  // once only
    world->step();
    EXPECT_EQ(events.back(), "failed: The interstitial ad has already been shown.");

    // Also carries the test past the first 0.75 s, in which a tap on the picture would not count
    // as a click.
    stepSeconds(3);
    EXPECT_TRUE(network().fullScreenAdOpen()) << "open until closed";
    tap(*world, "HouseAd/Picture");
    EXPECT_EQ(events.back(), "clicked");
    tap(*world, backend::OfflineAdNetwork::CloseButtonPath);
    EXPECT_EQ(events.back(), "closed");
    EXPECT_FALSE(network().fullScreenAdOpen());
    EXPECT_EQ(world->find(backend::OfflineAdNetwork::HouseAdObject), nullptr);
}

TEST_F(AdsTest, TapsPressedInTheHouseAdsFirstMomentAreNoClicksAndEscapeClosesIt) {
    // Times in seconds after the ad opened; a press and release at the same time is a tap inside
    // one frame. Only a tap pressed 0.75 s or more after the ad came up is a click.
    struct Case {
        double press, release;
        // The moment of the press decides, not the release: pressed at 0.5 and released at 1.2 is
        // no click, though the release comes after 0.75.
        bool clicked;
    } cases[] = {{0.1, 0.2, false}, {0.5, 1.2, false}, {0.3, 0.3, false}, {0.8, 0.9, true}, {1.0, 1.0, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "press " << c.press << " s, release " << c.release << " s");
        makeWorld();
        world->setTimeScale(0);  // as the interstitial controller does: the tap window runs in unscaled time
        LoadResult r;
        load(network(), "unit", r);
        stepSeconds(kLatency + 0.05);
        ASSERT_TRUE(r.ad);
        std::vector<std::string> events;
        record(*r.ad, events);
        r.ad->show();
        world->step();
        // Read after the step that brings the ad up, so the case times count from that frame.
        const double opened = world->time().unscaledTime;
        engine::GameObject* picture = world->find("HouseAd/Picture");
        ASSERT_NE(picture, nullptr);
        engine::ScreenRect rect = world->system<engine::UiSystem>().screenRect(*picture);
        const engine::Vec2 centre{rect.x + rect.width / 2, rect.y + rect.height / 2};
        while (world->time().unscaledTime - opened < c.press - 1e-6) world->step();
        world->input().pointerDown(centre);
        // When both times are equal no step is made between press and release, so the world sees
        // them in one frame.
        if (c.release > c.press) {
            world->step();
            while (world->time().unscaledTime - opened < c.release - 1e-6) world->step();
        }
        world->input().pointerUp(centre);
        // The first step handles the release, the second gives the posted click event time to
        // arrive. Without it a missing click could mean only that it had not been delivered yet.
        world->step();
        world->step();
        EXPECT_EQ(std::count(events.begin(), events.end(), "clicked"), c.clicked ? 1 : 0);
        // Clicked or not, the tap leaves the ad open, so the Escape part starts from the same
        // state in all the cases.
        EXPECT_TRUE(network().fullScreenAdOpen());

        world->input().keyDown("escape");
        world->step();
        world->input().keyUp("escape");
        world->step();
        EXPECT_EQ(events.back(), "closed") << "Escape closes it as its close button does";
        EXPECT_FALSE(network().fullScreenAdOpen());
    }
}

TEST_F(AdsTest, TheHouseAdStaysOverASceneLoad) {
    LoadResult r;
    load(network(), "unit", r);
    stepSeconds(kLatency + 0.05);
    r.ad->show();
    // Takes effect in the next step. The ad's objects must not go with the old scene, or there
    // would be no close button left to tap.
    world->loadScene("Empty");
    world->step();
    ASSERT_EQ(world->activeSceneName(), "Empty");
    EXPECT_NE(world->find("HouseAd/CloseAd"), nullptr);
    // Returns whether there was an ad to close, so the second call gives false.
    EXPECT_TRUE(network().closeFullScreenAd());
    EXPECT_FALSE(network().closeFullScreenAd()) << "nothing left to close";
}

TEST_F(AdsTest, ADestroyedAdRaisesNoMoreEvents) {
    LoadResult r;
    load(network(), "unit", r);
    stepSeconds(kLatency + 0.05);
    std::vector<std::string> events;
    record(*r.ad, events);
    r.ad->show();
    // Destroyed before any step, while the events of `show` are still waiting; none of them may
    // reach the handlers.
    r.ad->destroy();
    r.ad->destroy();  // twice is fine
    stepSeconds(0.1);
    EXPECT_TRUE(events.empty());
    EXPECT_FALSE(network().fullScreenAdOpen());
    EXPECT_EQ(world->find("HouseAd"), nullptr);
    EXPECT_FALSE(r.ad->canShowAd());
}

TEST_F(AdsTest, OnlyOneFullScreenAdAtATime) {
    LoadResult a, b;
    // Both loads run side by side and both give an ad; the limit is on showing, not on loading.
    load(network(), "unit", a);
    load(network(), "unit", b);
    stepSeconds(kLatency + 0.05);
    std::vector<std::string> events;
    record(*b.ad, events);
    a.ad->show();
    b.ad->show();
    world->step();
    // Only the second ad's events are recorded. The exact list also proves that it was neither
    // opened nor counted as an impression.
    EXPECT_EQ(events, (std::vector<std::string>{"failed: Another full-screen ad is already showing."}));
}

TEST_F(AdsTest, ABannerDrawsAStripAtTheBottomWhileShownWithAnAd) {
    auto view = network().createBannerView("banner-unit", engine::AdSize::smartBanner(), engine::AdPosition::Bottom);
    std::vector<std::string> events;
    view->onBannerAdLoaded = [&events] { events.push_back("loaded"); };
    view->onBannerAdLoadFailed = [&events](const engine::AdError* e) { events.push_back("failed: " + e->message); };
    // A view counts as shown from its creation, before it has an ad. The strip needs both, so
    // nothing is drawn until the load completes.
    EXPECT_TRUE(view->isShown());
    EXPECT_FALSE(view->hasAd());
    view->loadAd(engine::AdRequest{});
    stepSeconds(kLatency - 0.05);
    EXPECT_EQ(world->find("AdBanner"), nullptr) << "nothing to draw before the ad has loaded";
    stepSeconds(0.1);
    EXPECT_EQ(events, std::vector<std::string>{"loaded"});
    EXPECT_TRUE(view->hasAd());
    engine::GameObject* strip = world->find("AdBanner/Strip");
    ASSERT_NE(strip, nullptr);
    const engine::ScreenRect rect = world->system<engine::UiSystem>().screenRect(*strip);
    // Screen rectangles are measured from the bottom edge, so y 0 puts the strip at the very
    // bottom.
    EXPECT_FLOAT_EQ(rect.y, 0);
    EXPECT_FLOAT_EQ(rect.width, world->input().screenSize().x);
    EXPECT_GT(rect.height, 0);

    // Hiding and showing work at once: both are checked without a step between, and showing again
    // needs no new load.
    view->hide();
    EXPECT_EQ(world->find("AdBanner"), nullptr);
    view->show();
    EXPECT_NE(world->find("AdBanner"), nullptr);
    view->destroy();
    view->destroy();
    world->step();
    // The search includes inactive objects, so the banner must be gone and not merely hidden.
    EXPECT_EQ(world->findIncludingInactive("AdBanner"), nullptr);
    EXPECT_FALSE(view->isShown());
}

TEST_F(AdsTest, ABannerWithoutAUnitIdFailsToLoad) {
    auto view = network().createBannerView("", engine::AdSize::smartBanner(), engine::AdPosition::Bottom);
    std::vector<std::string> events;
    view->onBannerAdLoaded = [&events] { events.push_back("loaded"); };
    view->onBannerAdLoadFailed = [&events](const engine::AdError* e) { events.push_back("failed: " + e->message); };
    // The view is created even without an id; the fault comes out only when loading, through the
    // failure event and after the usual latency.
    view->loadAd(engine::AdRequest{});
    stepSeconds(kLatency + 0.05);
    EXPECT_EQ(events, std::vector<std::string>{"failed: Invalid request: the ad unit id is empty; set it in assets/Resources/AdSettings.json or in ad-settings.json beside the save file (docs/ads.md)."});
    // The view counts as shown but has no ad, so not even an inactive banner object may have been
    // made.
    EXPECT_EQ(world->findIncludingInactive("AdBanner"), nullptr);
}

}  // namespace
