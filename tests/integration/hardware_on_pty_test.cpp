// The device link with the real serial port, on a pseudo-terminal, against the emulated hardware.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "device/device_link.h"
#include "engine/hardware_test.h"
#include "engine/workspace.h"
#include "platform/monotonic_clock.h"
#include "platform/posix_serial_port.h"
#include "support/device_on_pty.h"
#include "support/scripted_prompts.h"

namespace kmx::device {
namespace {

using platform::PosixSerialPort;

// Counts the opens and closes of the real port.
class CountingPort final : public SerialPort {
public:
    // Counts every open attempt, including those that fail, so the first test can compare Opens
    // with the number of identify attempts.
    bool Open(const std::string& name) override {
        ++Opens;
        return Port.Open(name);
    }
    bool IsOpen() const override { return Port.IsOpen(); }
    bool SetBaudRate(std::uint16_t baud) override { return Port.SetBaudRate(baud); }
    void WriteByte(std::uint8_t byte) override { Port.WriteByte(byte); }
    bool ReadByte(std::uint8_t& byte) override { return Port.ReadByte(byte); }
    bool WaitReadable(int timeoutMs) override {
        // Counts each blocking wait on the port; the silent-device test uses this to show that
        // waiting blocks rather than spins.
        ++Waits;
        return Port.WaitReadable(timeoutMs);
    }
    void Close() override {
        // Only a close of an open port counts (the bool adds 0 or 1), so closing an already closed
        // port leaves Closes unchanged.
        Closes += Port.IsOpen();
        Port.Close();
    }
    int Descriptor() const override { return Port.Descriptor(); }

    PosixSerialPort Port;
    int Opens = 0;
    int Closes = 0;
    int Waits = 0;
};

// The program's side: a workspace, the real port and clock, and the link.
struct Program {
    engine::Workspace ws;
    CountingPort port;
    platform::MonotonicClock clock;
    // The link takes references to port, clock and ws.Events, so it must stay declared after them:
    // members are constructed in declaration order and destroyed in reverse.
    DeviceLink link{port, clock, ws.Events};

