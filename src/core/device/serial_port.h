#pragma once
// Byte access to the serial port that connects the stimulus hardware. There is at most one open
// port in the program; the window owns the real one, tests put an in-memory one here.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "common/text.h"

namespace kmx::device {

// What a port that plays the stimulus through an audio interface tells about its output: the
// sample rate and the level in dB of a full-scale sine.
struct AudioPlayback {
    double SampleRate = 0.0;
    double FullScaleDb = 0.0;
};

class SerialPort {
public:
    virtual ~SerialPort() = default;

    // Opens the port by the name the user chose ("COM1:" or a device path). False when the port
    // does not exist, is no serial device, or is in use by another program.
    virtual bool Open(const std::string& name) = 0;
    virtual bool IsOpen() const = 0;
    // Baud rate and line format (8 data bits, no parity, one stop bit, raw). False on a closed
    // port or a rate the port cannot run at; nobody has ever acted on the result.
    virtual bool SetBaudRate(std::uint16_t baud) = 0;
    // Sends one byte; does nothing on a closed port.
    virtual void WriteByte(std::uint8_t byte) = 0;
    // Sends the bytes in order, as WriteByte does each; a port may hand them to the system at
    // once. The bytes on the line and their timing are those of WriteByte.
    virtual void WriteBytes(const std::uint8_t* bytes, std::size_t count) {
        for (std::size_t i = 0; i < count; ++i) WriteByte(bytes[i]);
    }
    // Takes one received byte if one is there. Never waits; false on a closed port.
    virtual bool ReadByte(std::uint8_t& byte) = 0;
    // Blocks until a byte is readable or timeoutMs have passed; true when a byte is readable.
    // On a closed port (or one whose line has gone) it waits out the time and returns false, so
    // that a caller's wait loop never spins.
    virtual bool WaitReadable(int timeoutMs) = 0;
    // Fewer than `count` received bytes are of no use to the reader (the rest of a frame is still
    // on its way): a port may then let WaitReadable, and the readability of its descriptor, wait
    // until `count` bytes are there. A line that has gone is reported at once all the same, and
    // ReadByte still takes whatever is there. 1 (the start) is any byte.
    virtual void SetWakeCount(int count) { (void)count; }
    // Closes the port if one is open; harmless when none is.
    virtual void Close() = 0;
    // The descriptor to watch for readability (the window hooks it into its event loop), -1 when
    // closed. It changes with every open.
    virtual int Descriptor() const = 0;
    // True once the line has gone away under an open port (an adapter pulled out, the other end
    // of a pseudo-terminal closed). Reading gives nothing from then on; close and reopen.
    virtual bool LineLost() const { return false; }
    // Why the line went, where the port knows (the device in software: the server's buffer size
    // or rate changed under the run, a wire taken off); empty otherwise.
    virtual Text LineLostReason() const { return {}; }
    // Why the last Open failed, for the user, where the port knows more than the hardware
    // test's own message says (the device in software: no JACK server, a port missing); empty
    // otherwise.
    virtual Text OpenFailure() const { return {}; }
    // What the user should know about a port that opened (the device in software: its tones and
    // its spikes on two sound cards whose clocks drift apart); empty when nothing.
    virtual Text OpenWarning() const { return {}; }
    // Set while the port plays through an audio interface (the device in software): a run then
    // first checks that every point fits its output. None on a serial port.
    virtual std::optional<AudioPlayback> Playback() const { return std::nullopt; }
};

}  // namespace kmx::device
