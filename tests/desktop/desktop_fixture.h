#pragma once
// A throw-away assets folder with a World on it, for the desktop tests.
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "platform/log.h"
#include "platform/world.h"

namespace desktoptest {

class TempAssets {
public:
    TempAssets() {
        static int counter = 0;
        dir_ = std::filesystem::temp_directory_path() / ("sd-desktop-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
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

inline std::unique_ptr<engine::World> makeWorld(const TempAssets& assets) {
    engine::Log::instance().clear();
    engine::WorldConfig cfg;
    cfg.assetsDir = assets.path();
    return std::make_unique<engine::World>(std::move(cfg));
}

}  // namespace desktoptest
