// The banner controller: one per run, shown or hidden by the active scene's name after every scene
// load and every finished load, and failed loads retried after a pause that doubles up to 60 s.
#include <gtest/gtest.h>

#include "ads/admob_banner.h"
#include "menu_fixture.h"
#include "platform/systems/ads.h"

namespace {

// A banner view that records what the controller asks of it; the test raises its events.
class FakeBannerView : public engine::BannerView {
public:
    // Only counts the request and raises no event, so a load stays open until the test calls
    // onBannerAdLoaded or onBannerAdLoadFailed on the view.
    void loadAd(const engine::AdRequest&) override { ++loads; }
    void show() override { shown = true; }
    void hide() override { shown = false; }
    void destroy() override { destroyed = true; }
    std::optional<std::string> responseInfo() const override { return response; }
    // Needs both flags, because destroy() leaves shown as it was: a destroyed view reports false
    // even if hide() was never called.
    bool isShown() const override { return shown && !destroyed; }
    bool hasAd() const override { return false; }

    std::string unitId;
    engine::AdSize size;
    engine::AdPosition position = engine::AdPosition::Top;
    int loads = 0;
    // Starts true, so a test that finds it false knows that hide() really was called.
    bool shown = true;
    bool destroyed = false;
    std::optional<std::string> response;
};

class FakeNetwork : public engine::AdNetwork {
public:
    // Keeps a reference to the fixture's vector, which therefore has to outlive the network.
    explicit FakeNetwork(std::vector<std::shared_ptr<FakeBannerView>>& views) : views_(views) {}
    // Answers before it returns, so whatever waits for the network to be ready runs within the
    // same call and needs no extra frame.
    void initialize(std::function<void()> done) override { done(); }
    void loadInterstitial(const std::string&, const engine::AdRequest&, InterstitialLoadCallback) override {}
    std::shared_ptr<engine::BannerView> createBannerView(const std::string& unitId, engine::AdSize size,
                                                         engine::AdPosition position) override {
        // The view is shared between the caller and the fixture's vector, so a test can still
        // inspect it after the controller has destroyed it and let it go.
        auto v = std::make_shared<FakeBannerView>();
        v->unitId = unitId;
        v->size = size;
        v->position = position;
        views_.push_back(v);
        return v;
    }
    void tick() override {}

private:
    std::vector<std::shared_ptr<FakeBannerView>>& views_;
};

class BannerTest : public ::testing::Test {
protected:
    // Only Title holds a controller. The other three scenes are empty, so a banner line logged
    // after loading one of them comes from the controller that survived the scene change.
    void SetUp() override {
        assets.write("Resources/AdSettings.json", R"({"bannerAndroid": ""})");
        assets.write("scenes/Title.json", R"({"objects": [{"name": "Banner", "components": [{"type": "AdMobBanner"}]}]})");
        for (const char* s : {"Mainmenu", "GameScene", "Match"})
            assets.write(std::string("scenes/") + s + ".json", R"({"objects": []})");
        world = menutest::makeWorld(assets.path());
        // Installed before any scene is loaded, so that the first banner request already reaches
        // the fake.
        world->system<engine::AdSystem>().setNetwork(std::make_unique<FakeNetwork>(views));
    }
    // Ends the world, and the network with it, while views still exists. By member order alone
    // views would go first, since it is declared last.
    void TearDown() override { world.reset(); }
    /// Opens the title (creating the controller) and runs its start.
    void openTitle() {
        ASSERT_TRUE(world->loadSceneNow("Title"));
        world->step();
        ASSERT_EQ(views.size(), 1u);
    }
    // Clears the log first, so that lines found or counted afterwards belong to this load and not
    // to an earlier one.
    void load(const std::string& scene) {
        engine::Log::instance().clear();
        ASSERT_TRUE(world->loadSceneNow(scene));
    }
    // The newest view. After a retry this is the replacement; the failed one has to be reached
    // through its index in views.
    FakeBannerView& view() const { return *views.back(); }
    // Counts a step as 1/60 s. Adding 0.5 rounds to the nearest frame, so 0.9 s gives 54 frames
    // and the following 0.1 s gives 6, even if the product falls just under the whole number.
    void seconds(double s) {
        const int frames = static_cast<int>(s * 60 + 0.5);
        for (int i = 0; i < frames; ++i) world->step();
    }

