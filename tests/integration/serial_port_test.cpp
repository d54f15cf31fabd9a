#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/posix_serial_port.h"
#include "support/device_on_pty.h"

namespace kmx::platform {
namespace {

namespace fs = std::filesystem;

std::string ReadAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

struct TempDir {
    TempDir() {
        std::string pattern = (fs::temp_directory_path() / "kmx-port-XXXXXX").string();
        Path = ::mkdtemp(pattern.data());
    }
    ~TempDir() { fs::remove_all(Path); }
    fs::path Path;
};

TEST(PortDevicePath, MapsTheDialogsNamesAndKeepsEveryOtherNameAsTyped) {
    const std::pair<const char*, const char*> cases[] = {
        {"COM1:", "/dev/ttyS0"},          {"COM9:", "/dev/ttyS8"}, {"com3:", "/dev/ttyS2"},
        {"COM2", "/dev/ttyS1"},           {"COM10:", "COM10:"},    {"COM0:", "COM0:"},
        {"/dev/ttyUSB0", "/dev/ttyUSB0"}, {"COM1:x", "COM1:x"},    {"", ""},
    };
    for (auto [name, path] : cases) EXPECT_EQ(PortDevicePath(name), path) << name;
}

TEST(PosixSerialPort, RefusesEverythingThatIsNoTerminalWithoutTouchingIt) {
    TempDir dir;
    const fs::path file = dir.Path / "COM1:";
    { std::ofstream(file, std::ios::binary) << "measurement data, keep"; }
    const fs::path fifo = dir.Path / "fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const auto fileTime = fs::last_write_time(file);

    for (const std::string& name : {file.string(), dir.Path.string(), (dir.Path / "none").string(),
                                    fifo.string(), std::string("/dev/null")}) {
        PosixSerialPort port;
        EXPECT_FALSE(port.Open(name)) << name;
        EXPECT_FALSE(port.IsOpen());
        EXPECT_EQ(port.Descriptor(), -1);
        EXPECT_NE(port.LastError(), "") << name;
        port.WriteByte(0x84);  // on a closed port: nothing
        EXPECT_FALSE(port.SetBaudRate(38400));
    }
    EXPECT_EQ(ReadAll(file), "measurement data, keep");
    EXPECT_EQ(fs::last_write_time(file), fileTime);
}

TEST(PosixSerialPort, OpensExclusivelyAndGivesThePortBackOnClose) {
    testing::DeviceOnPty device;
    ASSERT_TRUE(device.Ok()) << device.Why();
    PosixSerialPort first;
    ASSERT_TRUE(first.Open(device.Path())) << first.LastError();
    PosixSerialPort second;
    EXPECT_FALSE(second.Open(device.Path()));
    EXPECT_NE(second.LastError(), "");

    first.Close();
    first.Close();  // twice is harmless
    ASSERT_TRUE(second.Open(device.Path())) << second.LastError();
    second.Close();

    // Nothing of the exclusive mode is left on the line after a close.
    const int fd = ::open(device.Path().c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    ASSERT_GE(fd, 0);
    int exclusive = -1;
    ASSERT_EQ(::ioctl(fd, TIOCGEXCL, &exclusive), 0);
    EXPECT_EQ(exclusive, 0);
    // A port that another program holds in exclusive mode is left alone.
    ASSERT_EQ(::ioctl(fd, TIOCEXCL), 0);
    EXPECT_FALSE(first.Open(device.Path()));
    ::ioctl(fd, TIOCNXCL);
    ::close(fd);
}

TEST(PosixSerialPort, SetsRaw8N1At38400Baud) {
    testing::DeviceOnPty device;
    ASSERT_TRUE(device.Ok()) << device.Why();
    PosixSerialPort port;
    ASSERT_TRUE(port.Open(device.Path()));
    EXPECT_FALSE(port.SetBaudRate(12345));
    ASSERT_TRUE(port.SetBaudRate(38400)) << port.LastError();

    termios tio{};
    ASSERT_EQ(::tcgetattr(port.Descriptor(), &tio), 0);
    EXPECT_EQ(::cfgetospeed(&tio), B38400);
    EXPECT_EQ(::cfgetispeed(&tio), B38400);
    EXPECT_EQ(tio.c_cflag & CSIZE, static_cast<tcflag_t>(CS8));
    EXPECT_EQ(tio.c_cflag & (PARENB | CSTOPB | CRTSCTS), 0u);
    EXPECT_EQ(tio.c_cflag & (CREAD | CLOCAL | HUPCL),
              static_cast<tcflag_t>(CREAD | CLOCAL | HUPCL));
    EXPECT_EQ(tio.c_iflag & (IXON | IXOFF | ICRNL | INLCR | IGNCR | ISTRIP | INPCK | BRKINT), 0u);
    EXPECT_EQ(tio.c_oflag & OPOST, 0u);
    EXPECT_EQ(tio.c_lflag & (ICANON | ECHO | ISIG | IEXTEN), 0u);
    EXPECT_EQ(tio.c_cc[VMIN], 0);
    EXPECT_EQ(tio.c_cc[VTIME], 0);
    // A pseudo-terminal has no modem lines: RTS is left alone there.
    EXPECT_EQ(port.Rts(), PosixSerialPort::RtsControl::None);
}

TEST(PosixSerialPort, ReadsWithoutWaitingAndSendsNothingOnceClosed) {
    testing::DeviceOnPty device;
    ASSERT_TRUE(device.Ok()) << device.Why();
    PosixSerialPort port;
    ASSERT_TRUE(port.Open(device.Path()));
    port.SetBaudRate(38400);
    std::uint8_t byte = 0;
    EXPECT_FALSE(port.ReadByte(byte));

    for (std::uint8_t b : {0x84, 0x00, 0x00}) port.WriteByte(b);  // identify
    ASSERT_TRUE(port.WaitReadable(2000));
    std::vector<std::uint8_t> answer;
    while (answer.size() < 3 && port.WaitReadable(2000))
        while (port.ReadByte(byte)) answer.push_back(byte);
    EXPECT_EQ(answer, (std::vector<std::uint8_t>{0x88, 0x01, 0x00}));

    port.Close();
    EXPECT_FALSE(port.ReadByte(byte));
    EXPECT_FALSE(port.WaitReadable(1));
    port.WriteByte(0x90);
    port.WriteByte(0x00);
    port.WriteByte(0x00);
    EXPECT_FALSE(device.WaitForFrames(2, 200));
    EXPECT_EQ(device.Frames().size(), 1u);
}

TEST(PosixSerialPort, NoticesALineThatGoesAwayAndDoesNotHangOnIt) {
    auto device = std::make_unique<testing::DeviceOnPty>();
    ASSERT_TRUE(device->Ok()) << device->Why();
    PosixSerialPort port;
    ASSERT_TRUE(port.Open(device->Path()));
    port.SetBaudRate(38400);
    device->Stop();  // the other end closes

    // The window's receiver reads when the descriptor is readable, and a hung-up line always
    // is: the read must tell it that the line has gone.
    std::uint8_t byte = 0;
    EXPECT_FALSE(port.ReadByte(byte));
    EXPECT_TRUE(port.LineLost());
    EXPECT_FALSE(port.WaitReadable(50));
    for (int i = 0; i < 100; ++i) port.WriteByte(0x84);  // rejected, each given up at once
    EXPECT_NE(port.LastError(), "");
    EXPECT_TRUE(port.IsOpen());  // the caller decides; closing and reopening is the cure
    port.Close();
}

TEST(PosixSerialPort, GivesUpAWriteTheLineDoesNotTake) {
    // A pseudo-terminal whose other end never reads: its queue fills and stays full.
    const int master = ::posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(master, 0);
    ASSERT_EQ(::grantpt(master), 0);
    ASSERT_EQ(::unlockpt(master), 0);
    PosixSerialPort port;
    ASSERT_TRUE(port.Open(::ptsname(master)));
    port.SetBaudRate(38400);
    for (int i = 0; i < 200000; ++i) port.WriteByte(static_cast<std::uint8_t>(i));
    EXPECT_NE(port.LastError(), "");
    EXPECT_FALSE(port.LineLost());
    port.Close();
    ::close(master);
}

// A pseudo-terminal whose other end the test holds: bytes written on `Master` arrive at the port.
struct RawLine {
    RawLine() {
        Master = ::posix_openpt(O_RDWR | O_NOCTTY);
        if (Master >= 0 && ::grantpt(Master) == 0 && ::unlockpt(Master) == 0)
            Path = ::ptsname(Master);
    }
    ~RawLine() {
        if (Master >= 0) ::close(Master);
    }
    void Send(std::initializer_list<std::uint8_t> bytes) const {
        const std::vector<std::uint8_t> data(bytes);
        ASSERT_EQ(::write(Master, data.data(), data.size()), static_cast<ssize_t>(data.size()));
    }
    int Master = -1;
    std::string Path;
};

TEST(PosixSerialPort, AWakeCountLetsAWaitSleepUntilThatManyBytesAreThere) {
    RawLine line;
    ASSERT_FALSE(line.Path.empty());
    PosixSerialPort port;
    ASSERT_TRUE(port.Open(line.Path));
    port.SetWakeCount(3);  // line settings not made yet: left alone
    EXPECT_EQ(port.WakeCount(), 1);
    ASSERT_TRUE(port.SetBaudRate(38400));
    port.SetWakeCount(3);
    EXPECT_EQ(port.WakeCount(), 3);

    // Two bytes of a frame do not wake the wait, and are read all the same.
    line.Send({0x98, 0x12});
    EXPECT_FALSE(port.WaitReadable(30));
    std::uint8_t byte = 0;
    std::vector<std::uint8_t> got;
    while (port.ReadByte(byte)) got.push_back(byte);
    EXPECT_EQ(got, (std::vector<std::uint8_t>{0x98, 0x12}));

    // The rest of the frame is needed now: one byte wakes it.
    port.SetWakeCount(1);
    line.Send({0x03});
    ASSERT_TRUE(port.WaitReadable(2000));
    ASSERT_TRUE(port.ReadByte(byte));
    EXPECT_EQ(byte, 0x03);
    EXPECT_FALSE(port.ReadByte(byte));

    // Three bytes wake a wait for three; a reader that stopped short still gets the rest.
    port.SetWakeCount(3);
    line.Send({0xA4, 0x00, 0x00, 0x9C});
    ASSERT_TRUE(port.WaitReadable(2000));
    got.clear();
    while (port.ReadByte(byte)) got.push_back(byte);
    while (port.ReadByte(byte)) got.push_back(byte);
    EXPECT_EQ(got, (std::vector<std::uint8_t>{0xA4, 0x00, 0x00, 0x9C}));

    // Every open starts from any byte again.
    port.Close();
    ASSERT_TRUE(port.Open(line.Path));
    EXPECT_EQ(port.WakeCount(), 1);
    port.Close();
}

// How the device's bytes come: each byte after a pause (in microseconds) from the one before.
struct Arrival {
    std::uint8_t Byte;
    int PauseUs;
};

// The reader as the device link is one: whole frames are waited for, a frame's rest once its
// start is in.
TEST(PosixSerialPort, AWaitForFramesGetsEveryByteInTimeHoweverTheyCome) {
    constexpr int B = 260;  // one byte's time at 38400 baud
    auto paced = [](std::vector<std::uint8_t> bytes, int firstUs, int everyUs) {
        std::vector<Arrival> out;
        for (std::size_t i = 0; i < bytes.size(); ++i)
            out.push_back({bytes[i], i == 0 ? firstUs : everyUs});
        return out;
    };
    const std::vector<std::uint8_t> frames = {0x98, 0x12, 0x03, 0xA4, 0x00, 0x00,
                                              0x9C, 0x7F, 0x7F, 0x88, 0x01, 0x02};
    struct Case {
        const char* Name;
        std::vector<Arrival> Arrivals;
        bool CommandFirst;
    };
    std::vector<Case> cases = {
        {"a busy line, byte after byte at its pace", paced(frames, 0, B), false},
        {"all at once", paced(frames, 0, 0), false},
        {"a quiet line before each frame", {}, false},
        {"a device slower than the line, pausing inside frames", paced(frames, 0, 3000), false},
        {"the answer to a command", paced(frames, 2000, B), true},
    };
    for (std::size_t i = 0; i < frames.size(); ++i)
        cases[2].Arrivals.push_back({frames[i], i % 3 == 0 ? 20000 : B});

    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        RawLine line;
        ASSERT_FALSE(line.Path.empty());
        PosixSerialPort port;
        ASSERT_TRUE(port.Open(line.Path));
        ASSERT_TRUE(port.SetBaudRate(38400));
        if (c.CommandFirst) {
            const std::uint8_t command[] = {0xC4, 0x12, 0x34};
            port.WriteBytes(command, 3);
        }
        std::thread device([&] {
            for (const Arrival& a : c.Arrivals) {
                std::this_thread::sleep_for(std::chrono::microseconds(a.PauseUs));
                ASSERT_EQ(::write(line.Master, &a.Byte, 1), 1);
            }
        });
        const auto start = std::chrono::steady_clock::now();
        std::vector<std::uint8_t> got;
        while (got.size() < frames.size() &&
               std::chrono::steady_clock::now() - start < std::chrono::seconds(5)) {
            const int wanted = 3 - static_cast<int>(got.size() % 3);
            port.SetWakeCount(wanted);
            if (!port.WaitReadable(1000)) continue;
            // A wait that says the bytes are there never says so early.
            std::size_t taken = 0;
            std::uint8_t byte = 0;
            while (port.ReadByte(byte)) {
                got.push_back(byte);
                ++taken;
            }
            EXPECT_GE(taken, static_cast<std::size_t>(wanted));
        }
        device.join();
        EXPECT_EQ(got, frames);
        // No wait ran out its time with the bytes there: every case takes well under a second.
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(900));
        port.Close();
    }
}

TEST(PosixSerialPort, AWakeCountDoesNotHideALineThatGoesAway) {
    auto line = std::make_unique<RawLine>();
    ASSERT_FALSE(line->Path.empty());
    PosixSerialPort port;
    ASSERT_TRUE(port.Open(line->Path));
    ASSERT_TRUE(port.SetBaudRate(38400));
    port.SetWakeCount(3);
    line.reset();  // the other end closes
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(port.WaitReadable(200));  // waits out its time without spinning
    EXPECT_TRUE(port.LineLost());
    std::uint8_t byte = 0;
    EXPECT_FALSE(port.ReadByte(byte));
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(190));
    port.Close();
}

