#pragma once
// A throw-away assets folder with a World on it, for the desktop tests.
#include <memory>

#include "platform/scene/world.h"
#include "support/temp_dir.h"

namespace desktoptest {

using TempAssets = testsupport::TempDir;

inline std::unique_ptr<engine::World> makeWorld(const TempAssets& assets) { return testsupport::makeWorld(assets.path()); }

}  // namespace desktoptest
