// The saved settings store on SQLite: one STRICT key-value table, WAL with synchronous=FULL so that
// every committed write is on disk when the call returns, statements prepared once and bound.
#include "platform/store/settings_store.h"

#include <sqlite3.h>

#include <cerrno>
#include <ctime>
#include <cstdint>
#include <filesystem>
#include <map>
#include <set>
#include <stdexcept>
#include <system_error>

#include "platform/base/log.h"
#include "platform/store/file_lock.h"
#include "platform/store/move_aside.h"
#include "platform/base/text_escape.h"

namespace engine {

namespace {

constexpr int kSchemaVersion = 1;
// Compared verbatim with the stored schema: SQLite keeps the CREATE statement's text as written.
constexpr const char* kCreateTable =
    "CREATE TABLE settings (key TEXT PRIMARY KEY NOT NULL, kind TEXT NOT NULL CHECK (kind IN ('int', 'text')), "
    "int_value INTEGER, text_value TEXT) STRICT";

namespace fs = std::filesystem;

struct Stmt {
    sqlite3_stmt* s = nullptr;
    ~Stmt() { sqlite3_finalize(s); }
};

// Resets a prepared statement when the scope ends, so it can be reused and holds no lock, and
// drops its bindings: texts are bound without a copy (SQLITE_STATIC), valid only for the call.
struct ResetOnExit {
    sqlite3_stmt* s;
    ~ResetOnExit() {
        sqlite3_reset(s);
        sqlite3_clear_bindings(s);
    }
};

bool isCorruption(int rc) {
    int primary = rc & 0xff;
    return primary == SQLITE_NOTADB || primary == SQLITE_CORRUPT;
}

// Why opening failed: corrupt files are moved aside, other failures fall back to memory.
struct OpenFailure : std::runtime_error {
    bool corrupt;
    OpenFailure(bool c, const std::string& m) : std::runtime_error(m), corrupt(c) {}
};

std::string timestampNow() {
    std::time_t t = std::time(nullptr);
    std::tm tm{};
    localtime_r(&t, &tm);
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y%m%d-%H%M%S", &tm);
    return buf;
}

// The test hook: the statement that many steps from now fails as if interrupted (0: none).
long g_statementFault = 0;

// Every statement of a running store steps through here, so that a test can fail any one of them
// the way SQLite fails it (an interrupted write inside a transaction takes the transaction back).
int step(sqlite3_stmt* s) {
    if (g_statementFault <= 0 || --g_statementFault != 0) return sqlite3_step(s);
    sqlite3* db = sqlite3_db_handle(s);
    sqlite3_progress_handler(db, 1, [](void*) { return 1; }, nullptr);
    const int rc = sqlite3_step(s);
    sqlite3_progress_handler(db, 0, nullptr, nullptr);
    return rc;
}

bool anyExists(const std::string& base) {
    std::error_code ec;
    for (const char* suffix : {"", "-wal", "-shm", "-journal"})
        if (fs::symlink_status(base + suffix, ec).type() != fs::file_type::not_found) return true;
    return false;
}

}  // namespace

struct SettingsStore::Impl {
    sqlite3* db = nullptr;
    Stmt get, setInt, setText, all, begin, commit, rollback, savepoint, release, rollbackTo;
    int depth = 0;          // nesting of transaction()
    std::function<void()> afterCommit;
    bool txFailed = false;  // a statement inside the open transaction failed: refuse the rest, roll it all back
    std::string txError;    // the first failure of the open transaction, reported once at its end
    std::set<std::string, std::less<>> reported;  // keys whose wrong value was reported, until they are written

    // What a key holds, once read or written, so that reading it again asks SQLite nothing (a
    // read there allocates): this store is its file's only writer (the lock). Only well-formed
    // values are kept (a wrong one is read, and reported, from the file); a rolled-back
    // transaction forgets them all.
    struct Known {
        enum class Kind { Absent, Int, Text } kind = Kind::Absent;
        int intValue = 0;
        std::string text;
    };
    std::map<std::string, Known, std::less<>> known;

