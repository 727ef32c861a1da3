#pragma once
// The player's display settings, read by the backends every frame (a read of a known key is a
// look-up in the store's cache): the quality of the 3D view and the frame rate. Saved with the
// other settings under "Settings." keys; a stored value out of range reads as the nearest.
namespace engine {
class SettingsStore;

namespace display {

inline constexpr const char* kQuality = "Settings.Quality";      // 0 Auto, 1 High, 2 Low; default Auto
inline constexpr const char* kFrameRate = "Settings.FrameRate";  // 60 or 30; default 60

enum class Quality { Auto = 0, High = 1, Low = 2 };

Quality quality(SettingsStore& store);
/// Frames per second to draw at most: 60, or 30 to save battery.
int frameRate(SettingsStore& store);
void saveQuality(SettingsStore& store, Quality quality);
/// 30 and below save 30, anything above 60.
void saveFrameRate(SettingsStore& store, int framesPerSecond);

}  // namespace display
}  // namespace engine
