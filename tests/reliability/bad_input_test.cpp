// Bad input: saved texts that are not UTF-8 given to the headless runner, and a player's odd input
// to the shipped game (swipes of no length, the pointer off the window, buttons pressed together,
// taps during fades and under an open ad, Escape during a fade, the screen changing size).
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <set>
#include <sstream>
#include <stdexcept>

#include "ads/admob_banner_interstitial.h"
#include "app/game.h"
#include "backend/ads/offline_ad_network.h"
#include "combat/controller.h"
#include "combat/enemy_controller.h"
#include "combat/game_manager.h"
#include "combat/input_manager.h"
#include "platform/systems/animation.h"
#include "platform/systems/ads.h"
#include "platform/base/log.h"
#include "platform/systems/ui.h"
#include "platform/scene/world.h"
#include "platform/store/settings_store.h"
#include "support/shipped.h"
#include "support/temp_dir.h"

namespace {

using testsupport::shippedAssets;

TEST(BadInput, ScenarioPrintsAndComparesSavedTextsThatAreNotUtf8) {
    testsupport::TempDir dir("bad-input");
    // "café" in Latin-1: the é is the lone byte 0xE9.
    const std::string script = dir.write("latin1.scenario", "save text CurrentStageName \"caf\xe9\"\n"
                                                            "print save\n"
                                                            "expect save CurrentStageName \"caf\xe9\"\n"
                                                            "expect save CurrentStageName \"cafe\"\n");
    std::ostringstream out, err;
    const int code = app::runGame({"--headless", "--quiet", "--script", script, "--save", dir.file("save.db"), "--fresh-save",
                                   "--assets", shippedAssets()},
                                  out, err, nullptr);
    EXPECT_EQ(code, 1) << "only the last expect fails\n" << err.str();
    EXPECT_NE(out.str().find("\"CurrentStageName\":"), std::string::npos) << out.str();
    EXPECT_NE(err.str().find(":4:"), std::string::npos) << "the failure names line 4: " << err.str();
    EXPECT_EQ(err.str().find(":3:"), std::string::npos) << err.str();
    EXPECT_EQ(err.str().find("sword-duel:"), std::string::npos) << "the run stopped on an exception: " << err.str();
}


// --- the shipped game, driven frame by frame ---------------------------------------------------

// Counts the scene loads of a world; lives on an object that survives them.
class SceneLoads : public engine::Component {
public:
    std::vector<std::string> names;
};

// A world on the shipped assets with an in-memory store, its scene loads recorded.
class Game {
public:
    Game() {
        engine::Log::instance().clear();
        engine::WorldConfig cfg;
        cfg.assetsDir = shippedAssets();
        world = std::make_unique<engine::World>(std::move(cfg));
        // A player who has picked a difficulty: on a fresh save the offer would take every tap on
        // the stage selection.
        world->store().setInt("Settings.DifficultyChosen", 1);
        engine::GameObject& o = world->createObject("SceneLoads");
        world->keepOnLoad(o);
        loads = &o.addComponent<SceneLoads>();
        world->onSceneLoaded(*loads, [this](const std::string& name) { loads->names.push_back(name); });
    }
    engine::World& w() { return *world; }
    engine::Input& input() { return world->input(); }
    engine::SettingsStore& store() { return world->store(); }

    /// Loads a scene, lets it start, and forgets the load.
    void open(const std::string& scene) {
        ASSERT_TRUE(world->loadSceneNow(scene)) << scene;
        world->step();
        loads->names.clear();
    }
    void frames(int n) {
        for (int i = 0; i < n; ++i) world->step();
    }
    /// Steps until `done` holds; false after `limit` seconds of unscaled time.
    bool until(const std::function<bool()>& done, double limit) {
        const double end = world->time().unscaledTime + limit;
        while (!done()) {
            if (world->time().unscaledTime > end) return false;
            world->step();
        }
        return true;
    }
    engine::GameObject& object(const std::string& path) {
        engine::GameObject* o = world->find(path);
        if (!o) throw std::runtime_error("no object at " + path);
        return *o;
    }
    engine::ScreenRect rect(const std::string& path) { return world->system<engine::UiSystem>().screenRect(object(path)); }
    engine::Vec2 centre(const std::string& path) {
        const engine::ScreenRect r = rect(path);
        return {r.x + r.width / 2, r.y + r.height / 2};
    }
    /// A finger's tap at `p`: down, one frame, up, one frame.
    void tapAt(engine::Vec2 p) {
        input().pointerDown(p);
        world->step();
        input().pointerUp(p);
        world->step();
    }
    void tap(const std::string& path) { tapAt(centre(path)); }
    float alpha(const std::string& path) { return object(path).getComponent<engine::Image>()->color.a; }