    menutest::TempAssets assets;
    std::unique_ptr<engine::World> world;
    std::vector<std::shared_ptr<FakeBannerView>> views;
};

TEST_F(BannerTest, StartsOneSmartBannerAtTheBottomWithTheSettingsUnitId) {
    openTitle();
    EXPECT_EQ(view().unitId, "");
    EXPECT_EQ(view().size.width, engine::AdSize::smartBanner().width);
    EXPECT_EQ(view().position, engine::AdPosition::Bottom);
    EXPECT_EQ(view().loads, 1);
}

TEST_F(BannerTest, ALaterCopyDestroysItselfAndTheFirstListensAlone) {
    openTitle();
    AdMobBanner* first = AdMobBanner::Instance.get();
    ASSERT_NE(first, nullptr);
    load("Title");  // the title again brings a second controller
    // Gives the copy the frame in which it would have started, without which the single view below
    // would prove nothing.
    world->step();
    EXPECT_EQ(AdMobBanner::Instance.get(), first);
    EXPECT_EQ(views.size(), 1u) << "the copy never started";
    std::vector<AdMobBanner*> all;
    world->findAll(all);
    EXPECT_EQ(all.size(), 1u);
    load("Mainmenu");
    // A second subscription, left behind by the destroyed copy, would log the line twice for this
    // one load.
    EXPECT_EQ(menutest::countLog("Showing banner view."), 1) << "one subscription to scene loads";
}

TEST_F(BannerTest, SceneLoadsHideTheBannerInMatchAndShowItElsewhere) {
    openTitle();
    struct Case {
        const char* scene;
        const char* line;
        bool shown;
    };
    // Each case flips the state the one before it left, beginning with the view's initial true, so
    // a missing show() or hide() cannot pass unnoticed.
    for (const Case& c : {Case{"Match", "Hiding banner view.", false}, Case{"Mainmenu", "Showing banner view.", true},
                          Case{"Match", "Hiding banner view.", false}, Case{"GameScene", "Showing banner view.", true}}) {
        load(c.scene);
        EXPECT_TRUE(menutest::hasLog(engine::LogLevel::Log, c.line)) << c.scene;
        EXPECT_EQ(view().shown, c.shown) << c.scene;
    }
    EXPECT_EQ(view().loads, 1) << "shown and hidden before any ad has loaded";
}

TEST_F(BannerTest, ASceneLoadBeforeTheControllerStartsTouchesNothing) {
    ASSERT_TRUE(world->loadSceneNow("Title"));  // created and notified, not yet started
    EXPECT_TRUE(views.empty());
    // This ending is shared by the showing and hiding lines, so one check rules out both.
    EXPECT_FALSE(engine::Log::instance().contains("banner view."));
}

TEST_F(BannerTest, AFinishedLoadShowsTheBannerOnlyInTheStageSelection) {
    openTitle();
    view().response = "offline-1";
    view().onBannerAdLoaded();
    EXPECT_TRUE(menutest::hasLog(engine::LogLevel::Log, "Banner view loaded an ad with response : offline-1"));
    // A finished load follows a stricter rule than a scene load: it hides the banner in Title,
    // although Title is not Match.
    EXPECT_TRUE(menutest::hasLog(engine::LogLevel::Log, "Hiding banner view.")) << "the title is not GameScene";
    EXPECT_FALSE(view().shown);

    load("GameScene");
    view().response.reset();
    view().onBannerAdLoaded();
    EXPECT_TRUE(menutest::hasLog(engine::LogLevel::Log, "Banner view loaded an ad with response : "));
    EXPECT_TRUE(view().shown);
}

TEST_F(BannerTest, FailedLoadsRetryAfterAPauseThatDoublesUpToAMinute) {
    openTitle();
    const engine::AdError error{3, "No fill."};
    // Doubling gives 1, 2, 4, 8, 16, 32; the next value would be 64 and is held at 60, and the
    // second 60 shows that it stays there.
    const std::vector<double> pauses = {1, 2, 4, 8, 16, 32, 60, 60};
    for (size_t attempt = 0; attempt < pauses.size(); ++attempt) {
        engine::Log::instance().clear();
        const size_t before = views.size();
        view().onBannerAdLoadFailed(&error);
        EXPECT_TRUE(menutest::hasLog(engine::LogLevel::Error, "Banner view failed to load an ad with error : No fill."));
        // Splits the pause to pin down its end. For 4 s, 234 frames must pass without a new view,
        // and the 6 after them must bring it.
        seconds(pauses[attempt] - 0.1);
        EXPECT_EQ(views.size(), before) << "no request before the pause of " << pauses[attempt] << " s is over";
        seconds(0.1);
        ASSERT_EQ(views.size(), before + 1) << "attempt " << attempt;
        // Index before - 1 is the view that failed; the retry replaces it with a new view instead
        // of loading it again.
        EXPECT_TRUE(views[before - 1]->destroyed);
        EXPECT_EQ(menutest::countLog("Destroying banner view."), 1);
        EXPECT_EQ(view().loads, 1);
    }
}

TEST_F(BannerTest, ASuccessfulLoadStartsThePauseOverAndAnErrorlessFailureStillLogs) {
    openTitle();
    view().onBannerAdLoadFailed(nullptr);
    EXPECT_TRUE(menutest::hasLog(engine::LogLevel::Error, "Banner view failed to load an ad with error : "));
    seconds(1);
    view().onBannerAdLoadFailed(nullptr);
    // The first failure used the 1 s pause and the second is now using 2 s, so the value already
    // stands at 4 for a third.
    EXPECT_EQ(AdMobBanner::Instance->nextRetryDelay(), 4);
    seconds(2);
    // The original view and one for each of the two retries.
    ASSERT_EQ(views.size(), 3u);
    view().onBannerAdLoaded();
    EXPECT_EQ(AdMobBanner::Instance->nextRetryDelay(), 1);
    view().onBannerAdLoadFailed(nullptr);
    seconds(1);
    EXPECT_EQ(views.size(), 4u) << "the first pause again after a load that worked";
}

TEST_F(BannerTest, TheOtherEventsOnlyLog) {
    openTitle();
    view().onAdPaid(engine::AdValue{});
    view().onAdImpressionRecorded();
    view().onAdClicked();
    view().onAdFullScreenContentOpened();
    view().onAdFullScreenContentClosed();
    for (const char* line : {"Banner view recorded an impression.", "Banner view was clicked.",
                             "Banner view full screen content opened.", "Banner view full screen content closed."})
        EXPECT_TRUE(menutest::hasLog(engine::LogLevel::Log, line)) << line;
    // None of these events may replace the view, as a failed load does.
    EXPECT_EQ(views.size(), 1u);
}

}  // namespace
