// The kill-proof move of a database set: write the intent atomically, remove what the target
// held, rename the files, remove the intent. Every step is safe to repeat, so finishing an
// interrupted move runs the same steps again from the intent.
#include "platform/store/move_aside.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <system_error>
#include <vector>

namespace engine {

namespace {

namespace fs = std::filesystem;

constexpr const char* kSuffixes[] = {"", "-wal", "-shm", "-journal"};
// How a suffix is written in the intent file: the database itself has none.
constexpr const char* kFileWord = "file";
constexpr size_t kIntentLimit = 4096;

MoveStepHook g_hook = nullptr;
int g_step = 0;

void stepDone() {
    ++g_step;
    if (g_hook) g_hook(g_step);
}

bool exists(const std::string& p) {
    std::error_code ec;
    return fs::symlink_status(p, ec).type() != fs::file_type::not_found && !ec;
}

// Makes the folder's entries (renames, new and removed files) durable.
void syncFolder(const std::string& file) {
    fs::path dir = fs::path(file).parent_path();
    if (dir.empty()) dir = ".";
    int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

// What a move is to do, as its intent file says.
struct Intent {
    std::string to;                     // the target's path
    std::vector<std::string> suffixes;  // the files of the set that existed when it began
    bool listed(const std::string& s) const {
        for (const auto& l : suffixes)
            if (l == s) return true;
        return false;
    }
};

bool writeIntent(const std::string& from, const Intent& intent, std::string& error) {
    const std::string path = moveIntentPath(from), tmp = path + ".tmp";
    std::string text = intent.to + "\n";
    for (const auto& s : intent.suffixes) text += (s.empty() ? std::string(kFileWord) : s) + "\n";
    int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0) {
        error = "cannot write " + tmp + ": " + std::strerror(errno);
        return false;
    }
    bool ok = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size()) && ::fsync(fd) == 0;
    const int saved = errno;
    ::close(fd);
    // The rename makes the intent appear whole or not at all.
    if (!ok || ::rename(tmp.c_str(), path.c_str()) != 0) {
        error = "cannot write " + path + ": " + std::strerror(ok ? errno : saved);
        ::unlink(tmp.c_str());
        return false;
    }
    syncFolder(path);
    return true;
}

bool readIntent(const std::string& from, Intent& intent, std::string& error) {
    const std::string path = moveIntentPath(from);
    std::ifstream in(path, std::ios::binary);
    std::string text(kIntentLimit + 1, '\0');
    in.read(text.data(), static_cast<std::streamsize>(text.size()));
    text.resize(static_cast<size_t>(in.gcount()));
    std::istringstream lines(text);
    std::string line;
    if (text.size() > kIntentLimit || !std::getline(lines, line) || line.empty()) {
        error = path + " is not an intent of a move";
        return false;
    }
    intent.to = line;
    while (std::getline(lines, line)) {
        std::string s = line == kFileWord ? "" : line;
        bool known = false;
        for (const char* k : kSuffixes) known = known || s == k;
        if (!known) {
            error = path + " names an unknown file \"" + line + "\"";
            return false;
        }
        intent.suffixes.push_back(s);
    }
    return true;
}

// The steps after the intent: safe to run again after a stop at any point.
bool carryOut(const std::string& from, const Intent& intent, std::string& error) {
    std::error_code ec;
    // What the target held goes first, except files this move already brought there: a listed
    // file that is gone from `from` has been moved.
    for (const char* s : kSuffixes) {
        const std::string target = intent.to + s;
        if (intent.listed(s) && !exists(from + s)) continue;
        if (!exists(target)) continue;
        fs::remove(target, ec);
        if (ec) {
            error = "cannot remove " + target + ": " + ec.message();
            return false;
        }
        stepDone();
    }
    for (const auto& s : intent.suffixes) {
        if (!exists(from + s)) continue;
        fs::rename(from + s, intent.to + s, ec);
        if (ec) {
            error = "cannot move " + from + s + " to " + intent.to + s + ": " + ec.message();
            return false;
        }
        stepDone();
    }
    syncFolder(from);
    ::unlink(moveIntentPath(from).c_str());
    syncFolder(from);
    stepDone();
    return true;
}

}  // namespace

std::string moveIntentPath(const std::string& from) { return from + ".moving"; }

void setMoveStepHook(MoveStepHook hook) { g_hook = hook; }

bool moveDatabaseAside(const std::string& from, const std::string& to, std::string& error) {
    g_step = 0;
    Intent intent;
    intent.to = to;
    for (const char* s : kSuffixes)
        if (exists(from + s)) intent.suffixes.push_back(s);
    if (intent.suffixes.empty()) return true;
    if (!writeIntent(from, intent, error)) return false;
    stepDone();
    return carryOut(from, intent, error);
}

bool finishInterruptedMove(const std::string& from, std::string& error) {
    g_step = 0;
    // An intent that never became whole: the move had not begun.
    ::unlink((moveIntentPath(from) + ".tmp").c_str());
    if (!exists(moveIntentPath(from))) return true;
    Intent intent;
    if (!readIntent(from, intent, error)) return false;
    if (intent.to.rfind(from, 0) != 0) {
        error = moveIntentPath(from) + " names a target outside the save's own names";
        return false;
    }
    return carryOut(from, intent, error);
}

}  // namespace engine
