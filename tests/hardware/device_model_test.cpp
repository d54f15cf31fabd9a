/*
 * Drives the simulated device the way the program does from its side of the line. Line turns each
 * command into bytes and gives them to the model at an explicit time. It then drains what the
 * model has sent up to a later time and regroups that into three-byte events. Because every call
 * carries its own time, each test fixes when commands arrive and then asks what the device has
 * said by a given moment. The cases cover identify and acks, the play cycle of window ends and
 * readies, spike reports, byte pacing, injected faults, framing and seeding.
 */
#include "hardware/device_model.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace kmx::hardware {
namespace {

using device::FrameContent;
using Bytes = std::vector<std::uint8_t>;

// The program's side of the line, written plainly: commands in, events out by position.
struct Line {
    explicit Line(DeviceOptions options = {}) : Model(std::move(options)) {}

    // All bytes of one command reach the model at the same atMs. Only with Pace set does the model
    // spread them out, which is why a command sent at 10 ms counts as in three byte times later.
    void Send(int channel, std::uint16_t value, double atMs) {
        for (std::uint8_t byte : device::EncodeCommand(channel, value)) Model.Receive(byte, atMs);
    }
    Bytes BytesUntil(double atMs) {
        Bytes bytes;
        Model.TakeOutput(atMs, bytes);
        return bytes;
    }
    // Bytes are grouped strictly three by three in arrival order, without looking at the header
    // bit. A left-over one or two bytes wait in Pending for the next call, so a dropped or extra
    // byte shifts every later event; the byte fault test reads raw bytes for that reason.
    std::vector<FrameContent> EventsUntil(double atMs) {
        std::vector<FrameContent> events;
        for (std::uint8_t byte : BytesUntil(atMs)) {
            Pending.push_back(byte);
            if (Pending.size() == 3) {
                events.push_back(device::DecodeEvent(Pending[0], Pending[1], Pending[2]));
                Pending.clear();
            }
        }
        return events;
    }
    std::vector<int> ChannelsUntil(double atMs) {
        std::vector<int> channels;
        for (const auto& event : EventsUntil(atMs)) channels.push_back(event.Channel);
        return channels;
    }

