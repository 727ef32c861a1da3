// Values taken from outside that the game must not take without a word: saved values of the wrong
// kind or range, command-line and script values beyond their bounds, a script that is no file,
// and control characters in text that is echoed to the terminal.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "app/game.h"
#include "platform/base/log.h"
#include "platform/store/settings_store.h"
#include "support/shipped.h"
#include "support/temp_dir.h"

namespace fs = std::filesystem;
using engine::SettingsStore;

namespace {

using testsupport::TempDir;

using testsupport::shippedAssets;
using testsupport::errorLines;

// Runs one statement on the save file directly, as another program (or a damaged disk) would.
void writeRaw(const std::string& path, const std::string& sql) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    char* err = nullptr;
    EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &err), SQLITE_OK) << (err ? err : "");
    sqlite3_free(err);
    sqlite3_close(db);
}

// The row of `key` as SQLite holds it: "kind|int_value|text_value" (NULL as "null").
std::string rawRow(const std::string& path, const std::string& key) {
    sqlite3* db = nullptr;
    sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, "SELECT kind, quote(int_value), quote(text_value) FROM settings WHERE key = ?1", -1, &st, nullptr);
    sqlite3_bind_text(st, 1, key.c_str(), -1, SQLITE_TRANSIENT);
    std::string row = "(absent)";
    if (sqlite3_step(st) == SQLITE_ROW)
        row = std::string(reinterpret_cast<const char*>(sqlite3_column_text(st, 0))) + "|" +
              reinterpret_cast<const char*>(sqlite3_column_text(st, 1)) + "|" + reinterpret_cast<const char*>(sqlite3_column_text(st, 2));
    sqlite3_finalize(st);
    sqlite3_close(db);
    return row;
}

struct GameRun {
    int code;
    std::string out, err;
};

GameRun game(const std::vector<std::string>& args) {
    std::ostringstream out, err;
    const int code = app::runGame(args, out, err, nullptr);
    return {code, out.str(), err.str()};
}

