#pragma once
// A temporary assets folder, a World on it, and helpers to build small scenes from JSON.
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <string>

#include "platform/log.h"
#include "platform/registry.h"
#include "platform/world.h"

namespace presentationtest {

class TempAssets {
public:
    TempAssets() {
        static int counter = 0;
        dir_ = std::filesystem::temp_directory_path() /
               ("sd-presentation-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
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

/// Builds one object tree (with its components, as a scene file would) at the scene root.
inline engine::GameObject& build(engine::World& w, const std::string& json) {
    return *w.instantiateJson(engine::Json::parse(json), "test", nullptr);
}

/// Writes scenes/NAME.json with these objects and loads it now.
inline void loadScene(engine::World& w, const TempAssets& assets, const std::string& name, const std::string& objects) {
    assets.write("scenes/" + name + ".json", "{\"objects\": [" + objects + "]}");
    if (!w.loadSceneNow(name)) throw std::runtime_error("fixture scene " + name + " did not load");
}

/// Steps frames until `seconds` of engine time have passed.
inline void runFor(engine::World& w, double seconds) {
    const double end = w.time().time + seconds - 1e-6;
    while (w.time().time < end) w.step();
}

inline int logCount(std::string_view part) { return engine::Log::instance().count(part); }

}  // namespace presentationtest
