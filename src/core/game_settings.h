#pragma once
// The player's settings in the saved settings store, under keys of their own ("Settings." and a
// name, so they cannot meet the save module's keys or a stage's name). Read afresh where used;
// a stored value out of its range reads as the nearest value in range. Each function acts on the
// store it is given: the store of the caller's world (world().store()).
namespace engine {
class SettingsStore;
}

namespace GameSettings {

inline constexpr const char* kSoundVolume = "Settings.SoundVolume";  // 0..100, default 100
inline constexpr const char* kMusicVolume = "Settings.MusicVolume";  // 0..100, default 100
inline constexpr const char* kParryCue = "Settings.ParryCue";        // 0/1, default 1
inline constexpr const char* kVibration = "Settings.Vibration";      // 0/1, default 1
inline constexpr const char* kTutorialDone = "Settings.TutorialDone";  // 0/1, default 0
inline constexpr const char* kDifficulty = "Settings.Difficulty";      // 0..2 (Easy, Normal, Hard), default 1
inline constexpr const char* kDifficultyChosen = "Settings.DifficultyChosen";  // 0/1, default 0

/// The difficulties, in the order of their saved index.
inline constexpr const char* kDifficultyNames[] = {"Easy", "Normal", "Hard"};
inline constexpr int kDifficultyCount = 3;

/// Sound effects volume, 0..100.
int SoundVolume(engine::SettingsStore& store);
/// Music volume, 0..100.
int MusicVolume(engine::SettingsStore& store);
bool ParryCue(engine::SettingsStore& store);
bool Vibration(engine::SettingsStore& store);
bool TutorialDone(engine::SettingsStore& store);
/// The saved difficulty's index into kDifficultyNames.
int Difficulty(engine::SettingsStore& store);
/// Whether the player has picked a difficulty (the offer before the first battle is answered).
bool DifficultyChosen(engine::SettingsStore& store);

/// Each writes its key (clamped to its range) and is durable when it returns.
void SaveSoundVolume(engine::SettingsStore& store, int volume);
void SaveMusicVolume(engine::SettingsStore& store, int volume);
void SaveParryCue(engine::SettingsStore& store, bool on);
void SaveVibration(engine::SettingsStore& store, bool on);
void SaveTutorialDone(engine::SettingsStore& store, bool done);
/// Also marks the difficulty as chosen.
void SaveDifficulty(engine::SettingsStore& store, int index);

}  // namespace GameSettings
