#pragma once
// Runs scenario scripts on the shipped game with a save file of its own, for the tests of the
// screens around the duel: pause, settings, tutorial, Back and the shop.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "app/scenario.h"
#include "backend/headless/headless_backend.h"
#include "platform/base/log.h"
#include "platform/store/settings_store.h"
#include "platform/scene/world.h"
#include "support/temp_dir.h"

namespace screenstest {

using testsupport::shippedAssets;

inline std::string readText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

struct ScriptRun {
    int code = -1;
    std::string out, err;
    int hitPulses = 0, parryPulses = 0, perfectPulses = 0;  // vibrations the run asked for
};

/// Runs `text` as one process of the game would: a fresh World on the save file `savePath`.
inline ScriptRun runScript(const std::string& text, const std::string& savePath, const std::string& firstScene = "Title") {
    engine::Log::instance().clear();
    app::Script script = app::parseScript(text);
    ScriptRun r;
    if (!script.errors.empty()) {
        r.err = "script line " + std::to_string(script.errors[0].line) + ": " + script.errors[0].message;
        return r;
    }
    headless::HeadlessBackend backend;
    engine::WorldConfig config;
    config.assetsDir = shippedAssets();
    config.store = engine::SettingsStore::open(savePath);
    config.application = backend.createApplication();
    engine::World world(std::move(config));
    backend.attach(world);
    app::ScenarioOptions options;
    options.file = "test.scenario";
    options.initialScene = firstScene;
    std::ostringstream out, err;
    r.code = app::runScenario(world, backend, script, options, out, err);
    r.out = out.str();
    r.err = err.str();
    r.hitPulses = world.application().pulses(engine::Haptic::Hit);
    r.parryPulses = world.application().pulses(engine::Haptic::Parry);
    r.perfectPulses = world.application().pulses(engine::Haptic::PerfectDefence);
    backend.detach(world);
    return r;
}

/// Runs `text` as runScript does; passes when the script passes, else fails with what it reported.
inline ::testing::AssertionResult scriptPasses(const std::string& text, const std::string& savePath) {
    const ScriptRun r = runScript(text, savePath);
    if (r.code == 0) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "the script ended with " << r.code << ":\n" << r.err;
}

/// Inserts `block` after the `nth` line of `script` that equals `line`; empty when there is none.
inline std::string insertAfter(const std::string& script, const std::string& line, const std::string& block, int nth = 1) {
    size_t at = std::string::npos;
    for (size_t from = 0; nth > 0; --nth, from = at + 1) {
        at = script.find("\n" + line + "\n", from);
        if (at == std::string::npos) return "";
    }
    at += line.size() + 2;
    return script.substr(0, at) + block + script.substr(at);
}

}  // namespace screenstest
