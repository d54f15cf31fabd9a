#pragma once
// The serial port on Linux (termios), on a real serial device or a pseudo-terminal.
//
// Names: "COM1:" to "COM9:" (as the hardware dialog offers them; case and the colon do not
// matter) are the first nine on-board ports /dev/ttyS0 to /dev/ttyS8. Every other name, such as
// /dev/ttyUSB0 or the path kmx-devsim prints, is used as typed.
//
// Open refuses, without writing anything, a name that is no terminal (a missing path, a regular
// file, a directory, /dev/null) and a port that another program holds: the port is opened
// exclusively (TIOCEXCL, which the kernel does not enforce against root, and an flock that it
// does), and a port that someone else already put into exclusive mode is left alone. Input that
// was waiting before the open is discarded, as with a freshly opened port.
//
// Line format (SetBaudRate): the current settings are read and then raw 8N1 at the given rate,
// receiver on, no modem-line or software flow control, no character translation, reads return at
// once (VMIN = VTIME = 0; reads never wait, the descriptor is non-blocking).
//
// Waits (WaitReadable) are for the count of bytes the reader needs (SetWakeCount: the rest of a
// frame). Bytes come at the line's pace, so a wait first sleeps for the wire time of the bytes it
// wants, counted from when the port was last read empty, and then takes them at once: on a busy
// line that is one wake-up per frame, where a sleep on the terminal costs one per byte (the
// kernel wakes a terminal's reader for every byte that comes, whatever VMIN says). When nothing
// came in that time, or a command has just gone out, the first byte is waited for on the port
// and then the time of the rest; what has still not come is waited for on the port with VMIN,
// which the terminal's readiness for poll follows, set to the count. DTR is raised
// and stays up while the port is open (HUPCL drops it on close). RTS is raised only while bytes are
// being sent: by the kernel's RS-485 direction control (TIOCSRS485, RTS on send) where the driver
// has it; otherwise, where the port has modem lines, WriteByte raises RTS itself, waits until the
// byte has left the line (tcdrain) and drops it again; a pseudo-terminal has no lines, and nothing
// is done there.
//
// Low latency: every open asks the driver to hand received bytes on at once (see
// serial_driver.h); a driver without the setting, or one that refuses it, does not fail the open.
// A setting this open changed is put back on close.
//
// Writes: a write that the output queue cannot take yet is retried for up to WriteTimeoutMs;
// a write the system rejects with an error is given up at once (the byte is lost, LastError
// says why). After a give-up for time, later bytes are not waited for until one goes out again,
// so a stuck line cannot freeze the program byte by byte.

#include <termios.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "device/serial_port.h"
#include "platform/serial_driver.h"

namespace kmx::platform {

// The device path for a port name: "COM1:".."COM9:" -> /dev/ttyS0../dev/ttyS8, others as typed.
std::string PortDevicePath(const std::string& name);

class PosixSerialPort final : public device::SerialPort {
public:
    static constexpr int WriteTimeoutMs = 1000;

    PosixSerialPort() = default;
    // With the driver settings of a test instead of the kernel's.
    explicit PosixSerialPort(SerialDriverSettings& driver) : Driver(&driver) {}
    PosixSerialPort(const PosixSerialPort&) = delete;
    PosixSerialPort& operator=(const PosixSerialPort&) = delete;
    ~PosixSerialPort() override { Close(); }

    bool Open(const std::string& name) override;
    bool IsOpen() const override { return Fd >= 0; }
    bool SetBaudRate(std::uint16_t baud) override;
    void WriteByte(std::uint8_t byte) override;
    // One write for all the bytes, unless RTS is raised by hand around each byte.
    void WriteBytes(const std::uint8_t* bytes, std::size_t count) override;
    bool ReadByte(std::uint8_t& byte) override;
    bool WaitReadable(int timeoutMs) override;
    // The count of bytes a wait is for, from 1 to 255. A wait first sleeps for their time on the
    // line; what has not come by then is waited for on the port with the terminal's minimum read
    // count (VMIN, which its readiness for poll follows) set to the count, changed only then. A
    // port whose line settings were never made (see SetBaudRate) waits for any byte.
    void SetWakeCount(int count) override;
    int WakeCount() const { return Wanted; }
    void Close() override;
    int Descriptor() const override { return Fd; }
    bool LineLost() const override { return Lost; }

    // What went wrong last (open refused, write given up), for diagnostics; empty when nothing.
    const std::string& LastError() const { return Error; }

    enum class RtsControl { None, Rs485, ByWrite };
    RtsControl Rts() const { return RtsMode; }

    // What the driver made of the low-latency request of the last open.
    LowLatency LowLatencyState() const { return LowLatencyOutcome; }

private:
    bool Refuse(std::string why);
    bool Fill();
    // Reads what the system holds behind the bytes kept; the count kept then.
    int ReadMore();
    // Sleeps until `wake`, unless that is past the deadline (false).
    bool SleepUntil(std::chrono::steady_clock::time_point wake,
                    std::chrono::steady_clock::time_point deadline);
    // Waits on the port with VMIN at `count`: 1 woken, 0 time up, -1 the line has gone.
    int PollFor(int count, std::chrono::steady_clock::time_point deadline);
    bool WaitRest(std::chrono::steady_clock::time_point deadline);
    // Marks the line lost and waits out the time: false, nothing more comes.
    bool LineGone(std::chrono::steady_clock::time_point deadline);
    void WriteRaw(const std::uint8_t* bytes, std::size_t count);
    void RestoreRs485();

    SerialDriverSettings* Driver = &SystemSerialDriver();
    int Fd = -1;
    bool Lost = false;
    bool WriteStalled = false;
    RtsControl RtsMode = RtsControl::None;
    bool Rs485Saved = false;
    std::vector<unsigned char> SavedRs485;  // the driver's RS-485 settings before ours
    LowLatency LowLatencyOutcome = LowLatency::NotOffered;
    int SerialFlagsBefore = 0;  // put back on close when this open set low latency
    std::string Error;
    // Bytes read from the system but not yet handed out: one read call takes what is there.
    unsigned char Buffer[256] = {};
    int BufferPos = 0;
    int BufferLen = 0;
    // The read that filled the buffer took less than it asked for: the system had nothing more
    // then, so the reader who has emptied the buffer is told so without asking again.
    bool ReadShort = false;
    // The line settings as SetBaudRate made them (Configured), and their minimum read count.
    bool Configured = false;
    termios Settings{};
    int Vmin = 1;    // as the terminal holds it
    int Wanted = 1;  // as the reader asked (SetWakeCount)
    // One byte's time on the line at the rate set (nothing before SetBaudRate).
    std::chrono::nanoseconds ByteTime{};
    // When a read last found the system's queue empty.
    std::chrono::steady_clock::time_point LastEmptied{};
    // The next wait takes its first byte from the port instead of sleeping for the line's time:
    // after a wait that saw no byte at all, and after a command went out (the answer comes when
    // the device gives it).
    bool FirstByteFromPort = false;
};

}  // namespace kmx::platform
