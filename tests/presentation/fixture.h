#pragma once
// A temporary assets folder, a World on it, and helpers to build small scenes from JSON.
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <string>

#include "platform/scene/describe.h"
#include "platform/base/log.h"
#include "support/temp_dir.h"
#include "platform/scene/registry.h"
#include "platform/scene/world.h"

namespace presentationtest {

using TempAssets = testsupport::TempDir;

inline std::unique_ptr<engine::World> makeWorld(const TempAssets& assets) { return testsupport::makeWorld(assets.path()); }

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
