// Scene loads asked for from inside a frame: the scene is replaced at the frame's end, never under
// the callback that asked (whose object, component and routine frame the load frees).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fixture.h"
#include "platform/scene/describe.h"
#include "platform/base/log.h"
#include "platform/scene/registry.h"
#include "platform/scene/world.h"

namespace {

std::vector<std::string> g_loadTrace;

/// Asks for a scene load from the callback its `when` names, then keeps using itself, so that a
/// load under its feet shows up as a use after free (ASan) or as a missing trace line.
class SceneSwitcher : public engine::Component {
public:
    std::string when;    // "awake", "update", "routine", "event", "invoke"
    std::string target;  // the scene to load

    void awake() override {
        if (when == "awake") Switch();
    }
    void start() override {
        if (when == "routine") startRoutine(SwitchNextFrame());
        if (when == "invoke") invoke("Switch", 0);
    }
    void update() override {
        if (when == "update") Switch();
    }
    void Switch() {
        const bool accepted = world().loadSceneNow(target);
        // Still in the scene that asked, and this component still alive.
        g_loadTrace.push_back(when + (accepted ? " accepted" : " refused") + " in " + world().activeSceneName() +
                              " by " + gameObject().name());
    }
    engine::Routine SwitchNextFrame() {
        co_await engine::nextFrame();
        Switch();
        co_await engine::nextFrame();
        g_loadTrace.push_back("routine went on");  // never: the scene load ended the routine
    }
    static void describe(engine::TypeBuilder<SceneSwitcher>& t) {
        t.field("when", &SceneSwitcher::when).field("target", &SceneSwitcher::target).op("Switch", &SceneSwitcher::Switch);
    }
};
SD_REGISTER_COMPONENT(SceneSwitcher);

/// Records its updates, to show that the frame that asked for the load ran to its end.
class UpdateWitness : public engine::Component {
public:
    void update() override { g_loadTrace.push_back("witness update in " + world().activeSceneName()); }
    void onDestroy() override { g_loadTrace.push_back("witness destroyed"); }
    static void describe(engine::TypeBuilder<UpdateWitness>&) {}
};
SD_REGISTER_COMPONENT(UpdateWitness);

struct LoadCase {
    const char* when;
    std::vector<std::string> trace;  // from the first frame on
};

class SceneLoadDuringFrame : public ::testing::Test {
protected:
    void SetUp() override {
        g_loadTrace.clear();
        world = enginetest::makeWorld(assets);
        // "Go" fires "Switch" at its start.
        assets.write("animation/Switching.json",
                     R"({"states": [{"name": "Go", "length": 1, "events": [{"time": 0, "operation": "Switch"}]}]})");
        assets.write("scenes/Next.json", R"({"objects": [{"name": "Arrived"}]})");
    }
    void writeFirstScene(const std::string& when, const std::string& target) {
        std::string switcher = R"({"type": "SceneSwitcher", "when": ")" + when + R"(", "target": ")" + target + R"("})";
        if (when == std::string("event")) switcher += R"(, {"type": "Animator", "controller": "Switching"})";
        assets.write("scenes/First.json", R"({"objects": [{"name": "Switcher", "components": [)" + switcher +
                                              R"(]}, {"name": "Witness", "components": [{"type": "UpdateWitness"}]}]})");
    }
    enginetest::TempAssets assets;
    std::unique_ptr<engine::World> world;
};

TEST_F(SceneLoadDuringFrame, TakesEffectAtTheEndOfTheFrameThatAskedForIt) {
    const std::vector<LoadCase> cases = {
        {"update", {"update accepted in First by Switcher", "witness update in First", "witness destroyed"}},
        // The routine's first step waits a frame: frame 1 updates the witness, frame 2 asks.
        {"routine", {"witness update in First", "witness update in First", "routine accepted in First by Switcher",
                     "witness destroyed"}},
        {"event", {"witness update in First", "event accepted in First by Switcher", "witness destroyed"}},
        {"invoke", {"witness update in First", "invoke accepted in First by Switcher", "witness destroyed"}},
    };
    for (const LoadCase& c : cases) {
        SCOPED_TRACE(c.when);
        SetUp();
        writeFirstScene(c.when, "Next");
        ASSERT_TRUE(world->loadSceneNow("First"));
        int frames = 0;
        while (world->activeSceneName() == "First" && frames < 5) {
            world->step();
            ++frames;
        }
        EXPECT_EQ(world->activeSceneName(), "Next");
        EXPECT_NE(world->find("Arrived"), nullptr);
        EXPECT_EQ(world->find("Switcher"), nullptr);
        EXPECT_EQ(g_loadTrace, c.trace);
        world->step();  // nothing of the old scene is left to run
        EXPECT_EQ(g_loadTrace, c.trace);
    }
}

TEST_F(SceneLoadDuringFrame, AskedForWhileAnotherSceneLoadsItWaitsForTheNextFrameEnd) {
    // Between frames the load is immediate; the new scene's awake asks for the next one.
    assets.write("scenes/Chain.json",
                 R"({"objects": [{"name": "Relay", "components": [{"type": "SceneSwitcher", "when": "awake", "target": "Next"}]}]})");
    ASSERT_TRUE(world->loadSceneNow("Chain"));
    EXPECT_EQ(world->activeSceneName(), "Chain");
    EXPECT_EQ(g_loadTrace, std::vector<std::string>{"awake accepted in Chain by Relay"});
    EXPECT_TRUE(world->sceneLoadPending());
    world->step();
    EXPECT_EQ(world->activeSceneName(), "Next");
}

TEST_F(SceneLoadDuringFrame, AMissingSceneIsRefusedAtOnceAndTheFrameGoesOn) {
    writeFirstScene("update", "Nowhere");
    ASSERT_TRUE(world->loadSceneNow("First"));
    world->step();
    EXPECT_EQ(world->activeSceneName(), "First");
    EXPECT_FALSE(world->sceneLoadPending());
    EXPECT_EQ(g_loadTrace, (std::vector<std::string>{"update refused in First by Switcher", "witness update in First"}));
    EXPECT_TRUE(engine::Log::instance().contains("scene \"Nowhere\" cannot be loaded"));
}

}  // namespace
