#pragma once
// The fighters' calls into the battle scene's managers (clock, effects, sounds, camera), in one
// place. Each call does nothing when its manager is absent from the scene, so a fighter can be
// shown outside a battle.
#include <string_view>

#include "core/vocabulary.h"
#include "platform/world.h"

namespace battle {

/// The game time scale of the running battle (1 outside one).
float timeScale();
/// Opens, or reopens, the bullet-time window.
void bulletTime(float duration);
/// Plays a registered sound once at the registry's position.
void playSound(std::string_view name, float volume);
/// Spawns a named effect at the origin with no rotation and no parent; nullptr when unregistered.
engine::GameObject* spawnAtOrigin(std::string_view name);
/// Spawns a damage-number effect and sets its text to "-" followed by `amount`.
void showDamageNumber(std::string_view name, int amount);
/// Swings the battle camera toward a blow from `direction` (power 0.3, 1 s, frequency 5).
void shakeCamera(DirectionTouch direction);

}  // namespace battle
