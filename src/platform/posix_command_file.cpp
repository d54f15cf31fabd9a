/*
 * Opens a command file read-write only if it is a regular file and an exclusive non-blocking flock
 * succeeds. It then wraps the descriptor in a LockedFile whose destructor closes it, which drops
 * the lock. ReadAll and Replace use positioned reads and writes from offset zero, so the file
 * offset never matters. Both retry on EINTR and return an errno value, or 0 on success.
 */
#include "platform/posix_command_file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace kmx::platform {

namespace {

class PosixLockedFile final : public control::LockedFile {
public:
    explicit PosixLockedFile(int fd) : Fd(fd) {}
    ~PosixLockedFile() override {
        // Closing the only descriptor of this open file gives the lock back.
        ::close(Fd);
    }
    PosixLockedFile(const PosixLockedFile&) = delete;
    PosixLockedFile& operator=(const PosixLockedFile&) = delete;

    int ReadAll(std::string& content) override {
        content.clear();
        char buffer[16384];
        for (off_t offset = 0;;) {
            const ssize_t n = ::pread(Fd, buffer, sizeof buffer, offset);
            if (n < 0) {
                if (errno == EINTR) continue;
                return errno;
            }
            // A read of zero bytes is end of file; the content gathered so far is complete.
            if (n == 0) return 0;
            content.append(buffer, static_cast<std::size_t>(n));
            offset += n;
        }
    }

    int Replace(std::string_view content) override {
        std::size_t done = 0;
        while (done < content.size()) {
            const ssize_t n = ::pwrite(Fd, content.data() + done, content.size() - done,
                                       static_cast<off_t>(done));
            if (n < 0) {
                if (errno == EINTR) continue;
                return errno;
            }
            done += static_cast<std::size_t>(n);
        }
        // Truncating after the write cuts off the tail of longer old content; partial writes
        // continue from where they stopped.
        while (::ftruncate(Fd, static_cast<off_t>(content.size())) != 0) {
            if (errno != EINTR) return errno;
        }
        return 0;
    }

private:
    int Fd;
};

}  // namespace

std::unique_ptr<control::LockedFile> PosixCommandFileSystem::OpenLocked(
    const std::string& fileName) {
    // O_NONBLOCK: opening a FIFO of that name must not wait for a writer.
    const int fd = ::open(fileName.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) return nullptr;
    struct stat info {};
    // Type and lock are checked on the opened descriptor itself; on any failure it is closed and
    // null returned, as when open fails.
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || ::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        return nullptr;
    }
    return std::make_unique<PosixLockedFile>(fd);
}

}  // namespace kmx::platform
