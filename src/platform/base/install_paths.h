#pragma once
// Where an installed or unpacked game keeps its data: share/sword-duel/ beside the bin/ folder of
// the running binary (/usr/bin/sword-duel -> /usr/share/sword-duel/), so a copy runs from wherever
// it was put, without --assets.
#include <string>

namespace engine {

/// The share/sword-duel folder that belongs to the running binary, or "" when there is none
/// (a binary in its build folder, or a platform without /proc/self/exe).
std::string installedDataDir();

}  // namespace engine
