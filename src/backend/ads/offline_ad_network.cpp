/*
 * Fakes an ad provider inside the engine: load requests wait in a queue until their latency has
 * passed, then yield an ad object or an error, and shown ads are drawn as UI built from the JSON
 * below. tick() drives the queue and must run regularly for loads to finish. Ads and views hold a
 * reference back to the network and use it for the clock, error rules, serial numbers and the
 * single full-screen slot. Results and events go through AdSystem::post rather than straight to
 * the handler, so caller code does not run in the middle of a state change here.
 */
#include "backend/ads/offline_ad_network.h"

#include <algorithm>
#include <filesystem>
#include <iterator>

#include "platform/scene/describe.h"
#include "platform/scene/input.h"
#include "platform/base/log.h"
#include "platform/scene/registry.h"

namespace backend {

namespace {

// The one clock for both schedule() and tick(); a due time is comparable with the current time
// just because both come from here.
double now(engine::AdSystem& s) { return s.world().time().unscaledTime; }

// The screens the network draws, as UI objects (they need the UI component types; without them
// the objects exist bare, so closing by path or by call still works).
const char* const kHouseAdJson = R"({
  "name": "HouseAd",
  "components": [{"type": "Canvas", "sortingOrder": 10000}, {"type": "HouseAdScreen"}],
  "children": [
    {"name": "Picture", "rect": {"anchorMin": [0, 0], "anchorMax": [1, 1], "sizeDelta": [0, 0]},
     "components": [{"type": "Image", "color": "#1B2A49"},
                    {"type": "Button", "onClick": [{"target": "HouseAd", "operation": "Click"}]}],
     "children": [
       {"name": "Title", "rect": {"anchorMin": [0, 0.5], "anchorMax": [1, 0.5], "sizeDelta": [0, 120],
                                  "anchoredPosition": [0, 60, 0]},
        "components": [{"type": "Text", "text": "SWORD DUEL", "fontSize": 72}]},
       {"name": "Tagline", "rect": {"anchorMin": [0, 0.5], "anchorMax": [1, 0.5], "sizeDelta": [0, 60],
                                    "anchoredPosition": [0, -40, 0]},
        "components": [{"type": "Text", "text": "Sharpen your blade. New gear waits in the shop.", "fontSize": 32}]}
     ]},
    {"name": "CloseAd", "rect": {"anchorMin": [1, 1], "anchorMax": [1, 1], "pivot": [1, 1],
                                 "anchoredPosition": [-24, -24, 0], "sizeDelta": [80, 80]},
     "components": [{"type": "Image", "color": "#000000C0"},
                    {"type": "Button", "focusFirst": true, "onClick": [{"target": "HouseAd", "operation": "Close"}]}],
     "children": [
       {"name": "Label", "rect": {"anchorMin": [0, 0], "anchorMax": [1, 1], "sizeDelta": [0, 0]},
        "components": [{"type": "Text", "text": "X", "fontSize": 44}]}
     ]}
  ]
})";

// The sorting order of 9000 is below the house ad's 10000, so an open interstitial covers the
// banner. updateStrip() finds the child by the name "Strip" to move or resize it, so a rename here
// must be made there too.
const char* const kBannerJson = R"({
  "name": "AdBanner",
  "components": [{"type": "Canvas", "sortingOrder": 9000}],
  "children": [
    {"name": "Strip", "rect": {"anchorMin": [0, 0], "anchorMax": [1, 0], "pivot": [0.5, 0], "sizeDelta": [0, 90]},
     "components": [{"type": "Image", "color": "#F2C14E"}],
     "children": [
       {"name": "Label", "rect": {"anchorMin": [0, 0], "anchorMax": [1, 1], "sizeDelta": [0, 0]},
        "components": [{"type": "Text", "text": "Offline ad network - banner", "fontSize": 28, "color": "#1B2A49"}]}
     ]}
  ]
})";

}  // namespace

// --- the house ad's buttons ---------------------------------------------------------------------