    DeviceModel Model;
    Bytes Pending;
};

DeviceOptions Playing(double playMs) {
    DeviceOptions options;
    options.PlayMs = playMs;
    return options;
}

// Drops the spike and time-base events of a window report, keeping the protocol events.
std::vector<int> WithoutResponse(const std::vector<int>& channels) {
    std::vector<int> kept;
    for (int channel : channels)
        if (channel != device::ChannelSpike && channel != device::ChannelTimeBase)
            kept.push_back(channel);
    return kept;
}

// Each of the fifteen parameter commands on channels 16 to 30 gets one ack and has its value kept
// in Loaded at its own channel. Of the other channels only 4 gets an ack, yet all 23 frames are
// logged.
TEST(DeviceModel, AnswersIdentifyAcknowledgesParameterCommandsAndIgnoresTheRest) {
    Line line;
    line.Send(1, 0, 0.0);
    EXPECT_EQ(line.EventsUntil(0.0), (std::vector<FrameContent>{{2, IdentifyAnswerValue}}));
    for (int channel = 16; channel <= 30; ++channel)
        line.Send(channel, static_cast<std::uint16_t>(channel * 1000 + 0x8080), 1.0);
    EXPECT_EQ(line.ChannelsUntil(1.0), std::vector<int>(15, device::ChannelAck));
    EXPECT_EQ(line.Model.Loaded()[16], 16 * 1000 + 0x8080);
    EXPECT_EQ(line.Model.Loaded()[30], 30 * 1000 + 0x8080);
    for (int channel : {0, 2, 5, 9, 15, 31}) line.Send(channel, 0, 2.0);
    line.Send(4, 0, 3.0);
    EXPECT_EQ(line.ChannelsUntil(10000.0), std::vector<int>{device::ChannelAck});
    EXPECT_EQ(line.Model.Frames().size(), 23u);
    EXPECT_EQ(line.Model.Frames()[1].Bytes, (device::Frame{0xC1, 0x3F, 0x00}));  // 0xBF00
}

// Start at 1 ms brings, after the two acks, a window end (7) and at once a ready (5), which plays
// the value loaded before it. A value loaded during the 50 ms play is only acked until 51 ms, when
// the next ready plays it.
TEST(DeviceModel, StartAcknowledgesEndsAWindowAndPlaysPointAfterPointUntilStop) {
    Line line(Playing(50.0));
    line.Send(16, 100, 0.0);
    line.Send(3, 0, 1.0);
    EXPECT_EQ(WithoutResponse(line.ChannelsUntil(1.0)), (std::vector<int>{9, 9, 7, 5}));
    EXPECT_EQ(line.Model.LastPlayed()[16], 100);
    line.Send(16, 200, 2.0);  // the next point, loaded while this one plays
    EXPECT_EQ(line.ChannelsUntil(50.9), std::vector<int>{9});
    // The window ends, and since the next point is loaded, its ready follows at once.
    EXPECT_EQ(WithoutResponse(line.ChannelsUntil(51.0)), (std::vector<int>{7, 5}));
    EXPECT_EQ(line.Model.LastPlayed()[16], 200);
    line.Send(4, 0, 60.0);
    EXPECT_EQ(line.ChannelsUntil(60.0), std::vector<int>{9});
    EXPECT_TRUE(line.ChannelsUntil(100000.0).empty());
    EXPECT_FALSE(line.Model.Running());
    EXPECT_FALSE(line.Model.NextDueMs());
}

// The last load, at 7.9 ms, is acked at once. A ready that is absent at 12.8 ms but present at
// 12.9 ms puts the settle time in (4.9, 5.0] ms. Each ack restarts the wait: one begun by the 1 ms
// load would have ended near 6 ms, before the last load came.
TEST(DeviceModel, TheNextReadyWaitsUntilTheProgramHasLoadedTheNextPoint) {
    // Play time 0: the window ends at once, but the ready waits for the line to be quiet for the
    // settle time after the last acknowledgement, so no half-loaded point is played.
    Line line(Playing(0.0));
    line.Send(3, 0, 0.0);
    line.ChannelsUntil(0.0);
    line.Send(16, 1, 1.0);
    line.Send(17, 2, 3.0);
    line.Send(18, 3, 7.9);
    EXPECT_EQ(WithoutResponse(line.ChannelsUntil(12.8)), (std::vector<int>{9, 9, 9}));
    EXPECT_EQ(WithoutResponse(line.ChannelsUntil(12.9)), (std::vector<int>{5, 7}));
    EXPECT_EQ(line.Model.LastPlayed()[18], 3);
}

// The first ready comes on the start at 0 ms and the next ones P + max(P, IdleReadyMs) apart. Ten
// of them fall at zero to nine periods, so a read up to 1 ms short of ten periods catches exactly
// ten.
TEST(DeviceModel, WithoutNewCommandsThePointsComeOnePlayTimeApartAtLeastIdleReadyMs) {
    for (double playMs : {0.0, 30.0, 250.0}) {
        Line line(Playing(playMs));
        line.Send(3, 0, 0.0);
        const double periodMs = playMs + std::max(playMs, DeviceOptions{}.IdleReadyMs);
        const double spanMs = 10 * periodMs;
        int readies = 0;
        for (int channel : line.ChannelsUntil(spanMs - 1.0)) readies += channel == 5;
        EXPECT_EQ(readies, 10) << playMs;
        EXPECT_EQ(line.Model.PointsStarted(), 10);
    }
}

// T4 counts 0.2 ms steps, so 15000 is 3000 ms. The start's own events are read away at 0 ms,
// leaving only the report that comes when the 10 ms play ends.
TEST(DeviceModel, ReportsEachSpikeAfterTheTimeBaseOfIts256Milliseconds) {
    // A long tone: spikes up to 3 s into the window.
    DeviceOptions options = Playing(10.0);
    options.Response = ResponseKind::Neuron;
    options.Neuron.SpontaneousPerS = 40.0;
    Line line(options);
    line.Send(22, 15000, 0.0);  // T4 of sine 1: 3000 ms
    line.Send(3, 0, 0.0);
    line.EventsUntil(0.0);
    const std::vector<FrameContent> report = line.EventsUntil(10.0);
    ASSERT_EQ(report.back().Channel, device::ChannelWindowEnd);

    // Times as the program forms them: low 8 bits from the spike, the rest from the last time base.
    std::vector<SpikeBin> times;
    // A time base N sets the offset to N * 256 ms. A spike value holds its time within that block
    // in its high byte and its count in its low byte: after base 11, the value 44 * 256 + 1 is one
    // spike at 2860 ms.
    int offset = 0;
    std::vector<int> bases;
    for (const FrameContent& event : report) {
        if (event.Channel == device::ChannelTimeBase) {
            offset = event.Value * 256;
            bases.push_back(event.Value);
        }
        if (event.Channel == device::ChannelSpike)
            times.push_back({(event.Value >> 8) + offset, event.Value & 255});
    }
    EXPECT_EQ(times, line.Model.LastResponse());
    EXPECT_GT(times.size(), 50u);
    EXPECT_GT(times.back().TimeMs, 2800);
    EXPECT_EQ(bases, (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}));  // 3000 ms window
}

