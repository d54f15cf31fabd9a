#pragma once
// The recorded signal's files on the disk: the FLAC file (libFLAC; mono, 24 bits) and its index
// beside it (files/signal_index.h).
//
// The writer hands every finished FLAC frame straight to the system (no stdio buffer), so a
// killed program leaves a file readable up to its last frame; Sync puts it on the disk. Finish
// gives the file's header its length.

#include <memory>
#include <string>

#include "files/signal_file.h"
#include "files/signal_index.h"

namespace kmx::platform {

// 24-bit samples: full scale is 2^23.
inline constexpr double SignalFullScale = 8388608.0;

// Creates (or replaces) the signal file and its index, the index's header written. Null, with
// the system's reason in error, when either cannot be made.
std::unique_ptr<files::SignalWriter> CreateSignalFiles(const std::string& signalPath,
                                                       const files::SignalIndex& header,
                                                       int& error);

// Reads a signal file from its start. Null, with the reason in error (0: not a FLAC signal),
// when it cannot be opened. A file cut off by a crash reads up to its last whole frame.
std::unique_ptr<files::SignalSource> OpenSignal(const std::string& signalPath, int& error);

// The index beside a signal; nothing when it is missing or unreadable (error set).
std::optional<files::SignalIndex> ReadSignalIndexFile(const std::string& indexPath, int& error);

// Writes the signal at `from` (and its index) whole under `to` (and its index): a signal cut off
// by a crash gets a complete file and an index with its end. Written beside the targets and put
// in place only when complete, so `to` may be `from`. With `counted`, the new index says that
// the data beside it were counted again with that detector. False with the reason in error.
bool CopySignal(const std::string& from, const std::string& to, int& error,
                std::optional<files::SpikeDetection> counted = std::nullopt);

// True when a signal file lies there.
bool SignalExists(const std::string& signalPath);

// The signal files on the disk for the window's commands.
class FlacSignalFiles final : public files::SignalFiles {
public:
    bool Exists(const std::string& signalPath) override { return SignalExists(signalPath); }
    bool Same(const std::string& a, const std::string& b) override;
    bool Copy(const std::string& from, const std::string& to, int& error,
              std::optional<files::SpikeDetection> counted) override {
        return CopySignal(from, to, error, counted);
    }
    bool Move(const std::string& from, const std::string& to, int& error) override;
    std::unique_ptr<files::SignalSource> Open(const std::string& signalPath, int& error) override {
        return OpenSignal(signalPath, error);
    }
    std::optional<files::SignalIndex> ReadIndex(const std::string& signalPath,
                                                int& error) override {
        return ReadSignalIndexFile(files::SignalIndexPathFor(signalPath), error);
    }
};

}  // namespace kmx::platform