    // Repeats the 0.1 s wait like a run does, within a deadline.
    std::optional<TimedEvent> Await(int channel, int deadlineMs = 5000) {
        // Each WaitForEventWithTime call returns empty after its own short wait, so the loop
        // repeats it until the deadline. With the default 5000 ms that is about fifty 0.1 s waits.
        // The last call may start just before the end and run past it by one wait.
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(deadlineMs);
        while (std::chrono::steady_clock::now() < end)
            if (auto event = link.WaitForEventWithTime(channel)) return event;
        return std::nullopt;
    }
};

// These are the exact bytes the emulated device is expected to log for an identify request and for
// the stop command.
const Frame Identify{0x84, 0x00, 0x00};
const Frame Stop{0x90, 0x00, 0x00};

TEST(HardwareOnPty, TheHardwareTestFindsTheDeviceWhenItAnswersAndOnlyThen) {
    struct Case {
        const char* Name;
        int AnswersFrom;
        bool Silent;
        bool Found;
        int Attempts;
    };
    // Worked case: answering from the third attempt gives Opens 3 and Closes 2, because the port
    // that found the device stays open. A silent device gives 10 opens and 10 closes, and the
    // choice falls back to simulation.
    const Case cases[] = {
        {"answers", 1, false, true, 1},
        {"answers from the third attempt", 3, false, true, 3},
        {"silent", 1, true, false, 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        hardware::DeviceOptions options;
        options.Fault.IdentifyFrom = c.AnswersFrom;
        options.Fault.Silent = c.Silent;
        testing::DeviceOnPty device(options);
        ASSERT_TRUE(device.Ok()) << device.Why();
        Program program;
        program.ws.HardwareChoice = engine::HardwareDevice;
        program.ws.ComPort = device.Path();
        testing::ScriptedPrompts prompts;
        prompts.ExpectMessage(
            std::string(engine::HardwareTestCaption),
            std::string(c.Found ? engine::HardwareFoundMessage : engine::HardwareMissingMessage));

        EXPECT_EQ(engine::TestHardware(program.ws, program.port, program.link, prompts), c.Found);

        EXPECT_EQ(program.port.Opens, c.Attempts);
        EXPECT_EQ(program.port.Closes, c.Found ? c.Attempts - 1 : c.Attempts);
        EXPECT_EQ(program.port.IsOpen(), c.Found);
        EXPECT_EQ(program.ws.HardwareChoice,
                  c.Found ? engine::HardwareDevice : engine::SimulationMode);
        // Each attempt logs one Identify, and a found device is then sent Stop. For example, three
        // attempts give Identify, Identify, Identify, Stop.
        std::vector<Frame> expected(static_cast<std::size_t>(c.Attempts), Identify);
        if (c.Found) expected.push_back(Stop);
        // The device side records frames on its own, so the test waits for the expected count
        // before comparing the bytes.
        EXPECT_TRUE(device.WaitForFrames(expected.size()));
        EXPECT_EQ(device.FrameBytes(), expected);
    }
}

TEST(HardwareOnPty, AWaitForASilentDeviceBlocksOnThePortInsteadOfSpinning) {
    hardware::DeviceOptions options;
    options.Fault.Silent = true;
    testing::DeviceOnPty device(options);
    ASSERT_TRUE(device.Ok()) << device.Why();
    Program program;
    ASSERT_TRUE(program.port.Open(device.Path()));
    program.port.SetBaudRate(engine::HardwareBaudRate);
    int hooks = 0;
    program.link.SetIdleHook([&] { ++hooks; });
    for (int i = 0; i < 3; ++i) EXPECT_FALSE(program.link.WaitForEvent(ChannelAck));
    // 0.1 s each, in slices of at most IdleHookIntervalMs: a handful of blocking waits, each
    // followed by the idle hook.
    EXPECT_LE(program.port.Waits, 3 * (100 / IdleHookIntervalMs + 2));
    EXPECT_GE(program.port.Waits, 3);
    // The idle hook runs once after every blocking wait, so the two counts must match exactly.
    EXPECT_EQ(hooks, program.port.Waits);
}

TEST(HardwareOnPty, ARegularFileAsPortIsRefusedAndLeftAsItWas) {
    // A plain file stands where the port is expected. The test expects the port-busy message
    // before the hardware-missing one, and expects the file's four bytes to be left untouched.
    const std::string path = ::testing::TempDir() + "kmx-not-a-port.txt";
    {
        std::FILE* f = std::fopen(path.c_str(), "wb");
        std::fputs("keep", f);
        std::fclose(f);
    }
    Program program;
    program.ws.HardwareChoice = engine::HardwareDevice;
    program.ws.ComPort = path;
    testing::ScriptedPrompts prompts;
    prompts
        .ExpectMessage(std::string(engine::PortBusyCaption), std::string(engine::PortBusyMessage))
        .ExpectMessage(std::string(engine::HardwareTestCaption),
                       std::string(engine::HardwareMissingMessage));
    EXPECT_FALSE(engine::TestHardware(program.ws, program.port, program.link, prompts));
    EXPECT_EQ(program.ws.HardwareChoice, engine::SimulationMode);
    // The buffer is zeroed so that the four bytes read form a terminated string for EXPECT_STREQ.
    // Reading up to 16 bytes also catches any bytes appended to the file.
    char text[16] = {};
    std::FILE* f = std::fopen(path.c_str(), "rb");
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(std::fread(text, 1, sizeof text, f), 4u);
    std::fclose(f);
    EXPECT_STREQ(text, "keep");
    std::remove(path.c_str());
}

TEST(HardwareOnPty, CommandsReachTheDeviceByteForByteAndAreAcknowledged) {
    testing::DeviceOnPty device;
    ASSERT_TRUE(device.Ok()) << device.Why();
    Program program;
    ASSERT_TRUE(program.port.Open(device.Path()));
    program.port.SetBaudRate(engine::HardwareBaudRate);
    // Each command must yield exactly one frame, in order, and one acknowledgement. The values
    // cover zero, the maximum and single high or low bits.
    const std::vector<std::pair<int, std::uint16_t>> commands = {
        {16, 2048}, {25, 0xFFFF}, {17, 0x0080}, {17, 0x8000}, {30, 0}};
    for (auto [channel, value] : commands) {
        program.link.SendCommand(channel, value);
        EXPECT_TRUE(program.Await(ChannelAck)) << channel;
    }
    EXPECT_EQ(device.FrameBytes(), (std::vector<Frame>{{0xC0, 0x08, 0x00},
                                                       {0xE7, 0x7F, 0x7F},
                                                       {0xC6, 0x00, 0x00},
                                                       {0xC5, 0x00, 0x00},
                                                       {0xF8, 0x00, 0x00}}));
    // Each Await consumes the acknowledgement it returns, so none remain after the five commands
    // have been acknowledged one by one.
    EXPECT_EQ(program.link.CountEvents(ChannelAck), 0);
}

TEST(HardwareOnPty, TheExchangesOfARunArriveInTheirOrder) {
    hardware::DeviceOptions options;
    options.PlayMs = 30.0;
    testing::DeviceOnPty device(options);
    ASSERT_TRUE(device.Ok()) << device.Why();
    Program program;
    ASSERT_TRUE(program.port.Open(device.Path()));
    program.port.SetBaudRate(engine::HardwareBaudRate);
    Program& p = program;

    // The default stimulus, as it is programmed at the first point of a run.
    const std::pair<int, std::uint16_t> point[] = {
        {16, 2048}, {17, 1285}, {18, 25}, {19, 200}, {20, 300}, {21, 200}, {22, 5000},
        {24, 2048}, {25, 0},    {26, 25}, {27, 200}, {28, 300}, {29, 200}, {30, 0}};
    for (auto [channel, value] : point) {
        p.link.SendCommand(channel, value);
        ASSERT_TRUE(p.Await(ChannelAck));
    }
    // This drops what arrived while the point was being programmed, so the later counts up to the
    // end stamp see only events of the run.
    p.link.ClearEvents();
    p.link.SendCommand(ChannelStart, 0);
    ASSERT_TRUE(p.Await(ChannelAck));
    const auto firstEnd = p.Await(ChannelWindowEnd);
    ASSERT_TRUE(firstEnd);
    const auto ready = p.Await(ChannelReady);
    ASSERT_TRUE(ready);
    p.link.SendCommand(18, 25000);  // the next point: start delay 5000 ms
    ASSERT_TRUE(p.Await(ChannelAck));
    const auto end = p.Await(ChannelWindowEnd);
    ASSERT_TRUE(end);
    // The stamps must increase: the end of the first window, then ready, then the end of the
    // second window.
    EXPECT_LT(firstEnd->Stamp, ready->Stamp);
    EXPECT_LT(ready->Stamp, end->Stamp);
    // The response of the default point: 1 to 10 spikes, all before its end of window, and the
    // time bases of its 1075 ms.
    const int spikes = p.link.CountEventsUpTo(ChannelSpike, end->Stamp);
    EXPECT_GE(spikes, 1);
    EXPECT_LE(spikes, 10);
    EXPECT_EQ(p.link.CountEventsUpTo(ChannelTimeBase, end->Stamp), 4);
    p.link.SendCommand(ChannelStop, 0);
    ASSERT_TRUE(p.Await(ChannelAck));
    const std::vector<int> channels = device.Channels();
    // Fourteen programming commands, then start, the channel 18 command of the next point, and
    // stop: 17 commands in the order sent.
    ASSERT_EQ(channels.size(), 14u + 3u);
    EXPECT_EQ(channels[14], ChannelStart);
    EXPECT_EQ(channels[15], 18);
    EXPECT_EQ(channels.back(), ChannelStop);
}

TEST(HardwareOnPty, ALostOrExtraByteOnTheLineCostsAtMostOneAcknowledgement) {
    struct Case {
        const char* Name;
        std::vector<long long> Drop, Extra;
        bool FirstAcknowledged;
    };
    // In both cases the later commands must still be acknowledged. This shows that the link
    // resynchronises after at most one lost acknowledgement.
    const Case cases[] = {
        {"lost byte", {3}, {}, false},  // the last byte of the first acknowledgement
        {"extra byte", {}, {3}, true},  // a 0x00 after it
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        hardware::DeviceOptions options;
        options.Fault.DropByte = c.Drop;
        options.Fault.ExtraByte = c.Extra;
        testing::DeviceOnPty device(options);
        ASSERT_TRUE(device.Ok()) << device.Why();
        Program program;
        ASSERT_TRUE(program.port.Open(device.Path()));
        program.port.SetBaudRate(engine::HardwareBaudRate);
        program.link.SendCommand(16, 2048);
        // The short 300 ms deadline keeps the lost-byte case from waiting the full default for an
        // acknowledgement that never comes.
        EXPECT_EQ(program.Await(ChannelAck, 300).has_value(), c.FirstAcknowledged);
        for (int channel = 17; channel <= 22; ++channel) {
            program.link.SendCommand(channel, 100);
            EXPECT_TRUE(program.Await(ChannelAck)) << channel;
        }
    }
}

TEST(HardwareOnPty, AFloodOverTheBufferEmptiesItAndSendsStop) {
    hardware::DeviceOptions options;
    options.Fault.FloodAfterFrame = 1;
    testing::DeviceOnPty device(options);
    ASSERT_TRUE(device.Ok()) << device.Why();
    Program program;
    ASSERT_TRUE(program.port.Open(device.Path()));
    program.port.SetBaudRate(engine::HardwareBaudRate);
    program.link.SendCommand(ChannelIdentify, 0);
    // The idle receiver at work: decode whatever comes until the device has got the stop.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (device.Frames().size() < 2 && std::chrono::steady_clock::now() < end) {
        program.port.WaitReadable(10);
        program.link.SerTimerTimer();
    }
    ASSERT_EQ(device.FrameBytes(), (std::vector<Frame>{Identify, Stop}));
    // The 10001st event found the buffer full: emptied, the event lost, stop sent.
    EXPECT_LT(program.ws.Events.Occupied(), 10);
}

TEST(HardwareOnPty, AnEventAboveChannel11StopsTheDevice) {
    hardware::DeviceOptions options;
    // After the device's first frame it emits an event on channel 12. The test sees the identify
    // answer and that event arrive, then expects the link to have sent Stop.
    options.Fault.Channel12AfterFrame = {1};
    testing::DeviceOnPty device(options);
    ASSERT_TRUE(device.Ok()) << device.Why();
    Program program;
    ASSERT_TRUE(program.port.Open(device.Path()));
    program.port.SetBaudRate(engine::HardwareBaudRate);
    program.link.SendCommand(ChannelIdentify, 0);
    ASSERT_TRUE(program.Await(ChannelIdentifyAnswer));
    // Channel 12 events still reach the event list, so Await can return one before the device logs
    // the stop.
    ASSERT_TRUE(program.Await(12));
    EXPECT_TRUE(device.WaitForFrames(2));
    EXPECT_EQ(device.FrameBytes(), (std::vector<Frame>{Identify, Stop}));
}

}  // namespace
}  // namespace kmx::device
