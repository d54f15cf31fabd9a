#include "platform/posix_serial_port.h"

#include <fcntl.h>
#include <linux/serial.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <utility>

namespace kmx::platform {

namespace {

using SteadyClock = std::chrono::steady_clock;

std::string Errno(const char* what) {
    return std::string(what) + ": " + std::strerror(errno);
}

// Rounded up: a wait for the last fraction of a millisecond must still block, not spin.
int MsLeft(SteadyClock::time_point deadline) {
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - SteadyClock::now());
    return left.count() > 0 ? static_cast<int>(left.count()) : 0;
}

void SleepMs(int ms) {
    if (ms <= 0) return;
    timespec ts{ms / 1000, static_cast<long>(ms % 1000) * 1000000L};
    while (nanosleep(&ts, &ts) != 0 && errno == EINTR) {
    }
}

bool BaudConstant(std::uint16_t baud, speed_t& speed) {
    static constexpr std::pair<std::uint16_t, speed_t> rates[] = {
        {50, B50},     {75, B75},       {110, B110},     {134, B134},
        {150, B150},   {200, B200},     {300, B300},     {600, B600},
        {1200, B1200}, {1800, B1800},   {2400, B2400},   {4800, B4800},
        {9600, B9600}, {19200, B19200}, {38400, B38400}, {57600, B57600}};
    for (auto [rate, constant] : rates)
        if (rate == baud) {
            speed = constant;
            return true;
        }
    return false;
}

}  // namespace

std::string PortDevicePath(const std::string& name) {
    // "COMn:" of the hardware dialog, n = 1..9.
    std::string upper;
    for (char c : name) upper += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    const bool colon = upper.size() == 5 && upper[4] == ':';
    if ((upper.size() == 4 || colon) && upper.compare(0, 3, "COM") == 0 && upper[3] >= '1' &&
        upper[3] <= '9')
        return "/dev/ttyS" + std::string(1, static_cast<char>(upper[3] - 1));
    return name;
}

bool PosixSerialPort::Refuse(std::string why) {
    Error = std::move(why);
    if (Fd >= 0) {
        ::close(Fd);
        Fd = -1;
    }
    return false;
}

bool PosixSerialPort::Open(const std::string& name) {
    Close();
    Error.clear();
    const std::string path = PortDevicePath(name);

    // Only a character device can be a terminal; anything else is refused before it is opened.
    struct stat before {};
    if (::stat(path.c_str(), &before) != 0) return Refuse(Errno(path.c_str()));
    if (!S_ISCHR(before.st_mode)) return Refuse(path + ": not a serial device");

    Fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (Fd < 0) return Refuse(Errno(path.c_str()));  // EBUSY: another program holds it
    struct stat after {};
    if (::fstat(Fd, &after) != 0 || !S_ISCHR(after.st_mode) || after.st_rdev != before.st_rdev)
        return Refuse(path + ": changed while being opened");
    if (!::isatty(Fd)) return Refuse(path + ": not a serial device");

    if (::flock(Fd, LOCK_EX | LOCK_NB) != 0) return Refuse(path + ": in use by another program");
#ifdef TIOCGEXCL
    int exclusive = 0;
    if (::ioctl(Fd, TIOCGEXCL, &exclusive) == 0 && exclusive != 0)
        return Refuse(path + ": in use by another program");
#endif
    if (::ioctl(Fd, TIOCEXCL) != 0) return Refuse(Errno("TIOCEXCL"));
    ::tcflush(Fd, TCIOFLUSH);

    const LowLatencyRequest lowLatency = RequestLowLatency(*Driver, Fd);
    LowLatencyOutcome = lowLatency.Outcome;
    SerialFlagsBefore = lowLatency.FlagsBefore;

    Lost = false;
    WriteStalled = false;
    RtsMode = RtsControl::None;
    Rs485Saved = false;
    BufferPos = BufferLen = 0;
    ReadShort = false;
    Configured = false;
    Vmin = Wanted = 1;
    ByteTime = {};
    FirstByteFromPort = false;
    LastEmptied = SteadyClock::now();
    return true;
}