    Known& knownSlot(std::string_view key) {
        auto it = known.find(key);
        if (it == known.end()) it = known.emplace(std::string(key), Known{}).first;
        return it->second;
    }
    const Known* knownValue(std::string_view key) const {
        auto it = known.find(key);
        return it == known.end() ? nullptr : &it->second;
    }
    // A transaction taken back: what it wrote is no longer known.
    void rollBack() {
        run(rollback.s, "rolling back");
        // A rollback that failed leaves the transaction open, and every later write would fail:
        // once more, without the prepared statement.
        if (!sqlite3_get_autocommit(db)) sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
        known.clear();
    }
    void rollBackTo() {
        run(rollbackTo.s, "rolling back");
        known.clear();
    }
    void forget(std::string_view key) {
        if (auto it = known.find(key); it != known.end()) known.erase(it);
    }

    // A stored value of the wrong kind or range: the reader gets its default, the value stays as
    // it is until the game writes the key, and the first read of it says so in one line.
    void wrongValue(std::string_view key, const std::string& found, const std::string& fallback) {
        if (!reported.insert(std::string(key)).second) return;
        logError("settings store: \"" + shortenedText(key) + "\" holds " + found + "; the default " + fallback +
                 " is used, and the saved value is kept until the game writes this key");
    }

    // Column `column` of the current row as a short quoted text for a message.
    static std::string shownText(sqlite3_stmt* s, int column) {
        auto* t = reinterpret_cast<const char*>(sqlite3_column_text(s, column));
        std::string text(t ? t : "", static_cast<size_t>(sqlite3_column_bytes(s, column)));
        constexpr size_t kShown = 40;
        if (text.size() > kShown) text = text.substr(0, kShown) + "...";
        return "\"" + text + "\"";
    }

    ~Impl() {
        // Statements first: sqlite3_close refuses while statements are alive.
        for (Stmt* s : {&get, &setInt, &setText, &all, &begin, &commit, &rollback, &savepoint, &release, &rollbackTo}) {
            sqlite3_finalize(s->s);
            s->s = nullptr;
        }
        if (db) sqlite3_close(db);
    }

    std::string message() const { return db ? sqlite3_errmsg(db) : "out of memory"; }

    void exec(const char* sql) {
        char* err = nullptr;
        int rc = sqlite3_exec(db, sql, nullptr, nullptr, &err);
        if (rc != SQLITE_OK) {
            std::string m = err ? err : sqlite3_errstr(rc);
            sqlite3_free(err);
            throw OpenFailure(isCorruption(rc), m);
        }
    }

    void prepare(Stmt& st, const char* sql) {
        int rc = sqlite3_prepare_v3(db, sql, -1, SQLITE_PREPARE_PERSISTENT, &st.s, nullptr);
        if (rc != SQLITE_OK) throw OpenFailure(isCorruption(rc), message());
    }

    // A single-value query run during set-up.
    sqlite3_int64 queryInt(const char* sql) {
        Stmt st;
        prepare(st, sql);
        int rc = sqlite3_step(st.s);
        if (rc != SQLITE_ROW) throw OpenFailure(isCorruption(rc), message());
        return sqlite3_column_int64(st.s, 0);
    }

    // The full check, not quick_check: an index that has lost rows passes quick_check, yet every
    // later write to that key fails. Save files are small, so the full check costs little.
    void checkIntegrity() {
        Stmt st;
        prepare(st, "PRAGMA integrity_check");
        int rc;
        while ((rc = sqlite3_step(st.s)) == SQLITE_ROW) {
            auto* text = reinterpret_cast<const char*>(sqlite3_column_text(st.s, 0));
            std::string row = text ? text : "";
            if (row != "ok") throw OpenFailure(true, "integrity check: " + row);
        }
        if (rc != SQLITE_DONE) throw OpenFailure(isCorruption(rc), message());
    }

    // Creates the table in an empty file, or checks that the file holds exactly our schema.
    void checkSchema() {
        sqlite3_int64 version = queryInt("PRAGMA user_version");
        sqlite3_int64 objects = queryInt("SELECT count(*) FROM sqlite_schema");
        if (version == 0 && objects == 0) {
            useWriteAheadLog();
            exec("BEGIN IMMEDIATE");
            try {
                exec(kCreateTable);
                exec(("PRAGMA user_version = " + std::to_string(kSchemaVersion)).c_str());
                exec("COMMIT");
            } catch (...) {
                sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
                throw;
            }
            return;
        }
        if (version != kSchemaVersion)
            throw OpenFailure(true, "schema version " + std::to_string(version) + ", expected " + std::to_string(kSchemaVersion));
        Stmt st;
        prepare(st, "SELECT type, name, sql FROM sqlite_schema");
        bool tableOk = false;
        int rc;
        while ((rc = sqlite3_step(st.s)) == SQLITE_ROW) {
            auto col = [&](int i) {
                auto* t = reinterpret_cast<const char*>(sqlite3_column_text(st.s, i));
                return std::string(t ? t : "");
            };
            std::string type = col(0), name = col(1), sql = col(2);
            if (type == "table" && name == "settings" && sql == kCreateTable) tableOk = true;
            else if (!(type == "index" && name == "sqlite_autoindex_settings_1"))
                throw OpenFailure(true, "unexpected schema object " + type + " \"" + name + "\"");
        }
        if (rc != SQLITE_DONE) throw OpenFailure(isCorruption(rc), message());
        if (!tableOk) throw OpenFailure(true, "the settings table does not have the expected columns");
        useWriteAheadLog();
    }

