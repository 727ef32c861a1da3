#pragma once
// Shared by the test folders: where the shipped game data is, and the error lines of the log.
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/base/log.h"

namespace testsupport {

/// The shipped assets folder (SD_ASSETS_DIR, set by CTest), or the source tree's.
inline std::string shippedAssets() {
    const char* dir = std::getenv("SD_ASSETS_DIR");
    return dir && *dir ? dir : SD_SOURCE_DIR "/assets";
}

/// The text of every error line the log holds, oldest first.
inline std::vector<std::string> errorLines() {
    std::vector<std::string> out;
    for (const auto& l : engine::Log::instance().lines())
        if (l.level == engine::LogLevel::Error) out.push_back(l.text);
    return out;
}

}  // namespace testsupport
