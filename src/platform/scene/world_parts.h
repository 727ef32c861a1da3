#pragma once
// Internal to the world's files (world.cpp, world_loader.cpp, world_pools.cpp): what they share.
#include <string_view>

namespace engine {

/// A name of an asset file inside its folder: not empty, no path separators, no "..", no leading dot.
bool safeAssetName(std::string_view name);

}  // namespace engine
