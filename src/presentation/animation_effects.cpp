/*
 * Plays named effects on parts of this object and times their removal. PlayEffect looks up the
 * entry, has the EffectManager spawn a copy under the part, and keeps it in live_ with its
 * remaining time. Each update counts that time down and destroys the copies that run out.
 */
#include "presentation/animation_effects.h"

#include <algorithm>

#include "platform/systems/animation.h"
#include "platform/scene/describe.h"
#include "platform/base/log.h"
#include "presentation/effect_manager.h"

void AnimationEffects::Entry::describe(engine::RecordBuilder<Entry>& r) {
    r.field("effectName", &Entry::effectName).field("part", &Entry::part).field("destroyTime", &Entry::destroyTime);
}

void AnimationEffects::describe(engine::TypeBuilder<AnimationEffects>& t) {
    t.field("effects", &AnimationEffects::effects).op("PlayEffect", &AnimationEffects::PlayEffect);
}

void AnimationEffects::start() {
    // The effects are parented to their parts: room for a few on each, made before the battle.
    constexpr size_t kEffectsAtOnce = 4;
    for (const Entry& e : effects)
        if (engine::GameObject* part = e.part.empty() ? &gameObject() : gameObject().findChild(e.part))
            part->reserveChildren(part->children().size() + kEffectsAtOnce);
}

void AnimationEffects::PlayEffect(std::string name) {
    for (const Entry& e : effects) {
        // The first entry with this name settles the request, so a later duplicate is never
        // reached.
        if (e.effectName != name) continue;
        if (!EffectManager::instance) return;
        engine::GameObject* part = e.part.empty() ? &gameObject() : gameObject().findChild(e.part);
        if (!part) {
            engine::logError(gameObject().name() + ": no part \"" + e.part + "\" for the effect " + name);
            return;
        }
        engine::GameObject* copy = EffectManager::instance->PlayingEffect(name, part->position(), part->rotation(), part);
        if (!copy) return;
        copy->localPosition = engine::Vec3(0, 0, 0);
        // A free slot is one whose copy is null. With none free, the world's timer takes over; it
        // cannot follow later speed changes, so the time is converted once: 1 second at speed 0.5
        // becomes 2, and the 0.1 floor prevents division by zero.
        auto slot = std::find_if(live_.begin(), live_.end(), [](const Live& l) { return !l.copy; });
        if (slot != live_.end()) *slot = {copy, e.destroyTime};
        else world().destroy(*copy, e.destroyTime / std::max(animationSpeed(), 0.1f));  // all slots busy: engine time
        return;
    }
    engine::log(gameObject().name() + ": no effect entry named " + name);
}

// Clamping at zero keeps a negative speed from adding to the remaining time in update.
float AnimationEffects::animationSpeed() const {
    const auto* animator = getComponent<engine::Animator>();
    return animator ? std::max(animator->speed, 0.0f) : 1.0f;
}

void AnimationEffects::update() {
    const float elapsed = world().time().deltaTime * animationSpeed();
    for (Live& l : live_) {
        if (!l.copy) continue;
        l.remaining -= elapsed;
        if (l.remaining <= 0) {
            world().destroy(*l.copy);
            l.copy = nullptr;
        }
    }
}

SD_REGISTER_COMPONENT(AnimationEffects);
