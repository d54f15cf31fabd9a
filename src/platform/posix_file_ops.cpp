#include "platform/posix_file_ops.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace kmx::platform {

namespace {

int Failed() {
    return errno != 0 ? -errno : -EIO;
}

}  // namespace

int PosixFileOps::CreateNew(const std::string& path, std::optional<unsigned> permissions) {
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) return Failed();
    // The replacement keeps the mode of the file it replaces (the umask applied to a new one).
    if (permissions && ::fchmod(fd, static_cast<mode_t>(*permissions)) != 0) {
        int rc = Failed();
        ::close(fd);
        ::unlink(path.c_str());
        return rc;
    }
    return fd;
}

long PosixFileOps::Write(int handle, const char* data, std::size_t size) {
    ssize_t n = ::write(handle, data, size);
    return n < 0 ? Failed() : static_cast<long>(n);
}

int PosixFileOps::Sync(int handle) {
    return ::fsync(handle) == 0 ? 0 : Failed();
}

int PosixFileOps::Close(int handle) {
    // Some file systems (NFS) report a failed write only here.
    return ::close(handle) == 0 ? 0 : Failed();
}

int PosixFileOps::Rename(const std::string& from, const std::string& to) {
    return ::rename(from.c_str(), to.c_str()) == 0 ? 0 : Failed();
}

int PosixFileOps::Remove(const std::string& path) {
    return ::unlink(path.c_str()) == 0 ? 0 : Failed();
}

void PosixFileOps::SyncFolder(const std::string& folder) {
    int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

}  // namespace kmx::platform