/// On the open interstitial's screen: the operations its buttons call (Escape, a phone's Back,
/// closes it through the network's tick). A tap whose press lands in the ad's first
/// kIgnoreTapsSeconds is no click: the finger was still on the game's last swipe when the ad came up.
class HouseAdScreen : public engine::Component {
public:
    static constexpr double kIgnoreTapsSeconds = 0.75;
    // Set by show() once the screen is built. It is weak so that the screen does not keep its ad
    // alive; Close() and Click() do nothing when the ad is gone.
    std::weak_ptr<OfflineInterstitialAd> ad;
    void Close();
    void Click();
    // Starting lastPressAt_ at the show time makes a finger that was already down when the ad
    // appeared count as pressed 0 s in, so its release is ignored as a click.
    void awake() override { shownAt_ = lastPressAt_ = world().time().unscaledTime; }
    void update() override {
        const engine::Input& in = world().input();
        if (in.pointerPressed()) lastPressAt_ = world().time().unscaledTime;
    }
    // These operation names are what the "onClick" entries in kHouseAdJson call, so both sides
    // must change together.
    static void describe(engine::TypeBuilder<HouseAdScreen>& t) {
        t.op("Close", &HouseAdScreen::Close).op("Click", &HouseAdScreen::Click);
    }

private:
    /// The press of the tap now being released: this frame's, or the last one update() saw.
    double pressOfThisTap() const {
        // A button may call Click() in the same frame as the press, before update() has stored it.
        // Asking the input directly covers that frame, where lastPressAt_ would still hold an
        // older press.
        return world().input().pointerPressed() ? world().time().unscaledTime : lastPressAt_;
    }
    double shownAt_ = 0;
    double lastPressAt_ = 0;
};
SD_REGISTER_COMPONENT(HouseAdScreen);

namespace {

/// Builds one of the screens above as a root that survives scene loads.
engine::GameObject* buildScreen(engine::World& w, const char* json, const char* name) {
    engine::GameObject* root = nullptr;
    // If the JSON cannot be instantiated, bare objects stand in for it. The house ad still gets
    // its HouseAdScreen, which show() dereferences, and a "CloseAd" child, so the path
    // HouseAd/CloseAd exists either way. The banner gets just an empty root, without a "Strip".
    try {
        root = w.instantiateJson(engine::Json::parse(json), std::string("offline ad network ") + name, nullptr);
    } catch (const engine::LoadError& e) {
        engine::logError(std::string("Offline ad network: the ") + name + " is drawn without its UI: " + e.what());
        root = &w.createObject(name);
        if (std::string(name) == OfflineAdNetwork::HouseAdObject) {
            root->addComponent<HouseAdScreen>();
            w.createObject("CloseAd", root);
        }
    }
    w.keepOnLoad(*root);
    return root;
}

}  // namespace

// --- interstitial ----------------------------------------------------------------------------------

class OfflineInterstitialAd : public engine::InterstitialAd, public std::enable_shared_from_this<OfflineInterstitialAd> {
public:
    // Instances must be owned by a shared_ptr, as loadInterstitial() makes them, because showing
    // and posting events call shared_from_this(). The serial is drawn from a counter shared with
    // banners, so the numbers of one kind may have gaps.
    OfflineInterstitialAd(OfflineAdNetwork& network, std::string unitId)
        : network_(network),
          unitId_(std::move(unitId)),
          response_("Offline ad network: unit " + unitId_ + ", house ad #" + std::to_string(network.nextSerial())) {}

    bool canShowAd() const override { return !destroyed_ && state_ == State::Loaded; }

    void show() override {
        if (destroyed_) return;
        // An ad is good for one showing: the state goes from Loaded to Showing to Closed and has
        // no way back, so a second show() fails both during and after the first.
        if (state_ != State::Loaded) {
            fail({OfflineAdNetwork::AlreadyShown, "The interstitial ad has already been shown."});
            return;
        }
        // This refusal comes before the state changes, so the ad stays Loaded and can be shown
        // once the other one has closed.
        if (network_.openAd()) {
            fail({OfflineAdNetwork::FullScreenBusy, "Another full-screen ad is already showing."});
            return;
        }
        state_ = State::Showing;
        network_.setOpenAd(shared_from_this());
        engine::World& w = network_.system().world();
        engine::GameObject* screen = buildScreen(w, kHouseAdJson, OfflineAdNetwork::HouseAdObject);
        // Both branches of buildScreen() put a HouseAdScreen on the house ad's root, so the
        // component is there to dereference. Without this link the buttons would have no ad to act
        // on.
        screen->getComponent<HouseAdScreen>()->ad = weak_from_this();
        screen_ = screen;
        emit(&InterstitialAd::onAdFullScreenContentOpened);
        emit(&InterstitialAd::onAdImpressionRecorded);
        auto self = shared_from_this();
        // The paid event reports a value of 0 USD, as no money is earned offline. It has its own
        // post because emit() handles just the handlers without arguments.
        network_.system().post([self] {
            if (!self->destroyed_ && self->onAdPaid) self->onAdPaid(engine::AdValue{0, "USD"});
        });
    }

