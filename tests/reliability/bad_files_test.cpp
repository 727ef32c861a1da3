// Bad data files: every loader of the game, given a truncated, empty, random or wrongly shaped file,
// one whose keys hold line breaks, or one past its size limit, reports exactly one error line (one line of text) that names the file and what is wrong, keeps running (no crash, no
// repeated reports on later frames or lookups) and leaves the file as it was.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <string>

#include "ads/data_ads.h"
#include "platform/base/log.h"
#include "platform/base/read_file.h"
#include "platform/store/settings_store.h"
#include "platform/scene/world.h"
#include "progress/equipment_data.h"
#include "support/damaged_save.h"
#include "support/temp_dir.h"

namespace fs = std::filesystem;

namespace {

using testsupport::TempDir;

// A loader as the game reaches it. `file` is relative to the test folder, which holds the assets
// folder "assets/" and the save file "save/save.db".
struct Loader {
    const char* name;
    std::string file;
    std::string valid;       // a sound file of this kind, truncated for the "truncated" case
    std::string wrongShape;  // valid JSON that is not what the loader reads
    std::string wrongShapeMessage;
    std::string brokenKey;  // a key with a line break in it, where the loader reads keys
    std::string brokenKeyMessage;
    std::function<void(engine::World&)> load;  // the game's way in; later lookups and frames follow
};

struct Fault {
    const char* name;
    std::function<std::string(const Loader&)> bytes;
    std::function<std::string(const Loader&)> message;  // part of the expected error line
};

std::string randomBytes() {
    std::mt19937 rng(11);
    std::string b(300, '\0');
    for (auto& c : b) c = static_cast<char>(rng());
    b[0] = '\x9c';  // never a JSON start, whatever the seed gives
    return b;
}

std::vector<Loader> loaders() {
    return {
        {"scene", "assets/scenes/Broken.json", R"({"objects": [{"name": "Floor", "position": [0, 0, 0], "children": [{"name": "Lamp"}]}]})",
         R"([{"name": "Floor"}])", R"(a scene is {"objects": [...]})", R"({"objects": [{"name": "Floor", "posi\ntion": [0, 0, 0]}]})",
         "unknown object key",
         [](engine::World& w) { EXPECT_FALSE(w.loadSceneNow("Broken")); }},
        {"template", "assets/templates/Broken.json", R"({"name": "Spark", "children": [{"name": "Glow", "scale": [1, 1, 1]}]})",
         R"([{"name": "Spark"}])", "a template is one object", R"({"name": "Spark", "sca\r\nle": [1, 1, 1]})", "unknown object key",
         [](engine::World& w) { EXPECT_EQ(w.spawn("Broken", {0, 0, 0}, engine::Quat(1, 0, 0, 0)), nullptr); }},
        {"animation controller", "assets/animation/Broken.json",
         R"({"defaultState": "Idle", "parameters": {"Run": false}, "states": [{"name": "Idle", "length": 1, "loop": true},
             {"name": "Run", "length": 0.5, "loop": true}], "transitions": [{"from": "Idle", "to": "Run", "conditions": {"Run": true}}]})",
         R"({"states": {"name": "Idle", "length": 1}})", "expected a non-empty list of states",
         R"({"states": [{"name": "Idle", "length": 1, "lo\nop": true}]})", "unknown key",
         [](engine::World& w) { EXPECT_TRUE(w.loadSceneNow("Fighter")); }},
        {"item catalogue", "assets/Resources/EquipmentDataSetting.json",
         R"({"selectList": 0, "itemID": ["H0001", "UB0001"], "itemName": ["Cap", "Tunic"], "hp": [20, 50], "attack": [0, 0],
             "defense": [1, 1], "block": [0, 0], "typeEquipment": [5, 3], "price": [0, 0]})",
         R"({"itemID": "H0001", "price": 10})", "expected a list", R"({"item\nID": []})", "unknown field",
         [](engine::World& w) {
             // The equipment's lookups of the four worn items, as on entering the main menu.
             for (const char* id : {"H0001", "UB0001", "LB0001", "1H0001"}) EXPECT_EQ(EquipmentData::GetItemWithID(w, id).itemID, "");
         }},
        {"ad settings", "assets/Resources/AdSettings.json", R"({"appIdAndroid": "ca-app-pub-1~2", "intersticialAndroid": "ca-app-pub-1/3"})",
         R"({"itemID": ["H0001"], "price": [10]})", "unknown identifier", R"({"appId\nAndroid": "x"})", "unknown identifier",
         [](engine::World& w) {
             EXPECT_EQ(DataAds::intersticialAndroid(w), "");
             EXPECT_EQ(DataAds::bannerAndroid(w), "");
         }},
        {"ad settings beside the save file", "save/ad-settings.json", R"({"bannerAndroid": "ca-app-pub-1/4"})",
         R"(["ca-app-pub-1/4"])", "expected an object of identifiers", R"({"banner\nAndroid": "x"})", "unknown identifier",
         [](engine::World& w) {
             // The shipped identifiers stay in use.
             EXPECT_EQ(DataAds::intersticialAndroid(w), "ca-app-pub-1/3");
             EXPECT_EQ(DataAds::bannerAndroid(w), "");
         }},
    };
}

