/*
 * Keeps each setting as an integer, with flags as 0 or 1, and clamps it both when reading and when
 * writing. Nothing is cached, so a saved value is seen by the next read of the same store. A
 * reader and its saver each state the range, so change both together.
 */
#include "core/game_settings.h"

#include <algorithm>

#include "platform/store/settings_store.h"

namespace GameSettings {

namespace {

// A stored volume of 250 reads as 100, and a stored flag of -3 reads as 0, so false.
int read(engine::SettingsStore& store, const char* key, int defaultValue, int low, int high) {
    return std::clamp(store.getInt(key, defaultValue), low, high);
}

void write(engine::SettingsStore& store, const char* key, int value, int low, int high) {
    store.setInt(key, std::clamp(value, low, high));
}

}  // namespace

int SoundVolume(engine::SettingsStore& store) { return read(store, kSoundVolume, 100, 0, 100); }
int MusicVolume(engine::SettingsStore& store) { return read(store, kMusicVolume, 100, 0, 100); }
bool ParryCue(engine::SettingsStore& store) { return read(store, kParryCue, 1, 0, 1) != 0; }
bool Vibration(engine::SettingsStore& store) { return read(store, kVibration, 1, 0, 1) != 0; }
bool TutorialDone(engine::SettingsStore& store) { return read(store, kTutorialDone, 0, 0, 1) != 0; }
int Difficulty(engine::SettingsStore& store) { return read(store, kDifficulty, 1, 0, kDifficultyCount - 1); }
bool DifficultyChosen(engine::SettingsStore& store) { return read(store, kDifficultyChosen, 0, 0, 1) != 0; }

void SaveSoundVolume(engine::SettingsStore& store, int volume) { write(store, kSoundVolume, volume, 0, 100); }
void SaveMusicVolume(engine::SettingsStore& store, int volume) { write(store, kMusicVolume, volume, 0, 100); }
void SaveParryCue(engine::SettingsStore& store, bool on) { write(store, kParryCue, on ? 1 : 0, 0, 1); }
void SaveVibration(engine::SettingsStore& store, bool on) { write(store, kVibration, on ? 1 : 0, 0, 1); }
void SaveTutorialDone(engine::SettingsStore& store, bool done) { write(store, kTutorialDone, done ? 1 : 0, 0, 1); }
void SaveDifficulty(engine::SettingsStore& store, int index) {
    write(store, kDifficulty, index, 0, kDifficultyCount - 1);
    // A separate key is needed because Difficulty returns 1 both when nothing was saved and when
    // Normal was picked.
    write(store, kDifficultyChosen, 1, 0, 1);
}

}  // namespace GameSettings
