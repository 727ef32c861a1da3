#pragma once
// A temporary assets folder and a World on it, for engine tests.
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "platform/base/log.h"
#include "support/temp_dir.h"
#include "platform/scene/world.h"

namespace enginetest {

using TempAssets = testsupport::TempDir;

inline std::unique_ptr<engine::World> makeWorld(const TempAssets& assets) { return testsupport::makeWorld(assets.path()); }

}  // namespace enginetest
