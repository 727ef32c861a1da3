// The kill-proof move of a database set: write the intent atomically, remove what the target
// held, rename the files, remove the intent. Every step is safe to repeat, so finishing an
// interrupted move runs the same steps again from the intent.
#include "platform/store/move_aside.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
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

// A text from a file, cut for a message.
std::string shortened(const std::string& text) {
    constexpr size_t kShown = 200;
    return text.size() > kShown ? text.substr(0, kShown) + "..." : text;
}

bool allDigits(std::string_view s, size_t count) {
    if (s.size() != count) return false;
    for (char c : s)
        if (c < '0' || c > '9') return false;
    return true;
}

// The kept-copy names of a save named NAME: "NAME.bak" and "NAME.corrupt-YYYYMMDD-HHMMSS[-N]".
bool keptCopyName(const std::string& save, const std::string& name) {
    if (name == save + ".bak") return true;
    const std::string prefix = save + ".corrupt-";
    if (name.rfind(prefix, 0) != 0) return false;
    std::string_view rest = std::string_view(name).substr(prefix.size());
    if (rest.size() < 15 || !allDigits(rest.substr(0, 8), 8) || rest[8] != '-' || !allDigits(rest.substr(9, 6), 6)) return false;
    rest.remove_prefix(15);
    if (rest.empty()) return true;
    return rest[0] == '-' && !rest.substr(1).empty() && allDigits(rest.substr(1), rest.size() - 1);
}