    // Switching the journal writes the file header: only done once the file is known to be ours.
    void useWriteAheadLog() {
        exec("PRAGMA journal_mode = WAL");
        exec("PRAGMA synchronous = FULL");
    }

    void prepareAll() {
        prepare(get, "SELECT kind, int_value, text_value FROM settings WHERE key = ?1");
        prepare(setInt,
                "INSERT INTO settings (key, kind, int_value, text_value) VALUES (?1, 'int', ?2, NULL) "
                "ON CONFLICT (key) DO UPDATE SET kind = 'int', int_value = excluded.int_value, text_value = NULL");
        prepare(setText,
                "INSERT INTO settings (key, kind, int_value, text_value) VALUES (?1, 'text', NULL, ?2) "
                "ON CONFLICT (key) DO UPDATE SET kind = 'text', int_value = NULL, text_value = excluded.text_value");
        prepare(all, "SELECT key, kind, int_value, text_value FROM settings ORDER BY key");
        prepare(begin, "BEGIN IMMEDIATE");
        prepare(commit, "COMMIT");
        prepare(rollback, "ROLLBACK");
        // Nested transactions are savepoints of one name: SQLite resolves the innermost.
        prepare(savepoint, "SAVEPOINT nested");
        prepare(release, "RELEASE nested");
        prepare(rollbackTo, "ROLLBACK TO nested");
    }

    // Opens `path` (":memory:" for memory) and sets it up; throws OpenFailure.
    void open(const std::string& path) {
        int rc = sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOFOLLOW, nullptr);
        if (rc != SQLITE_OK) throw OpenFailure(isCorruption(rc), message());
        sqlite3_extended_result_codes(db, 1);
        sqlite3_busy_timeout(db, 5000);
        // Until the file is known to be ours, closing must neither delete its write-ahead log nor
        // fold the log into the file: both may be moved aside, and must go as they were.
        setPersistentLog(true);
        // Only reads until the file is known to be ours: a file that is no database fails here
        // with NOTADB, a damaged one with CORRUPT or integrity_check rows.
        checkIntegrity();
        checkSchema();
        prepareAll();
        setPersistentLog(false);
    }

    void setPersistentLog(bool on) {
        int flag = on ? 1 : 0;
        sqlite3_file_control(db, "main", SQLITE_FCNTL_PERSIST_WAL, &flag);  // no file in memory: ignored
        sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, flag, nullptr);
    }

    // Runs a statement that returns no rows; false (and an error line) when it failed.
    bool run(sqlite3_stmt* s, std::string_view what) {
        ResetOnExit reset{s};
        int rc = step(s);
        if (rc == SQLITE_DONE) return true;
        logError("settings store: " + std::string(what) + " failed: " + message());
        return false;
    }

    bool write(sqlite3_stmt* s, std::string_view key) {
        // The message is built only when the write failed: a write allocates nothing of ours.
        ResetOnExit reset{s};
        // A transaction that has failed takes no more writes: SQLite may have rolled it back
        // itself, and a write now would land on its own, outside it.
        if (depth > 0 && txFailed) return false;
        if (step(s) == SQLITE_DONE) {
            if (depth == 0 && afterCommit) afterCommit();  // a write outside a transaction commits itself
            return true;
        }
        failed("writing \"" + shortenedText(key) + "\"");
        forget(key);
        return false;
    }

    // A statement failed: outside a transaction, one line; inside one, the transaction has failed
    // (reported once, at its end). When SQLite has taken the transaction back itself (out of
    // memory, a full disk, an I/O error), what it wrote is no longer known.
    void failed(const std::string& what) {
        const std::string m = message();
        if (depth == 0) {
            logError("settings store: " + what + " failed: " + m);
            return;
        }
        if (!txFailed) txError = what + " failed: " + m;
        txFailed = true;
        if (sqlite3_get_autocommit(db)) known.clear();
    }

    void forgetReported(std::string_view key) {
        if (auto it = reported.find(key); it != reported.end()) reported.erase(it);
    }
};

