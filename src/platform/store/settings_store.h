#pragma once
// Saved settings store: integers and texts by key, with defaults for absent keys, in one SQLite
// file. Every write is durable when it returns. A file that fails its integrity check at open is
// moved aside (never deleted or overwritten) with an error line naming both paths, and a fresh
// store is used. One store per file: a store holds an exclusive lock on its file (PATH.lock) for
// its life, so a second game on the same save is refused.
#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

class FileLock;

/// Thrown by SettingsStore::open when the file cannot be taken at all: another game has it open,
/// or a fresh start cannot move the old save aside. The message is one line naming the file.
class StoreRefused : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class SettingsStore {
public:
    /// A saved value as the file holds it, also one that getInt or getText would refuse: an
    /// integer beyond 32 bits keeps its 64 bits, and a row without its value says so.
    struct Entry {
        std::string key;
        bool isText = false;
        bool hasValue = true;  // false: the row's value is NULL
        int64_t intValue = 0;
        std::string textValue;
    };

    enum class Start {
        AsSaved,  ///< the progress in the file
        Fresh,    ///< the file and its companions moved aside to PATH.bak (replacing an older one) first
    };

    /// Opens (or creates) the store at `path`, creating missing parent folders, and takes the
    /// file's lock. Throws StoreRefused when another store holds the lock, or when a fresh start
    /// cannot move the old file aside, or when the lock file is something that cannot be locked
    /// (a folder, a link). A move aside that a kill interrupted is finished first.
    /// On a corrupt file: moves it aside, logs the error, and opens a fresh one. A path that
    /// cannot be used (a folder, a symbolic link, no permission, no file lock on its file system)
    /// gives an error line and a store in memory (unusableReason() says why).
    static std::unique_ptr<SettingsStore> open(const std::string& path, Start start = Start::AsSaved);
    /// A store kept in memory only, for tests.
    static std::unique_ptr<SettingsStore> inMemory();
    /// The store in memory that stands in for a save at `path` that cannot be used: one error
    /// line saying `why`, which unusableReason() returns (open() gives the same).
    static std::unique_ptr<SettingsStore> unusable(const std::string& path, const std::string& why);
    ~SettingsStore();

    int getInt(std::string_view key, int defaultValue = 0) const;
    void setInt(std::string_view key, int value);
    std::string getText(std::string_view key, std::string_view defaultValue = {}) const;
    /// getText into `out`, whose storage is reused (a value that fits allocates nothing).
    void readText(std::string_view key, std::string_view defaultValue, std::string& out) const;
    void setText(std::string_view key, std::string_view value);
    bool hasKey(std::string_view key) const;
    /// Every key and value, sorted by key.
    std::vector<Entry> all() const;
    /// Runs `writes` as one durable transaction: either all of its writes land or none.
    void transaction(const std::function<void()>& writes);
    /// Called after every write that has reached the file: each write outside a transaction and
    /// each committed outer transaction (the browser build then copies the file to lasting storage).
    void setAfterCommit(std::function<void()> hook);
    const std::string& path() const { return path_; }
    /// Why progress is kept in memory only: the save path could not be used (empty when it is
    /// used, and for inMemory()).
    const std::string& unusableReason() const { return unusable_; }
    /// Test hook: the `n`th statement any store runs from now (counting from 1) fails as an
    /// interrupted one does; 0 disarms it. Returns how many steps the previous arming still had
    /// to go (0: it fired, or none was armed).
    static long failStatementForTest(long n);
    /// Calls of setInt and setText so far (benchmarks leave frames that save out of the steady ones).
    uint64_t writes() const { return writes_; }

private:
    SettingsStore() = default;
    struct Impl;
    std::unique_ptr<Impl> impl_;
    std::string path_;
    std::string unusable_;
    std::unique_ptr<FileLock> lock_;  // none for a store in memory
    uint64_t writes_ = 0;
};

}  // namespace engine
