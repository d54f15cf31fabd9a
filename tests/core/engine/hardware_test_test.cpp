/*
 * Checks TestHardware, which probes for the device on the workspace's port: each attempt opens the
 * port at 38400 baud, sends one identify request and waits about a tenth of a second, for up to
 * HardwareTestAttempts tries (ten in these cases). On an answer it sends a stop, leaves the port
 * open and shows the found message. Otherwise it closes the port, shows the missing message and
 * switches the workspace to simulation. Bench wires the emulated device, fake clock, in-memory
 * port and link together, with the link filling the workspace's event buffer; ScriptedLine swaps
 * the device for a port that delivers only bytes the test injects.
 */
#include "engine/hardware_test.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "hardware/device_model.h"
#include "support/fake_clock.h"
#include "support/fake_serial_port.h"
#include "support/model_serial_port.h"
#include "support/scripted_prompts.h"

namespace kmx::engine {
namespace {

using testing::ScriptedPrompts;

// Copied into std::string so the scripted prompts compare the exact text of each box.
const std::string Found(HardwareFoundMessage);
const std::string Missing(HardwareMissingMessage);
const std::string Busy(PortBusyMessage);
const std::string TestCaption(HardwareTestCaption);
const std::string BusyCaption(PortBusyCaption);

// The emulated hardware on an in-memory line, and the program's side of it.
struct Bench {
    // Choosing the device makes TestHardware probe; a name other than the default shows that the
    // configured port name is the one opened.
    explicit Bench(hardware::DeviceOptions options = {}) : model(std::move(options)) {
        ws.HardwareChoice = HardwareDevice;
        ws.ComPort = "COM3:";
    }
    // The channel of every frame the emulated device received, in arrival order.
    std::vector<int> ChannelsReceived() const {
        std::vector<int> channels;
        for (const auto& frame : model.Frames()) channels.push_back(frame.Channel);
        return channels;
    }

