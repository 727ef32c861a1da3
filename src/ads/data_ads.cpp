/*
 * Merges two JSON sources into one set of ad identifiers per world and hands out references into
 * it. A getter goes through values(), which gives World::keep a loader, read(), to build the set.
 * read() applies the shipped asset first and the override file second, both through apply(), so
 * the later source wins key by key. Problems in either source are logged and leave the affected
 * identifiers as they were.
 */
#include "ads/data_ads.h"

#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>

#include "platform/scene/describe.h"
#include "platform/base/log.h"
#include "platform/base/read_file.h"
#include "platform/scene/world.h"
#include "platform/store/settings_store.h"

namespace {

// Every field starts empty, so an identifier that neither source sets reads as "".
struct Values {
    std::string appIdAndroid;
    std::string bannerAndroid;
    std::string intersticialAndroid;
    std::string appIdiOS;
    std::string banneriOS;
    std::string intersticialiOS;
};

// Matches the key exactly, case included. The pointer leads into v and lives no longer than v; an
// unknown key gives nullptr.
std::string* slot(Values& v, const std::string& key) {
    if (key == "appIdAndroid") return &v.appIdAndroid;
    if (key == "bannerAndroid") return &v.bannerAndroid;
    if (key == "intersticialAndroid") return &v.intersticialAndroid;
    if (key == "appIdiOS") return &v.appIdiOS;
    if (key == "banneriOS") return &v.banneriOS;
    if (key == "intersticialiOS") return &v.intersticialiOS;
    return nullptr;
}

// Applies the identifiers a settings file gives; wrong keys and values are skipped and reported
// together in one line for the file.
void apply(const engine::Json& j, const std::string& file, Values& v) {
    // Checked before the loop because it.key() is valid only when iterating an object.
    if (!j.is_object()) {
        engine::logError("Ad settings " + file + ": expected an object of identifiers; file ignored");
        return;
    }
    std::string problems;
    // A bad entry doesn't stop the good ones: {"bannerAndroid": 5, "x": "y"} changes nothing and
    // logs "'bannerAndroid' must be a text; ignored, unknown identifier 'x' ignored".
    for (auto it = j.begin(); it != j.end(); ++it) {
        std::string* target = slot(v, it.key());
        std::string problem;
        if (!target) problem = "unknown identifier '" + it.key() + "' ignored";
        else if (!it->is_string()) problem = "'" + it.key() + "' must be a text; ignored";
        else *target = it->get<std::string>();
        if (!problem.empty()) problems += (problems.empty() ? "" : ", ") + problem;
    }
    if (!problems.empty()) engine::logError("Ad settings " + file + ": " + problems);
}

std::optional<engine::Json> readFile(const std::filesystem::path& path) {
    std::error_code ec;
    if (!std::filesystem::exists(path, ec)) return std::nullopt;  // the file is optional
    std::string text, error;
    if (!engine::readFileLimited(path.string(), engine::file_limits::kDataFile, text, error)) {
        engine::logError("Ad settings " + path.string() + ": " + error + "; file ignored");
        return std::nullopt;
    }
    // The false argument makes a syntax error return a discarded value instead of throwing; read()
    // calls this outside its try block.
    engine::Json j = engine::Json::parse(text, nullptr, false);
    if (j.is_discarded()) {
        engine::logError("Ad settings " + path.string() + ": not valid JSON; file ignored");
        return std::nullopt;
    }
    return j;
}

std::unique_ptr<Values> read(engine::World& w) {
    auto values = std::make_unique<Values>();
    Values& v = *values;
    const std::string asset = w.assetPath("Resources", DataAds::SettingsAsset);
    // After a LoadError the fields stay empty and the override below can still fill them.
    try {
        apply(w.loadJsonAsset("Resources", DataAds::SettingsAsset), asset, v);
    } catch (const engine::LoadError& e) {
        engine::logError(std::string("Ad settings not read, ad identifiers are empty: ") + e.what());
    }
    const std::string savePath = w.store().path();
    // With an empty path the override name would resolve against the current directory.
    if (!savePath.empty()) {
        const std::filesystem::path override = std::filesystem::path(savePath).parent_path() / DataAds::OverrideFileName;
        if (auto j = readFile(override)) apply(*j, override.string(), v);
    }
    return values;
}

// The returned reference, like those from the getters below, points into the object the world
// keeps, so it must not outlive that world.
const Values& values(engine::World& world) {
    return world.keep<Values>([&world] { return read(world); });
}

}  // namespace

const std::string& DataAds::appIdAndroid(engine::World& world) { return values(world).appIdAndroid; }
const std::string& DataAds::bannerAndroid(engine::World& world) { return values(world).bannerAndroid; }
const std::string& DataAds::intersticialAndroid(engine::World& world) { return values(world).intersticialAndroid; }
const std::string& DataAds::appIdiOS(engine::World& world) { return values(world).appIdiOS; }
const std::string& DataAds::banneriOS(engine::World& world) { return values(world).banneriOS; }
const std::string& DataAds::intersticialiOS(engine::World& world) { return values(world).intersticialiOS; }
