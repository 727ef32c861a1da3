#pragma once
// Battle fixtures: a World on a private copy of the shipped assets (so a test can add its own
// scenes and templates beside the real ones) with an in-memory save store.
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "platform/base/log.h"
#include "support/temp_dir.h"
#include "platform/scene/registry.h"
#include "platform/scene/world.h"

namespace matchtest {

/// A copy of the shipped assets that a test may change.
struct AssetsCopy : testsupport::TempDir {
    AssetsCopy() : TempDir("match", /*copyShippedAssets=*/true) {}
};

inline std::unique_ptr<engine::World> makeWorld(const std::string& assetsDir) {
    engine::Log::instance().clear();
    engine::WorldConfig cfg;
    cfg.assetsDir = assetsDir;
    return std::make_unique<engine::World>(std::move(cfg));
}

/// Steps frames until `seconds` of engine time have passed.
inline void runFor(engine::World& w, double seconds) {
    const double end = w.time().time + seconds - 1e-6;
    while (w.time().time < end) w.step();
}

inline int logCount(std::string_view part) { return engine::Log::instance().count(part); }

}  // namespace matchtest