const char* const kNotJson = "not valid JSON";

std::vector<Fault> faults() {
    return {
        {"truncated", [](const Loader& l) { return l.valid.substr(0, l.valid.size() / 2); }, [](const Loader&) { return kNotJson; }},
        {"empty", [](const Loader&) { return std::string(); }, [](const Loader&) { return kNotJson; }},
        {"random bytes", [](const Loader&) { return randomBytes(); }, [](const Loader&) { return kNotJson; }},
        {"wrong shape", [](const Loader& l) { return l.wrongShape; }, [](const Loader& l) { return l.wrongShapeMessage; }},
        {"a key with a line break", [](const Loader& l) { return l.brokenKey; }, [](const Loader& l) { return l.brokenKeyMessage; }},
        {"past the size limit, though valid", [](const Loader& l) { return l.valid + std::string(engine::file_limits::kDataFile, ' '); },
         [](const Loader&) { return "is larger than the limit of 4 MiB"; }},
    };
}

TEST(BadFiles, EachGivesOneErrorLineNamingTheFileAndTheFault) {
    for (const Loader& loader : loaders()) {
        for (const Fault& fault : faults()) {
            SCOPED_TRACE(std::string(loader.name) + ", " + fault.name);
            TempDir dir;
            // Sound files for everything else the loader may read.
            dir.write("assets/scenes/Fighter.json",
                      R"({"objects": [{"name": "Knight", "components": [{"type": "Animator", "controller": "Broken"}]}]})");
            dir.write("assets/animation/Broken.json", loaders()[2].valid);
            dir.write("assets/Resources/AdSettings.json", loaders()[4].valid);
            const std::string bad = fault.bytes(loader);
            dir.write(loader.file, bad);

            engine::WorldConfig config;
            config.assetsDir = dir.file("assets");
            config.store = engine::SettingsStore::open(dir.file("save/save.db"));
            engine::World world(std::move(config));
            engine::Log::instance().clear();

            loader.load(world);
            for (int i = 0; i < 3; ++i) world.step();

            const auto& lines = engine::Log::instance().lines();
            EXPECT_EQ(lines.size(), 1u) << "first line: " << (lines.empty() ? "(none)" : lines[0].text)
                                        << (lines.size() > 1 ? "\nsecond line: " + lines[1].text : "");
            if (lines.empty()) continue;
            EXPECT_EQ(lines[0].level, engine::LogLevel::Error);
            EXPECT_EQ(lines[0].text.find_first_of("\r\n"), std::string::npos) << "not one line: " << lines[0].text;
            EXPECT_NE(lines[0].text.find(dir.file(loader.file)), std::string::npos) << lines[0].text;
            EXPECT_NE(lines[0].text.find(fault.message(loader)), std::string::npos) << lines[0].text;
            EXPECT_TRUE(dir.read(loader.file) == bad) << "the bad file was changed";
        }
    }
}

