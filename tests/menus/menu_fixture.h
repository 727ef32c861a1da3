#pragma once
// A temporary assets folder with a World on it, and small helpers for the menu tests.
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <unistd.h>

#include "platform/base/log.h"
#include "support/temp_dir.h"
#include "platform/scene/world.h"

namespace menutest {

using TempAssets = testsupport::TempDir;

using testsupport::makeWorld;

using testsupport::shippedAssets;

inline bool hasLog(engine::LogLevel level, const std::string& text) {
    for (const auto& l : engine::Log::instance().lines())
        if (l.level == level && l.text == text) return true;
    return false;
}

inline int countLog(const std::string& text) {
    int n = 0;
    for (const auto& l : engine::Log::instance().lines())
        if (l.text == text) ++n;
    return n;
}

}  // namespace menutest
