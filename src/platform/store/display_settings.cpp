/*
 * Keeps two display choices as stored integers, forced into range on reading as well as saving, so
 * an odd stored value still loads.
 */
#include "platform/store/display_settings.h"

#include <algorithm>

#include "platform/store/settings_store.h"

namespace engine::display {

Quality quality(SettingsStore& store) { return static_cast<Quality>(std::clamp(store.getInt(kQuality, 0), 0, 2)); }

// Snaps to one of two rates: 45 gives 30, 46 gives 60.
int frameRate(SettingsStore& store) { return store.getInt(kFrameRate, 60) <= 45 ? 30 : 60; }

void saveQuality(SettingsStore& store, Quality quality) { store.setInt(kQuality, std::clamp(static_cast<int>(quality), 0, 2)); }

void saveFrameRate(SettingsStore& store, int framesPerSecond) { store.setInt(kFrameRate, framesPerSecond <= 45 ? 30 : 60); }

}  // namespace engine::display
