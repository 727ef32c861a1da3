#include "presentation/animation_effects.h"

#include "platform/describe.h"
#include "platform/log.h"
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
        if (e.effectName != name) continue;
        if (!EffectManager::instance) return;
        engine::GameObject* part = e.part.empty() ? &gameObject() : gameObject().findChild(e.part);
        if (!part) {
            engine::logError(gameObject().name() + ": no part \"" + e.part + "\" for the effect " + name);
            return;
        }
        EffectManager::instance->PlayingEffect(name, part, part, e.destroyTime);
        return;
    }
    engine::log(gameObject().name() + ": no effect entry named " + name);
}

SD_REGISTER_COMPONENT(AnimationEffects);
