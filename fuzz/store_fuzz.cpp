// The settings store opened on arbitrary file bytes (and, after a line "--wal--", a write-ahead log
// beside it): never a crash; the store is always usable; at most one error line; a file that
// is not used is moved aside unchanged, never overwritten.
#include <algorithm>

#include "fuzz_support.h"
#include "platform/store/settings_store.h"

namespace {

std::string readFile(const fuzzing::fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    namespace fs = fuzzing::fs;
    const fs::path dir = fuzzing::workFolder() / "store";
    std::error_code ec;
    fs::remove_all(dir, ec);
    fs::create_directories(dir);
    const fs::path file = dir / "save.db";

    static const std::string marker = "\n--wal--\n";
    const uint8_t* split = std::search(data, data + size, marker.begin(), marker.end());
    const size_t mainSize = static_cast<size_t>(split - data);
    fuzzing::writeFile(file, data, mainSize);
    if (split != data + size) fuzzing::writeFile(dir / "save.db-wal", split + marker.size(), size - mainSize - marker.size());
    const std::string original(reinterpret_cast<const char*>(data), mainSize);
    const bool withLog = split != data + size;
    const std::string originalLog = withLog ? std::string(reinterpret_cast<const char*>(split + marker.size()), size - mainSize - marker.size()) : "";

    fuzzing::freshLog();
    int openErrors = 0;
    {
        auto store = engine::SettingsStore::open(file.string());
        if (!store) fuzzing::fail("open gave no store");
        openErrors = fuzzing::errorLines();
        // Each key read as the kind it holds; an integer beyond 32 bits is reported, once per key.
        size_t wrongValues = 0;
        const auto entries = store->all();
        for (const auto& e : entries) {
            if (e.isText) (void)store->getText(e.key);
            else (void)store->getInt(e.key);
        }
        for (const auto& e : entries) {
            if (e.isText) (void)store->getText(e.key);
            else (void)store->getInt(e.key);
        }
        for (const auto& l : engine::Log::instance().lines())
            // Only the store's wrong-value lines: a moved-aside file's message may quote its own
            // schema, and that text can say anything.
            if (l.level == engine::LogLevel::Error && l.text.starts_with("settings store: \"") &&
                l.text.find("\" holds ") != std::string::npos)
                ++wrongValues;
        if (wrongValues > entries.size()) fuzzing::fail("a wrong saved value was reported more than once");
        store->setInt("MyMoney", 7);
        store->setText("Inventory", "H0001,UB0001");
        if (store->getInt("MyMoney") != 7 || store->getText("Inventory") != "H0001,UB0001")
            fuzzing::fail("the opened store does not keep what was written");
    }
    if (openErrors > 1) fuzzing::fail("opening logged " + std::to_string(openErrors) + " error lines");

    for (const auto& entry : fs::directory_iterator(dir)) {
        const std::string name = entry.path().filename().string();
        if (name.find(".corrupt-") == std::string::npos || name.ends_with("-shm")) continue;
        if (name.ends_with("-wal")) {
            if (withLog && readFile(entry.path()) != originalLog) fuzzing::fail("the log moved aside differs from the one given");
        } else if (readFile(entry.path()) != original) {
            fuzzing::fail("the file moved aside differs from the one given");
        }
    }
    if (openErrors == 1) {
        const std::string& line = engine::Log::instance().lines().front().text;
        if (line.find(file.string()) == std::string::npos) fuzzing::fail("the error line does not name the file: " + line);
    }
    fuzzing::checkLogLines();
    return 0;
}
