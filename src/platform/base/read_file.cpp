#include "platform/base/read_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace engine {

std::string byteSize(size_t bytes) {
    if (bytes >= (1u << 20) && bytes % (1u << 20) == 0) return std::to_string(bytes >> 20) + " MiB";
    if (bytes >= (1u << 10) && bytes % (1u << 10) == 0) return std::to_string(bytes >> 10) + " KiB";
    return std::to_string(bytes) + " bytes";
}

bool readFileLimited(const std::string& path, size_t limit, std::string& out, std::string& error) {
    out.clear();
    // Opened without waiting: a FIFO without a writer would otherwise hold the game at the open
    // for ever. Reads then wait as usual (a pipe being written is read to its end).
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        error = std::string("cannot be read (") + std::strerror(errno) + ")";
        return false;
    }
    if (const int flags = ::fcntl(fd, F_GETFL); flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        error = std::string("cannot be read (") + std::strerror(errno) + ")";
        return false;
    }
    const std::string tooLarge = "is larger than the limit of " + byteSize(limit);
    if (S_ISDIR(st.st_mode)) {
        error = "is a folder, not a file";
        return false;
    }
    if (S_ISREG(st.st_mode)) {
        if (static_cast<unsigned long long>(st.st_size) > limit) {
            error = tooLarge;
            return false;
        }
        out.reserve(static_cast<size_t>(st.st_size));
    }
    // Read to the end, at most one byte past the limit: a file that grows, a pipe or a device is
    // held to the same limit as a plain file.
    char buf[64 * 1024];
    for (;;) {
        const size_t want = std::min(sizeof buf, limit + 1 - out.size());
        const ssize_t n = ::read(fd, buf, want);
        if (n < 0) {
            if (errno == EINTR) continue;
            error = std::string("cannot be read (") + std::strerror(errno) + ")";
            out.clear();
            return false;
        }
        if (n == 0) return true;
        out.append(buf, static_cast<size_t>(n));
        if (out.size() > limit) {
            error = tooLarge;
            out.clear();
            return false;
        }
    }
}

}  // namespace engine
