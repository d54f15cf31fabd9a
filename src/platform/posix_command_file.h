#pragma once
// The command file on this system: open, fstat, flock, pread, pwrite, ftruncate.

#include "control/command_file.h"

namespace kmx::platform {

class PosixCommandFileSystem final : public control::CommandFileSystem {
public:
    // Opens without following into anything but a regular file (a FIFO or a device of that
    // name is refused, never read) and takes flock(LOCK_EX | LOCK_NB): a file whose writer
    // holds the lock is left alone this time instead of blocking the window.
    std::unique_ptr<control::LockedFile> OpenLocked(const std::string& fileName) override;
};

}  // namespace kmx::platform
