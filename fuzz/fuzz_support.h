#pragma once
// Shared by the fuzz targets: a private working folder per process (on /dev/shm when there is
// one, so that file writes cost little), a copy-free assets folder whose scenes, templates and
// controllers the targets write while the rest links to the shipped assets, and a failure report
// that stops the run the way libFuzzer expects.
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include "platform/base/log.h"
#include "platform/scene/world.h"

namespace fuzzing {

namespace fs = std::filesystem;

/// Aborts with a message and the input's log: libFuzzer saves the input that caused it.
[[noreturn]] inline void fail(const std::string& message) {
    std::fprintf(stderr, "fuzz invariant broken: %s\n", message.c_str());
    for (const auto& l : engine::Log::instance().lines())
        std::fprintf(stderr, "  log %s: %s\n", l.level == engine::LogLevel::Error ? "error" : "log", l.text.c_str());
    std::abort();
}

/// The process's working folder, removed at exit. libFuzzer often ends a run without the exit
/// handlers, so the folders of earlier runs whose process is gone are removed here.
inline const fs::path& workFolder() {
    static const fs::path dir = [] {
        std::error_code ec;
        fs::path base = fs::is_directory("/dev/shm", ec) ? fs::path("/dev/shm") : fs::temp_directory_path();
        for (const auto& entry : fs::directory_iterator(base, ec)) {
            const std::string name = entry.path().filename().string();
            if (name.rfind("sd-fuzz-", 0) != 0) continue;
            const long pid = std::strtol(name.c_str() + 8, nullptr, 10);
            if (pid > 0 && ::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH) fs::remove_all(entry.path(), ec);
        }
        fs::path d = base / ("sd-fuzz-" + std::to_string(::getpid()));
        fs::remove_all(d, ec);
        fs::create_directories(d);
        std::atexit([] {
            std::error_code e;
            fs::remove_all(workFolder(), e);
        });
        return d;
    }();
    return dir;
}

/// An assets folder in the working folder: `writable` folders are real, every other folder of the
/// shipped assets is a link to it, so that loaded scenes can name shipped templates, pictures and
/// sounds.
inline std::string assetsFolder(std::initializer_list<const char*> writable) {
    const fs::path assets = workFolder() / "assets";
    if (fs::exists(assets)) return assets.string();
    fs::create_directories(assets);
    const fs::path shipped = fs::path(SD_SOURCE_DIR) / "assets";
    for (const auto& entry : fs::directory_iterator(shipped)) {
        const std::string name = entry.path().filename().string();
        bool own = false;
        for (const char* w : writable) own = own || name == w;
        if (!own) fs::create_directory_symlink(entry.path(), assets / name);
    }
    for (const char* w : writable) fs::create_directories(assets / w);
    return assets.string();
}

inline void writeFile(const fs::path& path, const uint8_t* data, size_t size) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
}

/// Error lines logged since the last clear.
inline int errorLines() {
    int n = 0;
    for (const auto& l : engine::Log::instance().lines()) n += l.level == engine::LogLevel::Error;
    return n;
}

/// Every log line is one line of text: a file's bytes quoted in a message must not break it.
inline void checkLogLines() {
    for (const auto& l : engine::Log::instance().lines())
        if (l.text.find('\n') != std::string::npos || l.text.find('\r') != std::string::npos)
            fail("a log line spans several lines");
}

/// The log kept in memory stays small and holds only this input's lines.
inline void freshLog() {
    engine::Log::instance().setMemoryLimit(256);
    engine::Log::instance().clear();
}

/// A world on `assetsDir` with an in-memory store, as a headless run would build it.
inline engine::WorldConfig worldOn(const std::string& assetsDir) {
    engine::WorldConfig config;
    config.assetsDir = assetsDir;
    return config;
}

}  // namespace fuzzing
