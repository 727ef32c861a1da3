#pragma once
// A save file as a crash on a failing disk leaves it: a committed save still in its write-ahead
// log (no checkpoint), and the file's header damaged (its count of free pages), so that the store
// finds it corrupt and must move it aside with its log.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <fstream>
#include <sstream>
#include <string>

#include "support/temp_dir.h"

namespace testsupport {

inline void writeDamagedSaveWithLog(const std::string& path) {
    auto read = [](const std::string& p) {
        std::ifstream in(p, std::ios::binary);
        std::ostringstream s;
        s << in.rdbuf();
        return s.str();
    };
    TempDir live("live-save");
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(live.file("save.db").c_str(), &db), SQLITE_OK);
    const char* sql =
        "CREATE TABLE settings (key TEXT PRIMARY KEY NOT NULL, kind TEXT NOT NULL CHECK (kind IN ('int', 'text')), "
        "int_value INTEGER, text_value TEXT) STRICT; PRAGMA user_version = 1;"
        "PRAGMA journal_mode = WAL; PRAGMA wal_autocheckpoint = 0;"
        "INSERT INTO settings VALUES ('MyMoney', 'int', 90, NULL);";
    ASSERT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
    std::string main = read(live.file("save.db"));
    ASSERT_GT(main.size(), 40u);
    main[39] = '\xff';  // the header's count of free pages: damaged
    std::ofstream(path, std::ios::binary) << main;
    std::ofstream(path + "-wal", std::ios::binary) << read(live.file("save.db-wal"));
    sqlite3_close(db);
}

}  // namespace testsupport