std::unique_ptr<SettingsStore> SettingsStore::inMemory() {
    std::unique_ptr<SettingsStore> store(new SettingsStore());
    store->impl_ = std::make_unique<Impl>();
    try {
        store->impl_->open(":memory:");
    } catch (const OpenFailure& e) {
        throw std::runtime_error(std::string("in-memory settings store: ") + e.what());
    }
    return store;
}

std::unique_ptr<SettingsStore> SettingsStore::unusable(const std::string& path, const std::string& why) {
    logError("settings store " + path + " cannot be used (" + why + "); progress of this run is kept in memory only");
    auto memory = inMemory();
    memory->unusable_ = why;
    return memory;
}

std::unique_ptr<SettingsStore> SettingsStore::open(const std::string& path, Start start) {
    auto fallback = [&](const std::string& why) { return unusable(path, why); };

    std::error_code ec;
    fs::path parent = fs::path(path).parent_path();
    if (!parent.empty() && !fs::is_directory(parent, ec)) {
        fs::create_directories(parent, ec);
        if (ec) return fallback("cannot create folder " + parent.string() + ": " + ec.message());
    }
    if (fs::is_symlink(fs::symlink_status(path, ec)))
        return fallback("it is a symbolic link; the game does not follow links to its save file");
    if (fs::is_directory(path, ec)) return fallback("it is a folder");
    if (const auto type = fs::symlink_status(path, ec).type(); type != fs::file_type::not_found && type != fs::file_type::regular && !ec)
        return fallback("it is not a regular file");

    std::unique_ptr<SettingsStore> store(new SettingsStore());
    store->path_ = path;
    // The lock comes before anything touches the file: a second game must not move or repair the
    // files of the first.
    std::string detail;
    store->lock_ = std::make_unique<FileLock>();
    switch (store->lock_->take(path + ".lock", detail)) {
        case FileLock::Result::Taken: break;
        case FileLock::Result::HeldElsewhere:
            throw StoreRefused("the save file " + path + " is open in another game" + (detail.empty() ? "" : " (" + detail + ")") +
                               "; close that game first");
        case FileLock::Result::Unlockable:
            // Never a run without the lock: a second game on this save would undo the first's writes.
            throw StoreRefused("the save file " + path + " cannot be locked: " + detail + "; remove or rename " + path +
                               ".lock and start the game again");
        case FileLock::Result::Failed:
            // No lock to be had here at all (no permission, or a file system without locks): the
            // save is not written, so no second game can lose this one's writes.
            return fallback(detail);
    }
    std::string moveError, moveNote;
    if (!finishInterruptedMove(path, moveError, moveNote)) return fallback("a move aside was interrupted and cannot be finished: " + moveError);
    if (!moveNote.empty()) logError("settings store " + path + ": " + moveNote);
    if (start == Start::Fresh && !moveDatabaseAside(path, path + ".bak", moveError))
        throw StoreRefused("cannot move the save file " + path + " aside: " + moveError);

    store->impl_ = std::make_unique<Impl>();
    try {
        store->impl_->open(path);
        return store;
    } catch (const OpenFailure& e) {
        store->impl_.reset();  // closes the file before it is moved
        if (!e.corrupt) return fallback(e.what());

        // Move the damaged file and its companions aside under a name that is never taken yet.
        std::string aside = path + ".corrupt-" + timestampNow();
        for (int n = 2; anyExists(aside); ++n) aside = path + ".corrupt-" + timestampNow() + "-" + std::to_string(n);
        if (!moveDatabaseAside(path, aside, moveError)) return fallback(std::string(e.what()) + "; moving it aside failed: " + moveError);
        logError("settings store " + path + " is corrupt (" + e.what() + "); moved it aside to " + aside +
                 " and started a fresh store");

        store->impl_ = std::make_unique<Impl>();
        try {
            store->impl_->open(path);
            return store;
        } catch (const OpenFailure& again) {
            store->impl_.reset();
            return fallback(again.what());
        }
    }
}

SettingsStore::~SettingsStore() = default;

long SettingsStore::failStatementForTest(long n) {
    const long left = g_statementFault;
    g_statementFault = n;
    return left;
}

