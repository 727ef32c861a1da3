#pragma once
// A temporary assets folder with a World on it, and small helpers for the menu tests.
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <unistd.h>

#include "platform/log.h"
#include "platform/world.h"

namespace menutest {

class TempAssets {
public:
    TempAssets() {
        static int counter = 0;
        dir_ = std::filesystem::temp_directory_path() /
               ("sd-menus-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
        std::filesystem::create_directories(dir_);
    }
    ~TempAssets() {
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }
    TempAssets(const TempAssets&) = delete;
    TempAssets& operator=(const TempAssets&) = delete;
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
    cfg.application = std::make_unique<engine::Application>();
    return std::make_unique<engine::World>(std::move(cfg));
}

/// The shipped assets folder (SD_ASSETS_DIR, set by CTest), or the source tree's.
inline std::string shippedAssets() {
    const char* dir = std::getenv("SD_ASSETS_DIR");
    return dir ? dir : SD_SOURCE_DIR "/assets";
}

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
