#include "platform/store/file_lock.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <set>
#include <string>

#if !defined(__EMSCRIPTEN__)
#include <sys/file.h>
#define SD_HAS_FLOCK 1
#endif

namespace engine {

#if !SD_HAS_FLOCK
namespace {
// Without flock() the lock holds within this process only (the browser's page is one process).
std::set<std::string>& pathsHeldHere() {
    static std::set<std::string> held;
    return held;
}
}  // namespace
#endif

void FileLock::release() {
#if !SD_HAS_FLOCK
    if (fd_ >= 0) pathsHeldHere().erase(path_);
#endif
    if (fd_ >= 0) ::close(fd_);  // closing the descriptor lets the lock go
    fd_ = -1;
    path_.clear();
}

FileLock::~FileLock() { release(); }

FileLock::FileLock(FileLock&& o) noexcept : fd_(o.fd_), path_(std::move(o.path_)) {
    o.fd_ = -1;
    o.path_.clear();
}

FileLock& FileLock::operator=(FileLock&& o) noexcept {
    if (this != &o) {
        release();
        fd_ = o.fd_;
        path_ = std::move(o.path_);
        o.fd_ = -1;
        o.path_.clear();
    }
    return *this;
}

FileLock::Result FileLock::take(const std::string& path, std::string& detail) {
    // Never waits: a FIFO at the lock's place is opened without blocking, then refused.
    int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK, 0644);
    if (fd < 0) {
        const int e = errno;
        if (e == ELOOP) detail = path + " is a symbolic link";
        else if (e == EISDIR) detail = path + " is a folder";
        else detail = "cannot open " + path + ": " + std::strerror(e);
        return (e == ELOOP || e == EISDIR || e == ENXIO || e == ETXTBSY) ? Result::Unlockable : Result::Failed;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        detail = path + " is not a regular file";
        ::close(fd);
        return Result::Unlockable;
    }
#if SD_HAS_FLOCK
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int e = errno;
        if (e == EWOULDBLOCK) {
            // The holder wrote its process id; a short read just leaves it unnamed.
            char buf[32] = {};
            const ssize_t n = ::pread(fd, buf, sizeof buf - 1, 0);
            std::string pid(buf, n > 0 ? static_cast<size_t>(n) : 0);
            if (auto end = pid.find_first_not_of("0123456789"); end != std::string::npos) pid.resize(end);
            detail = pid.empty() ? "" : "process " + pid;
            ::close(fd);
            return Result::HeldElsewhere;
        }
        detail = "cannot lock " + path + ": " + std::strerror(e);
        ::close(fd);
        return Result::Failed;  // no lock on this file system (ENOLCK, EOPNOTSUPP, ...)
    }
#else
    if (pathsHeldHere().count(path) != 0 && path != path_) {
        detail = "process " + std::to_string(::getpid());
        ::close(fd);
        return Result::HeldElsewhere;
    }
#endif
    const std::string pid = std::to_string(::getpid()) + "\n";
    if (::ftruncate(fd, 0) == 0) {
        [[maybe_unused]] ssize_t n = ::pwrite(fd, pid.data(), pid.size(), 0);
    }
    release();
    fd_ = fd;
    path_ = path;
#if !SD_HAS_FLOCK
    pathsHeldHere().insert(path);
#endif
    return Result::Taken;
}

}  // namespace engine