// The save file's bad forms (random bytes, truncated, another schema) are moved aside by the store
// (tests/store). A zero-length file is what a crash right after creating the file leaves: it holds
// no progress, so it opens as a fresh store, with nothing moved aside and nothing reported.
TEST(BadFiles, AnEmptySaveFileOpensAsAFreshStore) {
    TempDir dir;
    dir.write("save.db", "");
    engine::Log::instance().clear();
    auto store = engine::SettingsStore::open(dir.file("save.db"));
    EXPECT_TRUE(engine::Log::instance().lines().empty());
    store->setInt("MyMoney", 30);
    store.reset();
    EXPECT_EQ(engine::SettingsStore::open(dir.file("save.db"))->getInt("MyMoney"), 30);
    for (const auto& e : fs::directory_iterator(dir.path()))
        EXPECT_EQ(e.path().filename().string().find(".corrupt-"), std::string::npos) << e.path();
}

// A crash leaves the last saves in the write-ahead log beside the file. When that file is damaged,
// both are moved aside exactly as they were: checking the file must not fold the log into it.
TEST(BadFiles, ADamagedSaveFileGoesAsideUntouchedWithItsWriteAheadLog) {
    TempDir dir;
    testsupport::writeDamagedSaveWithLog(dir.file("save.db"));
    const std::string damaged = dir.read("save.db"), log = dir.read("save.db-wal");
    ASSERT_FALSE(log.empty());

    engine::Log::instance().clear();
    auto store = engine::SettingsStore::open(dir.file("save.db"));
    const auto& lines = engine::Log::instance().lines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].text.find('\n'), std::string::npos) << "one line of text: " << lines[0].text;
    std::string aside;
    for (const auto& e : fs::directory_iterator(dir.path())) {
        const std::string name = e.path().filename().string();
        if (name.find(".corrupt-") != std::string::npos && !name.ends_with("-wal") && !name.ends_with("-shm")) aside = name;
    }
    ASSERT_FALSE(aside.empty());
    EXPECT_TRUE(dir.read(aside) == damaged) << "the damaged file was written to before it was moved";
    EXPECT_TRUE(dir.read(aside + "-wal") == log) << "its write-ahead log was not kept as it was";
    EXPECT_EQ(store->getInt("MyMoney", -1), -1);
}

// A file whose rows are sound but whose key index has lost them passes SQLite's quick check, yet
// every later write fails on it (found by the store's fuzzer). The open must catch it and move it aside.
TEST(BadFiles, ASaveFileWhoseKeyIndexLostItsRowsIsMovedAside) {
    TempDir dir;
    const std::string path = dir.file("save.db");
    int indexPage = 0;
    {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
        const char* sql =
            "PRAGMA page_size = 512;"
            "CREATE TABLE settings (key TEXT PRIMARY KEY NOT NULL, kind TEXT NOT NULL CHECK (kind IN ('int', 'text')), "
            "int_value INTEGER, text_value TEXT) STRICT; PRAGMA user_version = 1;"
            "INSERT INTO settings VALUES ('MyMoney', 'int', 250, NULL), ('Inventory', 'text', NULL, 'H0001,UB0001');";
        ASSERT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(db, "SELECT rootpage FROM sqlite_schema WHERE name = 'sqlite_autoindex_settings_1'", -1, &st, nullptr);
        ASSERT_EQ(sqlite3_step(st), SQLITE_ROW);
        indexPage = sqlite3_column_int(st, 0);
        sqlite3_finalize(st);
        sqlite3_close(db);
    }
    // The index page becomes an empty, well-formed leaf: the rows stay, the index forgets them.
    std::string bytes = dir.read("save.db");
    const size_t at = static_cast<size_t>(indexPage - 1) * 512;
    ASSERT_LE(at + 512, bytes.size());
    std::string page(512, '\0');
    page[0] = '\x0a';  // leaf of an index b-tree, no cells
    page[5] = '\x02';  // cell content starts at the page's end (512)
    bytes.replace(at, 512, page);
    dir.write("save.db", bytes);

    engine::Log::instance().clear();
    auto store = engine::SettingsStore::open(path);
    const auto& lines = engine::Log::instance().lines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].text.find("is corrupt"), std::string::npos) << lines[0].text;
    store->setInt("MyMoney", 40);
    EXPECT_EQ(store->getInt("MyMoney"), 40);
    EXPECT_EQ(lines.size(), 1u) << "the fresh store takes writes: " << lines.back().text;
}

}  // namespace