// Whether `to` is one of the kept-copy names of `from`, in the very same folder: the whole name
// compared (never a prefix), no ".." anywhere, the folders the same once both are resolved (a
// path through a link to another folder is not the same folder).
bool ownTarget(const std::string& from, const std::string& to) {
    const fs::path f(from), t(to);
    for (const auto& part : t)
        if (part == "..") return false;
    if (!keptCopyName(f.filename().string(), t.filename().string())) return false;
    std::error_code e1, e2;
    const fs::path fd = f.parent_path().empty() ? fs::path(".") : f.parent_path();
    const fs::path td = t.parent_path().empty() ? fs::path(".") : t.parent_path();
    if (fd == td) return true;
    const fs::path a = fs::canonical(fd, e1), b = fs::canonical(td, e2);
    return !e1 && !e2 && a == b && !fs::is_symlink(fs::symlink_status(td, e2));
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

// A file's identity as the intent records it: a renamed file keeps it, a file written since does not.
struct FileId {
    unsigned long long inode = 0, size = 0, mtimeNs = 0;
    bool operator==(const FileId&) const = default;
};

bool fileId(const std::string& p, FileId& id) {
    struct stat st {};
    if (::lstat(p.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
    id.inode = static_cast<unsigned long long>(st.st_ino);
    id.size = static_cast<unsigned long long>(st.st_size);
    id.mtimeNs = static_cast<unsigned long long>(st.st_mtim.tv_sec) * 1000000000ull + static_cast<unsigned long long>(st.st_mtim.tv_nsec);
    return true;
}

// What a move is to do, as its intent file says.
struct Intent {
    std::string to;                     // the target's path
    std::vector<std::string> suffixes;  // the files of the set that existed when it began
    std::vector<FileId> ids;            // their identities then, one per suffix
    std::vector<bool> hasId;            // false for an intent written without identities
    bool listed(const std::string& s) const {
        for (const auto& l : suffixes)
            if (l == s) return true;
        return false;
    }
};

bool writeIntent(const std::string& from, const Intent& intent, std::string& error) {
    const std::string path = moveIntentPath(from), tmp = path + ".tmp";
    std::string text = intent.to + "\n";
    for (size_t i = 0; i < intent.suffixes.size(); ++i) {
        const FileId& id = intent.ids[i];
        text += (intent.suffixes[i].empty() ? std::string(kFileWord) : intent.suffixes[i]) + " " + std::to_string(id.inode) + " " +
                std::to_string(id.size) + " " + std::to_string(id.mtimeNs) + "\n";
    }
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

// Reads the intent without ever waiting (a FIFO or a device there is refused) and checks that it
// names nothing but this move's own files.
bool readIntent(const std::string& from, Intent& intent, std::string& error) {
    const std::string path = moveIntentPath(from);
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        error = errno == ELOOP ? "it is a symbolic link" : std::string("it cannot be read (") + std::strerror(errno) + ")";
        return false;
    }
    struct stat st {};
    std::string text;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        error = S_ISDIR(st.st_mode) ? "it is a folder" : "it is not a regular file";
        return false;
    }
    text.resize(kIntentLimit + 1);
    size_t got = 0;
    for (ssize_t n; got < text.size() && (n = ::read(fd, text.data() + got, text.size() - got)) != 0;) {
        if (n < 0) {
            if (errno == EINTR) continue;
            break;
        }
        got += static_cast<size_t>(n);
    }
    ::close(fd);
    text.resize(got);
    std::istringstream lines(text);
    std::string line;
    if (text.size() > kIntentLimit || text.empty() || text.back() != '\n' || !std::getline(lines, line) || line.empty()) {
        error = "it is not a whole intent of a move";
        return false;
    }
    intent.to = line;
    if (!ownTarget(from, intent.to)) {
        error = "it names \"" + shortened(intent.to) + "\", which is not a kept copy of the save beside it";
        return false;
    }
    while (std::getline(lines, line)) {
        std::istringstream fields(line);
        std::string word;
        fields >> word;
        std::string s = word == kFileWord ? "" : word;
        bool known = false;
        for (const char* k : kSuffixes) known = known || (s == k && word != "");
        if (!known || intent.listed(s)) {
            error = "it names an unknown file \"" + shortened(line) + "\"";
            return false;
        }
        FileId id;
        const bool withId = static_cast<bool>(fields >> id.inode >> id.size >> id.mtimeNs);
        intent.suffixes.push_back(s);
        intent.ids.push_back(id);
        intent.hasId.push_back(withId);
    }
    if (intent.suffixes.empty()) {
        error = "it names no file to move";
        return false;
    }
    return true;
}

// Whether the interrupted move can be finished without losing anything: no file beside the save
// that the move did not list, and every listed file still at the save's place the very file the
// move began with. An intent written without identities is finished only once a file has moved
// (the set is then split and finishing is the only way to make it whole again).
bool stillTheSameMove(const std::string& from, const Intent& intent, std::string& why) {
    for (const char* s : kSuffixes)
        if (!intent.listed(s) && exists(from + s)) {
            why = from + s + " is there, and the move did not list it";
            return false;
        }
    bool anyMoved = false, anyUnknown = false;
    for (size_t i = 0; i < intent.suffixes.size(); ++i) {
        const std::string here = from + intent.suffixes[i];
        if (!exists(here)) {
            anyMoved = true;
            continue;
        }
        FileId now;
        if (!intent.hasId[i]) anyUnknown = true;
        else if (!fileId(here, now) || !(now == intent.ids[i])) {
            why = here + " has changed since the move began";
            return false;
        }
    }
    if (anyUnknown && !anyMoved) {
        why = "nothing of it has moved, and it does not say which files it began with";
        return false;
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
    for (const char* s : kSuffixes) {
        if (!exists(from + s)) continue;
        FileId id;
        if (!fileId(from + s, id)) {
            error = from + s + " is not a regular file";
            return false;
        }
        intent.suffixes.push_back(s);
        intent.ids.push_back(id);
        intent.hasId.push_back(true);
    }
    if (intent.suffixes.empty()) return true;
    if (!writeIntent(from, intent, error)) return false;
    stepDone();
    return carryOut(from, intent, error);
}

bool finishInterruptedMove(const std::string& from, std::string& error, std::string& note) {
    g_step = 0;
    note.clear();
    // An intent that never became whole: the move had not begun.
    {
        struct stat st {};
        const std::string tmp = moveIntentPath(from) + ".tmp";
        if (::lstat(tmp.c_str(), &st) == 0 && S_ISREG(st.st_mode)) ::unlink(tmp.c_str());
    }
    const std::string path = moveIntentPath(from);
    if (!exists(path)) return true;
    Intent intent;
    std::string why;
    if (!readIntent(from, intent, why)) {
        // Not a move this game wrote: it is left where it is, and so is the save.
        note = path + " is not a move of this save (" + why + "); it is left where it is and the save is used as it is";
        return true;
    }
    if (!stillTheSameMove(from, intent, why)) {
        ::unlink(path.c_str());
        syncFolder(path);
        note = "dropped the interrupted move in " + path + " (" + why + "); the save is used as it is";
        return true;
    }
    return carryOut(from, intent, error);
}

}  // namespace engine
