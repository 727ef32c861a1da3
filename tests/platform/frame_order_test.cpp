// The frame order that the game's timing rules rely on.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "fixture.h"
#include "platform/scene/component.h"
#include "platform/scene/describe.h"
#include "platform/scene/registry.h"
#include "platform/scene/world.h"

using engine::Routine;

namespace {

std::vector<std::string> g_trace;
void trace(const std::string& s) { g_trace.push_back(s); }
/// The frame count of the world `c` belongs to.
std::string frameTag(const engine::Component& c) { return std::to_string(c.world().time().frameCount); }

class Ticker : public engine::Component {
public:
    std::string label = "T";
    void awake() override { trace(label + ".awake"); }
    void start() override { trace(label + ".start@" + frameTag(*this)); }
    void update() override { trace(label + ".update@" + frameTag(*this)); }
    void onDestroy() override { trace(label + ".destroy"); }

    Routine EveryFrame(int n) {
        for (int i = 0; i < n; ++i) {
            trace(label + ".routine" + std::to_string(i) + "@" + frameTag(*this));
            co_await engine::nextFrame();
        }
        trace(label + ".routineEnd@" + frameTag(*this));
    }
    Routine WaitSeconds(double s) {
        trace(label + ".waitBegin@" + frameTag(*this));
        co_await engine::seconds(s);
        trace(label + ".waitEnd@" + frameTag(*this));
    }
    void Ping() { trace(label + ".ping@" + frameTag(*this)); }
    static void describe(engine::TypeBuilder<Ticker>& t) { t.field("label", &Ticker::label).op("Ping", &Ticker::Ping); }
};
SD_REGISTER_COMPONENT(Ticker);

/// Spawns a child ticker from start(), as the battle manager spawns fighters.
class Spawner : public engine::Component {
public:
    void start() override {
        trace("S.start@" + frameTag(*this));
        auto& child = world().createObject("spawned");
        child.addComponent<Ticker>().label = "C";
    }
    static void describe(engine::TypeBuilder<Spawner>&) {}
};
SD_REGISTER_COMPONENT(Spawner);

class FrameOrder : public ::testing::Test {
protected:
    void SetUp() override {
        g_trace.clear();
        world = enginetest::makeWorld(assets);
    }
    Ticker& ticker(const std::string& label) {
        auto& o = world->createObject(label);
        auto& t = o.addComponent<Ticker>();
        t.label = label;
        return t;
    }
    bool traced(const std::string& s) const { return std::find(g_trace.begin(), g_trace.end(), s) != g_trace.end(); }
    long indexOf(const std::string& s) const {
        auto it = std::find(g_trace.begin(), g_trace.end(), s);
        return it == g_trace.end() ? -1 : it - g_trace.begin();
    }
    enginetest::TempAssets assets;
    std::unique_ptr<engine::World> world;
};

TEST_F(FrameOrder, FirstStepRunsInsideStartRoutine) {
    Ticker& t = ticker("A");
    g_trace.clear();
    t.startRoutine(t.EveryFrame(2));
    ASSERT_EQ(g_trace.size(), 1u);
    EXPECT_EQ(g_trace[0], "A.routine0@0");
}

TEST_F(FrameOrder, NextFrameResumesAfterEveryUpdateOfThatFrame) {
    Ticker& a = ticker("A");
    ticker("B");
    world->step();  // frame 1: both start and update
    a.startRoutine(a.EveryFrame(2));  // started between frames: first step inline
    g_trace.clear();
    world->step();  // frame 2
    EXPECT_EQ(g_trace, (std::vector<std::string>{"A.update@2", "B.update@2", "A.routine1@2"}));
    g_trace.clear();
    world->step();
    EXPECT_EQ(g_trace, (std::vector<std::string>{"A.update@3", "B.update@3", "A.routineEnd@3"}));
}

TEST_F(FrameOrder, RoutineStartedDuringUpdateWaitsForTheNextFrame) {
    // A routine started in frame N that waits for the next frame resumes in N+1, not in N's routine phase.
    class Starter : public engine::Component {
    public:
        Ticker* t = nullptr;
        void update() override {
            if (world().time().frameCount == 2) t->startRoutine(t->EveryFrame(1));
        }
    };
    Ticker& a = ticker("A");
    world->createObject("s").addComponent<Starter>().t = &a;
    world->step();
    world->step();
    EXPECT_TRUE(traced("A.routine0@2"));
    EXPECT_FALSE(traced("A.routineEnd@2"));
    world->step();
    EXPECT_TRUE(traced("A.routineEnd@3"));
}

struct SecondsCase {
    double wait;
    float timeScale;
    int framesToRun;
    bool ended;
};
void PrintTo(const SecondsCase& c, std::ostream* os) {
    *os << "wait " << c.wait << " s at scale " << c.timeScale << " for " << c.framesToRun << " frames";
}

class SecondsWait : public FrameOrder, public ::testing::WithParamInterface<SecondsCase> {};

TEST_P(SecondsWait, CountsEngineTime) {
    const auto& c = GetParam();
    Ticker& a = ticker("A");
    world->step();
    world->setTimeScale(c.timeScale);
    a.startRoutine(a.WaitSeconds(c.wait));
    for (int i = 0; i < c.framesToRun; ++i) world->step();
    EXPECT_EQ(std::any_of(g_trace.begin(), g_trace.end(), [](auto& s) { return s.rfind("A.waitEnd", 0) == 0; }), c.ended);
}

INSTANTIATE_TEST_SUITE_P(Table, SecondsWait,
                         ::testing::Values(SecondsCase{1.0, 1, 59, false},   // 59/60 s is not yet 1 s
                                           SecondsCase{1.0, 1, 60, true},    // 60 frames of 1/60 s are 1 s
                                           SecondsCase{0.0, 1, 1, true},     // zero waits for the next frame
                                           SecondsCase{-1.0, 1, 1, true},    // negative as well
                                           SecondsCase{0.5, 0, 600, false},  // scale 0 freezes the wait
                                           SecondsCase{1.0, 0.5f, 119, false},
                                           SecondsCase{1.0, 0.5f, 120, true}));

TEST_F(FrameOrder, TimeScaleZeroFreezesDeltaButNotNextFrame) {
    Ticker& a = ticker("A");
    world->step();
    world->setTimeScale(0);
    a.startRoutine(a.EveryFrame(1));
    double before = world->time().time;
    world->step();
    EXPECT_EQ(world->time().deltaTime, 0.0f);
    EXPECT_EQ(world->time().time, before);
    EXPECT_GT(world->time().unscaledDeltaTime, 0.0f);
    EXPECT_TRUE(traced("A.routineEnd@2"));
}

TEST_F(FrameOrder, StopAllCancelsPendingStepsAndStopOneLeavesOthers) {
    Ticker& a = ticker("A");
    world->step();
    auto h1 = a.startRoutine(a.EveryFrame(5));
    a.startRoutine(a.WaitSeconds(0.1));
    EXPECT_TRUE(a.routineRunning(h1));
    a.stopRoutine(h1);
    EXPECT_FALSE(a.routineRunning(h1));
    for (int i = 0; i < 10; ++i) world->step();
    EXPECT_FALSE(traced("A.routine1@2"));
    EXPECT_TRUE(traced("A.waitEnd@7"));

    g_trace.clear();
    a.startRoutine(a.EveryFrame(5));
    a.startRoutine(a.WaitSeconds(0.1));
    a.stopAllRoutines();
    for (int i = 0; i < 10; ++i) world->step();
    for (const auto& s : g_trace) EXPECT_EQ(s.find("routine1"), std::string::npos) << s;
    EXPECT_FALSE(std::any_of(g_trace.begin(), g_trace.end(), [](auto& s) { return s.find("waitEnd") != std::string::npos; }));
    EXPECT_EQ(world->routineCount(), 0u);
}

TEST_F(FrameOrder, RoutineThatStopsItsOwnComponentEndsCleanly) {
    class SelfStopper : public engine::Component {
    public:
        int steps = 0;
        Routine Run() {
            ++steps;
            co_await engine::nextFrame();
            ++steps;
            stopAllRoutines();  // stopping itself from inside: the frame is freed once it suspends
            co_await engine::nextFrame();
            ++steps;
        }
    };
    auto& s = world->createObject("s").addComponent<SelfStopper>();
    s.startRoutine(s.Run());
    for (int i = 0; i < 5; ++i) world->step();
    EXPECT_EQ(s.steps, 2);
    EXPECT_EQ(world->routineCount(), 0u);
}

TEST_F(FrameOrder, RoutinesResumeInStartOrderAndAStaleHandleNamesNothing) {
    Ticker& a = ticker("A");
    Ticker& b = ticker("B");
    Ticker& c = ticker("C");
    Ticker& d = ticker("D");
    world->step();
    auto ha = a.startRoutine(a.EveryFrame(5));
    b.startRoutine(b.EveryFrame(5));
    c.startRoutine(c.EveryFrame(5));
    a.stopRoutine(ha);
    auto hd = d.startRoutine(d.EveryFrame(5));  // may take the place A's routine left
    a.stopRoutine(ha);                         // the old handle stops nothing
    EXPECT_FALSE(a.routineRunning(ha));
    EXPECT_TRUE(d.routineRunning(hd));
    g_trace.clear();
    world->step();
    world->step();
    EXPECT_EQ(g_trace, (std::vector<std::string>{"A.update@2", "B.update@2", "C.update@2", "D.update@2", "B.routine1@2",
                                                 "C.routine1@2", "D.routine1@2", "A.update@3", "B.update@3", "C.update@3",
                                                 "D.update@3", "B.routine2@3", "C.routine2@3", "D.routine2@3"}));
}

TEST_F(FrameOrder, ARoutineStartingManyOthersAndStoppedByOneFinishesItsStep) {
    // The outer routine's step starts more routines than the scheduler keeps room for (its lists
    // grow under it), and the last of them stops the outer one while its step is still running.
    class Chain : public engine::Component {
    public:
        engine::RoutineHandle outer;
        std::vector<int> steps;
        int outerSteps = 0;
        Routine Inner(int i, bool stopsOuter) {
            if (stopsOuter) stopRoutine(outer);
            for (;;) {
                ++steps[static_cast<size_t>(i)];
                co_await engine::nextFrame();
            }
        }
        Routine Outer(int n) {
            co_await engine::nextFrame();
            ++outerSteps;
            steps.assign(static_cast<size_t>(n), 0);
            for (int i = 0; i < n; ++i) startRoutine(Inner(i, i == n - 1));
            ++outerSteps;  // the rest of the step still runs
            co_await engine::nextFrame();
            ++outerSteps;
        }
    };
    constexpr int kInner = 1500;
    auto& chain = world->createObject("chain").addComponent<Chain>();
    chain.outer = chain.startRoutine(chain.Outer(kInner));
    world->step();
    EXPECT_EQ(chain.outerSteps, 2);
    EXPECT_FALSE(chain.routineRunning(chain.outer));
    EXPECT_EQ(world->routineCount(), static_cast<size_t>(kInner));
    world->step();
    world->step();
    EXPECT_EQ(chain.outerSteps, 2);
    EXPECT_TRUE(std::all_of(chain.steps.begin(), chain.steps.end(), [](int n) { return n == 3; }));
    EXPECT_EQ(world->routineCount(), static_cast<size_t>(kInner));
}

TEST_F(FrameOrder, StopAllStopsEveryRoutineEvenWhenAStoppedOnesLocalStartsAnother) {
    // A local of a stopped routine starts a routine as it goes, while the scheduler's lists are
    // full and hold a released place: every routine of the component must still stop.
    class Looper : public engine::Component {
    public:
        int steps = 0;
        Routine Loop() {
            for (;;) {
                ++steps;
                co_await engine::nextFrame();
            }
        }
    };
    struct StartsOnExit {
        Looper* other;
        ~StartsOnExit() { other->startRoutine(other->Loop()); }
    };
    class Holder : public engine::Component {
    public:
        Looper* other = nullptr;
        int steps = 0;
        Routine Hold() {
            StartsOnExit onExit{other};
            for (;;) co_await engine::nextFrame();
        }
        Routine Loop() {
            for (;;) {
                ++steps;
                co_await engine::nextFrame();
            }
        }
    };
    auto& other = world->createObject("other").addComponent<Looper>();
    auto& holder = world->createObject("holder").addComponent<Holder>();
    holder.other = &other;
    world->step();
    other.stopRoutine(other.startRoutine(other.Loop()));  // a released place ahead of the holder's
    holder.startRoutine(holder.Hold());
    holder.startRoutine(holder.Loop());
    for (int i = 0; i < 509; ++i) other.startRoutine(other.Loop());  // the lists hold 512 now, as many as they keep room for
    holder.stopAllRoutines();
    const int stepsWhenStopped = holder.steps;
    world->step();
    world->step();
    EXPECT_EQ(holder.steps, stepsWhenStopped);
    EXPECT_EQ(world->routineCount(), 510u);
}

TEST_F(FrameOrder, StartRepeatsUntilNothingIsPending) {
    world->createObject("S").addComponent<Spawner>();
    world->step();
    // The child spawned inside S.start is started in the same frame, before any update.
    long cStart = indexOf("C.start@1"), cUpdate = indexOf("C.update@1");
    ASSERT_GE(cStart, 0);
    EXPECT_GT(cUpdate, cStart);
    EXPECT_LT(indexOf("S.start@1"), cStart);
}

TEST_F(FrameOrder, InactiveObjectsStartWhenShown) {
    Ticker& a = ticker("A");
    a.gameObject().setActive(false);
    world->step();
    EXPECT_FALSE(traced("A.start@1"));
    a.gameObject().setActive(true);
    world->step();
    EXPECT_TRUE(traced("A.start@2"));
    EXPECT_TRUE(traced("A.update@2"));
}

// Hiding, showing, re-parenting and destroying, each followed by what every object of the tree
// reports and by a frame in which exactly the shown objects' components update. The flag is kept
// by the operations, so a fault shows as a stale answer.
TEST_F(FrameOrder, ActiveInHierarchyFollowsEveryChangeOfTheTree) {
    auto& a = world->createObject("A");
    auto& b = world->createObject("B", &a);
    auto& c = world->createObject("C", &b);
    for (auto [o, label] : {std::pair<engine::GameObject*, const char*>{&a, "A"}, {&b, "B"}, {&c, "C"}})
        o->addComponent<Ticker>().label = label;
    auto& other = world->createObject("Other");
    struct Case {
        const char* step;
        std::function<void()> act;
        bool a, b, c;
    };
    const std::vector<Case> cases = {
        {"all shown", [] {}, true, true, true},
        {"hide the root", [&] { a.setActive(false); }, false, false, false},
        {"hide the middle while the root is hidden", [&] { b.setActive(false); }, false, false, false},
        {"show the root: the middle stays hidden", [&] { a.setActive(true); }, true, false, false},
        {"move the leaf under a shown root", [&] { c.setParent(&other); }, true, false, true},
        {"hide that root", [&] { other.setActive(false); }, true, false, false},
        {"move the leaf back to the hidden middle", [&] { c.setParent(&b); }, true, false, false},
        {"show the middle", [&] { b.setActive(true); }, true, true, true},
        {"move the middle under the hidden root", [&] { b.setParent(&other); }, true, false, false},
        {"move it back", [&] { b.setParent(&a); }, true, true, true},
    };
    for (const Case& k : cases) {
        k.act();
        EXPECT_EQ(a.activeInHierarchy(), k.a) << k.step;
        EXPECT_EQ(b.activeInHierarchy(), k.b) << k.step;
        EXPECT_EQ(c.activeInHierarchy(), k.c) << k.step;
        world->step();
        const std::string frame = std::to_string(world->time().frameCount);
        EXPECT_EQ(traced("A.update@" + frame), k.a) << k.step;
        EXPECT_EQ(traced("B.update@" + frame), k.b) << k.step;
        EXPECT_EQ(traced("C.update@" + frame), k.c) << k.step;
    }
    world->destroy(b);
    EXPECT_FALSE(b.activeInHierarchy());
    EXPECT_FALSE(c.activeInHierarchy());
    EXPECT_TRUE(a.activeInHierarchy());
}

// Components created on hidden objects wait without being looked at again; whatever shows their
// object (its own flag, an ancestor's, a move under a shown parent) starts them the next frame,
// ahead of components created since, in the order they were first met.
TEST_F(FrameOrder, WaitingComponentsStartOnceShownInTheOrderTheyWereMet) {
    auto& hiddenRoot = world->createObject("HiddenRoot");
    hiddenRoot.setActive(false);
    auto& shownRoot = world->createObject("ShownRoot");
    Ticker& own = ticker("Own");
    own.gameObject().setActive(false);
    auto& underRoot = world->createObject("UnderRoot", &hiddenRoot);
    underRoot.addComponent<Ticker>().label = "Under";
    Ticker& moved = ticker("Moved");
    moved.gameObject().setParent(&hiddenRoot);
    for (int i = 0; i < 3; ++i) world->step();
    EXPECT_FALSE(traced("Own.start@1") || traced("Under.start@1") || traced("Moved.start@1"));

    moved.gameObject().setParent(&shownRoot);
    own.gameObject().setActive(true);
    ticker("New");
    world->step();
    EXPECT_TRUE(traced("Moved.start@4"));
    EXPECT_LT(indexOf("Own.start@4"), indexOf("Moved.start@4")) << "waiters start in the order they were met";
    EXPECT_LT(indexOf("Moved.start@4"), indexOf("New.start@4")) << "waiters go ahead of newer components";
    EXPECT_FALSE(traced("Under.start@4"));

    hiddenRoot.setActive(true);
    world->step();
    EXPECT_TRUE(traced("Under.start@5"));
    EXPECT_TRUE(traced("Under.update@5"));
}

// A component without a per-frame callback leaves the update list; its neighbours keep theirs.
TEST_F(FrameOrder, ComponentsWithoutUpdateDropOutWithoutSkippingOthers) {
    struct Plain : engine::Component {};
    ticker("A");
    world->createObject("P1").addComponent<Plain>();
    world->createObject("P2").addComponent<Plain>();
    ticker("B");
    for (int i = 0; i < 3; ++i) world->step();
    for (const char* s : {"A.update@1", "B.update@1", "A.update@2", "B.update@2", "A.update@3", "B.update@3"})
        EXPECT_TRUE(traced(s)) << s;
}

TEST_F(FrameOrder, DelayedCallAndDelayedDestroyUseEngineTime) {
    Ticker& a = ticker("A");
    Ticker& b = ticker("B");
    world->step();
    world->invoke(a, "Ping", 0.5f);
    engine::ObjectId bid = b.gameObject().id();
    world->destroy(b.gameObject(), 0.25f);
    for (int i = 0; i < 14; ++i) world->step();  // 15/60 = 0.25 s after frame 1
    EXPECT_TRUE(world->alive(bid));
    world->step();
    EXPECT_FALSE(world->alive(bid));
    EXPECT_TRUE(traced("B.destroy"));
    EXPECT_FALSE(traced("A.ping@16"));
    for (int i = 0; i < 15; ++i) world->step();
    EXPECT_TRUE(traced("A.ping@31"));
}

TEST_F(FrameOrder, DestroyedObjectsReferencesTestEmptyAtOnce) {
    Ticker& a = ticker("A");
    engine::Ref<Ticker> ref(&a);
    engine::ObjectRef oref(&a.gameObject());
    world->step();
    world->destroy(a.gameObject());
    EXPECT_FALSE(ref);
    EXPECT_FALSE(oref);
    EXPECT_EQ(world->find("A"), nullptr);
    world->step();
    EXPECT_FALSE(traced("A.update@2"));
    // The slot is reused by a new object, but the old id stays dead.
    auto& fresh = world->createObject("fresh");
    EXPECT_FALSE(world->alive(oref.objectId()));
    EXPECT_TRUE(world->alive(fresh.id()));
}

TEST_F(FrameOrder, RoutinesDieWithTheirOwner) {
    Ticker& a = ticker("A");
    a.startRoutine(a.EveryFrame(100));
    world->step();
    world->destroy(a.gameObject());
    EXPECT_EQ(world->routineCount(), 0u);
    world->step();
    EXPECT_FALSE(traced("A.routine2@2"));
}

// Each component's routines are stopped through a list of its own: stopping one component's,
// one of them, or one finishing by itself, leaves every other routine running, in start order.
TEST_F(FrameOrder, StoppingOneComponentsRoutinesLeavesEveryOtherOne) {
    Ticker& a = ticker("A");
    Ticker& b = ticker("B");
    Ticker& c = ticker("C");
    world->step();
    std::vector<engine::RoutineHandle> bs;
    for (int i = 0; i < 3; ++i) {
        a.startRoutine(a.EveryFrame(i == 1 ? 1 : 4));  // A's middle routine ends by itself
        bs.push_back(b.startRoutine(b.EveryFrame(4)));
        c.startRoutine(c.EveryFrame(4));
    }
    EXPECT_EQ(world->routineCount(), 9u);
    b.stopRoutine(bs[1]);
    world->step();  // A's middle routine finishes
    EXPECT_EQ(world->routineCount(), 7u);
    b.stopAllRoutines();
    EXPECT_EQ(world->routineCount(), 5u);
    for (const auto& h : bs) EXPECT_FALSE(b.routineRunning(h));
    g_trace.clear();
    world->step();
    std::vector<std::string> routines;
    for (const auto& t : g_trace)
        if (t.find(".routine") != std::string::npos) routines.push_back(t);
    EXPECT_EQ(routines, (std::vector<std::string>{"A.routine2@3", "C.routine2@3", "C.routine2@3", "A.routine2@3", "C.routine2@3"}));
    world->destroy(a.gameObject());
    EXPECT_EQ(world->routineCount(), 3u);
    auto again = b.startRoutine(b.EveryFrame(4));  // B's emptied list takes a new one
    EXPECT_TRUE(b.routineRunning(again));
    world->destroy(c.gameObject());
    EXPECT_EQ(world->routineCount(), 1u);
    EXPECT_TRUE(b.routineRunning(again));
}

// Many roots and children dying in one frame leave the rest of the tree as it was, in order.
TEST_F(FrameOrder, ManyDeathsInOneFrameKeepTheSurvivorsInOrder) {
    std::vector<engine::GameObject*> roots;
    for (int i = 0; i < 8; ++i) {
        auto& r = world->createObject("R" + std::to_string(i));
        for (int j = 0; j < 4; ++j) world->createObject("C" + std::to_string(j)).setParent(&r);
        roots.push_back(&r);
    }
    world->step();
    for (int i = 0; i < 8; i += 2) world->destroy(*roots[i]);
    auto kids = roots[3]->children();
    world->destroy(*kids[0]);
    world->destroy(*kids[2]);
    world->step();
    std::vector<std::string> names;
    for (const engine::GameObject* r : world->roots()) names.push_back(r->name());
    EXPECT_EQ(names, (std::vector<std::string>{"R1", "R3", "R5", "R7"}));
    std::vector<std::string> children;
    for (const engine::GameObject* ch : roots[3]->children()) children.push_back(ch->name());
    EXPECT_EQ(children, (std::vector<std::string>{"C1", "C3"}));
    EXPECT_EQ(roots[5]->children().size(), 4u);
}

TEST_F(FrameOrder, FindSeesActiveObjectsOnlyAndFollowsPaths) {
    auto& root = world->createObject("Canvas");
    auto& panel = world->createObject("Panel", &root);
    auto& label = world->createObject("Label", &panel);
    auto& other = world->createObject("Label");
    EXPECT_EQ(world->find("Label"), &label);  // depth first: Canvas's subtree comes first
    EXPECT_EQ(world->find("Panel/Label"), &label);
    EXPECT_EQ(world->find("Canvas/Panel/Label"), &label);
    EXPECT_EQ(world->find("/Panel/Label"), nullptr);  // a leading slash anchors at a root
    EXPECT_EQ(world->find("Canvas/Label"), nullptr);
    panel.setActive(false);
    EXPECT_EQ(world->find("Panel/Label"), nullptr);
    EXPECT_EQ(world->find("Label"), &other);
    EXPECT_EQ(world->findIncludingInactive("Panel/Label"), &label);
}

TEST_F(FrameOrder, ParentingKeepsWorldPlacement) {
    auto& parent = world->createObject("P");
    parent.localPosition = {1, 2, 3};
    parent.localRotation = engine::eulerDegrees({0, 90, 0});
    auto& child = world->createObject("C");
    child.localPosition = {5, 0, 0};
    child.setParent(&parent, true);
    EXPECT_NEAR(child.position().x, 5, 1e-4);
    EXPECT_NEAR(child.position().z, 0, 1e-4);
    child.localPosition = {0, 0, 1};  // one unit along the parent's forward (+x after a 90° yaw)
    EXPECT_NEAR(child.position().x, 2, 1e-4);
    EXPECT_NEAR(child.position().z, 3, 1e-4);
    child.setAsFirstSibling();
    EXPECT_EQ(child.siblingIndex(), 0);
}

TEST_F(FrameOrder, SceneLoadReplacesTheSceneAtTheEndOfTheFrame) {
    assets.write("scenes/One.json", R"({"objects": [{"name": "A", "components": [{"type": "Ticker", "label": "A"}]}]})");
    assets.write("scenes/Two.json", R"({"objects": [{"name": "B", "components": [{"type": "Ticker", "label": "B"}]}]})");
    ASSERT_TRUE(world->loadSceneNow("One"));
    EXPECT_EQ(world->activeSceneName(), "One");
    auto& keeper = world->createObject("Keeper");
    auto& kt = keeper.addComponent<Ticker>();
    kt.label = "K";
    world->keepOnLoad(keeper);
    std::vector<std::string> notified;
    world->onSceneLoaded(kt, [&](const std::string& n) { notified.push_back(n + "@" + frameTag(kt)); });
    world->step();
    world->loadScene("Two");
    EXPECT_NE(world->find("A"), nullptr);  // still there until the frame ends
    g_trace.clear();
    world->step();
    EXPECT_EQ(world->activeSceneName(), "Two");
    EXPECT_EQ(world->find("A"), nullptr);
    EXPECT_NE(world->find("B"), nullptr);
    EXPECT_NE(world->find("Keeper"), nullptr);
    EXPECT_EQ(notified, std::vector<std::string>{"Two@2"});
    // The old scene is gone before the new one wakes; the new one starts next frame.
    EXPECT_LT(indexOf("A.destroy"), indexOf("B.awake"));
    EXPECT_FALSE(traced("B.start@2"));
    world->step();
    EXPECT_TRUE(traced("B.start@3"));
}

TEST_F(FrameOrder, MissingSceneKeepsTheCurrentOneAndSaysSo) {
    assets.write("scenes/One.json", R"({"objects": [{"name": "A"}]})");
    ASSERT_TRUE(world->loadSceneNow("One"));
    world->loadScene("Nowhere");
    world->step();
    EXPECT_EQ(world->activeSceneName(), "One");
    EXPECT_NE(world->find("A"), nullptr);
    EXPECT_TRUE(engine::Log::instance().contains("scene \"Nowhere\" cannot be loaded"));
    EXPECT_FALSE(world->loadSceneNow("../secret"));
}

// Scenes are parsed once and kept, but a file changed on disk is read again, and a file that
// became bad is refused even though a good copy of it was parsed before.
TEST_F(FrameOrder, ASceneChangedOnDiskIsReadAgain) {
    assets.write("scenes/One.json", R"({"objects": [{"name": "A"}]})");
    ASSERT_TRUE(world->loadSceneNow("One"));
    ASSERT_TRUE(world->loadSceneNow("One"));
    EXPECT_NE(world->find("A"), nullptr);
    assets.write("scenes/One.json", R"({"objects": [{"name": "Bee"}]})");
    ASSERT_TRUE(world->loadSceneNow("One"));
    EXPECT_EQ(world->find("A"), nullptr);
    EXPECT_NE(world->find("Bee"), nullptr);
    assets.write("scenes/One.json", R"({"objects": [)");
    EXPECT_FALSE(world->loadSceneNow("One"));
}

}  // namespace

