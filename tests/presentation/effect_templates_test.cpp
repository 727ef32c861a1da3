// The shipped effect templates keep the promises their callers rely on.
#include <gtest/gtest.h>

#include <cstdlib>

#include "fixture.h"
#include "platform/systems/particles.h"
#include "platform/systems/ui.h"
#include "support/shipped.h"

namespace {

// Empties the process-wide log before the world is built, so any later count of log lines covers
// only this world's loading and running. Each call gives a separate world, so one template's
// copies cannot be found while another is tested.
std::unique_ptr<engine::World> shippedWorld() {
    engine::Log::instance().clear();
    engine::WorldConfig cfg;
    cfg.assetsDir = testsupport::shippedAssets();
    return std::make_unique<engine::World>(std::move(cfg));
}

TEST(EffectTemplates, TextEffectsCarryTheirTextOnTheRootShowOnTheHudAndGoAway) {
    for (const char* name : {"TextDamagePlayer", "TextDamageBlock", "TextDamageEnemy", "TextPerfectDodge",
                             "TextPerfectBlock", "TextPerfectParry"}) {
        SCOPED_TRACE(name);
        auto world = shippedWorld();
        // The canvas has to exist before the spawn, because the copy is expected to hang under it
        // straight away, before any frame has run.
        presentationtest::build(*world, R"({"name": "Hud", "components": [{"type": "Canvas"}]})");
        engine::GameObject* copy = world->spawn(name, engine::Vec3(0, 0, 0), engine::identityRotation());
        ASSERT_NE(copy, nullptr);
        EXPECT_NE(copy->getComponent<engine::Text>(), nullptr);
        EXPECT_EQ(copy->parent(), world->find("Hud")) << "drawn as part of the battle HUD";
        const engine::ScreenRect before = world->system<engine::UiSystem>().screenRect(*copy);
        presentationtest::runFor(*world, 0.4);
        // The name lookup shows that the copy still exists, so the pointer may be used on the next
        // line. After the removal checked further down it must not be touched.
        ASSERT_NE(world->find(name), nullptr);
        const engine::ScreenRect during = world->system<engine::UiSystem>().screenRect(*copy);
        // The centres are compared, not the edges, so a rectangle that merely grows or shrinks
        // around its middle does not count as floating.
        EXPECT_GT(during.y + during.height / 2, before.y + before.height / 2) << "floats upward";
        presentationtest::runFor(*world, 4);
        EXPECT_EQ(world->findIncludingInactive(name), nullptr) << "fades out and removes itself";
        EXPECT_EQ(engine::Log::instance().count("CanvasObject"), 0);
    }
}

TEST(EffectTemplates, SwipeEffectsFirstChildEmitsTheParticles) {
    auto world = shippedWorld();
    engine::GameObject* copy = world->spawn("SwipeEffect", engine::Vec3(0, 1, 2), engine::identityRotation());
    ASSERT_NE(copy, nullptr);
    ASSERT_FALSE(copy->children().empty());
    auto* particles = copy->children()[0]->getComponent<engine::ParticleSystem>();
    ASSERT_NE(particles, nullptr);
    // Written before the first step, because the single burst is emitted during that step.
    particles->startRotation = 45;  // what the enemy sets right after the spawn
    world->step();
    EXPECT_EQ(particles->emittedBursts(), 1);
}

}  // namespace