// A value the game did not write: the reader gets the default and one error line naming the key
// and what was found (however often it reads), the stored value stays as it was until the game
// writes that key, and the written value then reads back without a word.
TEST(SavedValues, OfTheWrongKindOrRangeReadTheDefaultWithOneLineAndStayUntilWritten) {
    struct Case {
        const char* name;
        const char* key;
        const char* row;    // the VALUES of the planted row
        bool readAsInt;     // read with getInt (default 7), else getText (default "dflt")
        const char* found;  // what the error line says was found
    };
    const Case cases[] = {
        {"a text under an integer key", "MyMoney", "('MyMoney', 'text', NULL, 'lots')", true, "holds a text (\"lots\") where an integer belongs"},
        {"2^32 + 100, which would read as 100", "MyMoney", "('MyMoney', 'int', 4294967396, NULL)", true,
         "holds the integer 4294967396, beyond 32 bits"},
        {"one below the smallest 32-bit integer", "Reward", "('Reward', 'int', -2147483649, NULL)", true,
         "holds the integer -2147483649, beyond 32 bits"},
        {"an integer kind without a value", "Init", "('Init', 'int', NULL, NULL)", true, "holds an integer without a value"},
        {"an integer under a text key", "ItemID_Head", "('ItemID_Head', 'int', 5, NULL)", false, "holds an integer (5) where a text belongs"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir("bad-values");
        const std::string path = dir.file("save.db");
        SettingsStore::open(path).reset();  // our schema
        writeRaw(path, std::string("INSERT INTO settings VALUES ") + c.row);
        const std::string planted = rawRow(path, c.key);

        engine::Log::instance().clear();
        auto store = SettingsStore::open(path);
        for (int read = 0; read < 3; ++read) {
            if (c.readAsInt) EXPECT_EQ(store->getInt(c.key, 7), 7);
            else EXPECT_EQ(store->getText(c.key, "dflt"), "dflt");
        }
        const auto errors = errorLines();
        ASSERT_EQ(errors.size(), 1u) << "one line, however often the key is read";
        EXPECT_NE(errors[0].find(std::string("\"") + c.key + "\" " + c.found), std::string::npos) << errors[0];
        EXPECT_NE(errors[0].find(c.readAsInt ? "the default 7 is used" : "the default \"dflt\" is used"), std::string::npos) << errors[0];
        EXPECT_EQ(rawRow(path, c.key), planted) << "reading changed the stored value";

        if (c.readAsInt) store->setInt(c.key, 12);
        else store->setText(c.key, "H0002");
        if (c.readAsInt) EXPECT_EQ(store->getInt(c.key, 7), 12);
        else EXPECT_EQ(store->getText(c.key, "dflt"), "H0002");
        EXPECT_EQ(errorLines().size(), 1u) << "the written value reads without a word";
    }
}

// The save prints as it is held, also where the game refuses a value: an integer beyond 32 bits
// with all its digits, a row without its value as null. A recording leaves out, with one line
// each, what a script cannot write, and still replays.
TEST(SavedValues, PrintAsHeldAndARecordingLeavesOutWhatAScriptCannotWrite) {
    TempDir dir("as-held");
    const std::string path = dir.file("save.db");
    SettingsStore::open(path).reset();  // our schema
    writeRaw(path, "INSERT INTO settings VALUES ('Big', 'int', 5000000000, NULL), ('Low', 'int', -2147483649, NULL), "
                   "('Init', 'int', NULL, NULL), ('Name', 'text', NULL, NULL), ('MyMoney', 'int', 120, NULL)");
    // A scene that reads and writes nothing, so the save stays as planted.
    dir.write("probe/scenes/Probe.json", R"({"objects": []})");
    const std::vector<std::string> onProbe = {"--headless", "--scene", "Probe", "--assets", dir.file("probe")};
    auto run = [&](std::vector<std::string> args) {
        args.insert(args.end(), onProbe.begin(), onProbe.end());
        return game(args);
    };

    const GameRun printed = run({"--quiet", "--save", path, "--script",
                                 dir.write("p.scenario", "print save\nexpect save Big 705032704\nexpect save Init 0\n")});
    EXPECT_EQ(printed.code, 1) << printed.err;
    EXPECT_NE(printed.out.find(R"({"Big":5000000000,"Init":null,"Low":-2147483649,"MyMoney":120,"Name":null})"), std::string::npos)
        << printed.out;
    EXPECT_NE(printed.err.find("expect save Big 705032704: failed, it is 5000000000"), std::string::npos) << printed.err;
    EXPECT_NE(printed.err.find("expect save Init 0: failed, it is null"), std::string::npos) << printed.err;

    const std::string recording = dir.file("run.scenario");
    const GameRun recorded = run({"--save", path, "--seconds", "0.1", "--record", recording});
    ASSERT_EQ(recorded.code, 0) << recorded.err;
    for (const char* line : {"\"Big\" holds an integer beyond 32 bits", "\"Low\" holds an integer beyond 32 bits", "\"Init\" holds no value",
                             "\"Name\" holds no value"})
        EXPECT_NE(recorded.err.find(std::string("recording: the saved value ") + line + " and is left out of " + recording),
                  std::string::npos)
            << line << "\n" << recorded.err;
    std::ifstream in(recording);
    std::string script((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_NE(script.find("\nsave int MyMoney 120\n"), std::string::npos) << script;
    for (const char* key : {" Big ", " Low ", " Init ", " Name "}) EXPECT_EQ(script.find(key), std::string::npos) << key << "\n" << script;
    const GameRun replayed = run({"--quiet", "--save", dir.file("replayed.db"), "--fresh-save", "--script", recording});
    EXPECT_EQ(replayed.code, 0) << replayed.err;
}

// A script that is no readable text file of a bounded size is refused before anything runs.
TEST(ScriptFiles, AFolderADeviceOrAnOversizedFileIsRefusedWithOneLine) {
    TempDir dir("script-files");
    fs::create_directories(dir.file("folder.scenario"));
    struct Case {
        const char* name;
        std::string script;
        const char* says;
    };
    const std::vector<Case> cases = {
        {"a folder", dir.file("folder.scenario"), "is a folder, not a file"},
        {"an endless device", "/dev/zero", "is larger than the limit of 1 MiB"},
        {"a file one byte past the limit", dir.write("big.scenario", std::string((1u << 20) + 1, '#')), "is larger than the limit of 1 MiB"},
        {"a missing file", dir.file("missing.scenario"), "cannot be read (No such file or directory)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const GameRun r = game({"--headless", "--quiet", "--script", c.script, "--save", dir.file("data/save.db"), "--assets", shippedAssets()});
        EXPECT_EQ(r.code, 2);
        EXPECT_EQ(r.err, "sword-duel: cannot read the script " + c.script + ": it " + c.says + "\n");
        EXPECT_FALSE(fs::exists(dir.file("data"))) << "nothing ran";
    }
    // At the limit a script is read (and this one, all comment, does nothing and passes).
    const std::string full = dir.write("full.scenario", std::string((1u << 20) - 1, '#') + "\n");
    EXPECT_EQ(game({"--headless", "--quiet", "--script", full, "--save", dir.file("data/save.db"), "--assets", shippedAssets()}).code, 0);
}

// Control characters from a flag, a script or a data file reach the terminal escaped: no raw
// escape sequence and no line break inside a line.
TEST(Echo, ControlCharactersAreShownEscaped) {
    TempDir dir("echo");
    const std::string save = dir.file("save.db");
    // A label of a data file, and a saved text, holding DEL and C1 characters (CSI, NEL).
    dir.write("probe/scenes/Probe.json",
              "{\"objects\": [{\"name\": \"Label\", \"components\": [{\"type\": \"Text\", \"text\": \"a\x7f b\xc2\x9b[31m\"}]}]}");
    auto printing = [&](const char* name, const std::string& script) {
        return std::vector<std::string>{"--headless", "--script", dir.write(name, script), "--save", dir.file(std::string(name) + ".db"), "--scene", "Probe", "--assets", dir.file("probe")};
    };
    struct Case {
        const char* name;
        std::function<std::vector<std::string>()> args;
        const char* shown;  // the escaped form that must appear
        bool fails = true;  // the run ends with a non-zero exit code
    };
    const std::vector<Case> cases = {
        {"a bad flag's value", [&] { return std::vector<std::string>{"--fps", "6\x1b[2J"}; }, "6\\x1b[2J"},
        {"an unknown script command",
         [&] { return std::vector<std::string>{"--headless", "--script", dir.write("a.scenario", "fly\x1b]0;pwned\x07\n"), "--save", save}; },
         "fly\\x1b]0;pwned\\x07"},
        {"a failed expect quoting the script's line",
         [&] {
             return std::vector<std::string>{"--headless", "--script", dir.write("b.scenario", "expect scene \"\x1b[31mred\"\n"), "--save", save};
         },
         "\\x1b[31mred"},
        {"a log line quoting a saved value",
         [&] {
             return std::vector<std::string>{"--headless", "--script",
                                             dir.write("c.scenario", "save text CurrentStageName \"\x1b[5m\xc2\x9b\"\nscene \"\x1b\"\n"),
                                             "--save", save, "--seconds", "1"};
         },
         "\\x1b"},
        {"a label's text in print texts", [&] { return printing("e.scenario", "print texts\n"); }, R"({"Label":"a\u007f b\u009b[31m"})", false},
        {"a label's text in print object", [&] { return printing("f.scenario", "print object Label\n"); }, R"("text":"a\u007f b\u009b[31m")", false},
        {"a saved text in print save",
         [&] { return printing("g.scenario", "save text Name \"x\x7fy\xc2\x85z\"\nprint save\n"); }, R"({"Name":"x\u007fy\u0085z"})", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> args = c.args();
        if (std::find(args.begin(), args.end(), "--assets") == args.end()) args.insert(args.end(), {"--assets", shippedAssets()});
        const GameRun r = game(args);
        if (c.fails) EXPECT_NE(r.code, 0);
        else EXPECT_EQ(r.code, 0) << r.err;
        const std::string all = r.out + r.err;
        EXPECT_NE(all.find(c.shown), std::string::npos) << all;
        for (char ch : all)
            EXPECT_TRUE(ch == '\n' || (static_cast<unsigned char>(ch) >= 0x20 && ch != 0x7f)) << "a raw control byte " << int(ch);
        for (const char* c1 : {"\xc2\x9b", "\xc2\x85"}) EXPECT_EQ(all.find(c1), std::string::npos) << "a raw C1 control character";
    }
}

}  // namespace
