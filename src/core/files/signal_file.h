#pragma once
// The seams to the recorded signal's files (the FLAC codec lives in platform): writing the
// signal and its index while a run records, and reading a signal back for a recount or an
// export.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "files/signal_index.h"

namespace kmx::files {

// A signal being written; its index begins with its header (SignalIndexHeader). Every call returns
// false once a write failed; SystemError then holds the system's reason (errno), and what was
// written before stays readable.
class SignalWriter {
public:
    virtual ~SignalWriter() = default;
    // Samples in full-scale units (clipped to ±1), one channel.
    virtual bool Write(const float* samples, std::size_t count) = 0;
    // Appends lines to the index.
    virtual bool AppendIndex(std::string_view lines) = 0;
    // Puts what was written on the disk.
    virtual bool Sync() = 0;
    // Ends the file (its header gets the length); the writer takes nothing more.
    virtual bool Finish() = 0;
    virtual int SystemError() const = 0;
};

// A signal read from its start, in order.
class SignalSource {
public:
    virtual ~SignalSource() = default;
    virtual double SampleRate() const = 0;
    // Up to `count` further samples into out, in full-scale units; 0 at the end.
    virtual std::size_t Read(float* out, std::size_t count) = 0;
    // Goes to sample `sample` (the next Read starts there); false when the file has no such.
    virtual bool Seek(std::uint64_t sample) = 0;
};

// The signal files as the window's commands reach them: a signal and its index beside a data
// file, found, read, copied and moved as one.
class SignalFiles {
public:
    virtual ~SignalFiles() = default;
    // A signal file lies there.
    virtual bool Exists(const std::string& signalPath) = 0;
    // Both names reach the same file.
    virtual bool Same(const std::string& a, const std::string& b) = 0;
    // The signal at `from` and its index written whole under `to` (a torn one made whole; `to`
    // may be `from`); with `counted`, the index says the data were counted again with it.
    // False with the system's reason in error (0: no signal of this program).
    virtual bool Copy(const std::string& from, const std::string& to, int& error,
                      std::optional<SpikeDetection> counted) = 0;
    // The signal and its index renamed; false with the reason in error.
    virtual bool Move(const std::string& from, const std::string& to, int& error) = 0;
    // Read from its start; null with the reason in error (0: no signal of this program).
    virtual std::unique_ptr<SignalSource> Open(const std::string& signalPath, int& error) = 0;
    // The index beside the signal; nothing with the reason in error.
    virtual std::optional<SignalIndex> ReadIndex(const std::string& signalPath, int& error) = 0;
};

}  // namespace kmx::files
