// A swing slowed by its animator's speed (bullet time) keeps its whole slash trail: the trail's
// samples span the same stretch of the swing as at full speed, and the trail effect stays for
// its time counted in the animation's seconds, not the engine's.
#include <gtest/gtest.h>

#include <cmath>

#include "fixture.h"
#include "platform/systems/animation.h"
#include "platform/systems/trail.h"
#include "presentation/animation_effects.h"
#include "presentation/effect_manager.h"

namespace {

const float kSpeeds[] = {1.0f, 0.25f, 0.1f};  // full speed, a slowed swing, bullet time

class SlowedSwing : public ::testing::Test {
protected:
    void SetUp() override {
        assets.write("animation/Swing.json", R"({"states": [{"name": "Swing", "length": 100, "loop": true}]})");
        assets.write("templates/Trail.json", R"({"name": "TrailCopy", "components": [{"type": "TrailRenderer", "duration": 0.16}]})");
        world = presentationtest::makeWorld(assets);
    }
    presentationtest::TempAssets assets;
    std::unique_ptr<engine::World> world;
};

TEST_F(SlowedSwing, TheTrailSpansTheSameStretchOfTheSwingAtAnySpeed) {
    for (float speed : kSpeeds) {
        SCOPED_TRACE(speed);
        engine::GameObject& fighter = presentationtest::build(*world, R"({"name": "Fighter", "components": [
            {"type": "Animator", "controller": "Swing"}],
            "children": [{"name": "Hand", "components": [{"type": "TrailRenderer", "duration": 0.16}]}]})");
        fighter.getComponent<engine::Animator>()->speed = speed;
        auto* trail = fighter.findChild("Hand")->getComponent<engine::TrailRenderer>();
        // The blade's tip sweeps an arc at one radian per second of the animation, drawn every frame.
        double swing = 0;  // seconds of the animation
        for (int frame = 0; frame < 600; ++frame) {
            world->step();
            swing += world->time().deltaTime * speed;
            const float angle = static_cast<float>(swing);
            trail->addSample({0, 1, 0}, {std::sin(angle), 1, std::cos(angle)});
        }
        EXPECT_NEAR(trail->now(), swing, 1.0 / 60 * speed + 1e-6) << "the trail's clock is the animation's (within its first frame)";
        double oldest = trail->now();
        int live = 0;
        trail->forEachLive([&](const engine::TrailRenderer::Sample& s) {
            oldest = std::min(oldest, s.time);
            ++live;
        });
        // The oldest live sample lies within one gap between samples of the duration: a frame at
        // full speed, at most a thirtieth of the duration and a frame when slowed (a ring that
        // filled every frame would reach back only 32 frames: a third of it in bullet time).
        const double gap = 0.16 / 30 + 1.0 / 60 * speed;
        EXPECT_GE(trail->now() - oldest, 0.16 - gap) << "the trail reaches back over its whole duration";
        EXPECT_GE(live, 3);
        world->destroy(fighter);
        world->step();
    }
}

TEST_F(SlowedSwing, AnEffectStaysForItsTimeOfTheAnimation) {
    presentationtest::loadScene(*world, assets, "Battle", R"(
        {"name": "Fighter", "components": [{"type": "Animator", "controller": "Swing"},
            {"type": "AnimationEffects", "effects": [{"effectName": "Trail", "part": "Hand", "destroyTime": 0.8}]}],
         "children": [{"name": "Hand"}]},
        {"name": "Effects", "components": [{"type": "EffectManager", "effect_List": [
            {"effectName": "Trail", "efxPref": "Trail", "pointEfx": null}]}]})");
    world->step();
    auto* animator = world->find("Fighter")->getComponent<engine::Animator>();
    auto* effects = world->find("Fighter")->getComponent<AnimationEffects>();
    for (float speed : kSpeeds) {
        SCOPED_TRACE(speed);
        animator->speed = speed;
        effects->PlayEffect("Trail");
        engine::GameObject* copy = world->find("TrailCopy");
        ASSERT_NE(copy, nullptr);
        EXPECT_EQ(copy->parent(), world->find("Fighter/Hand"));
        const double lifetime = 0.8 / speed;  // engine seconds
        presentationtest::runFor(*world, lifetime - 0.05);
        EXPECT_NE(world->find("TrailCopy"), nullptr) << "still there near the end of the slowed swing";
        presentationtest::runFor(*world, 0.1);
        EXPECT_EQ(world->findIncludingInactive("TrailCopy"), nullptr) << "gone once its time of the animation is up";
    }
}

}  // namespace