    Workspace ws;
    hardware::DeviceModel model;
    testing::FakeClock clock;
    // Members are built in declaration order, so model and clock exist before the port that refers
    // to them, and the port and ws.Events exist before the link.
    testing::ModelSerialPort port{model, clock};
    device::DeviceLink link{port, clock, ws.Events};
};

TEST(TestHardware, FindsTheHardwareAtTheAttemptItFirstAnswers) {
    struct Case {
        int AnswersFrom;  // identify request the hardware first answers
        bool Found;
        int Opens;
    };
    // The device answers from attempt 1, 3 or 10, which is found; from attempt 11 it is never
    // reached, so the run shows missing after ten opens.
    for (const Case c :
         {Case{1, true, 1}, Case{3, true, 3}, Case{10, true, 10}, Case{11, false, 10}}) {
        hardware::DeviceOptions options;
        options.Fault.IdentifyFrom = c.AnswersFrom;
        Bench bench(options);
        ScriptedPrompts prompts;
        prompts.ExpectMessage(TestCaption, c.Found ? Found : Missing);

        EXPECT_EQ(TestHardware(bench.ws, bench.port, bench.link, prompts), c.Found);

        SCOPED_TRACE(c.AnswersFrom);
        EXPECT_EQ(bench.port.Opens, c.Opens);
        EXPECT_EQ(bench.port.LastName, "COM3:");
        EXPECT_EQ(bench.port.Baud, 38400);
        EXPECT_EQ(bench.port.IsOpen(), c.Found);
        // Each unanswered attempt is closed before the next open, and a found port stays open:
        // answering at 3 gives 3 opens and 2 closes; missing gives 10 opens and 10 closes.
        EXPECT_EQ(bench.port.Closes, c.Found ? c.Opens - 1 : c.Opens);
        // One identify frame per open, then a stop only after an answer.
        std::vector<int> sent(static_cast<std::size_t>(c.Opens), device::ChannelIdentify);
        if (c.Found) sent.push_back(device::ChannelStop);
        EXPECT_EQ(bench.ChannelsReceived(), sent);
        EXPECT_EQ(bench.ws.HardwareChoice, c.Found ? HardwareDevice : SimulationMode);
        // Nothing left over for the first run: neither the answer nor stop's acknowledgement.
        EXPECT_EQ(bench.ws.Events.Occupied(), 0);
    }
}

TEST(TestHardware, EachAttemptWaitsATenthOfASecond) {
    hardware::DeviceOptions options;
    options.Fault.Silent = true;
    Bench bench(options);
    ScriptedPrompts prompts;
    prompts.ExpectMessage(TestCaption, Missing);
    const double startMs = bench.clock.Ms;
    EXPECT_FALSE(TestHardware(bench.ws, bench.port, bench.link, prompts));
    // Ten silent attempts of 100 ms are at least 1000 ms; the upper bound allows each wait to
    // overrun by less than one idle-hook interval.
    EXPECT_GE(bench.clock.Ms - startMs, 1000.0);
    EXPECT_LT(bench.clock.Ms - startMs, 1000.0 + 10 * device::IdleHookIntervalMs);
}

TEST(TestHardware, APortThatWillNotOpenShowsBothMessagesAndFallsBackToSimulation) {
    Bench bench;
    // Every name is refused, so the first open already fails.
    bench.port.CanOpen = [](const std::string&) { return false; };
    ScriptedPrompts prompts;
    // The busy box must come first, then the missing box.
    prompts.ExpectMessage(BusyCaption, Busy).ExpectMessage(TestCaption, Missing);
    EXPECT_FALSE(TestHardware(bench.ws, bench.port, bench.link, prompts));
    EXPECT_EQ(bench.port.Opens, 1);  // no further attempts
    EXPECT_EQ(bench.ws.HardwareChoice, SimulationMode);
    EXPECT_TRUE(bench.model.Frames().empty());
}

TEST(TestHardware, WithoutTheHardwareChosenItOnlyClosesThePort) {
    // A choice of -1 lies outside the known modes and must be handled like simulation: the open
    // port is closed, the choice is kept and no box appears.
    for (std::int32_t choice : {SimulationMode, std::int32_t{-1}}) {
        Bench bench;
        bench.ws.HardwareChoice = choice;
        bench.port.Open("COM1:");
        ScriptedPrompts prompts;  // no box at all
        EXPECT_FALSE(TestHardware(bench.ws, bench.port, bench.link, prompts));
        EXPECT_FALSE(bench.port.IsOpen());
        EXPECT_EQ(bench.port.Opens, 1);
        EXPECT_EQ(bench.ws.HardwareChoice, choice);
        EXPECT_TRUE(bench.model.Frames().empty());
    }
}

// No device behind this port: nothing answers unless the test delivers bytes.
struct ScriptedLine {
    ScriptedLine() { ws.HardwareChoice = HardwareDevice; }
    Workspace ws;
    testing::FakeClock clock;
    testing::FakeSerialPort port{clock};
    device::DeviceLink link{port, clock, ws.Events};
};

TEST(TestHardware, AStaleAnswerInTheBufferIsNotTakenForTheHardware) {
    ScriptedLine line;
    // An answer left in the event buffer before the probe starts must not count as found, so every
    // attempt is still made.
    line.link.StoreEvent(device::ChannelIdentifyAnswer, 0);
    ScriptedPrompts prompts;
    prompts.ExpectMessage(TestCaption, Missing);
    EXPECT_FALSE(TestHardware(line.ws, line.port, line.link, prompts));
    EXPECT_EQ(line.port.Opens, HardwareTestAttempts);
}

TEST(TestHardware, AHalfFrameFromBeforeDoesNotShiftTheAnswer) {
    ScriptedLine line;
    line.port.Open("COM1:");
    // A single stray byte leaves the decoder mid-frame, as the assertion on state 1 confirms.
    line.port.Receive({0xA4});  // the start of a frame, the rest never came
    line.link.SerTimerTimer();
    ASSERT_EQ(line.link.DecoderState(), 1);
    const device::Frame answer = device::EncodeEvent(device::ChannelIdentifyAnswer, 0x0100);
    // The real answer arrives 20 ms later, well inside the first attempt's wait.
    line.port.ReceiveAt(line.clock.Ms + 20.0, {answer.begin(), answer.end()});

    ScriptedPrompts prompts;
    prompts.ExpectMessage(TestCaption, Found);
    EXPECT_TRUE(TestHardware(line.ws, line.port, line.link, prompts));
    // Only six bytes went out, one request and the stop that follows a find, so the leftover byte
    // neither hid the answer nor forced a second attempt.
    EXPECT_EQ(line.port.Written, (std::vector<std::uint8_t>{0x84, 0, 0, 0x90, 0, 0}));
}

}  // namespace
}  // namespace kmx::engine
