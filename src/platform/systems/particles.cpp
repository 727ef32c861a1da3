/*
 * Emits bursts of particles and moves them until they expire. Play appends a burst to the shared
 * particle list, so bursts may overlap; update ages and moves every entry and drops those past
 * their lifetime. The start hook fires the first burst when playOnAwake is set, and onReuse
 * empties the list and the burst count.
 */
#include "platform/systems/particles.h"

#include <algorithm>
#include <cmath>

#include "platform/scene/describe.h"

namespace engine {

void ParticleSystem::Play() {
    int count = std::max(0, burstCount);
    // Growing only when a burst would not fit keeps steady frames free of allocation.
    if (particles_.capacity() < particles_.size() + static_cast<size_t>(count)) particles_.reserve(particles_.size() + count);
    // Read once per burst: particles keep their own positions afterwards and do not follow the
    // emitter.
    Vec3 origin = gameObject().position();
    Random& rng = world().effectsRandom();
    // Scales only y: flatten 0.75 leaves a quarter of the vertical speed, and 1 leaves a burst
    // with no vertical speed.
    const float vertical = 1.0f - std::clamp(flatten, 0.0f, 1.0f);
    for (int i = 0; i < count; ++i) {
        // A direction uniform on the sphere, and a speed between half and all of `speed`.
        float z = rng.range(-1.0f, 1.0f);
        float angle = rng.range(0.0f, 2 * kPi);
        float r = std::sqrt(std::fmax(0.0f, 1 - z * z));
        Vec3 direction(r * std::cos(angle), r * std::sin(angle) * vertical, z);
        float s = speed * rng.range(0.5f, 1.0f);
        particles_.push_back({origin, direction * s, 0.0f});
    }
    // Counted even when burstCount is zero or negative and nothing was emitted.
    ++bursts_;
}

void ParticleSystem::onReuse() {
    particles_.clear();  // keeps the buffer for the next burst
    particles_.reserve(static_cast<size_t>(std::max(0, burstCount)));
    bursts_ = 0;
}

void ParticleSystem::start() {
    if (playOnAwake) Play();
}

void ParticleSystem::update() {
    float dt = world().time().deltaTime;
    for (Particle& p : particles_) {
        p.age += dt;
        // Velocity changes before position, so gravity already acts on a particle's first step.
        p.velocity.y -= gravity * dt;
        p.position += p.velocity * dt;
    }
    float life = lifetime;
    // Survivors keep their order and the buffer its capacity; a lifetime of 0 empties the list on
    // the next update.
    particles_.erase(std::remove_if(particles_.begin(), particles_.end(), [life](const Particle& p) { return p.age >= life; }),
                     particles_.end());
}

void ParticleSystem::describe(TypeBuilder<ParticleSystem>& t) {
    t.reusable()
        .field("startRotation", &ParticleSystem::startRotation)
        .field("burstCount", &ParticleSystem::burstCount)
        .field("lifetime", &ParticleSystem::lifetime)
        .field("speed", &ParticleSystem::speed)
        .field("size", &ParticleSystem::size)
        .field("color", &ParticleSystem::color)
        .field("playOnAwake", &ParticleSystem::playOnAwake)
        .field("additive", &ParticleSystem::additive)
        .field("growth", &ParticleSystem::growth)
        .field("gravity", &ParticleSystem::gravity)
        .field("flatten", &ParticleSystem::flatten)
        .op("Play", &ParticleSystem::Play);
}

SD_REGISTER_COMPONENT(ParticleSystem);

}  // namespace engine