// While paused, nothing of the scene runs and no time passes: the paused frames leave no trace
// outside the pause layer, and after resume the frames continue as if they had not been.
TEST_F(FrameOrder, PausedFramesRunOnlyThePauseLayer) {
    Ticker& a = ticker("A");
    auto& layer = world->createObject("PauseLayer");
    Ticker& p = layer.addComponent<Ticker>();
    p.label = "P";
    world->step();  // frame 1
    a.startRoutine(a.EveryFrame(3));
    a.startRoutine(a.WaitSeconds(0.05));
    world->invoke(a, "Ping", 0.01f);
    Ticker& late = ticker("L");  // created before the pause, started only after it
    engine::ObjectId aid = a.gameObject().id();
    world->destroy(a.gameObject(), 0.02f);
    const double timeBefore = world->time().time;
    world->pause(layer);
    g_trace.clear();
    for (int i = 0; i < 20; ++i) world->step();
    EXPECT_TRUE(world->paused());
    EXPECT_EQ(world->time().time, timeBefore);
    EXPECT_EQ(world->time().frameCount, 1u);
    // Only the layer's updates, all on the frozen frame 1.
    EXPECT_EQ(g_trace, std::vector<std::string>(20, "P.update@1"));
    EXPECT_FALSE(late.started());
    EXPECT_TRUE(world->alive(aid));

    world->resume();
    g_trace.clear();
    world->step();  // frame 2: exactly what frame 2 would have been
    EXPECT_TRUE(traced("L.start@2"));
    EXPECT_TRUE(traced("A.update@2"));
    EXPECT_TRUE(traced("A.routine1@2"));
    EXPECT_TRUE(traced("A.ping@2"));
    EXPECT_TRUE(world->alive(aid));
    world->step();  // frame 3: 0.033 s, the delayed destroy is due
    EXPECT_FALSE(world->alive(aid));
}

TEST_F(FrameOrder, PauseTakesEffectAtTheNextFrameAndASceneLoadEndsIt) {
    assets.write("scenes/Next.json", R"({"objects": [{"name": "N", "components": [{"type": "Ticker", "label": "N"}]}]})");
    ticker("A");
    auto& layer = world->createObject("PauseLayer");
    world->step();
    world->pause(layer);
    EXPECT_FALSE(world->pausedFrame());
    world->step();
    EXPECT_TRUE(world->pausedFrame());
    // A scene load asked for in a paused frame still happens at its end, and the new scene runs.
    world->loadScene("Next");
    g_trace.clear();
    world->step();
    EXPECT_EQ(world->activeSceneName(), "Next");
    EXPECT_FALSE(world->paused());
    world->step();
    EXPECT_TRUE(traced("N.start@2"));
    EXPECT_TRUE(traced("N.update@2"));
}

TEST_F(FrameOrder, PauseRequestIsSeenByTheNextFrameOnly) {
    world->step();
    EXPECT_FALSE(world->pauseRequested());
    world->requestPause();
    EXPECT_FALSE(world->pauseRequested());
    world->step();
    EXPECT_TRUE(world->pauseRequested());
    world->step();
    EXPECT_FALSE(world->pauseRequested());
}
