#pragma once
// The seams to the recorded signal's files (the FLAC codec lives in platform): writing the
// signal and its index while a run records, and reading a signal back for a recount or an
// export.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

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

}  // namespace kmx::files
