// MeshRenderer as designer data: what scenes set is what the renderer reads, and a shape the
// renderer cannot draw is refused when the scene loads.
#include <gtest/gtest.h>

#include "desktop_fixture.h"
#include "platform/base/log.h"
#include "platform/media/mesh.h"

namespace {

TEST(MeshRendererData, SceneFieldsReachTheComponent) {
    desktoptest::TempAssets assets;
    // The file's base name is what loadSceneNow takes, so "Look" below loads scenes/Look.json from
    // the temporary folder.
    assets.write("scenes/Look.json", R"({"objects": [
        {"name": "Arena", "components": [{"type": "MeshRenderer", "primitive": "box", "size": [20, 0.2, 20],
                                          "color": "#806040", "offset": [0, -0.1, 0], "castShadows": false,
                                          "receiveShadows": false}]},
        {"name": "Head", "components": [{"type": "MeshRenderer", "primitive": "capsule", "size": [0.3, 0.5, 0.3]}]}
    ]})");
    auto world = desktoptest::makeWorld(assets);
    // A failed load ends the test here, since the lookups below dereference the objects this scene
    // creates.
    ASSERT_TRUE(world->loadSceneNow("Look"));

    auto* arena = world->find("Arena")->getComponent<engine::MeshRenderer>();
    ASSERT_NE(arena, nullptr);
    EXPECT_EQ(arena->primitive, engine::MeshPrimitive::Box);
    EXPECT_EQ(arena->size, engine::Vec3(20, 0.2f, 20));
    // Hex channels are divided by 255: 0x80 is 128, giving about 0.50196. The tolerance allows for
    // float rounding but would still reject a plain 0.5.
    EXPECT_NEAR(arena->color.r, 128 / 255.0f, 1e-6);
    EXPECT_EQ(arena->offset, engine::Vec3(0, -0.1f, 0));
    // Arena turns both shadow flags off because they default to on, as Head shows below; a loader
    // that ignored these fields would fail here.
    EXPECT_FALSE(arena->castShadows);
    EXPECT_FALSE(arena->receiveShadows);

    auto* head = world->find("Head")->getComponent<engine::MeshRenderer>();
    EXPECT_EQ(head->primitive, engine::MeshPrimitive::Capsule);
    // Head's JSON sets neither shadows nor colour, so these checks pin the defaults: both flags on
    // and opaque white.
    EXPECT_TRUE(head->castShadows);
    EXPECT_TRUE(head->receiveShadows);
    // The outer parentheses keep the preprocessor from splitting the braced colour at its commas
    // into extra macro arguments.
    EXPECT_EQ(head->color, (engine::Color{1, 1, 1, 1}));
}

TEST(MeshRendererData, UnknownPrimitiveFailsTheLoadNamingTheField) {
    desktoptest::TempAssets assets;
    assets.write("scenes/Bad.json", R"({"objects": [
        {"name": "Cone", "components": [{"type": "MeshRenderer", "primitive": "cone"}]}]})");
    auto world = desktoptest::makeWorld(assets);
    EXPECT_FALSE(world->loadSceneNow("Bad"));
    // The load returns only a bool, so the log is where the field and the rejected value can be
    // checked.
    EXPECT_TRUE(engine::Log::instance().contains("primitive"));
    EXPECT_TRUE(engine::Log::instance().contains("cone"));
}

}  // namespace