// With 9 * ByteMs near 2.34 ms, one byte takes about 0.26 ms. The reply's first byte is complete
// one byte time after the command is in, seven more arrive by nine byte times, and the ninth just
// after.
TEST(DeviceModel, PacedBytesTakeTheirTimeOnTheLineInBothDirections) {
    DeviceOptions options = Playing(1000.0);
    options.Pace = true;
    Line line(options);
    line.Send(3, 0, 10.0);  // in at 10.78 ms; ack, end of window, ready: 9 bytes, 2.34 ms
    const double inMs = 10.0 + 3 * ByteMs;
    EXPECT_TRUE(line.BytesUntil(inMs - 0.01).empty());
    EXPECT_EQ(line.BytesUntil(inMs + 1 * ByteMs + 0.001).size(), 1u);
    EXPECT_EQ(line.BytesUntil(inMs + 9 * ByteMs - 0.001).size(), 7u);
    EXPECT_EQ(line.BytesUntil(inMs + 9 * ByteMs + 0.001).size(), 1u);
    EXPECT_NEAR(9 * ByteMs, 2.34, 0.005);
}

// Frames count from 1. A 500 ms late ack on frame 2 falls past the 100 ms read, and event 12
// follows frame 2's ack. Answering identify only from frame 2 on leaves the identify at frame 1
// unanswered.
TEST(DeviceModel, InjectsTheFaultsItIsAskedFor) {
    struct Case {
        const char* Name;
        Faults Fault;
        std::vector<FrameContent> Expected;  // after identify, then two commands at 1 and 2 ms
    };
    Faults noAck;
    noAck.NoAck = {1};
    Faults event12;
    event12.Channel12AfterFrame = {2};
    Faults silent;
    silent.Silent = true;
    Faults identifyLate;
    identifyLate.IdentifyFrom = 2;
    Faults lateAck;
    lateAck.LateAck = {{2, 500.0}};
    const std::vector<Case> cases = {
        {"none", {}, {{2, IdentifyAnswerValue}, {9, 0}, {9, 0}}},
        {"no ack", noAck, {{2, IdentifyAnswerValue}, {9, 0}}},
        {"late ack", lateAck, {{2, IdentifyAnswerValue}, {9, 0}}},
        {"event 12", event12, {{2, IdentifyAnswerValue}, {9, 0}, {12, 0}, {9, 0}}},
        {"silent", silent, {}},
        {"identify from 2", identifyLate, {{9, 0}, {9, 0}}},
    };
    for (const Case& c : cases) {
        DeviceOptions options;
        options.Fault = c.Fault;
        Line line(options);
        line.Send(1, 0, 0.0);
        line.Send(16, 5, 1.0);
        line.Send(17, 6, 2.0);
        EXPECT_EQ(line.EventsUntil(100.0), c.Expected) << c.Name;
        EXPECT_EQ(line.Model.Frames().size(), 3u) << c.Name;  // every frame is logged
    }
}