int SettingsStore::getInt(std::string_view key, int defaultValue) const {
    if (const Impl::Known* k = impl_->knownValue(key)) {
        if (k->kind == Impl::Known::Kind::Int) return k->intValue;
        if (k->kind == Impl::Known::Kind::Absent) return defaultValue;
    }
    sqlite3_stmt* s = impl_->get.s;
    ResetOnExit reset{s};
    sqlite3_bind_text(s, 1, key.data(), static_cast<int>(key.size()), SQLITE_STATIC);
    int rc = step(s);
    if (rc == SQLITE_ROW) {
        auto* kind = reinterpret_cast<const char*>(sqlite3_column_text(s, 0));
        if (kind && std::string_view(kind) == "int") {
            if (sqlite3_column_type(s, 1) == SQLITE_INTEGER) {
                const sqlite3_int64 v = sqlite3_column_int64(s, 1);
                if (v >= INT32_MIN && v <= INT32_MAX) {
                    Impl::Known& k = impl_->knownSlot(key);
                    k.kind = Impl::Known::Kind::Int;
                    k.intValue = static_cast<int>(v);
                    return k.intValue;
                }
                impl_->wrongValue(key, "the integer " + std::to_string(v) + ", beyond 32 bits", std::to_string(defaultValue));
            } else {
                impl_->wrongValue(key, "an integer without a value", std::to_string(defaultValue));
            }
        } else {
            impl_->wrongValue(key, "a text (" + impl_->shownText(s, 2) + ") where an integer belongs", std::to_string(defaultValue));
        }
        return defaultValue;
    }
    if (rc == SQLITE_DONE) impl_->knownSlot(key).kind = Impl::Known::Kind::Absent;
    else impl_->failed("reading \"" + shortenedText(key) + "\"");
    return defaultValue;
}

void SettingsStore::setInt(std::string_view key, int value) {
    ++writes_;
    impl_->forgetReported(key);
    sqlite3_stmt* s = impl_->setInt.s;
    sqlite3_bind_text(s, 1, key.data(), static_cast<int>(key.size()), SQLITE_STATIC);
    sqlite3_bind_int(s, 2, value);
    if (!impl_->write(s, key)) return;
    Impl::Known& k = impl_->knownSlot(key);
    k.kind = Impl::Known::Kind::Int;
    k.intValue = value;
}

std::string SettingsStore::getText(std::string_view key, std::string_view defaultValue) const {
    std::string out;
    readText(key, defaultValue, out);
    return out;
}

void SettingsStore::readText(std::string_view key, std::string_view defaultValue, std::string& out) const {
    if (const Impl::Known* k = impl_->knownValue(key)) {
        if (k->kind == Impl::Known::Kind::Text) return void(out.assign(k->text));
        if (k->kind == Impl::Known::Kind::Absent) return void(out.assign(defaultValue));
    }
    sqlite3_stmt* s = impl_->get.s;
    ResetOnExit reset{s};
    sqlite3_bind_text(s, 1, key.data(), static_cast<int>(key.size()), SQLITE_STATIC);
    int rc = step(s);
    if (rc == SQLITE_ROW) {
        auto* kind = reinterpret_cast<const char*>(sqlite3_column_text(s, 0));
        if (kind && std::string_view(kind) == "text") {
            auto* text = reinterpret_cast<const char*>(sqlite3_column_text(s, 2));
            Impl::Known& k = impl_->knownSlot(key);
            k.kind = Impl::Known::Kind::Text;
            k.text.assign(text ? text : "", static_cast<size_t>(sqlite3_column_bytes(s, 2)));
            return void(out.assign(k.text));
        }
        impl_->wrongValue(key, "an integer (" + std::to_string(sqlite3_column_int64(s, 1)) + ") where a text belongs",
                          "\"" + std::string(defaultValue) + "\"");
        return void(out.assign(defaultValue));
    }
    if (rc == SQLITE_DONE) impl_->knownSlot(key).kind = Impl::Known::Kind::Absent;
    else impl_->failed("reading \"" + shortenedText(key) + "\"");
    out.assign(defaultValue);
}

