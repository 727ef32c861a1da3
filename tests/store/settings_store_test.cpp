// The saved settings store: defaults, persistence across reopening and across processes, unsafe
// keys and texts, corrupt files moved aside, and atomic transactions.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <random>
#include <sstream>

#include "platform/base/log.h"
#include "platform/store/settings_store.h"
#include "support/temp_dir.h"

namespace fs = std::filesystem;
using engine::SettingsStore;

namespace {

/// A temporary folder that can list the save files in it.
class TempDir : public testsupport::TempDir {
public:
    TempDir() : testsupport::TempDir("store") {}
    // The database files of the folder (not their -wal, -shm companions) whose name starts with `prefix`.
    std::vector<std::string> namesStartingWith(const std::string& prefix) const {
        std::vector<std::string> out;
        // The iterator gives names in no fixed order, hence the sort before returning.
        for (auto& e : fs::directory_iterator(path())) {
            std::string name = e.path().filename().string();
            bool companion = name.ends_with("-wal") || name.ends_with("-shm") || name.ends_with("-journal");
            // Searching backwards from position 0 can match only at the start, so this is a prefix
            // test. Companions are left out so that the size of the result is the number of
            // databases: a moved file with its -wal beside it counts as one.
            if (name.rfind(prefix, 0) == 0 && !companion) out.push_back(name);
        }
        std::sort(out.begin(), out.end());
        return out;
    }
};

// Binary mode keeps the bytes exact for comparison. A file that cannot be opened reads as an empty
// string.
std::string readBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Replaces any existing content. The stream is closed when the statement ends, so a store opened
// on the next line sees all the bytes.
void writeBytes(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

// Another connection to a save file, read-only: a second store would be refused by the lock.
class Observer {
public:
    // A read-only open does not create the file, so the store must have made it first.
    explicit Observer(const std::string& path) { sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READONLY, nullptr); }
    ~Observer() { sqlite3_close(db_); }
    // A copy would share the raw handle and close it a second time.
    Observer(const Observer&) = delete;
    Observer& operator=(const Observer&) = delete;
    // The fallback covers both a missing row and a row whose integer column is NULL, which row()
    // returns as an empty string.
    int getInt(const std::string& key, int fallback = 0) {
        const auto v = row(key, 1);
        return v && !v->empty() ? std::stoi(*v) : fallback;
    }
    // A missing key and a stored empty text look the same here; hasKey tells them apart.
    std::string getText(const std::string& key) { return row(key, 2).value_or(""); }
    bool hasKey(const std::string& key) { return row(key, 0).has_value(); }

private:
    // Column `column` of the key's row (0 kind, 1 int_value, 2 text_value); nullopt without a row.
    std::optional<std::string> row(const std::string& key, int column) {
        // The statement is prepared and finalized within the call. One left open after its step
        // would hold its read snapshot, and later calls could miss newer commits.
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(db_, "SELECT kind, int_value, text_value FROM settings WHERE key = ?1", -1, &st, nullptr);
        sqlite3_bind_text(st, 1, key.c_str(), -1, SQLITE_TRANSIENT);
        std::optional<std::string> out;
        if (sqlite3_step(st) == SQLITE_ROW) {
            auto* t = reinterpret_cast<const char*>(sqlite3_column_text(st, column));
            // The text belongs to the statement and is gone after sqlite3_finalize, so it is
            // copied first. NULL becomes an empty string, which keeps it apart from nullopt, the
            // sign of no row.
            out = t ? t : "";
        }
        sqlite3_finalize(st);
        return out;
    }
    sqlite3* db_ = nullptr;
};

class Store : public ::testing::Test {
protected:
    // The log is one instance for the whole process, and tests here check that it is empty or
    // count its lines, so lines from an earlier test must not remain.
    void SetUp() override { engine::Log::instance().clear(); }
    TempDir dir;
};

TEST_F(Store, AbsentKeysReadTheirDefaults) {
    auto store = SettingsStore::open(dir.file("save.db"));
    EXPECT_EQ(store->getInt("MyMoney"), 0);
    EXPECT_EQ(store->getInt("MyMoney", 7), 7);
    EXPECT_EQ(store->getText("ItemID_Head", "H0001"), "H0001");
    EXPECT_EQ(store->getText("Inventory"), "");
    EXPECT_FALSE(store->hasKey("MyMoney"));
    // Reading with a default must not create the key.
    EXPECT_TRUE(store->all().empty());
    // This has to come before the reads of the wrong kind below, which add lines to the log.
    EXPECT_TRUE(engine::Log::instance().lines().empty()) << "absent keys read their defaults without a word";
    // A key holds one kind: reading it as the other kind gives the default, with an error line
    // naming the key (tests/reliability/bad_values_test.cpp has the cases).
    store->setText("Inventory", "H0001");
    store->setInt("Init", 1);
    EXPECT_EQ(store->getInt("Inventory", -1), -1);
    EXPECT_EQ(store->getText("Init", "none"), "none");
    // Writing the other kind replaces the value.
    store->setInt("Inventory", 3);
    EXPECT_EQ(store->getInt("Inventory"), 3);
    EXPECT_EQ(store->getText("Inventory", "gone"), "gone");
    std::vector<std::string> keys;
    // Keeps the part of each message before " holds", so the test depends on the key named and not
    // on the rest of the wording.
    for (const auto& l : engine::Log::instance().lines()) keys.push_back(l.text.substr(0, l.text.find(" holds")));
    // Three reads asked for the wrong kind, and each left one line in the order made. Inventory
    // appears twice: first as a text read as a number, then, after setInt replaced it, as a number
    // read as text. The matching read that gave 3 adds nothing.
    EXPECT_EQ(keys, (std::vector<std::string>{"settings store: \"Inventory\"", "settings store: \"Init\"", "settings store: \"Inventory\""}));
}

TEST_F(Store, ValuesSurviveReopeningAndListSortedByKey) {
    const std::string path = dir.file("nested/folders/save.db");  // parent folders are created
    {
        // The inner scope closes this store before the path is opened again; a second store on the
        // same file would be refused while the first holds its lock.
        auto store = SettingsStore::open(path);
        EXPECT_EQ(store->path(), path);
        store->setInt("MyMoney", 2147483647);
        // The lowest int is written as a subtraction because 2147483648 does not fit in an int
        // literal.
        store->setInt("Reward", -2147483647 - 1);
        store->setText("Inventory", "H0001,UB0001");
        store->setText("CurrentStageName", "");
        store->setInt("MyMoney", 150);  // overwrite
    }
    auto store = SettingsStore::open(path);
    EXPECT_EQ(store->getInt("MyMoney"), 150);
    // The fallback of 1 differs from the stored value, so a lost key could not pass unnoticed.
    EXPECT_EQ(store->getInt("Reward", 1), -2147483647 - 1);
    EXPECT_EQ(store->getText("Inventory"), "H0001,UB0001");
    EXPECT_TRUE(store->hasKey("CurrentStageName"));
    // An empty text is a stored value: the key exists, and the fallback "x" must not replace it.
    EXPECT_EQ(store->getText("CurrentStageName", "x"), "");
    auto all = store->all();
    // Five writes leave four entries, since the second write to MyMoney replaced the first.
    ASSERT_EQ(all.size(), 4u);
    EXPECT_EQ(all[0].key, "CurrentStageName");
    EXPECT_EQ(all[1].key, "Inventory");
    EXPECT_TRUE(all[1].isText);
    EXPECT_EQ(all[2].key, "MyMoney");
    EXPECT_FALSE(all[2].isText);
    EXPECT_EQ(all[2].intValue, 150);
    EXPECT_EQ(all[3].key, "Reward");
    EXPECT_TRUE(engine::Log::instance().lines().empty());
}

// Another connection (not a second store: the store's lock refuses that) reads a write at once.
TEST_F(Store, AWriteIsVisibleToASecondConnectionAtOnce) {
    const std::string path = dir.file("save.db");
    auto first = SettingsStore::open(path);
    // The first store stays open to the end of the test, so the value read below cannot depend on
    // closing it.
    first->setInt("MyMoney", 42);
    sqlite3* second = nullptr;
    ASSERT_EQ(sqlite3_open_v2(path.c_str(), &second, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    sqlite3_stmt* st = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(second, "SELECT int_value FROM settings WHERE key = 'MyMoney'", -1, &st, nullptr), SQLITE_OK);
    ASSERT_EQ(sqlite3_step(st), SQLITE_ROW);
    EXPECT_EQ(sqlite3_column_int(st, 0), 42);
    // The statement goes first, because sqlite3_close refuses to close a connection that still has
    // one.
    sqlite3_finalize(st);
    sqlite3_close(second);
}

// Keys and texts that would change a statement built by pasting text.
TEST_F(Store, KeysAndTextsAreStoredVerbatim) {
    // Each sample serves as key and as text. The one with a NUL inside is given its length of 10,
    // since a plain literal would end at the NUL, and the last is the empty string.
    const std::vector<std::string> samples = {
        "plain",
        "it's",
        "say \"hi\"",
        "a,b,,c",
        "one; two;",
        "'); DROP TABLE settings; --",
        "\"); DELETE FROM settings WHERE (\"1\"=\"1",
        "Stage 1",
        "名前 ⚔ ключ",
        "😀 emoji",
        std::string("nul\0inside", 10),
        "%s %d \\n",
        "",
    };
    const std::string path = dir.file("save.db");
    {
        auto store = SettingsStore::open(path);
        int i = 0;
        for (const auto& s : samples) {
            store->setText(s, s + "|value");
            // The prefix gives every sample a second key of the other kind, with a different
            // number for each, so two keys that were confused would show a wrong value.
            store->setInt("int:" + s, i++);
        }
    }
    auto store = SettingsStore::open(path);
    int i = 0;
    for (const auto& s : samples) {
        SCOPED_TRACE(s);
        EXPECT_EQ(store->getText(s, "absent"), s + "|value");
        EXPECT_EQ(store->getInt("int:" + s, -1), i++);
    }
    // 13 samples with two keys each must leave 26 entries. Keys that ran together or a statement
    // that removed rows would change the count.
    EXPECT_EQ(store->all().size(), samples.size() * 2);
    EXPECT_TRUE(engine::Log::instance().lines().empty());
}

// A damaged file is never used and never overwritten: it is moved aside and a fresh store opens.
TEST_F(Store, CorruptFilesAreMovedAsideAndAFreshStoreOpens) {
    struct Case {
        const char* name;
        std::function<void(const std::string& path)> damage;
    };
    // Fills a sound store with 400 texts of 200 bytes, about 80,000 bytes of values, so the file
    // spans many pages and can be cut or damaged past its first. The store closes when the lambda
    // returns, before the caller touches the file.
    auto validStore = [](const std::string& path) {
        auto s = SettingsStore::open(path);
        s->transaction([&] {
            for (int i = 0; i < 400; ++i) s->setText("key" + std::to_string(i), std::string(200, 'x'));
        });
    };
    // Runs SQL over a plain connection, past the store and its checks. sqlite3_open creates a
    // missing file, so this also builds databases the store never wrote.
    auto withSqlite = [](const std::string& path, const char* sql) {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
        ASSERT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
        sqlite3_close(db);
    };
    const std::vector<Case> cases = {
        {"random bytes",
         [](const std::string& p) {
             // The fixed seed gives the same bytes on every run, so a failure can be repeated.
             std::mt19937 rng(7);
             std::string bytes(8192, '\0');
             for (auto& b : bytes) b = static_cast<char>(rng());
             writeBytes(p, bytes);
         }},
        {"a text file", [](const std::string& p) { writeBytes(p, "MyMoney=100\nInventory=H0001\n"); }},
        {"truncated",
         [&](const std::string& p) {
             validStore(p);
             std::string bytes = readBytes(p);
             // Makes sure that the half kept still holds the start of the database intact: more
             // than 12288 bytes leaves over 6144. The file then begins well but ends too early.
             ASSERT_GT(bytes.size(), 3 * 4096u);
             writeBytes(p, bytes.substr(0, bytes.size() / 2));
         }},
        {"damaged pages",
         [&](const std::string& p) {
             validStore(p);
             std::string bytes = readBytes(p);
             // Starting at byte 4112 leaves the first 4096 bytes, and so the SQLite header,
             // untouched. One byte in every 97 is overwritten after that, so looking at the header
             // alone would not find the damage.
             for (size_t i = 4096 + 16; i < bytes.size(); i += 97) bytes[i] = static_cast<char>(0xA5);
             writeBytes(p, bytes);
         }},
        {"another program's database",
         [&](const std::string& p) { withSqlite(p, "CREATE TABLE prefs (name TEXT, value TEXT); INSERT INTO prefs VALUES ('a', 'b');"); }},
        {"our table under an unknown schema version",
         [&](const std::string& p) {
             validStore(p);
             // The data itself is whole here; the version number alone must be reason enough to
             // set the file aside.
             withSqlite(p, "PRAGMA user_version = 9");
         }},
        {"our version with different columns",
         [&](const std::string& p) { withSqlite(p, "CREATE TABLE settings (key TEXT PRIMARY KEY, value TEXT); PRAGMA user_version = 1;"); }},
        {"an extra trigger",
         [&](const std::string& p) {
             validStore(p);
             // The table and its rows are valid, but with this trigger every insert would empty
             // the table.
             withSqlite(p, "CREATE TRIGGER t AFTER INSERT ON settings BEGIN DELETE FROM settings; END;");
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new folder for each case, so the count of moved files below starts from none.
        TempDir d;
        const std::string path = d.file("save.db");
        c.damage(path);
        {
            // Checkpointed and closed: only the main file remains, as after a clean exit.
            std::error_code ec;
            // The overload with an error code does not throw, so a failed removal cannot end the
            // test.
            fs::remove(path + "-wal", ec);
            fs::remove(path + "-shm", ec);
        }
        // Taken before the store opens, since afterwards this path holds the fresh database.
        const std::string damaged = readBytes(path);
        // Some of the damage steps open a store themselves; clearing here leaves the log to the
        // open under test.
        engine::Log::instance().clear();

        auto store = SettingsStore::open(path);
        ASSERT_TRUE(store);
        EXPECT_EQ(store->path(), path);

        auto aside = d.namesStartingWith("save.db.corrupt-");
        ASSERT_EQ(aside.size(), 1u);
        // Compared inside EXPECT_TRUE so that a failure does not print both binary files.
        EXPECT_TRUE(readBytes(d.file(aside[0])) == damaged) << "the damaged file must be kept as it was";
        ASSERT_EQ(engine::Log::instance().lines().size(), 1u);
        const auto& line = engine::Log::instance().lines()[0];
        EXPECT_EQ(line.level, engine::LogLevel::Error);
        // The space after the path matters: the moved file's name begins with the same path, so
        // without it that name alone would satisfy the search.
        EXPECT_NE(line.text.find(path + " "), std::string::npos) << line.text;
        EXPECT_NE(line.text.find(d.file(aside[0])), std::string::npos) << line.text;

        // Nothing is salvaged from the damaged file, even where its rows were still readable.
        EXPECT_TRUE(store->all().empty());
        store->setInt("MyMoney", 5);
        // Releases the file so that it can be opened again; the reopen shows that the fresh store
        // passes the same checks.
        store.reset();
        auto again = SettingsStore::open(path);
        EXPECT_EQ(again->getInt("MyMoney"), 5);
        EXPECT_EQ(d.namesStartingWith("save.db.corrupt-").size(), 1u) << "the fresh store is not corrupt";
    }
}

TEST_F(Store, ASecondCorruptionNeverOverwritesTheFirstMovedFile) {
    const std::string path = dir.file("save.db");
    writeBytes(path, std::string(4096, 'A'));
    // The returned store is destroyed at the end of the statement, which frees the file for the
    // next write. That write lands on the fresh database the open has just made.
    SettingsStore::open(path);
    writeBytes(path, std::string(4096, 'B'));
    SettingsStore::open(path);
    writeBytes(path, std::string(4096, 'C'));
    SettingsStore::open(path);
    // Usually all three land in the same second: the later names carry a counter.
    auto aside = dir.namesStartingWith("save.db.corrupt-");
    ASSERT_EQ(aside.size(), 3u);
    std::string seen;
    // The first byte tells which damaged file this was. The letters are sorted because the order
    // of the names need not be the order of the moves.
    for (const auto& name : aside) seen += readBytes(dir.file(name)).substr(0, 1);
    std::sort(seen.begin(), seen.end());
    EXPECT_EQ(seen, "ABC");
}

TEST_F(Store, ACorruptFileTakesItsWriteAheadLogAside) {
    const std::string path = dir.file("save.db");
    writeBytes(path, std::string(4096, 'Z'));
    writeBytes(path + "-wal", "stale log");
    auto store = SettingsStore::open(path);
    auto aside = dir.namesStartingWith("save.db.corrupt-");
    ASSERT_EQ(aside.size(), 1u);
    // The log moves under the new name of its database, so the two still belong together.
    // namesStartingWith leaves it out, which is why one name is counted above.
    EXPECT_EQ(readBytes(dir.file(aside[0]) + "-wal"), "stale log");
    // The fresh store may have a log of its own under this name; what must not be there is the old
    // content.
    EXPECT_FALSE(fs::exists(dir.file("save.db-wal")) && readBytes(dir.file("save.db-wal")) == "stale log");
    store->setInt("k", 1);
    EXPECT_EQ(store->getInt("k"), 1);
}

TEST_F(Store, AnUnusablePathFallsBackToMemoryWithAnError) {
    // A regular file where a folder is needed, so no save file can be created beneath it.
    const std::string blocker = dir.file("not-a-folder");
    writeBytes(blocker, "x");
    const std::vector<std::string> paths = {
        dir.file(""),                 // a folder
        blocker + "/save.db",         // under a regular file
    };
    for (const auto& path : paths) {
        SCOPED_TRACE(path);
        engine::Log::instance().clear();
        auto store = SettingsStore::open(path);
        ASSERT_TRUE(store);
        ASSERT_EQ(engine::Log::instance().lines().size(), 1u);
        EXPECT_EQ(engine::Log::instance().lines()[0].level, engine::LogLevel::Error);
        EXPECT_NE(engine::Log::instance().lines()[0].text.find(path), std::string::npos);
        // The store in memory must still work, so the game can go on, although nothing reaches the
        // disk.
        store->setText("Inventory", "H0001");
        EXPECT_EQ(store->getText("Inventory"), "H0001");
        // The path is unusable but not corrupt, so nothing may be renamed; the last check confirms
        // that the blocking file kept its content.
        EXPECT_TRUE(dir.namesStartingWith("not-a-folder.corrupt").empty());
    }
    EXPECT_EQ(readBytes(blocker), "x");
}

TEST_F(Store, TransactionsLandWholeOrNotAtAll) {
    const std::string path = dir.file("save.db");
    auto store = SettingsStore::open(path);
    store->setInt("MyMoney", 100);

    // A failure part-way: nothing of it lands, in this connection or on disk.
    EXPECT_THROW(store->transaction([&] {
        store->setInt("MyMoney", 0);
        store->setText("Inventory", "SH0001");
        throw std::runtime_error("interrupted");
    }),
                 std::runtime_error);
    EXPECT_EQ(store->getInt("MyMoney"), 100);
    EXPECT_FALSE(store->hasKey("Inventory"));

    // While a transaction is open, another connection sees none of its writes.
    auto observer = std::make_unique<Observer>(path);
    store->transaction([&] {
        store->setInt("MyMoney", 40);
        store->setText("Inventory", "SH0001");
        EXPECT_EQ(store->getInt("MyMoney"), 40) << "the writer reads its own writes";
        EXPECT_EQ(observer->getInt("MyMoney"), 100);
        EXPECT_FALSE(observer->hasKey("Inventory"));
    });
    EXPECT_EQ(observer->getInt("MyMoney"), 40);
    EXPECT_EQ(observer->getText("Inventory"), "SH0001");

    // Nested calls join the outer transaction: the outer failure undoes the inner writes too.
    EXPECT_THROW(store->transaction([&] {
        store->transaction([&] { store->setInt("MyMoney", 1); });
        store->setInt("Reward", 5);
        throw std::runtime_error("late failure");
    }),
                 std::runtime_error);
    // 40 is the value committed by the transaction before. A 1 here would mean that the inner call
    // had committed by itself.
    EXPECT_EQ(store->getInt("MyMoney"), 40);
    EXPECT_FALSE(store->hasKey("Reward"));

    // An inner failure caught by the outer code undoes only the inner writes.
    store->transaction([&] {
        store->setInt("Reward", 7);
        try {
            store->transaction([&] {
                store->setInt("MyMoney", 0);
                throw std::runtime_error("inner");
            });
        } catch (const std::runtime_error&) {
        }
        EXPECT_EQ(store->getInt("MyMoney"), 40) << "the writer's own reads forget the taken-back write";
        // The outer transaction is still open, so the observer finds no row and returns its
        // fallback, although the inner failure has already been handled.
        EXPECT_EQ(observer->getInt("Reward", -1), -1);
    });
    EXPECT_EQ(observer->getInt("MyMoney"), 40);
    EXPECT_EQ(observer->getInt("Reward"), 7);

    // Both connections are closed first, so what follows is read from the file by a new store.
    store.reset();
    observer.reset();
    auto reopened = SettingsStore::open(path);
    EXPECT_EQ(reopened->getInt("MyMoney"), 40);
    EXPECT_EQ(reopened->getInt("Reward"), 7);
    EXPECT_EQ(reopened->getText("Inventory"), "SH0001");
    // Rolling back is no error to the store: three failed transactions leave the log empty.
    EXPECT_TRUE(engine::Log::instance().lines().empty());
}

TEST_F(Store, InMemoryStoresAreSeparateAndHaveNoPath) {
    auto a = SettingsStore::inMemory();
    auto b = SettingsStore::inMemory();
    a->setInt("MyMoney", 3);
    EXPECT_EQ(b->getInt("MyMoney"), 0);
    EXPECT_EQ(a->path(), "");
    // Transactions must also work without a file, as in the fallback to memory.
    a->transaction([&] { a->setInt("MyMoney", 4); });
    EXPECT_EQ(a->getInt("MyMoney"), 4);
}

}  // namespace
