/*
 * Forwards fighters' requests to the battle scene's singleton managers, testing each instance
 * pointer on every call so that an absent manager turns the request into a no-op. Damage numbers
 * build on the plain origin spawn and then rewrite the text of the copy they get back.
 */
#include "combat/battle_calls.h"

#include <charconv>

#include "combat/game_manager.h"
#include "core/game_settings.h"
#include "platform/base/log.h"
#include "platform/systems/ui.h"
#include "presentation/camera_follow.h"
#include "presentation/effect_manager.h"
#include "presentation/sound_manager.h"

namespace battle {

// The fallback of 1 leaves speeds multiplied by this value unchanged where no GameManager exists.
float timeScale() { return GameManager::instance ? GameManager::instance->scaleTimeInGame : 1.0f; }

void bulletTime(float duration) {
    if (GameManager::instance) GameManager::instance->ActiveBulletTime(duration);
}

void vibrate(engine::World& world, engine::Haptic pattern) {
    // The setting is read from the store at each call, so nothing here has to be told when the
    // player changes it.
    if (GameSettings::Vibration(world.store())) world.application().vibrate(pattern);
}

void playSound(std::string_view name, float volume) {
    if (SoundManager::instance) SoundManager::instance->PlayingSound(name, volume);
}

engine::GameObject* spawnAtOrigin(std::string_view name) {
    if (!EffectManager::instance) return nullptr;
    return EffectManager::instance->PlayingEffect(name, engine::Vec3(0, 0, 0), engine::identityRotation(), nullptr);
}

void showDamageNumber(std::string_view name, int amount) {
    engine::GameObject* copy = spawnAtOrigin(name);
    if (!copy) return;  // the registry has already logged the unknown name
    auto* text = copy->getComponent<engine::Text>();
    if (!text) {
        engine::logError("Effect [" + std::string(name) + "] has no text component for its damage number");
        return;
    }
    // An int needs at most 11 characters with its sign, so 16 always suffice and the conversion's
    // error code needs no check.
    char digits[16];
    auto end = std::to_chars(digits, digits + sizeof digits, amount).ptr;
    text->text.assign("-");
    text->text.append(digits, end);
}

void spawnAt(std::string_view name, engine::GameObject* at, float seconds) {
    if (EffectManager::instance && at) EffectManager::instance->PlayingEffect(name, at, seconds);
}

void shakeCamera(DirectionTouch direction) {
    if (CameraFollow::instance) CameraFollow::instance->ShakeDirection(direction, 0.3f, 1.0f, 5.0f);
}

}  // namespace battle
