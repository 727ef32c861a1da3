#pragma once
// Saved settings store: integers and texts by key, with defaults for absent keys, in one SQLite
// file. Every write is durable when it returns. A file that fails its integrity check at open is
// moved aside (never deleted or overwritten) with an error line naming both paths, and a fresh
// store is used.
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

class SettingsStore {
public:
    struct Entry {
        std::string key;
        bool isText = false;
        int intValue = 0;
        std::string textValue;
    };

    /// Opens (or creates) the store at `path`, creating missing parent folders.
    /// On a corrupt file: moves it aside, logs the error, and opens a fresh one.
    static std::unique_ptr<SettingsStore> open(const std::string& path);
    /// A store kept in memory only, for tests.
    static std::unique_ptr<SettingsStore> inMemory();
    ~SettingsStore();

    int getInt(std::string_view key, int defaultValue = 0) const;
    void setInt(std::string_view key, int value);
    std::string getText(std::string_view key, std::string_view defaultValue = {}) const;
    void setText(std::string_view key, std::string_view value);
    bool hasKey(std::string_view key) const;
    /// Every key and value, sorted by key.
    std::vector<Entry> all() const;
    /// Runs `writes` as one durable transaction: either all of its writes land or none.
    void transaction(const std::function<void()>& writes);
    const std::string& path() const { return path_; }

private:
    SettingsStore() = default;
    struct Impl;
    std::unique_ptr<Impl> impl_;
    std::string path_;
};

}  // namespace engine
