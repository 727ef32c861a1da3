// The content check: every scene and every template under the assets folder is loaded through a
// World, as the game loads them; whatever fails to load is reported with the loader's message.
#include "app/content_check.h"

#include <algorithm>
#include <filesystem>
#include <iostream>
#include <vector>

#include "platform/log.h"
#include "platform/world.h"

namespace {

namespace fs = std::filesystem;

std::vector<std::string> assetNames(const fs::path& folder) {
    std::vector<std::string> names;
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
        if (it->is_regular_file() && it->path().extension() == ".json") names.push_back(it->path().stem().string());
    std::sort(names.begin(), names.end());
    return names;
}

// The error lines logged since `from`, or `fallback` when the failure logged none.
void collectErrors(size_t from, const std::string& fallback, std::vector<std::string>& problems) {
    const auto& lines = engine::Log::instance().lines();
    size_t before = problems.size();
    for (size_t i = from; i < lines.size(); ++i)
        if (lines[i].level == engine::LogLevel::Error) problems.push_back(lines[i].text);
    if (problems.size() == before) problems.push_back(fallback);
}

}  // namespace

int runContentCheck(const std::string& assetsDir) {
    std::error_code ec;
    if (!fs::is_directory(assetsDir, ec)) {
        std::cout << "content check: no assets folder at " << assetsDir << "\n";
        return 1;
    }
    std::vector<std::string> problems;
    std::vector<std::string> scenes = assetNames(fs::path(assetsDir) / "scenes");
    std::vector<std::string> templates = assetNames(fs::path(assetsDir) / "templates");
    {
        engine::WorldConfig config;
        config.assetsDir = assetsDir;
        config.store = engine::SettingsStore::inMemory();
        config.application = std::make_unique<engine::Application>();
        engine::World world(std::move(config));
        auto& log = engine::Log::instance();

        for (const auto& name : scenes) {
            size_t from = log.lines().size();
            try {
                if (!world.loadSceneNow(name)) collectErrors(from, "scene \"" + name + "\" cannot be loaded", problems);
            } catch (const std::exception& e) {
                problems.push_back("scene \"" + name + "\": " + e.what());
            }
        }
        for (const auto& name : templates) {
            size_t from = log.lines().size();
            try {
                engine::TemplateRef t = world.loadTemplate(name);
                engine::GameObject* copy = world.spawn(t, engine::Vec3(0, 0, 0), engine::identityRotation());
                if (!copy) collectErrors(from, "template \"" + name + "\" cannot be spawned", problems);
                else world.destroy(*copy);
            } catch (const std::exception& e) {
                problems.push_back("template \"" + name + "\": " + e.what());
            }
        }
    }
    for (const auto& p : problems) std::cout << p << "\n";
    auto count = [](size_t n, const char* what) { return std::to_string(n) + " " + what + (n == 1 ? "" : "s"); };
    std::cout << "content check: " << count(scenes.size(), "scene") << ", " << count(templates.size(), "template") << ", "
              << count(problems.size(), "problem") << "\n";
    return problems.empty() ? 0 : 1;
}
