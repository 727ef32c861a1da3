// Effects played from animation events: spawned from the battle's registry on the part their
// entry names, removed after their time; unknown names, missing parts and scenes without a
// registry do no harm.
#include <gtest/gtest.h>

#include "fixture.h"
#include "presentation/animation_effects.h"
#include "presentation/effect_manager.h"

namespace {

// Loads a small fighter scene, calls PlayEffect on its AnimationEffects component and then looks
// for the spawned copies by name. A request passes through two lists: the fighter's own entry
// gives the part and the lifetime, and the scene's EffectManager entry gives the template. The
// part's offsets add up along the tree, so Arm/Hand sits at (2, 1, 0.5) in the world, while Arm
// has no child named Foot.
const char* kFighter = R"({"name": "Fighter", "position": [2, 0, 0], "components": [{"type": "AnimationEffects", "effects": [
        {"effectName": "Trail", "part": "Arm/Hand", "destroyTime": 0.5},
        {"effectName": "Dust", "part": "", "destroyTime": 1},
        {"effectName": "Lost", "part": "Arm/Foot", "destroyTime": 1}]}],
    "children": [{"name": "Arm", "position": [0, 1, 0], "children": [{"name": "Hand", "position": [0, 0, 0.5]}]}]})";

class AnimationEffectsTest : public ::testing::Test {
protected:
    void SetUp() override {
        assets.write("templates/Trail.json", R"({"name": "TrailCopy"})");
        assets.write("templates/Dust.json", R"({"name": "DustCopy"})");
        assets.write("templates/Lost.json", R"({"name": "LostCopy"})");
        world = presentationtest::makeWorld(assets);
    }
    // Looks the fighter up afresh and dereferences both results unchecked, so a scene holding it
    // must be loaded first.
    AnimationEffects& effects() { return *world->find("Fighter")->getComponent<AnimationEffects>(); }

    presentationtest::TempAssets assets;
    std::unique_ptr<engine::World> world;
};

TEST_F(AnimationEffectsTest, SpawnsOnTheNamedPartForItsTime) {
    presentationtest::loadScene(*world, assets, "Battle", std::string(kFighter) + R"(,
        {"name": "Effects", "components": [{"type": "EffectManager", "effect_List": [
            {"effectName": "Trail", "efxPref": "Trail", "pointEfx": null},
            {"effectName": "Dust", "efxPref": "Dust", "pointEfx": null},
            {"effectName": "Lost", "efxPref": "Lost", "pointEfx": null}]}]})");
    // EffectManager sets its instance when it starts, not when it is loaded, so a frame has to run
    // before the first request.
    world->step();
    effects().PlayEffect("Trail");
    effects().PlayEffect("Dust");
    engine::GameObject* trail = world->find("TrailCopy");
    ASSERT_NE(trail, nullptr);
    EXPECT_EQ(trail->parent(), world->find("Fighter/Arm/Hand"));
    EXPECT_NEAR(glm::distance(trail->position(), engine::Vec3(2, 1, 0.5f)), 0.0f, 1e-5f);
    ASSERT_NE(world->find("DustCopy"), nullptr);
    EXPECT_EQ(world->find("DustCopy")->parent(), world->find("Fighter")) << "an empty part is the fighter itself";

    // 0.7 s falls between the two lifetimes of 0.5 s and 1 s; the later 0.5 s makes 1.2 s and
    // outlasts Dust as well.
    presentationtest::runFor(*world, 0.7);
    EXPECT_EQ(world->findIncludingInactive("TrailCopy"), nullptr) << "gone after its 0.5 s";
    EXPECT_NE(world->find("DustCopy"), nullptr);
    presentationtest::runFor(*world, 0.5);
    EXPECT_EQ(world->findIncludingInactive("DustCopy"), nullptr);

    // The registry does have Lost, so only the missing part stops this one.
    effects().PlayEffect("Lost");
    EXPECT_EQ(world->findIncludingInactive("LostCopy"), nullptr);
    EXPECT_EQ(presentationtest::logCount("no part \"Arm/Foot\""), 1);
    effects().PlayEffect("Nothing");
    EXPECT_EQ(presentationtest::logCount("no effect entry named Nothing"), 1);
}

TEST_F(AnimationEffectsTest, OutsideABattleNothingIsSpawned) {
    presentationtest::loadScene(*world, assets, "Menu", kFighter);
    world->step();
    // Confirms the precondition: the fighter keeps its Trail entry, and only the registry is
    // absent.
    ASSERT_EQ(EffectManager::instance, nullptr);
    effects().PlayEffect("Trail");
    EXPECT_EQ(world->findIncludingInactive("TrailCopy"), nullptr);
}

}  // namespace