    void destroy() override {
        if (destroyed_) return;
        // Set before anything else so that events already posted find the flag and stay silent.
        // Destroying a showing ad therefore removes its screen without a closed event.
        destroyed_ = true;
        removeScreen();
    }

    std::optional<std::string> responseInfo() const override { return response_; }

    /// The player closed the ad.
    void close() {
        // Makes closing idempotent: Escape and a tap on the button in the same frame give one
        // closed event, since the second call finds the state Closed.
        if (destroyed_ || state_ != State::Showing) return;
        state_ = State::Closed;
        // The full-screen slot is freed before the closed event is posted, so a handler that shows
        // the next ad is not refused as busy by this one.
        removeScreen();
        emit(&InterstitialAd::onAdFullScreenContentClosed);
    }

    void click() {
        if (!destroyed_ && state_ == State::Showing) emit(&InterstitialAd::onAdClicked);
    }

private:
    enum class State { Loaded, Showing, Closed };

    // Events reach the handler in the next events phase, unless the ad is destroyed by then.
    void emit(std::function<void()> InterstitialAd::*handler) {
        // The strong reference keeps the ad alive until delivery, even if the caller has dropped
        // it. The handler is passed as a member pointer and looked up at delivery, so one assigned
        // after show() but before the event runs is still called.
        auto self = shared_from_this();
        network_.system().post([self, handler] {
            if (!self->destroyed_ && (*self).*handler) ((*self).*handler)();
        });
    }

    void fail(engine::AdError error) {
        auto self = shared_from_this();
        // The error is copied into the closure, and the handler gets a pointer to that copy; it
        // must not keep the pointer after returning.
        network_.system().post([self, error] {
            if (!self->destroyed_ && self->onAdFullScreenContentFailed) self->onAdFullScreenContentFailed(&error);
        });
    }

    void removeScreen() {
        // Destroying a loaded ad that was not shown also comes here. The comparison stops it from
        // clearing the slot while a different ad is on screen.
        if (network_.openAd().get() == this) network_.setOpenAd(nullptr);
        if (screen_) network_.system().world().destroy(*screen_);
        screen_ = nullptr;
    }

    OfflineAdNetwork& network_;
    // Must stay declared before response_: members are initialised in declaration order, and the
    // constructor builds response_ from unitId_.
    std::string unitId_;
    std::string response_;
    State state_ = State::Loaded;
    bool destroyed_ = false;
    engine::ObjectRef screen_;
};

void HouseAdScreen::Close() {
    if (auto a = ad.lock()) a->close();
}

void HouseAdScreen::Click() {
    // The press counts, not the release. With the ad shown at 10.0 s, a press at 10.5 s released
    // at 11.0 s gives 0.5 and is ignored; a press at 10.8 s gives 0.8 and is a click. Close() has
    // no such delay.
    if (pressOfThisTap() - shownAt_ < kIgnoreTapsSeconds) return;
    if (auto a = ad.lock()) a->click();
}

// --- banner ----------------------------------------------------------------------------------------

class OfflineBannerView : public engine::BannerView, public std::enable_shared_from_this<OfflineBannerView> {
public:
    OfflineBannerView(OfflineAdNetwork& network, std::string unitId, engine::AdSize size, engine::AdPosition position)
        : network_(network), unitId_(std::move(unitId)), size_(size), position_(position) {}

    void loadAd(const engine::AdRequest&) override {
        if (destroyed_) return;
        // Numbers the request so that a newer one replaces it. With a latency of 1 s and loads at
        // 0 s and 0.5 s, the run at 1 s carries attempt 1 while attempt_ is 2 and does nothing;
        // the run at 1.5 s completes.
        const uint64_t attempt = ++attempt_;
        // Weak, so a pending load does not prolong the life of a view its owner has dropped.
        std::weak_ptr<OfflineBannerView> weak = weak_from_this();
        network_.schedule(network_.config().loadLatency, [weak, attempt] {
            if (auto self = weak.lock()) self->complete(attempt);
        });
    }

    void show() override {
        if (destroyed_) return;
        shown_ = true;
        updateStrip();
    }

    void hide() override {
        if (destroyed_) return;
        shown_ = false;
        updateStrip();
    }

    void destroy() override {
        if (destroyed_) return;
        destroyed_ = true;
        if (strip_) network_.system().world().destroy(*strip_);
        strip_ = nullptr;
    }