    engine::Animator& playerAnimator() { return *object("@Player").getComponent<engine::Animator>(); }
    Controller& player() { return *object("@Player").getComponent<Controller>(); }

    static std::string joined(const std::vector<std::string>& lines) {
        std::string s;
        for (const auto& l : lines) s += l + "\n";
        return s;
    }

    std::unique_ptr<engine::World> world;
    SceneLoads* loads = nullptr;
};

std::vector<std::pair<std::string, std::string>> savedValues(engine::SettingsStore& store) {
    std::vector<std::pair<std::string, std::string>> out;
    for (const auto& e : store.all()) out.emplace_back(e.key, e.isText ? "\"" + e.textValue + "\"" : std::to_string(e.intValue));
    return out;
}

// One step of pointer input, fed before the next frame.
struct PointerStep {
    enum Kind { Down, Move, Up, Frames } kind;
    engine::Vec2 at{0, 0};
    int frames = 1;
};
PointerStep down(float x, float y) { return {PointerStep::Down, {x, y}}; }
PointerStep move(float x, float y) { return {PointerStep::Move, {x, y}}; }
PointerStep up(float x, float y) { return {PointerStep::Up, {x, y}}; }
PointerStep frames(int n) { return {PointerStep::Frames, {0, 0}, n}; }

void feed(Game& g, const std::vector<PointerStep>& steps, const std::function<void()>& eachFrame) {
    for (const PointerStep& s : steps) {
        switch (s.kind) {
        case PointerStep::Down: g.input().pointerDown(s.at); break;
        case PointerStep::Move: g.input().pointerMove(s.at); break;
        case PointerStep::Up: g.input().pointerUp(s.at); break;
        case PointerStep::Frames:
            for (int i = 0; i < s.frames; ++i) {
                g.w().step();
                eachFrame();
            }
            break;
        }
    }
}

// Pointer input in battle that is no swipe, or that runs outside the window: a swipe is judged by
// the line from its press to the pointer (or, released before a held frame judged it, to the
// release point) alone, and no defence button fires unless tapped on it.
// The defence buttons sit at (140, 95), (640, 95) and (1140, 95), 220 x 130 each.
TEST(BadInput, PointerInBattleIsJudgedOnlyByTheSwipeLine) {
    struct Case {
        const char* name;
        std::vector<PointerStep> steps;
        DirectionTouch direction;  // the player's directionAttack afterwards
        bool slashed;              // a slash started: swipes are off
    };
    const std::vector<Case> cases = {
        {"press and release on one point in one frame", {down(640, 400), up(640, 400), frames(20)}, DirectionTouch::Null, false},
        {"press, then release on the same point", {down(640, 400), frames(1), up(640, 400), frames(20)}, DirectionTouch::Null, false},
        {"press and hold without moving", {down(640, 400), frames(40)}, DirectionTouch::Null, false},
        {"press and hold outside the window", {down(-300, -200), frames(20)}, DirectionTouch::Null, false},
        {"press left of the window, drag far beyond its right edge",
         {down(-500, 400), frames(1), move(1.0e6f, 400), frames(20)}, DirectionTouch::Right, true},
        {"press above the window, drag down-right past its bottom",
         {down(-300, 3000), frames(1), move(2700, 0), frames(20)}, DirectionTouch::Down_Right, true},
        {"press on the block button, release below the window: a downward flick",
         {down(640, 95), frames(1), up(640, -400), frames(20)}, DirectionTouch::Down, true},
        {"press below the window, release on the block button: an upward flick",
         {down(640, -400), frames(1), up(640, 95), frames(20)}, DirectionTouch::Up, true},
        {"press beyond the right edge at the evade button's height, release on it: a leftward flick",
         {down(5000, 95), frames(1), up(1140, 95), frames(20)}, DirectionTouch::Left, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Game g;
        g.open("Match");
        g.frames(2);
        ASSERT_TRUE(g.playerAnimator().IsName("Idle"));
        bool buttonRaised = false;
        feed(g, c.steps, [&] {
            const InputManager* m = InputManager::instance;
            buttonRaised = buttonRaised || (m && (m->btnEvadeLeft || m->btnEvadeRight || m->btnBlock));
        });
        Controller& p = g.player();
        EXPECT_EQ(p.directionAttack, c.direction);
        EXPECT_EQ(p.isActiveGetDirection, !c.slashed) << "swipes stay on unless a slash started";
        if (!c.slashed) {
            EXPECT_TRUE(g.playerAnimator().IsName("Idle")) << g.playerAnimator().CurrentStateName();
        }
        EXPECT_FALSE(buttonRaised) << "no defence button was tapped";
        if (!c.slashed) {
            EXPECT_EQ(p.statusState, StatusState::Normal) << "nothing reached the fighter";
        }
        EXPECT_EQ(testsupport::errorLines(), std::vector<std::string>{});
    }
}

// The same outside the window on the main menu: a press or a release off the screen taps nothing.
TEST(BadInput, PointerOutsideTheWindowTapsNoMenuButton) {
    struct Case {
        const char* name;
        std::function<std::vector<PointerStep>(engine::Vec2 play)> steps;
    };
    const std::vector<Case> cases = {
        {"press below the window, release on play",
         [](engine::Vec2 p) { return std::vector<PointerStep>{down(p.x, -1.0e6f), frames(1), up(p.x, p.y), frames(1)}; }},
        {"press on play, release far above the window",
         [](engine::Vec2 p) { return std::vector<PointerStep>{down(p.x, p.y), frames(1), up(p.x, 1.0e7f), frames(1)}; }},
        {"tap at negative coordinates", [](engine::Vec2) { return std::vector<PointerStep>{down(-20, -20), up(-20, -20), frames(1)}; }},
        {"drag from outside across play and off again",
         [](engine::Vec2 p) {
             return std::vector<PointerStep>{down(-400, p.y), frames(1), move(p.x, p.y), frames(1), move(9000, p.y), frames(1),
                                             up(9000, p.y), frames(1)};
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Game g;
        g.open("Mainmenu");
        const auto before = savedValues(g.store());
        feed(g, c.steps(g.centre("Canvas/ButtonPlay")), [] {});
        g.frames(90);  // longer than a fade would take
        EXPECT_EQ(g.alpha("Canvas/Black"), 0.0f) << "no fade started";
        EXPECT_EQ(g.loads->names, std::vector<std::string>{});
        EXPECT_EQ(g.w().activeSceneName(), "Mainmenu");
        EXPECT_EQ(savedValues(g.store()), before);
        EXPECT_EQ(testsupport::errorLines(), std::vector<std::string>{});
    }
}

// Two or three defence buttons pressed in one frame: the fighter acts on one, in the order evade
// left, evade right, block; the other flags drop a frame later and leave no trace.
TEST(BadInput, DefenceButtonsPressedInOneFrame) {
    struct Case {
        const char* name;
        std::vector<std::string> buttons;  // pressed in this order, all before the same frame
        bool throughTheScene;              // Button::press on the scene's buttons, else the operations
        const char* state;                 // the player's move
    };
    const std::vector<Case> cases = {
        {"evade left, then block", {"ButtonEvadeLeft", "ButtonBlock"}, true, "EvedeLeft"},
        {"block, then evade left", {"ButtonBlock", "ButtonEvadeLeft"}, true, "EvedeLeft"},
        {"block, then evade right", {"ButtonBlock", "ButtonEvadeRight"}, false, "EvedeRight"},
        {"all three, block first", {"ButtonBlock", "ButtonEvadeRight", "ButtonEvadeLeft"}, false, "EvedeLeft"},
        {"evade left twice and block", {"ButtonEvadeLeft", "ButtonEvadeLeft", "ButtonBlock"}, true, "EvedeLeft"},
    };
    const std::map<std::string, void (InputManager::*)()> operation = {{"ButtonEvadeLeft", &InputManager::EnterEvadeLeft},
                                                                        {"ButtonEvadeRight", &InputManager::EnterEvadeRight},
                                                                        {"ButtonBlock", &InputManager::EnterBlock}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Game g;
        g.open("Match");
        g.frames(2);
        ASSERT_TRUE(g.playerAnimator().IsName("Idle"));
        InputManager& m = *InputManager::instance;
        for (const std::string& b : c.buttons) {
            if (c.throughTheScene) {
                g.object("Canvas/Controls/" + b).getComponent<engine::Button>()->press();
            } else {
                (m.*operation.at(b))();
            }
        }
        g.frames(1);
        EXPECT_FALSE(m.btnEvadeLeft || m.btnEvadeRight || m.btnBlock) << "every flag is down a frame after the presses";
        ASSERT_TRUE(g.until([&] { return !g.playerAnimator().IsName("Idle"); }, 0.5)) << "the fighter moved";
        EXPECT_EQ(g.playerAnimator().CurrentStateName(), c.state);
        // Through the move and back to rest, the other presses never show.
        std::set<std::string> seen;
        g.until(
            [&] {
                seen.insert(g.playerAnimator().CurrentStateName());
                return g.playerAnimator().IsName("Idle");
            },
            3);
        EXPECT_TRUE(g.playerAnimator().IsName("Idle"));
        for (const char* other : {"EvedeLeft", "EvedeRight", "BlockLoop"})
            if (std::string(other) != c.state) {
                EXPECT_EQ(seen.count(other), 0u) << other;
            }
        g.frames(30);
        EXPECT_TRUE(g.playerAnimator().IsName("Idle")) << g.playerAnimator().CurrentStateName();
        EXPECT_EQ(testsupport::errorLines(), std::vector<std::string>{});
    }
}

// Taps while a screen fades out: a further press starts a further fade, but the game loads one
// scene and stores what a single press stores.
TEST(BadInput, TapsDuringAFadeLoadOneSceneAndStoreNothingTwice) {
    struct Case {
        const char* name;
        const char* scene;
        std::vector<std::string> taps;  // the first starts the fade, the rest land during it
        std::vector<std::string> loads;  // a second name is either target: each fade may end it
    };
    const std::vector<Case> cases = {
        {"main menu: play twice", "Mainmenu", {"Canvas/ButtonPlay", "Canvas/ButtonPlay"}, {"GameScene"}},
        {"main menu: play three times", "Mainmenu", {"Canvas/ButtonPlay", "Canvas/ButtonPlay", "Canvas/ButtonPlay"}, {"GameScene"}},
        {"main menu: play, then shop", "Mainmenu", {"Canvas/ButtonPlay", "Canvas/ButtonShop"}, {"GameScene", "Shop"}},
        {"stage selection: the first stage twice", "GameScene", {"Canvas/Rows/Row1/Stage1", "Canvas/Rows/Row1/Stage1"}, {"Match"}},
        {"stage selection: the first stage, then back", "GameScene", {"Canvas/Rows/Row1/Stage1", "Canvas/ButtonBack"},
         {"Match", "Mainmenu"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // What one tap of the first button stores, to compare with.
        std::vector<std::pair<std::string, std::string>> once;
        {
            Game g;
            g.open(c.scene);
            g.tap(c.taps.front());
            ASSERT_TRUE(g.until([&] { return !g.loads->names.empty(); }, 3));
            once = savedValues(g.store());
        }
        Game g;
        g.open(c.scene);
        g.tap(c.taps.front());
        for (size_t i = 1; i < c.taps.size(); ++i) {
            g.frames(5);
            ASSERT_GT(g.alpha("Canvas/Black"), 0.0f) << "the fade runs";
            ASSERT_LT(g.alpha("Canvas/Black"), 1.0f) << "and has not ended";
            g.tap(c.taps[i]);
        }
        ASSERT_TRUE(g.until([&] { return !g.loads->names.empty(); }, 3));
        g.frames(120);
        ASSERT_EQ(g.loads->names.size(), 1u) << Game::joined(g.loads->names);
        EXPECT_NE(std::find(c.loads.begin(), c.loads.end(), g.loads->names[0]), c.loads.end()) << g.loads->names[0];
        if (c.loads.size() == 1) {
            EXPECT_EQ(savedValues(g.store()), once);
        }
        EXPECT_EQ(testsupport::errorLines(), std::vector<std::string>{});
    }
}

// Taps in the battle while it fades out after a win: the reward is paid once and the stage
// selection loads once, however the player taps the defence buttons and swipes meanwhile.
TEST(BadInput, TapsDuringTheBattleFadeOutChangeNothing) {
    Game g;
    g.store().setInt("MyMoney", 100);
    g.store().setInt("Reward", 50);
    g.store().setText("CurrentStageName", "Stage1");
    g.open("Match");
    g.frames(2);
    g.object("@Enemy").getComponent<EnemyController>()->stat->currentHp = 0;
    g.frames(2);
    ASSERT_TRUE(GameManager::instance->isEnd);
    ASSERT_EQ(g.store().getInt("MyMoney"), 150);
    int tapped = 0;
    while (g.loads->names.empty() && g.w().time().time < 10) {
        for (const char* b : {"Canvas/Controls/ButtonEvadeLeft", "Canvas/Controls/ButtonBlock", "Canvas/Controls/ButtonEvadeRight"})
            if (g.w().find(b)) g.tap(b), ++tapped;
        g.input().pointerDown({300, 400});
        g.frames(1);
        g.input().pointerMove({900, 420});
        g.frames(1);
        g.input().pointerUp({900, 420});
        g.frames(1);
    }
    ASSERT_GT(tapped, 30);
    g.frames(60);
    EXPECT_EQ(g.loads->names, std::vector<std::string>{"GameScene"});
    EXPECT_EQ(g.store().getInt("MyMoney"), 150) << "paid once";
    EXPECT_EQ(g.store().getInt("Stage1"), 1);
    // The only error: no interstitial controller lives in a run started in the battle.
    const auto errors = testsupport::errorLines();
    ASSERT_EQ(errors.size(), 1u) << Game::joined(errors);
    EXPECT_NE(errors[0].find("No interstitial ad controller"), std::string::npos) << errors[0];
}

// Brings up a loaded interstitial controller, as the title scene does, before any scene opens.
void startAds(Game& g) {
    engine::GameObject& o = g.w().createObject("Ads");
    o.addComponent<AdMobBannerInterstitial>();
    ASSERT_TRUE(g.until([] { return AdMobBannerInterstitial::Instance && AdMobBannerInterstitial::Instance->heldAd(); }, 5));
}

backend::OfflineAdNetwork& offlineNetwork(Game& g) { return dynamic_cast<backend::OfflineAdNetwork&>(engine::adNetwork(g.w())); }

// An interstitial open over the battle's fade-in: the engine stands still, a tap on the block
// button beneath the ad reaches the ad and not the button, and closing the ad lets time run again.
TEST(BadInput, AnOpenInterstitialTakesTheTapsAndStopsTheFades) {
    Game g;
    startAds(g);
    g.open("Match");
    g.frames(10);
    const engine::Vec2 block = g.centre("Canvas/Controls/ButtonBlock");

    AdMobBannerInterstitial::Instance->ShowBanner();
    ASSERT_TRUE(g.until([&] { return g.w().time().timeScale == 0.0f; }, 1));
    ASSERT_TRUE(offlineNetwork(g).fullScreenAdOpen());
    const float fading = g.alpha("Canvas/Black");
    ASSERT_GT(fading, 0.5f);
    ASSERT_LT(fading, 1.0f);
    const double frozenAt = g.w().time().time;
    g.frames(50);  // taps pressed in the ad's first 0.75 s are no clicks: these come later
    bool blockRaised = false;
    for (int i = 0; i < 3; ++i) {
        g.input().pointerDown(block);
        g.frames(1);
        blockRaised = blockRaised || InputManager::instance->btnBlock;
        g.input().pointerUp(block);
        g.frames(1);
        blockRaised = blockRaised || InputManager::instance->btnBlock;
    }
    g.frames(60);
    EXPECT_FALSE(blockRaised) << "the tap went to the block button beneath the ad";
    EXPECT_TRUE(engine::Log::instance().contains("Interstitial ad was clicked.")) << "the ad took the tap";
    EXPECT_EQ(g.w().time().timeScale, 0.0f);
    EXPECT_EQ(g.w().time().time, frozenAt) << "engine time stands still";
    EXPECT_EQ(g.alpha("Canvas/Black"), fading) << "the fade-in stands still";
    EXPECT_TRUE(g.playerAnimator().IsName("Idle"));

    g.tap("HouseAd/CloseAd");
    ASSERT_TRUE(g.until([&] { return g.w().time().timeScale == 1.0f; }, 1));
    EXPECT_FALSE(offlineNetwork(g).fullScreenAdOpen());
    EXPECT_EQ(g.w().find("HouseAd"), nullptr);
    g.frames(5);
    EXPECT_LT(g.alpha("Canvas/Black"), fading) << "the fade-in goes on";
    EXPECT_EQ(testsupport::errorLines(), std::vector<std::string>{});
}

// A won battle whose fade-out opens the interstitial over the stage selection.
void winIntoTheInterstitial(Game& g) {
    startAds(g);
    g.store().setText("CurrentStageName", "Stage1");
    g.open("Match");
    g.frames(2);
    g.object("@Enemy").getComponent<EnemyController>()->stat->currentHp = 0;
    ASSERT_TRUE(g.until([&] { return g.w().activeSceneName() == "GameScene"; }, 8));
    ASSERT_TRUE(g.until([&] { return g.w().time().timeScale == 0.0f; }, 1)) << "the ad opened";
    g.loads->names.clear();
}

// The interstitial the battle's fade-out shows opens over the stage selection: a tap on a stage
// beneath it neither loads the battle nor stores the stage, until the ad is closed.
TEST(BadInput, AStageBeneathTheInterstitialTakesNoTap) {
    Game g;
    ASSERT_NO_FATAL_FAILURE(winIntoTheInterstitial(g));
    g.store().setText("CurrentStageName", "");
    const auto before = savedValues(g.store());

    g.tap("Canvas/Rows/Row1/Stage1");
    g.tap("Canvas/ButtonBack");
    g.frames(120);
    EXPECT_EQ(g.alpha("Canvas/Black"), 0.0f) << "no fade started";
    EXPECT_EQ(g.loads->names, std::vector<std::string>{});
    EXPECT_EQ(savedValues(g.store()), before);

    g.tap("HouseAd/CloseAd");
    ASSERT_TRUE(g.until([&] { return g.w().time().timeScale == 1.0f; }, 1));
    g.tap("Canvas/Rows/Row1/Stage1");
    ASSERT_TRUE(g.until([&] { return !g.loads->names.empty(); }, 3)) << "the stage works once the ad is gone";
    EXPECT_EQ(g.loads->names, std::vector<std::string>{"Match"});
    EXPECT_EQ(g.store().getText("CurrentStageName"), "Stage1");
    EXPECT_EQ(testsupport::errorLines(), std::vector<std::string>{});
}

// One Escape does one thing, the top-most: the press that closes what covers a screen (the
// interstitial over the stage selection, the settings panel over the main menu) is not also the
// screen's Back, however long the key is held; the next press is.
TEST(BadInput, OneEscapeClosesOnlyWhatIsOnTop) {
    struct Case {
        const char* name;
        std::function<void(Game&)> cover;
        std::function<bool(Game&)> covered;
        const char* backLoads;  // the scene the screen's Back loads, or none: Back quits
    };
    const Case cases[] = {
        {"the interstitial over the stage selection", [](Game& g) { winIntoTheInterstitial(g); },
         [](Game& g) { return offlineNetwork(g).fullScreenAdOpen(); }, "Mainmenu"},
        {"the settings panel over the main menu",
         [](Game& g) {
             g.open("Mainmenu");
             g.tap("Canvas/ButtonSettings");
         },
         [](Game& g) { return g.w().findIncludingInactive("Canvas/Settings/Panel")->activeSelf(); }, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Game g;
        ASSERT_NO_FATAL_FAILURE(c.cover(g));
        ASSERT_TRUE(c.covered(g));
        g.input().keyDown("escape");
        g.frames(30);  // held for half a second
        EXPECT_FALSE(c.covered(g));
        g.input().keyUp("escape");
        g.frames(120);
        EXPECT_EQ(g.loads->names, std::vector<std::string>{}) << "the screen stayed";
        EXPECT_FALSE(g.w().application().quitRequested());

        g.input().keyDown("escape");
        g.frames(1);
        g.input().keyUp("escape");
        if (c.backLoads) {
            ASSERT_TRUE(g.until([&] { return !g.loads->names.empty(); }, 3)) << "the next press is the screen's Back";
            EXPECT_EQ(g.loads->names, std::vector<std::string>{c.backLoads});
        } else {
            EXPECT_TRUE(g.w().application().quitRequested()) << "the next press is the screen's Back";
        }
        EXPECT_EQ(testsupport::errorLines(), std::vector<std::string>{});
    }
}

// Escape held on a screen whose Back leads to the main menu goes back and no further: the main menu
// quits while Escape is held, but not on the press that Back took; a new press quits.
TEST(BadInput, EscapeHeldThroughBackDoesNotAlsoQuitTheMainMenu) {
    for (const char* scene : {"GameScene", "Shop"}) {
        SCOPED_TRACE(scene);
        Game g;
        g.open(scene);
        g.input().keyDown("escape");
        ASSERT_TRUE(g.until([&] { return g.w().activeSceneName() == "Mainmenu"; }, 3));
        g.frames(60);
        EXPECT_FALSE(g.w().application().quitRequested());
        g.input().keyUp("escape");
        g.frames(1);
        g.input().keyDown("escape");
        g.frames(1);
        EXPECT_TRUE(g.w().application().quitRequested());
    }
}

// Escape on the main menu while its fade runs: the game asks to quit in that frame, as holding it
// does at any time, and nothing breaks while the fade ends and the next scene opens.
TEST(BadInput, EscapeDuringTheMainMenuFadeQuits) {
    struct Case {
        const char* name;
        bool releasedInTheSameFrame;  // a quick tap of the key between two frames
    };
    for (const Case& c : {Case{"held", false}, Case{"down and up between two frames", true}}) {
        SCOPED_TRACE(c.name);
        Game g;
        g.open("Mainmenu");
        g.tap("Canvas/ButtonPlay");
        g.frames(10);
        ASSERT_GT(g.alpha("Canvas/Black"), 0.0f);
        ASSERT_FALSE(g.w().application().quitRequested());
        g.input().keyDown("escape");
        if (c.releasedInTheSameFrame) g.input().keyUp("escape");
        g.frames(1);
        EXPECT_TRUE(g.w().application().quitRequested());
        ASSERT_TRUE(g.until([&] { return !g.loads->names.empty(); }, 3)) << "the fade still ends";
        g.frames(10);
        EXPECT_EQ(g.loads->names, std::vector<std::string>{"GameScene"});
        EXPECT_EQ(testsupport::errorLines(), std::vector<std::string>{});
    }
}

// The window turning into a wide phone screen mid-battle and back: the HUD and the three buttons
// stay on the screen at their anchors, keep working, and the battle goes on.
TEST(BadInput, ScreenSizeChangingMidBattle) {
    Game g;
    g.open("Match");
    g.frames(5);
    const std::vector<std::string> elements = {"Canvas/PlayerHud/HpPlayer", "Canvas/PlayerHud/HpPlayerLabel",
                                               "Canvas/PlayerHud/BlockLabel", "Canvas/EnemyHud/HpEnemy",
                                               "Canvas/EnemyHud/HpEnemyLabel", "Canvas/Controls/ButtonEvadeLeft",
                                               "Canvas/Controls/ButtonBlock", "Canvas/Controls/ButtonEvadeRight"};
    std::map<std::string, engine::ScreenRect> atStart;
    for (const auto& e : elements) atStart[e] = g.rect(e);

    {
        const engine::Vec2 screen{2400, 1080};
        g.input().setScreenSize(screen);
        g.frames(1);
        for (const auto& e : elements) {
            const engine::ScreenRect r = g.rect(e);
            EXPECT_GT(r.width, 0) << e;
            EXPECT_GE(r.x, 0) << e;
            EXPECT_GE(r.y, 0) << e;
            EXPECT_LE(r.x + r.width, screen.x + 0.01f) << e;
            EXPECT_LE(r.y + r.height, screen.y + 0.01f) << e;
        }
        // The anchors: player HUD top left, enemy HUD top right, buttons along the bottom.
        const auto hpPlayer = g.rect("Canvas/PlayerHud/HpPlayer"), hpEnemy = g.rect("Canvas/EnemyHud/HpEnemy");
        const auto left = g.rect("Canvas/Controls/ButtonEvadeLeft"), block = g.rect("Canvas/Controls/ButtonBlock"),
                   right = g.rect("Canvas/Controls/ButtonEvadeRight");
        EXPECT_LT(hpPlayer.x, screen.x / 4);
        EXPECT_GT(hpPlayer.y + hpPlayer.height, screen.y * 0.85f);
        EXPECT_GT(hpEnemy.x + hpEnemy.width, screen.x * 0.75f);
        EXPECT_GT(hpEnemy.y + hpEnemy.height, screen.y * 0.85f);
        EXPECT_NEAR(left.x, screen.x - (right.x + right.width), 0.5f) << "the evade buttons mirror each other";
        EXPECT_NEAR(block.x + block.width / 2, screen.x / 2, 0.5f);
        EXPECT_NEAR(left.y, block.y, 0.01f);
        EXPECT_NEAR(right.y, block.y, 0.01f);
        EXPECT_LT(block.y + block.height, screen.y / 3);
        EXPECT_LE(left.x + left.width, block.x) << "the buttons do not overlap";
        EXPECT_LE(block.x + block.width, right.x);

        // The battle goes on: the evade button at its new place works, then a swipe slashes.
        g.tapAt(g.centre("Canvas/Controls/ButtonEvadeLeft"));
        ASSERT_TRUE(g.until([&] { return g.playerAnimator().IsName("EvedeLeft"); }, 0.5));
        ASSERT_TRUE(g.until([&] { return g.playerAnimator().IsName("Idle"); }, 3));
        g.input().pointerDown({screen.x * 0.3f, screen.y * 0.6f});
        g.frames(1);
        g.input().pointerMove({screen.x * 0.7f, screen.y * 0.6f});
        g.frames(1);
        EXPECT_EQ(g.player().directionAttack, DirectionTouch::Right);
        g.input().pointerUp({screen.x * 0.7f, screen.y * 0.6f});
        ASSERT_TRUE(g.until([&] { return g.player().isActiveGetDirection && g.playerAnimator().IsName("Idle"); }, 3));
    }
    g.input().setScreenSize({1280, 720});
    g.frames(1);
    for (const auto& e : elements) {
        const engine::ScreenRect r = g.rect(e), s = atStart[e];
        EXPECT_NEAR(r.x, s.x, 0.01f) << e;
        EXPECT_NEAR(r.y, s.y, 0.01f) << e;
        EXPECT_NEAR(r.width, s.width, 0.01f) << e;
        EXPECT_NEAR(r.height, s.height, 0.01f) << e;
    }
    EXPECT_FALSE(GameManager::instance->isEnd);
    EXPECT_EQ(testsupport::errorLines(), std::vector<std::string>{});
}

}  // namespace
