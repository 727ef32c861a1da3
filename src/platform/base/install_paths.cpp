/*
 * Finds the data folder from the running binary's own path, not the working directory.
 */
#include "platform/base/install_paths.h"

#include <filesystem>
#include <system_error>

namespace engine {

std::string installedDataDir() {
    namespace fs = std::filesystem;
    // Failures are reported here instead of thrown, and yield an empty string.
    std::error_code ec;
    fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    if (ec || exe.empty()) return "";
    fs::path data = exe.parent_path().parent_path() / "share" / "sword-duel";
    return fs::is_directory(data, ec) ? data.string() : "";
}

}  // namespace engine