    std::optional<std::string> responseInfo() const override { return response_; }
    bool isShown() const override { return shown_ && !destroyed_; }
    bool hasAd() const override { return hasAd_ && !destroyed_; }

private:
    void complete(uint64_t attempt) {
        if (destroyed_ || attempt != attempt_) return;  // destroyed, or a newer load replaced this one
        // A failed reload returns before hasAd_, response_ or the strip are touched, so an ad from
        // an earlier load stays up.
        if (auto error = network_.loadError(unitId_)) {
            emitFailed(*error);
            return;
        }
        hasAd_ = true;
        response_ = "Offline ad network: unit " + unitId_ + ", banner #" + std::to_string(network_.nextSerial());
        updateStrip();
        emit(&BannerView::onBannerAdLoaded);
        if (shown_) emit(&BannerView::onAdImpressionRecorded);
    }

    void emit(std::function<void()> BannerView::*handler) {
        auto self = shared_from_this();
        network_.system().post([self, handler] {
            if (!self->destroyed_ && (*self).*handler) ((*self).*handler)();
        });
    }

    void emitFailed(engine::AdError error) {
        auto self = shared_from_this();
        network_.system().post([self, error] {
            if (!self->destroyed_ && self->onBannerAdLoadFailed) self->onBannerAdLoadFailed(&error);
        });
    }

    // The strip shows while the view is shown and holds an ad.
    void updateStrip() {
        const bool visible = shown_ && hasAd_ && !destroyed_;
        // The strip is built the first time it has to be seen and after that just switched on and
        // off. A view hidden before its first load completes creates no objects until show().
        if (visible && !strip_) {
            engine::GameObject* root = buildScreen(network_.system().world(), kBannerJson, OfflineAdNetwork::BannerObject);
            // Any position other than Top keeps the bottom anchors from the JSON.
            if (position_ == engine::AdPosition::Top)
                if (engine::GameObject* strip = root->findChild("Strip")) {
                    strip->rect().anchorMin = {0, 1};
                    strip->rect().anchorMax = {1, 1};
                    strip->rect().pivot = {0.5f, 1};
                }
            // A positive width replaces the full-width stretch with a centred strip: both x
            // anchors go to 0.5, so sizeDelta.x is the whole width, and 320 becomes 576. This has
            // to follow the Top case, which sets the x anchors back to 0 and 1.
            if (size_.width > 0)
                if (engine::GameObject* strip = root->findChild("Strip")) {
                    strip->rect().anchorMin.x = strip->rect().anchorMax.x = 0.5f;
                    strip->rect().sizeDelta.x = static_cast<float>(size_.width) * 1.8f;
                }
            strip_ = root;
        }
        if (strip_) strip_->setActive(visible);
    }

    OfflineAdNetwork& network_;
    std::string unitId_;
    engine::AdSize size_;
    engine::AdPosition position_;
    bool shown_ = true;  // a new view shows its ad as soon as one is loaded
    bool hasAd_ = false;
    bool destroyed_ = false;
    uint64_t attempt_ = 0;
    std::optional<std::string> response_;
    engine::ObjectRef strip_;
};

// --- the network -----------------------------------------------------------------------------------

OfflineAdNetwork::OfflineAdNetwork(engine::AdSystem& system) : system_(system) {
    engine::World& w = system.world();
    // The settings file is optional; without it the defaults of Config stand.
    if (!std::filesystem::exists(w.assetPath("Resources", SettingsAsset))) return;
    try {
        const engine::Json j = w.loadJsonAsset("Resources", SettingsAsset);
        if (!j.is_object()) throw engine::LoadError(w.assetPath("Resources", SettingsAsset) + ": expected an object");
        for (auto it = j.begin(); it != j.end(); ++it) {
            const std::string where = w.assetPath("Resources", SettingsAsset) + ": field '" + it.key() + "'";
            if (it.key() == "loadLatencySeconds") {
                if (!it->is_number() || it->get<double>() < 0) throw engine::LoadError(where + ": expected seconds, 0 or more");
                config_.loadLatency = it->get<double>();
            } else if (it.key() == "noFill") {
                if (!it->is_boolean()) throw engine::LoadError(where + ": expected true or false");
                config_.noFill = it->get<bool>();
            } else {
                throw engine::LoadError(where + ": unknown field");
            }
        }
    } catch (const engine::LoadError& e) {
        engine::logError(std::string("Offline ad network settings not used: ") + e.what());
        // One bad field discards the whole file. With {"loadLatencySeconds": 0.2, "nofill": true}
        // the latency is stored first, then the misspelt key throws, and this puts back 1.0 and
        // false instead of leaving half the settings applied.
        config_ = {};
    }
}

OfflineAdNetwork::OfflineAdNetwork(engine::AdSystem& system, Config config) : system_(system), config_(config) {}

OfflineAdNetwork::~OfflineAdNetwork() = default;

