#pragma once
// Shared by the test folders: a temporary folder that is removed with everything in it when the
// fixture ends (optionally starting as a copy of the shipped assets), and a World on a folder.
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>

#include "platform/base/log.h"
#include "platform/scene/world.h"
#include "support/shipped.h"

namespace testsupport {

class TempDir {
public:
    /// A new empty folder; with `copyShippedAssets`, a copy of the game's assets/ (SD_ASSETS_DIR).
    /// The folder is made afresh under a name no other folder has (mkdtemp): a folder that a killed
    /// run left behind is never taken over, whatever process id this run has.
    explicit TempDir(std::string_view tag = "test", bool copyShippedAssets = false) {
        std::string name = (std::filesystem::temp_directory_path() / ("sd-" + std::string(tag) + "-XXXXXX")).string();
        if (!::mkdtemp(name.data()))
            throw std::runtime_error("cannot make a temporary folder " + name + ": " + std::strerror(errno));
        dir_ = name;
        if (copyShippedAssets) {
            std::filesystem::copy(shippedAssets(), dir_, std::filesystem::copy_options::recursive);
        }
    }
    ~TempDir() {
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    /// Writes `text` (byte for byte) to the file at `relative`, creating its folders; returns its path.
    std::string write(const std::string& relative, const std::string& text) const {
        auto p = dir_ / relative;
        std::filesystem::create_directories(p.parent_path());
        std::ofstream(p, std::ios::binary) << text;
        return p.string();
    }
    /// The bytes of the file at `relative` (empty when it cannot be read).
    std::string read(const std::string& relative) const {
        std::ifstream in(dir_ / relative, std::ios::binary);
        std::ostringstream bytes;
        bytes << in.rdbuf();
        return bytes.str();
    }
    std::string path() const { return dir_.string(); }
    std::string file(const std::string& relative) const { return (dir_ / relative).string(); }

private:
    std::filesystem::path dir_;
};

/// A World on `assetsDir` with an in-memory store, after clearing the log.
inline std::unique_ptr<engine::World> makeWorld(const std::string& assetsDir) {
    engine::Log::instance().clear();
    engine::WorldConfig cfg;
    cfg.assetsDir = assetsDir;
    return std::make_unique<engine::World>(std::move(cfg));
}

}  // namespace testsupport
