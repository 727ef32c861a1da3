#pragma once
// The fighters' calls into the battle scene's managers (clock, effects, sounds, camera), in one
// place. Each call does nothing when its manager is absent from the scene, so a fighter can be
// shown outside a battle.
#include <string_view>

#include "core/vocabulary.h"
#include "platform/scene/world.h"

namespace battle {

/// The game time scale of the running battle (1 outside one).
float timeScale();
/// Opens, or reopens, the bullet-time window.
void bulletTime(float duration);
/// Vibrates the device with `pattern` while the Vibration setting is on.
void vibrate(engine::World& world, engine::Haptic pattern);
/// Plays a registered sound once at the registry's position.
void playSound(std::string_view name, float volume);
/// Spawns a named effect at the origin with no rotation and no parent; nullptr when unregistered.
engine::GameObject* spawnAtOrigin(std::string_view name);
/// Spawns a damage-number effect and sets its text to "-" followed by `amount`.
void showDamageNumber(std::string_view name, int amount);
/// Swings the battle camera toward a blow from `direction` (power 0.3, 1 s, frequency 5).
void shakeCamera(DirectionTouch direction);
/// Spawns a named effect at `at`'s world placement (no parent) and removes it `seconds` later.
void spawnAt(std::string_view name, engine::GameObject* at, float seconds);

/// The feedback the duel gives besides the names its rules request: the effects and sounds of a
/// parry, of a slash bounced by the enemy's guard, of a dodge and of the enemy's stun. The battle
/// scene registers them all (the content check holds it to that).
namespace feedback {
inline constexpr const char* kParryFlash = "ParryFlash";    // effect at the enemy's blade, every parry
inline constexpr const char* kParryText = "TextParry";      // effect "PARRY", an ordinary parry
inline constexpr const char* kParrySound = "Parry Clash";   // sound, every parry
inline constexpr const char* kGuardSpark = "GuardSpark";    // effect at the enemy's damage point
inline constexpr const char* kBlockedText = "TextBlocked";  // effect "BLOCKED"
inline constexpr const char* kGuardSound = "Guard Spark";   // sound of the bounced slash
inline constexpr const char* kDodgeSound = "Dodge Whoosh";  // sound of every dodge
inline constexpr const char* kStunMarker = "StunMarker";    // effect over the stunned enemy, for the stun's length
inline constexpr const char* kStunSound = "Stun Stars";     // sound as the stun begins
inline constexpr const char* kBulletTimeSound = "Bullet Time";  // sound as bullet time opens (the HUD's grade plays it)
inline constexpr const char* kEffects[] = {kParryFlash, kParryText, kGuardSpark, kBlockedText, kStunMarker};
inline constexpr const char* kSounds[] = {kParrySound, kGuardSound, kDodgeSound, kStunSound, kBulletTimeSound};
}  // namespace feedback

/// The names the duel's rules request of the battle scene's registries.
inline constexpr const char* kRuleEffects[] = {"TextDamagePlayer", "TextDamageBlock", "TextDamageEnemy", "TextPerfectDodge",
                                               "TextPerfectBlock", "TextPerfectParry", "SwipeEffect"};
inline constexpr const char* kRuleSounds[] = {"Sword Hit Body", "Sword Hit Block"};

}  // namespace battle
