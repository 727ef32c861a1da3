#pragma once
// Battle fixtures: a World on a private copy of the shipped assets (so a test can add its own
// scenes and templates beside the real ones) with an in-memory save store.
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "platform/log.h"
#include "platform/registry.h"
#include "platform/world.h"

namespace matchtest {

class AssetsCopy {
public:
    AssetsCopy() {
        static int counter = 0;
        dir_ = std::filesystem::temp_directory_path() /
               ("sd-match-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
        const char* shipped = std::getenv("SD_ASSETS_DIR");
        std::filesystem::copy(shipped ? shipped : SD_SOURCE_DIR "/assets", dir_, std::filesystem::copy_options::recursive);
    }
    ~AssetsCopy() {
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }
    AssetsCopy(const AssetsCopy&) = delete;
    AssetsCopy& operator=(const AssetsCopy&) = delete;
    void write(const std::string& relative, const std::string& text) const {
        auto p = dir_ / relative;
        std::filesystem::create_directories(p.parent_path());
        std::ofstream(p) << text;
    }
    std::string path() const { return dir_.string(); }

private:
    std::filesystem::path dir_;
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
