#pragma once
// FileOps that pass every call to the real ones except the one chosen to fail: a full disk,
// an I/O error on flushing, a failed rename, or writes that take only a few bytes at a time.

#include <cerrno>
#include <cstddef>
#include <string>

#include "platform/posix_file_ops.h"

namespace kmx::testing {

class FaultyFileOps final : public files::FileOps {
public:
    enum class Step { None, Create, Write, Sync, Close, Rename };

    Step FailAt = Step::None;
    int Error = ENOSPC;
    int FailOnWriteCall = 1;           // with Step::Write: the n-th write call fails
    std::size_t MaxBytesPerWrite = 0;  // > 0: every write takes at most this many bytes
    bool WriteTakesNothing = false;    // writes return 0 as on a device with no room left
    int WriteCalls = 0;
    std::string LastCreated;

    int CreateNew(const std::string& path, std::optional<unsigned> permissions) override {
        if (FailAt == Step::Create) return -Error;
        LastCreated = path;
        return Real.CreateNew(path, permissions);
    }
    long Write(int handle, const char* data, std::size_t size) override {
        ++WriteCalls;
        if (FailAt == Step::Write && WriteCalls >= FailOnWriteCall) return -Error;
        if (WriteTakesNothing) return 0;
        if (MaxBytesPerWrite > 0 && size > MaxBytesPerWrite) size = MaxBytesPerWrite;
        return Real.Write(handle, data, size);
    }
    int Sync(int handle) override { return FailAt == Step::Sync ? -Error : Real.Sync(handle); }
    int Close(int handle) override {
        int rc = Real.Close(handle);
        return FailAt == Step::Close ? -Error : rc;
    }
    int Rename(const std::string& from, const std::string& to) override {
        return FailAt == Step::Rename ? -Error : Real.Rename(from, to);
    }
    int Remove(const std::string& path) override { return Real.Remove(path); }
    void SyncFolder(const std::string& folder) override { Real.SyncFolder(folder); }

private:
    platform::PosixFileOps Real;
};

}  // namespace kmx::testing
