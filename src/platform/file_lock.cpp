/*
 * Holds an advisory lock on a file for as long as the object keeps its descriptor open, and leaves
 * the owner's process id in the file so that a second process can name it. Moving hands the
 * descriptor over and leaves -1 behind, so it is closed once. Where flock is not compiled in, take
 * reports success without locking.
 */
#include "platform/file_lock.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#if !defined(__EMSCRIPTEN__)
#include <sys/file.h>
#define SD_HAS_FLOCK 1
#endif

namespace engine {

FileLock::~FileLock() {
    if (fd_ >= 0) ::close(fd_);  // closing the descriptor lets the lock go
}

FileLock::FileLock(FileLock&& o) noexcept : fd_(o.fd_) { o.fd_ = -1; }

FileLock& FileLock::operator=(FileLock&& o) noexcept {
    if (this != &o) {
        if (fd_ >= 0) ::close(fd_);
        fd_ = o.fd_;
        o.fd_ = -1;
    }
    return *this;
}

FileLock::Result FileLock::take(const std::string& path, std::string& detail) {
#if SD_HAS_FLOCK
    // Opened without O_TRUNC, as the file may still show another holder's id; it is emptied only
    // once the lock is ours.
    int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0) {
        detail = errno == ELOOP ? path + " is a symbolic link" : "cannot open " + path + ": " + std::strerror(errno);
        return Result::Failed;
    }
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
        return Result::Failed;
    }
    const std::string pid = std::to_string(::getpid()) + "\n";
    if (::ftruncate(fd, 0) == 0) {
        [[maybe_unused]] ssize_t n = ::pwrite(fd, pid.data(), pid.size(), 0);
    }
    // An earlier lock is let go only after the new one is held, so a failed take leaves it in
    // place.
    if (fd_ >= 0) ::close(fd_);
    fd_ = fd;
    return Result::Taken;
#else
    (void)path;
    (void)detail;
    return Result::Taken;
#endif
}

}  // namespace engine