TEST(PosixSerialPort, ALineThatGoesAwayWhileAFrameIsUnderWayIsNoticedAndKeepsWhatCame) {
    // A hung-up line reads as empty and polls as readable for ever: the byte kept from before
    // must not count as news, or the wait would turn round on the port until its time is up.
    auto line = std::make_unique<RawLine>();
    ASSERT_FALSE(line->Path.empty());
    PosixSerialPort port;
    ASSERT_TRUE(port.Open(line->Path));
    ASSERT_TRUE(port.SetBaudRate(38400));
    port.SetWakeCount(3);
    line->Send({0x84});
    std::thread closer([&line] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        line.reset();  // the other end closes while the wait is on
    });
    EXPECT_FALSE(port.WaitReadable(300));
    closer.join();
    EXPECT_TRUE(port.LineLost());
    std::uint8_t byte = 0;
    ASSERT_TRUE(port.ReadByte(byte));
    EXPECT_EQ(byte, 0x84);
    port.Close();
}

TEST(PosixSerialPort, WritesTheBytesOfACommandInOrder) {
    testing::DeviceOnPty device;
    ASSERT_TRUE(device.Ok()) << device.Why();
    PosixSerialPort port;
    ASSERT_TRUE(port.Open(device.Path()));
    port.SetBaudRate(38400);
    const std::uint8_t frames[] = {0x84, 0x00, 0x00, 0xC4, 0x12, 0x34};  // identify, a command
    port.WriteBytes(frames, 3);
    port.WriteBytes(frames + 3, 3);
    ASSERT_TRUE(device.WaitForFrames(2));
    EXPECT_EQ(device.FrameBytes(),
              (std::vector<device::Frame>{{0x84, 0x00, 0x00}, {0xC4, 0x12, 0x34}}));
    port.Close();
    port.WriteBytes(frames, 3);  // nothing once closed
    EXPECT_FALSE(device.WaitForFrames(3, 200));
}

}  // namespace
}  // namespace kmx::platform
