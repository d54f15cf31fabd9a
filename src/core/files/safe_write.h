#pragma once
// Saving never destroys what was there. Every file the program writes (parameter file, exports,
// calibration) goes through SafeWriteFile: the bytes go to a new file in the target's folder,
// every write is checked (a short write is continued, a failed one ends the save), the data is
// flushed to the disk, and only then is the new file renamed over the target. A full disk or a
// write error leaves the old file exactly as it was and tells the user what failed.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "common/prompts.h"

namespace kmx::files {

// The operating-system calls behind a safe write (the platform implements them with POSIX;
// tests wrap them to inject failures). Negative results are minus the system's error number.
class FileOps {
public:
    virtual ~FileOps() = default;
    // Creates a file that must not exist yet, for writing. With permissions given, the file gets
    // exactly these (those of the file it will replace); otherwise the usual ones for a new file.
    // Returns a handle >= 0.
    virtual int CreateNew(const std::string& path, std::optional<unsigned> permissions) = 0;
    // Writes up to size bytes; returns how many were written (possibly fewer).
    virtual long Write(int handle, const char* data, std::size_t size) = 0;
    // Flushes the file's data to the disk.
    virtual int Sync(int handle) = 0;
    virtual int Close(int handle) = 0;
    // Replaces `to` by `from` in one step.
    virtual int Rename(const std::string& from, const std::string& to) = 0;
    virtual int Remove(const std::string& path) = 0;
    // Makes the rename itself durable; failures here are not reported (not every file system
    // can flush a folder).
    virtual void SyncFolder(const std::string& folder) = 0;
};

// Writes content as the whole new content of fileName. On failure shows a message with the
// caption "Achtung" naming the file, the step that failed and the system's reason, removes the
// partial new file and returns false; an existing file of that name is then unchanged.
// A symbolic link is followed: the file it points to is replaced, the link stays.
bool SafeWriteFile(const std::string& fileName, std::string_view content, FileOps& fileOps,
                   Prompts& prompts);

}  // namespace kmx::files
