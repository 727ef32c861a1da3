#pragma once
// A particle emitter with a start rotation and burst emission: hit sparks, dust. Directions come
// from the world's generator for looks (World::effectsRandom), so effects never shift the game's
// random draws.
#include <vector>

#include "platform/scene/registry.h"
#include "platform/scene/world.h"

namespace engine {

/// Designer fields: "startRotation" (degrees, about the view axis), "burstCount", "lifetime",
/// "speed", "size", "color", "playOnAwake", "additive" (glowing: added onto what lies behind),
/// "growth" (how many sizes a particle grows by the end of its life), "gravity" (m/s² downward),
/// "flatten" (0..1: how much of the upward and downward speed is taken away, for dust).
class ParticleSystem : public Component {
public:
    float startRotation = 0;
    int burstCount = 12;
    float lifetime = 0.4f;
    float speed = 3;
    float size = 0.08f;
    Color color{1, 0.9f, 0.5f, 1};
    bool playOnAwake = true;
    bool additive = false;
    float growth = 0;
    float gravity = 0;
    float flatten = 0;

    struct Particle {
        Vec3 position;
        Vec3 velocity;
        float age = 0;
    };
    /// Emits one burst now.
    void Play();
    const std::vector<Particle>& particles() const { return particles_; }
    int emittedBursts() const { return bursts_; }
    void start() override;
    void update() override;
    void onReuse() override;
    static void describe(TypeBuilder<ParticleSystem>& t);

private:
    std::vector<Particle> particles_;
    int bursts_ = 0;
};

}  // namespace engine