void OfflineAdNetwork::initialize(std::function<void()> done) {
    if (done) system_.post(std::move(done));
}

std::optional<engine::AdError> OfflineAdNetwork::loadError(const std::string& unitId) const {
    // The message says where a unit id is set: it is what a player or packager reads first.
    if (unitId.empty())
        return engine::AdError{InvalidRequest,
                               "Invalid request: the ad unit id is empty; set it in assets/Resources/AdSettings.json or in "
                               "ad-settings.json beside the save file (docs/ads.md)."};
    // Checked after the empty id, so an empty id reports InvalidRequest even with noFill on.
    if (config_.noFill) return engine::AdError{NoFill, "No fill: the offline ad network has no ad for unit " + unitId + "."};
    return std::nullopt;
}

void OfflineAdNetwork::loadInterstitial(const std::string& unitId, const engine::AdRequest&, InterstitialLoadCallback done) {
    ++loadRequests_;
    // The outcome is decided when the latency has passed, so a change to noFill through config()
    // in the meantime still counts, while the latency itself is fixed at the request. Capturing
    // this is sound because the closure is held in the network's own queue.
    schedule(config_.loadLatency, [this, unitId, done = std::move(done)] {
        std::optional<engine::AdError> error = loadError(unitId);
        std::shared_ptr<OfflineInterstitialAd> ad;
        if (!error) ad = std::make_shared<OfflineInterstitialAd>(*this, unitId);
        // The callback gets either an ad or an error, the other being null. The network keeps no
        // owning reference to the ad, so the receiver must hold it for as long as it is wanted;
        // the error pointer is valid during the call alone.
        system_.post([done, ad, error] {
            if (done) done(ad, error ? &*error : nullptr);
        });
    });
}

std::shared_ptr<engine::BannerView> OfflineAdNetwork::createBannerView(const std::string& unitId, engine::AdSize size,
                                                                      engine::AdPosition position) {
    // The view starts without an ad; nothing is drawn until its loadAd() completes.
    auto view = std::make_shared<OfflineBannerView>(*this, unitId, size, position);
    return view;
}

void OfflineAdNetwork::schedule(double delay, std::function<void()> fn) {
    // A negative delay counts as 0. The work still waits for a tick and is not run from here.
    pending_.push_back({now(system_) + std::max(0.0, delay), std::move(fn)});
}

void OfflineAdNetwork::tick() {
    // Escape (a phone's Back) closes the ad that covers the screen, and only the ad: the press is
    // taken here, in the events phase, before anything of the game beneath reads it.
    if (fullScreenAdOpen() && system_.world().input().takeKeyPress("escape")) closeFullScreenAd();
    if (pending_.empty()) return;
    // The small margin lets work whose due time equals the current time run in this tick despite
    // floating-point rounding.
    const double t = now(system_) + 1e-9;
    // Work still waiting moves to the front and due work to the back, each in its original order,
    // so the due part can be cut off the end.
    auto split = std::stable_partition(pending_.begin(), pending_.end(), [t](const Pending& p) { return p.at > t; });
    if (split == pending_.end()) return;
    // Due work leaves pending_ before any of it runs, because a run may call schedule(), and its
    // push_back could reallocate the vector being walked.
    due_.assign(std::make_move_iterator(split), std::make_move_iterator(pending_.end()));
    pending_.erase(split, pending_.end());
    // Scheduling order is not due order when delays differ: work queued at 0 s for 1.0 s and at
    // 0.2 s for 0.7 s, both found by a tick at 1.1 s, runs with the 0.7 s one first.
    std::stable_sort(due_.begin(), due_.end(), [](const Pending& a, const Pending& b) { return a.at < b.at; });
    // Equal times keep the order of scheduling. Work scheduled by these runs lands in pending_, for a later tick.
    for (auto& p : due_) p.fn();
    due_.clear();
}

bool OfflineAdNetwork::fullScreenAdOpen() const { return open_.lock() != nullptr; }

bool OfflineAdNetwork::closeFullScreenAd() {
    // The locked pointer keeps the ad alive for the whole call, although close() empties open_.
    auto ad = open_.lock();
    if (!ad) return false;
    ad->close();
    return true;
}

bool OfflineAdNetwork::clickFullScreenAd() {
    auto ad = open_.lock();
    if (!ad) return false;
    ad->click();
    return true;
}

// The factory uses the constructor that reads the settings asset; the one taking a Config bypasses
// the file.
SD_REGISTER_AD_NETWORK([](engine::AdSystem& system) -> std::unique_ptr<engine::AdNetwork> {
    return std::make_unique<OfflineAdNetwork>(system);
});

}  // namespace backend