void SettingsStore::setText(std::string_view key, std::string_view value) {
    ++writes_;
    impl_->forgetReported(key);
    sqlite3_stmt* s = impl_->setText.s;
    sqlite3_bind_text(s, 1, key.data(), static_cast<int>(key.size()), SQLITE_STATIC);
    sqlite3_bind_text(s, 2, value.data(), static_cast<int>(value.size()), SQLITE_STATIC);
    if (!impl_->write(s, key)) return;
    Impl::Known& k = impl_->knownSlot(key);
    k.kind = Impl::Known::Kind::Text;
    k.text.assign(value);
}

bool SettingsStore::hasKey(std::string_view key) const {
    if (const Impl::Known* k = impl_->knownValue(key)) return k->kind != Impl::Known::Kind::Absent;
    sqlite3_stmt* s = impl_->get.s;
    ResetOnExit reset{s};
    sqlite3_bind_text(s, 1, key.data(), static_cast<int>(key.size()), SQLITE_STATIC);
    const int rc = step(s);
    if (rc == SQLITE_DONE) impl_->knownSlot(key).kind = Impl::Known::Kind::Absent;
    else if (rc != SQLITE_ROW) impl_->failed("reading \"" + shortenedText(key) + "\"");
    return rc == SQLITE_ROW;
}

std::vector<SettingsStore::Entry> SettingsStore::all() const {
    std::vector<Entry> out;
    sqlite3_stmt* s = impl_->all.s;
    ResetOnExit reset{s};
    int rc;
    while ((rc = step(s)) == SQLITE_ROW) {
        Entry e;
        e.key.assign(reinterpret_cast<const char*>(sqlite3_column_text(s, 0)), static_cast<size_t>(sqlite3_column_bytes(s, 0)));
        auto* kind = reinterpret_cast<const char*>(sqlite3_column_text(s, 1));
        e.isText = kind && std::string_view(kind) == "text";
        const int column = e.isText ? 3 : 2;
        e.hasValue = sqlite3_column_type(s, column) != SQLITE_NULL;
        if (e.isText) {
            auto* text = reinterpret_cast<const char*>(sqlite3_column_text(s, 3));
            e.textValue.assign(text ? text : "", static_cast<size_t>(sqlite3_column_bytes(s, 3)));
        } else {
            e.intValue = sqlite3_column_int64(s, 2);
        }
        out.push_back(std::move(e));
    }
    if (rc != SQLITE_DONE) impl_->failed("listing the keys");
    return out;
}

void SettingsStore::transaction(const std::function<void()>& writes) {
    Impl& d = *impl_;
    const bool outer = d.depth == 0;
    if (!outer && d.txFailed) return;  // the transaction around it has failed: nothing more of it runs
    if (outer) {
        d.txFailed = false;
        d.txError.clear();
    }
    {
        ResetOnExit reset{outer ? d.begin.s : d.savepoint.s};
        if (step(outer ? d.begin.s : d.savepoint.s) != SQLITE_DONE) {
            // Without a transaction the writes would land one by one: refuse them all instead.
            if (outer) logError("settings store: starting a transaction failed: " + d.message() + "; none of its writes were made");
            else d.failed("starting a savepoint");
            return;
        }
    }
    ++d.depth;
    try {
        writes();
    } catch (...) {
        --d.depth;
        if (outer) {
            if (!sqlite3_get_autocommit(d.db)) d.rollBack();
            d.known.clear();
            d.txFailed = false;
        } else if (!d.txFailed) {
            d.rollBackTo();
            d.run(d.release.s, "releasing a savepoint");
        }
        throw;
    }
    --d.depth;
    if (!outer) {
        if (!d.txFailed) {
            ResetOnExit reset{d.release.s};
            if (step(d.release.s) != SQLITE_DONE) d.failed("releasing a savepoint");
        }
        return;
    }
    if (d.txFailed) {
        // Reported once: what failed first, and that nothing of the transaction is on disk.
        logError("settings store: a transaction failed (" + d.txError + "); none of its writes were kept");
        if (!sqlite3_get_autocommit(d.db)) d.rollBack();
        d.known.clear();
    } else {
        const int rc = step(d.commit.s);
        sqlite3_reset(d.commit.s);
        if (rc != SQLITE_DONE) {
            logError("settings store: committing a transaction failed (" + d.message() + "); none of its writes were kept");
            if (!sqlite3_get_autocommit(d.db)) d.rollBack();
            d.known.clear();
        } else if (d.afterCommit) {
            d.afterCommit();
        }
    }
    d.txFailed = false;
    d.txError.clear();
}

void SettingsStore::setAfterCommit(std::function<void()> hook) { impl_->afterCommit = std::move(hook); }

}  // namespace engine
