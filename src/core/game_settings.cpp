#include "core/game_settings.h"

#include <algorithm>

#include "platform/world.h"

namespace GameSettings {

namespace {

int read(const char* key, int defaultValue, int low, int high) {
    return std::clamp(engine::world().store().getInt(key, defaultValue), low, high);
}

void write(const char* key, int value, int low, int high) { engine::world().store().setInt(key, std::clamp(value, low, high)); }

}  // namespace

int SoundVolume() { return read(kSoundVolume, 100, 0, 100); }
int MusicVolume() { return read(kMusicVolume, 100, 0, 100); }
bool ParryCue() { return read(kParryCue, 1, 0, 1) != 0; }
bool Vibration() { return read(kVibration, 1, 0, 1) != 0; }
bool TutorialDone() { return read(kTutorialDone, 0, 0, 1) != 0; }

void SaveSoundVolume(int volume) { write(kSoundVolume, volume, 0, 100); }
void SaveMusicVolume(int volume) { write(kMusicVolume, volume, 0, 100); }
void SaveParryCue(bool on) { write(kParryCue, on ? 1 : 0, 0, 1); }
void SaveVibration(bool on) { write(kVibration, on ? 1 : 0, 0, 1); }
void SaveTutorialDone(bool done) { write(kTutorialDone, done ? 1 : 0, 0, 1); }

}  // namespace GameSettings