bool PosixSerialPort::SetBaudRate(std::uint16_t baud) {
    if (Fd < 0) return false;
    speed_t speed{};
    if (!BaudConstant(baud, speed)) {
        Error = "unsupported baud rate " + std::to_string(baud);
        return false;
    }
    termios tio{};
    if (::tcgetattr(Fd, &tio) != 0) {
        Error = Errno("tcgetattr");
        return false;
    }
    // Binary: no break, parity, stripping or CR/NL handling on input, no XON/XOFF.
    tio.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR |
                                          ICRNL | IXON | IXOFF | IXANY | INPCK | IGNPAR);
    tio.c_oflag &= ~static_cast<tcflag_t>(OPOST);
    tio.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
    // 8 data bits, no parity, one stop bit, no CTS/RTS flow control, modem status ignored.
    tio.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB | CSTOPB | CRTSCTS);
    tio.c_cflag |= CS8 | CREAD | CLOCAL | HUPCL;
    tio.c_cc[VMIN] = 0;
    tio.c_cc[VTIME] = 0;
    ::cfsetispeed(&tio, speed);
    ::cfsetospeed(&tio, speed);
    if (::tcsetattr(Fd, TCSANOW, &tio) != 0) {
        Error = Errno("tcsetattr");
        return false;
    }
    termios check{};
    if (::tcgetattr(Fd, &check) != 0 || ::cfgetospeed(&check) != speed) {
        Error = "baud rate not taken";
        return false;
    }
    Settings = check;
    Configured = true;
    // Start bit, 8 data bits, stop bit.
    ByteTime = std::chrono::nanoseconds(10'000'000'000LL / baud);
    FirstByteFromPort = false;
    Vmin = Wanted = 1;  // VMIN 0 wakes on any byte, as 1 does

    // DTR up for as long as the port is open (a pseudo-terminal has no modem lines).
    int lines = TIOCM_DTR;
    const bool hasModemLines = ::ioctl(Fd, TIOCMBIS, &lines) == 0;

    // RTS only while sending: the driver's RS-485 direction control, else by hand.
    if (RtsMode == RtsControl::None) {
        serial_rs485 rs485{};
        if (::ioctl(Fd, TIOCGRS485, &rs485) == 0) {
            SavedRs485.assign(reinterpret_cast<unsigned char*>(&rs485),
                              reinterpret_cast<unsigned char*>(&rs485) + sizeof rs485);
            serial_rs485 ours = rs485;
            ours.flags |= SER_RS485_ENABLED | SER_RS485_RTS_ON_SEND;
            ours.flags &= ~static_cast<__u32>(SER_RS485_RTS_AFTER_SEND);
            ours.delay_rts_before_send = 0;
            ours.delay_rts_after_send = 0;
            if (::ioctl(Fd, TIOCSRS485, &ours) == 0) {
                Rs485Saved = true;
                RtsMode = RtsControl::Rs485;
            }
        }
        if (RtsMode == RtsControl::None && hasModemLines) {
            int rts = TIOCM_RTS;
            ::ioctl(Fd, TIOCMBIC, &rts);
            RtsMode = RtsControl::ByWrite;
        }
    }
    return true;
}

void PosixSerialPort::WriteByte(std::uint8_t byte) {
    if (Fd < 0) return;
    if (RtsMode == RtsControl::ByWrite) {
        int rts = TIOCM_RTS;
        ::ioctl(Fd, TIOCMBIS, &rts);
        WriteRaw(&byte, 1);
        ::tcdrain(Fd);
        ::ioctl(Fd, TIOCMBIC, &rts);
    } else {
        WriteRaw(&byte, 1);
    }
}

void PosixSerialPort::WriteBytes(const std::uint8_t* bytes, std::size_t count) {
    if (RtsMode == RtsControl::ByWrite) {
        for (std::size_t i = 0; i < count; ++i) WriteByte(bytes[i]);
        return;
    }
    if (Fd < 0) return;
    WriteRaw(bytes, count);
}

