#pragma once
// The command file in memory, for ticks without a file system: absent, present, locked by its
// writer, or failing to be emptied; the test changes Content at any moment (a writer appending
// during a run).

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "control/command_file.h"

namespace kmx::testing {

class MemoryCommandFile final : public control::CommandFileSystem {
public:
    std::optional<std::string> Content;  // nothing: the file is absent
    bool LockedByWriter = false;
    int ReplaceError = 0;  // the error number Replace gives, 0: it works
    bool Open = false;     // held by a tick now (a second open is let through: the guard must
                           // keep a second tick away, not the lock)
    int Opens = 0;
    std::string OpenedName;

    std::unique_ptr<control::LockedFile> OpenLocked(const std::string& fileName) override {
        OpenedName = fileName;
        if (!Content || LockedByWriter) return nullptr;
        ++Opens;
        return std::make_unique<Handle>(*this);
    }

private:
    class Handle final : public control::LockedFile {
    public:
        explicit Handle(MemoryCommandFile& file) : File(file) { File.Open = true; }
        ~Handle() override { File.Open = false; }
        int ReadAll(std::string& content) override {
            content = File.Content.value_or("");
            return 0;
        }
        int Replace(std::string_view content) override {
            if (File.ReplaceError != 0) return File.ReplaceError;
            File.Content = std::string(content);
            return 0;
        }

    private:
        MemoryCommandFile& File;
    };
};

}  // namespace kmx::testing
