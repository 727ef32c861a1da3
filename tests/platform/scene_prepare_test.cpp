// Reading a scene ahead while another runs: a scene's "prepare" list makes the world parse the
// named scene, its templates and controllers, and build the copies its components pool, a share
// per frame; copies built ahead last until that scene has loaded, and work left when it loads is
// dropped.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "fixture.h"
#include "platform/scene/describe.h"
#include "platform/scene/registry.h"
#include "platform/scene/world.h"

namespace {

int g_built = 0;  // Ember components made so far (a pool's prototype of the type counts)

/// A reusable component whose scene entry asks for parked copies of the template it names.
class Ember : public engine::Component {
public:
    Ember() { ++g_built; }
    std::string copyOf;
    static void prepare(const engine::Json& component, engine::ScenePreparation& p) {
        if (auto it = component.find("copyOf"); it != component.end() && it->is_string()) p.pool(it->get<std::string>(), 3);
    }
    static void describe(engine::TypeBuilder<Ember>& t) { t.reusable().prepares(&Ember::prepare).field("copyOf", &Ember::copyOf); }
};
SD_REGISTER_COMPONENT(Ember);

class Prepare : public ::testing::Test {
protected:
    void SetUp() override {
        g_built = 0;
        assets.write("templates/Spark.json", R"({"name": "Spark", "components": [{"type": "Ember"}]})");
        assets.write("templates/Stand.json", R"({"name": "Stand"})");
        assets.write("scenes/Menu.json", R"({"prepare": ["Arena"], "objects": []})");
        assets.write("scenes/Other.json", R"({"objects": []})");
        assets.write("scenes/Arena.json", R"({"objects": [{"name": "Stand", "template": "Stand"},
            {"name": "Effects", "components": [{"type": "Ember", "copyOf": "Spark"}]}]})");
        world = enginetest::makeWorld(assets);
    }
    void frames(int n) {
        for (int i = 0; i < n; ++i) world->step();
    }
    enginetest::TempAssets assets;
    std::unique_ptr<engine::World> world;
};

TEST_F(Prepare, AMenuReadsTheNextSceneAheadAndItsCopiesWaitForIt) {
    ASSERT_TRUE(world->loadSceneNow("Menu"));
    EXPECT_TRUE(world->preparing());
    frames(5);
    EXPECT_FALSE(world->preparing());
    EXPECT_EQ(g_built, 4) << "the three pooled copies are built ahead, and their pool's prototype";
    // Parsed ahead: the scene and its template load without their files.
    std::filesystem::remove(assets.path() + "/templates/Stand.json");
    std::filesystem::remove(assets.path() + "/templates/Spark.json");
    ASSERT_TRUE(world->loadSceneNow("Other")) << "copies built for the arena outlive another scene";
    ASSERT_TRUE(world->loadSceneNow("Arena"));
    EXPECT_NE(world->find("Stand"), nullptr);
    g_built = 0;
    engine::TemplateRef spark = world->loadTemplate("Spark");
    for (int i = 0; i < 3; ++i) ASSERT_NE(world->spawnPooled(spark, {0, 0, 0}, engine::identityRotation()), nullptr);
    EXPECT_EQ(g_built, 0) << "the arena's effects use the copies built ahead";
    EXPECT_FALSE(world->preparing()) << "the arena prepares nothing";
}

TEST_F(Prepare, WorkLeftWhenTheSceneLoadsIsDroppedAndCopiesGoWithTheSceneOnceLeft) {
    ASSERT_TRUE(world->loadSceneNow("Menu"));
    ASSERT_TRUE(world->loadSceneNow("Arena")) << "loaded before any of its preparation ran";
    EXPECT_FALSE(world->preparing()) << "nothing of it is done in the arena's own frames";
    EXPECT_EQ(g_built, 1) << "only the scene's own component";

    ASSERT_TRUE(world->loadSceneNow("Menu"));
    frames(5);
    ASSERT_EQ(g_built, 5) << "three copies and their pool's prototype";
    ASSERT_TRUE(world->loadSceneNow("Arena"));
    ASSERT_TRUE(world->loadSceneNow("Other"));
    g_built = 0;
    world->spawnPooled(world->loadTemplate("Spark"), {0, 0, 0}, engine::identityRotation());
    EXPECT_EQ(g_built, 1) << "once the arena is left its parked copies are gone, as any scene's";
}

}  // namespace
