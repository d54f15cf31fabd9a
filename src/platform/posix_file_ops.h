#pragma once
#include "files/safe_write.h"

namespace kmx::platform {

// The safe write's system calls on POSIX: open(O_EXCL), write, fsync, close, rename, unlink.
class PosixFileOps final : public files::FileOps {
public:
    int CreateNew(const std::string& path, std::optional<unsigned> permissions) override;
    long Write(int handle, const char* data, std::size_t size) override;
    int Sync(int handle) override;
    int Close(int handle) override;
    int Rename(const std::string& from, const std::string& to) override;
    int Remove(const std::string& path) override;
    void SyncFolder(const std::string& folder) override;
};

}  // namespace kmx::platform