void PosixSerialPort::WriteRaw(const std::uint8_t* bytes, std::size_t count) {
    // One deadline for the bytes of one call: a byte the queue takes resets the stall, as a
    // single byte's write does.
    auto deadline = SteadyClock::now() + std::chrono::milliseconds(WriteTimeoutMs);
    while (count > 0) {
        const ssize_t n = ::write(Fd, bytes, count);
        if (n > 0) {
            WriteStalled = false;
            FirstByteFromPort = true;  // the answer comes when the device gives it
            bytes += n;
            count -= static_cast<std::size_t>(n);
            if (count > 0)
                deadline = SteadyClock::now() + std::chrono::milliseconds(WriteTimeoutMs);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK) {
            // Rejected: not retried. A line that has gone answers EIO.
            Error = Errno("write");
            if (errno == EIO) Lost = true;
            return;
        }
        // Nothing written: the output queue is full. Wait for room, within the deadline.
        const int left = MsLeft(deadline);
        if (WriteStalled || left == 0) {
            WriteStalled = true;
            Error = "write: the line takes no more bytes";
            return;
        }
        pollfd pfd{Fd, POLLOUT, 0};
        ::poll(&pfd, 1, left);
    }
}

int PosixSerialPort::ReadMore() {
    if (BufferPos > 0) {
        std::memmove(Buffer, Buffer + BufferPos, static_cast<std::size_t>(BufferLen - BufferPos));
        BufferLen -= BufferPos;
        BufferPos = 0;
    }
    const auto room = static_cast<ssize_t>(sizeof Buffer) - BufferLen;
    for (;;) {
        const ssize_t n = ::read(Fd, Buffer + BufferLen, static_cast<std::size_t>(room));
        if (n >= 0 && n < room) LastEmptied = SteadyClock::now();
        if (n > 0) {
            BufferLen += static_cast<int>(n);
            ReadShort = n < room;
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else if (n < 0 && errno == EIO) {
            Lost = true;
        }
        return BufferLen;
    }
}

bool PosixSerialPort::Fill() {
    if (BufferPos < BufferLen) return true;
    BufferPos = BufferLen = 0;
    if (ReadShort) {
        // The last read took everything there was: the reader has had it all. What came since
        // is read by the next call (and a wait on the port sees it at once).
        ReadShort = false;
        return false;
    }
    if (ReadMore() > 0) return true;
    if (!Lost) {
        // Nothing to read, or a line that has gone (a hung-up terminal reads as empty too):
        // only the hang-up flag tells them apart.
        pollfd pfd{Fd, POLLIN, 0};
        if (::poll(&pfd, 1, 0) > 0 && (pfd.revents & (POLLHUP | POLLERR | POLLNVAL))) Lost = true;
    }
    return false;
}

bool PosixSerialPort::ReadByte(std::uint8_t& byte) {
    if (Fd < 0 || !Fill()) return false;
    byte = Buffer[BufferPos++];
    return true;
}

bool PosixSerialPort::SleepUntil(SteadyClock::time_point wake, SteadyClock::time_point deadline) {
    if (wake >= deadline) return false;
    const auto pause =
        std::chrono::duration_cast<std::chrono::nanoseconds>(wake - SteadyClock::now());
    if (pause.count() <= 0) return true;
    timespec left{static_cast<time_t>(pause.count() / 1000000000),
                  static_cast<long>(pause.count() % 1000000000)};
    while (::nanosleep(&left, &left) != 0 && errno == EINTR) {
    }
    return true;
}

int PosixSerialPort::PollFor(int count, SteadyClock::time_point deadline) {
    if (Configured && Vmin != count) {
        Settings.c_cc[VMIN] = static_cast<cc_t>(count);
        if (::tcsetattr(Fd, TCSANOW, &Settings) == 0) Vmin = count;
    }
    for (;;) {
        pollfd pfd{Fd, POLLIN, 0};
        const int rc = ::poll(&pfd, 1, MsLeft(deadline));
        if (rc < 0 && errno == EINTR) continue;
        if (rc <= 0) return 0;
        if (pfd.revents & (POLLHUP | POLLERR | POLLNVAL)) {
            // A line that has gone may still hold what came before; once that is taken, a hung-up
            // line reads as empty, and bytes kept from before are no news.
            const int kept = BufferLen - BufferPos;
            if (ReadMore() > kept) return 1;
            LineGone(deadline);
            return -1;
        }
        if (pfd.revents & POLLIN) return 1;
        if (MsLeft(deadline) == 0) return 0;
    }
}

bool PosixSerialPort::LineGone(SteadyClock::time_point deadline) {
    // The descriptor of a line that has gone stays "readable" for ever without a byte.
    Lost = true;
    SleepMs(MsLeft(deadline));
    return false;
}

bool PosixSerialPort::WaitReadable(int timeoutMs) {
    if (Fd >= 0 && BufferPos < BufferLen) return true;
    const auto deadline = SteadyClock::now() + std::chrono::milliseconds(std::max(timeoutMs, 0));
    if (Fd < 0 || Lost) {
        SleepMs(MsLeft(deadline));
        return false;
    }
    if (ByteTime.count() <= 0) return WaitRest(deadline);  // line settings never made

    // Bytes come at the line's pace: those wanted cannot all be there before their time on the
    // wire, counted from when the port was last read empty. Sleeping that long, off the
    // terminal's wait queue, costs one wake-up, where waiting on the terminal costs one per byte
    // (it wakes its reader for every byte that comes, whatever VMIN says). On a busy line the
    // frame is then there whole. Bytes read short of the count are kept for the reader.
    if (!FirstByteFromPort) {
        const auto due = LastEmptied + ByteTime * Wanted;
        if (due > SteadyClock::now() && !SleepUntil(due, deadline)) return WaitRest(deadline);
    }
    int have = ReadMore();
    if (have >= Wanted) return true;
    if (Lost) return LineGone(deadline);
    if (have == 0) {
        // Nothing under way: the first byte is waited for on the port.
        const int woke = PollFor(1, deadline);
        FirstByteFromPort = woke == 0;  // a quiet line stays quiet, likely
        if (woke <= 0) return false;
        have = ReadMore();
        if (have >= Wanted) return true;
        if (Lost) return LineGone(deadline);
    }
    // Part of the count is in: then the time of the rest.
    if (have > 0 && SleepUntil(LastEmptied + ByteTime * (Wanted - have), deadline) &&
        ReadMore() >= Wanted)
        return true;
    return WaitRest(deadline);
}

bool PosixSerialPort::WaitRest(SteadyClock::time_point deadline) {
    // The rest has not come in its time on the wire (or that time is not known): the port wakes
    // the wait when the count is there.
    for (;;) {
        const int missing = std::max(Wanted - (BufferLen - BufferPos), 1);
        if (PollFor(missing, deadline) <= 0) return false;
        if (ReadMore() >= Wanted) return true;
        if (Lost) return LineGone(deadline);
        if (MsLeft(deadline) == 0) return false;
    }
}

void PosixSerialPort::SetWakeCount(int count) {
    if (Fd < 0 || !Configured) return;
    Wanted = std::clamp(count, 1, 255);
}

void PosixSerialPort::RestoreRs485() {
    if (!Rs485Saved) return;
    serial_rs485 rs485{};
    std::memcpy(&rs485, SavedRs485.data(), std::min(SavedRs485.size(), sizeof rs485));
    ::ioctl(Fd, TIOCSRS485, &rs485);
    Rs485Saved = false;
}

void PosixSerialPort::Close() {
    if (Fd >= 0) {
        RestoreRs485();
        if (LowLatencyOutcome == LowLatency::Granted)
            RestoreSerialFlags(*Driver, Fd, SerialFlagsBefore);
        // The exclusive mode outlives the descriptor on a pseudo-terminal: give it back.
        ::ioctl(Fd, TIOCNXCL);
        ::close(Fd);
    }
    Fd = -1;
    Configured = false;
    Vmin = Wanted = 1;
    ByteTime = {};
    ReadShort = false;
    RtsMode = RtsControl::None;
    LowLatencyOutcome = LowLatency::NotOffered;
    BufferPos = BufferLen = 0;
}

}  // namespace kmx::platform
