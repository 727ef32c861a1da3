#pragma once
// An exclusive lock on a file, held for the lock object's life: one game per save. The lock is an
// advisory flock() on a lock file beside the save (never on the database itself, whose POSIX
// locks SQLite owns and drops whenever it closes a descriptor of the file), so the kernel lets it
// go when the process ends, however it ends. A build without flock() (the browser) holds the lock
// within its own process only: two stores of one page cannot share a save.
#include <string>

namespace engine {

class FileLock {
public:
    enum class Result { Taken, HeldElsewhere, Unlockable, Failed };

    FileLock() = default;
    ~FileLock();
    FileLock(FileLock&& o) noexcept;
    FileLock& operator=(FileLock&& o) noexcept;
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;

    /// Takes the lock on `path` (created if absent, never through a symbolic link) without waiting.
    /// HeldElsewhere when another lock holds it (`detail` then names the holder's process if it is
    /// known); Unlockable when the lock's path holds something else than a lock file (a folder, a
    /// link, a FIFO or device); Failed when no lock can be had there at all (no permission, a file
    /// system without locks). `detail` then says why.
    Result take(const std::string& path, std::string& detail);
    bool held() const { return fd_ >= 0; }

private:
    void release();
    int fd_ = -1;
    std::string path_;  // the locked file's path while held
};

}  // namespace engine