TEST(DeviceModel, ALateAckComesAfterItsDelay) {
    DeviceOptions options;
    options.Fault.LateAck = {{1, 150.0}};
    Line line(options);
    line.Send(16, 5, 10.0);
    EXPECT_TRUE(line.EventsUntil(159.9).empty());
    EXPECT_EQ(line.EventsUntil(160.0), (std::vector<FrameContent>{{9, 0}}));
}

// Positions count from 1 over the model's own output, and an extra byte is a 0x00 put after its
// position. Dropping 2 removes 0x01; drop 1 with extra 3 removes 0x88 and adds 0x00 after the
// original third byte.
TEST(DeviceModel, DropsOrAddsBytesOnTheWayOut) {
    const Bytes answer = {0x88, 0x01, 0x00};  // identify answer, value 0x0100
    struct Case {
        std::vector<long long> Drop, Extra;
        Bytes Wire;
    };
    const Case cases[] = {
        {{}, {}, answer},
        {{2}, {}, {0x88, 0x00}},
        {{}, {1}, {0x88, 0x00, 0x01, 0x00}},
        {{1}, {3}, {0x01, 0x00, 0x00}},
    };
    for (const Case& c : cases) {
        DeviceOptions options;
        options.Fault.DropByte = c.Drop;
        options.Fault.ExtraByte = c.Extra;
        Line line(options);
        line.Send(1, 0, 0.0);
        EXPECT_EQ(line.BytesUntil(1.0), c.Wire);
    }
}

TEST(DeviceModel, FloodsOneEventMoreThanTheProgramHoldsAfterTheGivenFrame) {
    DeviceOptions options;
    options.Fault.FloodAfterFrame = 2;
    Line line(options);
    line.Send(1, 0, 0.0);
    line.Send(1, 0, 1.0);
    const auto channels = line.ChannelsUntil(2.0);
    ASSERT_EQ(channels.size(), 2u + 10001u);
    EXPECT_EQ(std::count(channels.begin(), channels.end(), FloodChannel), 10001);
}

// A byte with the top bit set opens a frame, and only the one opened by 0x84 completes. 0x05
// arrives with no frame open, 0xC0 0x08 is cut off by the next header, and 0x7F follows the
// complete frame.
TEST(DeviceModel, FindsFramesByTheirHeaderBitAndCountsStrayBytes) {
    Line line;
    for (std::uint8_t byte : Bytes{0x05, 0xC0, 0x08, 0x84, 0x00, 0x00, 0x7F})
        line.Model.Receive(byte, 0.0);
    ASSERT_EQ(line.Model.Frames().size(), 1u);
    EXPECT_EQ(line.Model.Frames()[0].Channel, 1);
    EXPECT_EQ(line.Model.StrayBytes(), 4);  // 0x05, the broken 0xC0 0x08, 0x7F
}

TEST(DeviceModel, TheSameSeedGivesTheSameResponses) {
    auto run = [](std::uint64_t seed) {
        DeviceOptions options = Playing(10.0);
        options.Seed = seed;
        Line line(options);
        line.Send(3, 0, 0.0);
        return line.EventsUntil(1000.0);
    };
    EXPECT_EQ(run(7), run(7));
    EXPECT_NE(run(7), run(8));
}

}  // namespace
}  // namespace kmx::hardware
