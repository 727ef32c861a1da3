// Particle bursts, and the designer fields of particles and cameras read from a scene.
#include <gtest/gtest.h>

#include "media_fixture.h"
#include "platform/systems/camera.h"
#include "platform/systems/particles.h"

using engine::ParticleSystem;
using engine::Vec3;

namespace {

// Builds small worlds with a fixed random seed, puts a particle emitter in them and checks what a
// burst does at once and over later frames. The seed is handed to the world through its config, so
// two worlds with equal seeds must give equal bursts. Most checks share one emitter setup of 20
// particles at speed 4 that live half a second. The last check reads particle and camera fields
// from a scene written to temporary assets, without stepping the world.
std::unique_ptr<engine::World> seededWorld(uint64_t seed) {
    engine::WorldConfig cfg;
    cfg.seed = seed;
    return std::make_unique<engine::World>(std::move(cfg));
}

// The emitter hangs below a parent so that its local and world positions differ: (0, 1, 5) + (2,
// 0, 0) = (2, 1, 5). A burst that used the local position alone would start at (2, 0, 0).
ParticleSystem& emitter(engine::World& w, bool playOnAwake) {
    engine::GameObject& parent = w.createObject("Enemy");
    parent.localPosition = {0, 1, 5};
    engine::GameObject& o = w.createObject("Spark", &parent);
    o.localPosition = {2, 0, 0};
    auto& p = o.addComponent<ParticleSystem>();
    // Set before the first step, because that step starts the component and decides whether the
    // burst plays by itself.
    p.playOnAwake = playOnAwake;
    p.burstCount = 20;
    p.speed = 4;
    p.lifetime = 0.5f;
    return p;
}

TEST(Particles, ABurstLeavesTheEmitterAtRandomButRepeatableVelocities) {
    auto a = seededWorld(42);
    ParticleSystem& pa = emitter(*a, false);
    // Play fills the list at once; no step is needed, and so the ages below are still exactly 0.
    pa.Play();
    ASSERT_EQ(pa.particles().size(), 20u);
    EXPECT_EQ(pa.emittedBursts(), 1);
    float slowest = 1e9f, fastest = 0;
    for (const auto& p : pa.particles()) {
        EXPECT_EQ(p.position, Vec3(2, 1, 5));
        EXPECT_EQ(p.age, 0);
        slowest = std::min(slowest, glm::length(p.velocity));
        fastest = std::max(fastest, glm::length(p.velocity));
    }
    // Speeds lie between half the speed field and all of it, here 2 to 4. The small margin allows
    // for rounding in the vector's length.
    EXPECT_GE(slowest, 2.0f - 1e-4f);
    EXPECT_LE(fastest, 4.0f + 1e-4f);
    EXPECT_LT(slowest + 0.5f, fastest);  // the speeds are spread, not all alike

    auto b = seededWorld(42);
    ParticleSystem& pb = emitter(*b, false);
    pb.Play();
    auto c = seededWorld(43);
    ParticleSystem& pc = emitter(*c, false);
    pc.Play();
    // Compared exactly, not nearly: the same seed must draw the same random numbers in the same
    // order. An extra draw before or inside a burst keeps this true only if both worlds make it.
    for (size_t i = 0; i < 20; ++i) EXPECT_EQ(pa.particles()[i].velocity, pb.particles()[i].velocity);
    EXPECT_NE(pa.particles()[0].velocity, pc.particles()[0].velocity);
}

TEST(Particles, ParticlesAgeMoveAndGoWithoutReallocatingInSteadyFrames) {
    auto w = seededWorld(1);
    ParticleSystem& ps = emitter(*w, true);
    w->step();  // started: the burst plays on awake, then the first update ages it
    ASSERT_EQ(ps.particles().size(), 20u);
    const float dt = w->fixedDelta();
    // Copied by value, since the particle list changes in the steps that follow.
    const Vec3 v = ps.particles()[0].velocity;
    EXPECT_NEAR(ps.particles()[0].age, dt, 1e-6f);
    // One update moves a particle by velocity times the fixed step from the emitter's world
    // position, with nothing else acting on it in that frame.
    EXPECT_NEAR(glm::length(ps.particles()[0].position - (Vec3(2, 1, 5) + v * dt)), 0, 1e-5f);
    // Taken while the list is full, so that the second burst can be compared with it. Emptying the
    // list must keep its capacity, or the next burst would allocate again.
    const auto* storage = ps.particles().data();
    for (int i = 0; i < 30; ++i) w->step();  // past 0.5 s: every particle has reached its lifetime
    EXPECT_TRUE(ps.particles().empty());
    ps.Play();
    w->step();
    EXPECT_EQ(ps.particles().size(), 20u);
    EXPECT_EQ(ps.particles().data(), storage);  // the second burst reuses the first one's storage
    // The burst on awake counts too: one from starting and one from Play.
    EXPECT_EQ(ps.emittedBursts(), 2);
}

TEST(Particles, WithoutPlayOnAwakeNothingIsEmitted) {
    auto w = seededWorld(1);
    ParticleSystem& ps = emitter(*w, false);
    w->step();
    EXPECT_TRUE(ps.particles().empty());
    EXPECT_EQ(ps.emittedBursts(), 0);
}

TEST(MediaFields, ParticleAndCameraFieldsComeFromTheScene) {
    mediatest::Fixture f;
    f.assets.write("scenes/S.json", R"({"objects": [
      {"name": "Cam", "components": [{"type": "Camera", "fieldOfView": 40, "orthographic": true, "orthographicSize": 360,
                                      "nearClip": 0.3, "farClip": 1000, "backgroundColor": "#102030"}]},
      {"name": "Swipe", "components": [{"type": "ParticleSystem", "startRotation": -45, "burstCount": 5, "lifetime": 1,
                                        "speed": 2, "size": 0.2, "color": [1, 0, 0, 0.5], "playOnAwake": false}]}]})");
    // Loading alone must fill the fields. The world is not stepped, so the values read below are
    // the ones from the scene.
    ASSERT_TRUE(f.world->loadSceneNow("S"));
    auto* cam = f.world->find("Cam")->getComponent<engine::Camera>();
    EXPECT_FLOAT_EQ(cam->fieldOfView, 40);
    EXPECT_TRUE(cam->orthographic);
    EXPECT_FLOAT_EQ(cam->orthographicSize, 360);
    EXPECT_FLOAT_EQ(cam->nearClip, 0.3f);
    EXPECT_FLOAT_EQ(cam->farClip, 1000);
    // The last pair of hex digits is blue: 0x30 is 48, and 48 / 255 is about 0.188.
    EXPECT_NEAR(cam->backgroundColor.b, 0x30 / 255.0f, 1e-6f);
    auto* ps = f.world->find("Swipe")->getComponent<ParticleSystem>();
    EXPECT_FLOAT_EQ(ps->startRotation, -45);
    EXPECT_EQ(ps->burstCount, 5);
    EXPECT_FLOAT_EQ(ps->lifetime, 1);
    EXPECT_FLOAT_EQ(ps->speed, 2);
    EXPECT_FLOAT_EQ(ps->size, 0.2f);
    // The particle colour is given as four numbers from 0 to 1, while the camera's is a hex text;
    // the scene reader takes both forms.
    EXPECT_FLOAT_EQ(ps->color.a, 0.5f);
    EXPECT_FALSE(ps->playOnAwake);
}

}  // namespace
