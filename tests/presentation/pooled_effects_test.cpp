// Effect copies taken again from the pool behave as new ones: whatever code changed on a copy
// during its last use (fields the template leaves out too) and the state a component keeps are
// back as a new copy has them; and every effect the battle registers is pooled.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "fixture.h"
#include "platform/media/mesh.h"
#include "platform/systems/trail.h"
#include "presentation/effect_manager.h"
#include "presentation/stun_countdown.h"

namespace {

// What a copy looks like: every component's fields (designer and state), every object's
// placement and active flag, through the whole tree.
engine::Json look(const engine::GameObject& o) {
    // Builds a nested record that can be compared with one equality test. The child objects are
    // added by recursion in their order, so a difference at any depth makes two copies unequal.
    engine::Json j = {{"name", o.name()},
                      {"active", o.activeSelf()},
                      {"position", engine::Json::array({o.localPosition.x, o.localPosition.y, o.localPosition.z})},
                      {"rotation", engine::Json::array({o.localRotation.w, o.localRotation.x, o.localRotation.y, o.localRotation.z})}};
    // Each component adds a one-key object, its type name mapped to its written fields, so the
    // order and the types of the components count as well as their values. An object without
    // components gets no such key at all.
    for (const auto& c : o.components()) j["components"].push_back({{c->type()->name, c->type()->writeFields(*c)}});
    for (const engine::GameObject* child : o.children()) j["children"].push_back(look(*child));
    return j;
}

// Counts by visiting, since the trail hands its live samples to a callback.
int liveSamples(const engine::TrailRenderer& t) {
    int n = 0;
    t.forEachLive([&n](const engine::TrailRenderer::Sample&) { ++n; });
    return n;
}

TEST(PooledEffects, AReusedCopyOfEachTypeEqualsANewOne) {
    struct Case {
        const char* type;
        const char* templateJson;
        std::function<void(engine::GameObject&)> use;  // what a battle may do to a copy in use
    };
    // Each case pairs a template with a use that alters both fields the template sets and fields
    // it leaves out. The second kind matters most: applying the template's own values again would
    // not bring those back.
    const std::vector<Case> cases = {
        {"MeshRenderer",
         R"({"name": "Fx", "components": [{"type": "MeshRenderer", "primitive": "sphere", "color": [1, 0.5, 0, 0.5]}]})",
         [](engine::GameObject& o) {
             auto& m = *o.getComponent<engine::MeshRenderer>();
             m.primitive = engine::MeshPrimitive::Capsule;
             m.size = {3, 3, 3};
             m.color = {0, 0, 1, 1};
             m.offset = {1, 2, 3};
             m.castShadows = false;
             m.emission = {1, 1, 1, 0};
             m.metallic = 0.9f;
             m.bevel = 0.2f;
             // Switching the component off is part of the use, because a reused copy that stayed
             // disabled would never show. The loop over the components at the end of the test
             // checks this on its own.
             m.enabled = false;
         }},
        {"TrailRenderer",
         R"({"name": "Fx", "components": [{"type": "TrailRenderer", "start": 0.1, "length": 0}]})",
         [](engine::GameObject& o) {
             auto& t = *o.getComponent<engine::TrailRenderer>();
             t.start = 0.5f;
             t.length = 2;
             t.color = {1, 0, 0, 1};
             // Long enough that all samples of the next three frames are still live when they are
             // counted below.
             t.duration = 10;
             for (int frame = 0; frame < 3; ++frame) {  // drawn over three frames
                 t.addSample({0, 0, 0}, {0, 0, 1});
                 // A step between samples moves the trail's clock, so they get different times, as
                 // in real drawing.
                 o.world().step();
             }
             ASSERT_GT(liveSamples(t), 0);
         }},
        {"StunCountdown",
         R"({"name": "Fx", "components": [{"type": "StunCountdown"}],
             "children": [{"name": "Ring", "position": [0, 2, 0],
                           "children": [{"name": "Pip1"}, {"name": "Pip2"}, {"name": "Pip3"}, {"name": "Pip4"}]}]})",
         [](engine::GameObject& o) {
             auto& s = *o.getComponent<StunCountdown>();
             s.spinSpeed = 720;
             s.Begin(1);
             // At 60 frames a second this is about 0.67 of the one second given to Begin, enough
             // for at least one of the four pips to go out while the countdown is still under way.
             for (int i = 0; i < 40; ++i) o.world().step();  // the ring turns, pips go out
             ASSERT_LT(s.PipsLit(), 4);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        presentationtest::TempAssets assets;
        assets.write("templates/Fx.json", c.templateJson);
        auto world = presentationtest::makeWorld(assets);
        engine::TemplateRef fx = world->loadTemplate("Fx");
        // The reference copy comes from plain spawn, not from the pool, so it shows what a copy
        // looks like that has never been used.
        engine::GameObject* fresh = world->spawn(fx, {0, 0, 0}, engine::identityRotation());
        world->step();
        // Recorded after exactly one step. The reused copy also gets one step before it is
        // compared, so both are the same age and start-up changes do not count as differences.
        const engine::Json asNew = look(*fresh);
        world->destroy(*fresh);

        engine::GameObject* copy = world->spawnPooled(fx, {0, 0, 0}, engine::identityRotation());
        world->step();
        c.use(*copy);
        // Keeps the test from passing emptily: if the use left no visible trace, the equality at
        // the end would prove nothing about the reset.
        ASSERT_NE(look(*copy), asNew) << "the use changed nothing that the test could see";
        world->destroy(*copy);
        // Destroying is followed by a frame before the next request, and the copy is expected to
        // be waiting in the pool by then.
        world->step();
        engine::GameObject* again = world->spawnPooled(fx, {0, 0, 0}, engine::identityRotation());
        // The same address is required, since a newly built object would equal the reference
        // without any reset having taken place.
        ASSERT_EQ(again, copy) << "the parked copy is taken again";
        world->step();
        EXPECT_EQ(look(*again), asNew);
        for (const auto& comp : again->components()) EXPECT_TRUE(comp->enabled);
        // Samples and clock are checked apart from the recorded fields. Only the trail case has
        // this component, and the others skip the block.
        if (auto* trail = again->getComponent<engine::TrailRenderer>()) {
            EXPECT_EQ(liveSamples(*trail), 0) << "a reused trail draws no band from where it was";
            EXPECT_LT(trail->now(), 0.1) << "and its clock starts again";
        }
    }
}

TEST(PooledEffects, EveryEffectOfTheBattleIsPooled) {
    engine::Log::instance().clear();
    engine::WorldConfig cfg;
    // The environment variable wins when it is set. Otherwise the path is joined at compile time
    // from two adjacent literals, so SD_SOURCE_DIR must be defined as a string literal.
    const char* dir = std::getenv("SD_ASSETS_DIR");
    cfg.assetsDir = dir ? dir : SD_SOURCE_DIR "/assets";
    engine::World world(std::move(cfg));
    ASSERT_TRUE(world.loadSceneNow("Match"));
    world.step();
    ASSERT_NE(EffectManager::instance, nullptr);
    // An empty list would let the loop below pass without checking a single effect.
    ASSERT_FALSE(EffectManager::instance->effect_List.empty());
    for (const EffectManager::EfxGroup& e : EffectManager::instance->effect_List) {
        SCOPED_TRACE(e.effectName);
        engine::GameObject* copy = world.spawnPooled(e.efxPref, {0, 0, 0}, engine::identityRotation());
        ASSERT_NE(copy, nullptr);
        world.destroy(*copy);
        world.step();
        // Getting the same address back proves that the destroyed copy was parked. An effect that
        // is not pooled would come back as a different object, or the old address would be there
        // only by chance.
        EXPECT_EQ(world.spawnPooled(e.efxPref, {0, 0, 0}, engine::identityRotation()), copy)
            << "a blow's copy would be built and freed instead of reused";
    }
}

}  // namespace
