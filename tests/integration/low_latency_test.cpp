// The low-latency request the serial port makes on every open, against a played driver on a
// real pseudo-terminal: asked once per open, never a reason to refuse the port.
#include <gtest/gtest.h>

#include <vector>

#include "device/device_link.h"
#include "device/event_buffer.h"
#include "device/frame.h"
#include "platform/monotonic_clock.h"
#include "platform/posix_serial_port.h"
#include "platform/serial_driver.h"
#include "support/device_on_pty.h"

namespace kmx::platform {
namespace {

// Checks that every open of PosixSerialPort asks the serial driver once for low latency, that a
// Set on open is undone on close only when it took, and that no answer of the driver keeps the
// port from being opened and used. PlayedDriver stands in for the driver through
// SerialDriverSettings, records the descriptor and flag word of each call, and is set up per case
// to lack the setting, refuse it or ignore it. kOtherFlags are the flags the driver starts with,
// so the tests can see that open and close change only ASYNC_LOW_LATENCY.
constexpr int kOtherFlags = ASYNC_SKIP_TEST | ASYNC_SPD_HI;

// A driver as the test describes it; remembers every change asked of it.
struct PlayedDriver final : SerialDriverSettings {
    // With Offers false, Get fails as for a line without the setting; Refuses makes Set fail;
    // Ignores makes Set succeed but leave State unchanged.
    bool Offers = true;
    bool Refuses = false;
    bool Ignores = false;
    // What Get hands out and what a Set that took replaces.
    serial_struct State{};
    std::vector<int> SetFlags;  // the flag word of every Set, in order
    std::vector<int> Fds;       // the descriptor of every call

    PlayedDriver() {
        State.flags = kOtherFlags;
        State.xmit_fifo_size = 64;
        State.baud_base = 3000000;
    }
    // The descriptor is recorded before Offers is checked, so a failing Get is checked against the
    // port's descriptor as well.
    bool Get(int fd, serial_struct& settings) override {
        Fds.push_back(fd);
        if (!Offers) return false;
        settings = State;
        return true;
    }
    bool Set(int fd, const serial_struct& settings) override {
        Fds.push_back(fd);
        // The flag word is recorded before Refuses is checked, so a refused Set still appears in
        // SetFlags; the "refused" case therefore expects one Set on open.
        SetFlags.push_back(settings.flags);
        if (Refuses) return false;
        // The settings other than the flag word travel unchanged.
        EXPECT_EQ(settings.xmit_fifo_size, 64);
        EXPECT_EQ(settings.baud_base, 3000000);
        if (!Ignores) State = settings;
        return true;
    }
};

// The port is usable: identify goes out and its answer comes back.
bool Identifies(PosixSerialPort& port) {
    MonotonicClock clock;
    device::EventBuffer events;
    device::DeviceLink link(port, clock, events);
    port.SetBaudRate(38400);
    link.SendCommand(device::ChannelIdentify, 0);
    // True only if the identify answer event comes back while WaitForEvent waits.
    return link.WaitForEvent(device::ChannelIdentifyAnswer).has_value();
}

TEST(LowLatency, IsAskedOnceOnEveryOpenAndNoAnswerOfTheDriverRefusesThePort) {
    struct Case {
        const char* Name;
        bool Offers, AlreadyOn, Refuses, Ignores;
        LowLatency Outcome;
        std::vector<int> SetsOnOpen;
        // Only "granted" expects a Set on close: the port puts back only a change it made that
        // took.
        std::vector<int> SetsOnClose;  // after the open's
    };
    const Case cases[] = {
        {"granted",
         true,
         false,
         false,
         false,
         LowLatency::Granted,
         {kOtherFlags | ASYNC_LOW_LATENCY},
         {kOtherFlags}},
        {"no such setting (pty, on-board, CDC)",
         false,
         false,
         false,
         false,
         LowLatency::NotOffered,
         {},
         {}},
        {"already on", true, true, false, false, LowLatency::AlreadyOn, {}, {}},
        {"refused",
         true,
         false,
         true,
         false,
         LowLatency::Refused,
         {kOtherFlags | ASYNC_LOW_LATENCY},
         {}},
        {"ignored",
         true,
         false,
         false,
         true,
         LowLatency::Ignored,
         {kOtherFlags | ASYNC_LOW_LATENCY},
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        // Each case gets its own pseudo-terminal, driver and port.
        testing::DeviceOnPty device;
        ASSERT_TRUE(device.Ok()) << device.Why();
        PlayedDriver driver;
        driver.Offers = c.Offers;
        driver.Refuses = c.Refuses;
        driver.Ignores = c.Ignores;
        if (c.AlreadyOn) driver.State.flags |= ASYNC_LOW_LATENCY;
        PosixSerialPort port(driver);

        // Two opens of the same port show that the request is made on every open and not just the
        // first; the records are cleared so each open is judged on its own calls.
        for (int open = 0; open < 2; ++open) {
            driver.SetFlags.clear();
            driver.Fds.clear();
            ASSERT_TRUE(port.Open(device.Path())) << port.LastError();
            EXPECT_EQ(port.LowLatencyState(), c.Outcome);
            EXPECT_EQ(driver.SetFlags, c.SetsOnOpen);
            for (int fd : driver.Fds) EXPECT_EQ(fd, port.Descriptor());
            EXPECT_TRUE(Identifies(port));

            std::vector<int> expected = c.SetsOnOpen;
            expected.insert(expected.end(), c.SetsOnClose.begin(), c.SetsOnClose.end());
            port.Close();
            EXPECT_EQ(driver.SetFlags, expected) << "open " << open + 1;
            // After a granted open is closed the driver is back at its starting flags; otherwise
            // the second open would find the flag already on and report AlreadyOn.
            if (c.Outcome == LowLatency::Granted) {
                EXPECT_EQ(driver.State.flags, kOtherFlags);
            }
        }
    }
}

TEST(LowLatency, APseudoTerminalHasNoSuchSettingAndOpensAsBefore) {
    testing::DeviceOnPty device;
    ASSERT_TRUE(device.Ok()) << device.Why();
    // Without a played driver the request meets the pseudo-terminal itself, which has no such
    // setting.
    PosixSerialPort port;
    ASSERT_TRUE(port.Open(device.Path())) << port.LastError();
    EXPECT_EQ(port.LowLatencyState(), LowLatency::NotOffered);
    EXPECT_TRUE(Identifies(port));
}

}  // namespace
}  // namespace kmx::platform
