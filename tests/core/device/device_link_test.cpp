#include "device/device_link.h"

#include <gtest/gtest.h>

#include <vector>

#include "support/fake_clock.h"
#include "support/fake_serial_port.h"

namespace kmx::device {
namespace {

using Bytes = std::vector<std::uint8_t>;
const Bytes StopCommand = {0x90, 0x00, 0x00};

Bytes EventBytes(int channel, std::uint16_t value) {
    const Frame frame = EncodeEvent(channel, value);
    return {frame.begin(), frame.end()};
}

struct LinkFixture : ::testing::Test {
    LinkFixture() { port.Open("COM1:"); }
    testing::FakeClock clock;
    testing::FakeSerialPort port{clock};
    EventBuffer events;
    DeviceLink link{port, clock, events};
};

using Decoder = LinkFixture;

TEST_F(Decoder, CompletesFramesAcrossPollsHoweverTheBytesAreSplit) {
    // Two events (channel 6, 0x1203; channel 9, 0) as seven bytes arriving in pieces.
    const Bytes wire = {0x98, 0x12, 0x03, 0xA4, 0x00, 0x00};
    const std::vector<std::vector<int>> splits = {{1, 5}, {2, 4}, {3, 3}, {1, 1, 1, 1, 1, 1},
                                                  {4, 2}, {5, 1}, {6}};
    for (const auto& split : splits) {
        link.ClearEvents();
        std::size_t at = 0;
        for (int piece : split) {
            port.Receive(Bytes(wire.begin() + static_cast<long>(at),
                               wire.begin() + static_cast<long>(at + piece)));
            at += static_cast<std::size_t>(piece);
            EXPECT_EQ(link.SerTimerTimer(), static_cast<std::size_t>(piece));
            EXPECT_EQ(link.DecoderState(), static_cast<int>(at % 3));
        }
        EXPECT_EQ(link.TakeEvent(6), 0x1203);
        EXPECT_EQ(link.TakeEvent(9), 0);
        EXPECT_EQ(events.Occupied(), 0);
    }
}

TEST_F(Decoder, TellsThePortHowManyBytesTheNextEventNeedsAtTheLeast) {
    // Byte by byte: the rest of the frame under way; a header byte where a data byte belongs
    // starts a frame anew, and two more are needed then.
    const Bytes wire = {0x98, 0x12, 0x03, 0xA4, 0x00, 0x9C, 0x00, 0x00};
    const std::vector<int> needed = {2, 1, 3, 2, 1, 2, 1, 3};
    for (std::size_t i = 0; i < wire.size(); ++i) {
        port.Receive({wire[i]});
        link.SerTimerTimer();
        EXPECT_EQ(port.WakeCount, needed[i]) << i;
    }
    EXPECT_EQ(link.TakeEvent(6), 0x1203);
    EXPECT_EQ(link.TakeEvent(7), 0);
}

TEST_F(Decoder, AWaitForOneChannelLetsThePortWaitPastAFrameOfAnother) {
    // The wait is for the end of the response window (7). What the port is told to wait for
    // after the first bytes, and that the wait still ends with the event it is for.
    struct Case {
        const char* Name;
        Bytes First;
        int Needed;
    };
    const Case cases[] = {
        {"a spike's header: its rest and the next frame", {0x98}, 5},
        {"a spike's header and high byte", {0x98, 0x12}, 4},
        {"the window end's own header: its rest only", {0x9C}, 2},
        {"nothing under way: a frame", {}, 3},
    };
    const Bytes spike = {0x98, 0x12, 0x03};
    const Bytes windowEnd = {0x9C, 0x00, 0x05};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        link.ClearEvents();
        link.ResetDecoder();
        port.WakeCountsAtWaits.clear();
        port.Incoming.clear();
        port.Receive(c.First);
        // The rest of the frame under way, then a spike (unless the window end is under way),
        // then the window end, a millisecond later.
        Bytes rest;
        const bool endUnderWay = !c.First.empty() && c.First[0] == 0x9C;
        const Bytes& underWay = endUnderWay ? windowEnd : spike;
        rest.insert(rest.end(), underWay.begin() + static_cast<long>(c.First.size()),
                    underWay.end());
        if (!endUnderWay) {
            if (c.First.empty()) rest.insert(rest.end(), spike.begin(), spike.end());
            rest.insert(rest.end(), windowEnd.begin(), windowEnd.end());
        }
        port.ReceiveAt(clock.Ms + 1.0, rest);
        EXPECT_EQ(link.WaitForEvent(ChannelWindowEnd), 5);
        ASSERT_FALSE(port.WakeCountsAtWaits.empty());
        EXPECT_EQ(port.WakeCountsAtWaits.front(), c.Needed);
    }
    // Outside a wait every frame is of use (the window's reader takes every event).
    link.ClearEvents();
    port.Receive({0x98});
    link.SerTimerTimer();
    EXPECT_EQ(port.WakeCount, 2);
}

// A wait for a spike that the window's end also ends: a window end under way wakes it as soon as
// the frame is whole, and the wait gives no spike (none came before the end).
TEST_F(Decoder, ASpikeWaitEndedByTheWindowsEndWakesForThatFrame) {
    port.Receive({0x9C});
    port.ReceiveAt(clock.Ms + 1.0, {0x00, 0x05});
    EXPECT_FALSE(link.WaitForEventBefore(ChannelSpike, ChannelWindowEnd));
    ASSERT_FALSE(port.WakeCountsAtWaits.empty());
    EXPECT_EQ(port.WakeCountsAtWaits.front(), 2);
    EXPECT_EQ(link.CountEvents(ChannelWindowEnd), 1);
}

TEST_F(Decoder, ALostOrExtraByteCostsTheFrameItHitNotTheFramesAfterIt) {
    struct Case {
        const char* Name;
        Bytes Wire;
        std::vector<int> Channels;  // of the events stored, in slot order
    };
    const Case cases[] = {
        {"intact", {0x98, 0x12, 0x03, 0xA4, 0x00, 0x00, 0x9C, 0x00, 0x00}, {6, 9, 7}},
        {"last byte lost", {0x98, 0x12, 0xA4, 0x00, 0x00, 0x9C, 0x00, 0x00}, {9, 7}},
        {"header lost", {0x12, 0x03, 0xA4, 0x00, 0x00, 0x9C, 0x00, 0x00}, {9, 7}},
        {"extra byte between",
         {0x98, 0x12, 0x03, 0x00, 0xA4, 0x00, 0x00, 0x9C, 0x00, 0x00},
         {6, 9, 7}},
        {"extra header inside",
         {0x98, 0x80, 0x12, 0x03, 0xA4, 0x00, 0x00, 0x9C, 0x00, 0x00},
         {0, 9, 7}},
        {"data byte lost in the middle", {0x98, 0x12, 0x03, 0xA4, 0x00, 0x9C, 0x00, 0x00}, {6, 7}},
        {"last frame unfinished", {0x98, 0x12, 0x03, 0xA4, 0x00, 0x00, 0x9C, 0x00}, {6, 9}},
    };
    for (const Case& c : cases) {
        link.ClearEvents();
        link.ResetDecoder();
        port.Receive(c.Wire);
        link.SerTimerTimer();
        std::vector<int> channels;
        for (int slot = 0; slot < EventSlots && events.Slot(slot).SlotState == SlotOccupied; ++slot)
            channels.push_back(events.Slot(slot).Channel);
        EXPECT_EQ(channels, c.Channels) << c.Name;
    }
}

TEST_F(Decoder, ResetDecoderStartsAFrameWithTheNextByte) {
    port.Receive({0x20});  // one data byte of a frame whose header was never seen
    link.SerTimerTimer();
    EXPECT_EQ(link.DecoderState(), 1);
    link.ResetDecoder();
    port.Receive({0x24, 0x00, 0x00});  // a header without its top bit: still a header here
    link.SerTimerTimer();
    EXPECT_EQ(link.CountEvents(9), 1);
}

TEST_F(Decoder, DoesNothingOnAClosedPort) {
    port.Receive({0xA4, 0x00, 0x00});
    port.Close();
    EXPECT_EQ(link.SerTimerTimer(), 0u);
    EXPECT_EQ(events.Occupied(), 0);
}

using StoreEvent = LinkFixture;

TEST_F(StoreEvent, AnEventAboveChannel11IsStoredAndStopIsSent) {
    for (int channel : {12, 31}) {
        port.Written.clear();
        port.Receive(EventBytes(channel, 7));
        link.SerTimerTimer();
        EXPECT_EQ(port.Written, StopCommand) << channel;
        EXPECT_EQ(link.TakeEvent(channel), 7);
    }
    port.Written.clear();
    port.Receive(EventBytes(11, 7));
    link.SerTimerTimer();
    EXPECT_TRUE(port.Written.empty());
}

TEST_F(StoreEvent, AFullBufferIsEmptiedStopIsSentAndTheNewEventIsLost) {
    for (int i = 0; i < EventSlots; ++i) link.StoreEvent(10, static_cast<std::uint16_t>(i));
    EXPECT_TRUE(port.Written.empty());
    EXPECT_EQ(link.CountEvents(10), EventSlots);
    link.StoreEvent(9, 1);
    EXPECT_EQ(port.Written, StopCommand);
    EXPECT_EQ(events.Occupied(), 0);
    EXPECT_EQ(link.TakeEvent(9), -1);
    link.StoreEvent(9, 2);
    EXPECT_EQ(events.FirstSlot(9), 0);
}

TEST_F(StoreEvent, StampsAreTheClockAtArrivalAndStrictlyIncreasingWithinATick) {
    clock.Ms = 5000.0;
    link.StoreEvent(6, 1);
    link.StoreEvent(6, 2);
    link.StoreEvent(6, 3);
    clock.AdvanceMs(20.0);
    link.StoreEvent(6, 4);
    std::vector<double> stamps;
    while (auto e = link.TakeEventWithTime(6)) stamps.push_back(e->Stamp);
    ASSERT_EQ(stamps.size(), 4u);
    EXPECT_DOUBLE_EQ(stamps[0], 500.0);
    EXPECT_NEAR(stamps[1] - stamps[0], 0.0001, 1e-9);
    EXPECT_NEAR(stamps[2] - stamps[1], 0.0001, 1e-9);
    EXPECT_DOUBLE_EQ(stamps[3], 502.0);  // a new reading starts again without the sub-tick
}

TEST_F(StoreEvent, ClockReadingsAdvanceByAThousandthOfAUnitEvenWhenTheClockStands) {
    const double first = link.ClockNow();
    const double second = link.ClockNow();
    EXPECT_NEAR(second - first, 0.001, 1e-9);
    // The sub-tick is shared: a stamp in the same tick continues from it.
    link.EventTimeStamp();  // a new tick for the stamp: sub-tick back to 0
    const double stamp = link.EventTimeStamp();
    EXPECT_NEAR(stamp - clock.Units(), 0.0001, 1e-9);
    EXPECT_NEAR(link.ClockNow() - clock.Units(), 0.0001, 1e-9);
}

// A clock that moves on by less than the sub-tick gathered (here 1 µs after ten clock readings):
// the event that came later still gets the later stamp.
TEST_F(StoreEvent, AFineClockNeverGivesALaterEventAnEarlierStamp) {
    link.StoreEvent(6, 1);
    link.StoreEvent(6, 2);
    for (int i = 0; i < 10; ++i) link.ClockNow();
    link.StoreEvent(6, 3);
    clock.AdvanceMs(0.001);
    link.StoreEvent(6, 4);
    clock.AdvanceMs(20.0);
    link.StoreEvent(6, 5);
    std::vector<double> stamps;
    while (auto e = link.TakeEventWithTime(6)) stamps.push_back(e->Stamp);
    ASSERT_EQ(stamps.size(), 5u);
    for (std::size_t i = 1; i < stamps.size(); ++i) EXPECT_GT(stamps[i], stamps[i - 1]) << i;
    EXPECT_DOUBLE_EQ(stamps[4], clock.Units());  // a clock that moved on gives its own reading
}

using Take = LinkFixture;

TEST_F(Take, FindsNothingAtOnceAndLeavesTheOutputsAlone) {
    EXPECT_EQ(link.TakeEvent(9), -1);
    EXPECT_FALSE(link.TakeEventWithTime(9));
    EXPECT_FALSE(link.TakeEventUpTo(9, 1e9));
    EXPECT_EQ(port.Waits, 0);
}

TEST_F(Take, UpToTakesTheLowestSlotAmongTheEventsStampedNoLaterThanTheLimit) {
    link.StoreEvent(6, 1);  // slot 0, stamp 100
    clock.AdvanceMs(100.0);
    link.StoreEvent(6, 2);  // slot 1, stamp 110
    link.StoreEvent(7, 0);  // slot 2
    EXPECT_EQ(link.TakeEvent(6), 1);
    link.StoreEvent(6, 3);  // slot 0 again, stamp 110.0002
    const double limit = clock.Units();
    EXPECT_EQ(link.CountEventsUpTo(6, limit), 1);
    EXPECT_EQ(link.CountEventsUpTo(6, limit + 0.001), 2);
    EXPECT_EQ(link.TakeEventUpTo(6, limit), (TimedEvent{2, limit}));
    EXPECT_EQ(link.CountEventsUpTo(6, limit), 0);
    EXPECT_FALSE(link.TakeEventUpTo(6, limit));
    EXPECT_EQ(link.CountEvents(6), 1);
}

using Wait = LinkFixture;

TEST_F(Wait, GivesUpAfterTenClockUnitsBlockingOnThePortNotSpinning) {
    int hooks = 0;
    double lastHookMs = clock.Ms;
    double longestGapMs = 0;
    link.SetIdleHook([&] {
        ++hooks;
        longestGapMs = std::max(longestGapMs, clock.Ms - lastHookMs);
        lastHookMs = clock.Ms;
    });
    const double startMs = clock.Ms;
    EXPECT_FALSE(link.WaitForEvent(9));
    EXPECT_GE(clock.Ms - startMs, 100.0);
    EXPECT_LT(clock.Ms - startMs, 100.0 + IdleHookIntervalMs);
    EXPECT_LE(port.Waits, 100 / IdleHookIntervalMs + 2);  // a few blocking waits, no spinning
    for (int ms : port.WaitedMs) EXPECT_LE(ms, IdleHookIntervalMs);
    EXPECT_GE(hooks, 100 / IdleHookIntervalMs);
    EXPECT_LE(longestGapMs, IdleHookIntervalMs);
}

TEST_F(Wait, EndsWhenTheClockStandsStillBecauseEveryReadingAdvancesIt) {
    port.AdvanceClockOnWait = false;
    EXPECT_FALSE(link.WaitForEvent(9));
    EXPECT_GE(port.Waits, 5000);  // about 10 units / 0.002 units per round
}

TEST_F(Wait, TakesAnEventThatArrivesBeforeTheTimeOutWithItsArrivalStamp) {
    struct Case {
        double ArrivalMs;
        bool Found;
    };
    for (const Case& c :
         {Case{0.0, true}, Case{50.0, true}, Case{99.0, true}, Case{101.0, false}}) {
        EventBuffer buffer;
        DeviceLink fresh(port, clock, buffer);
        const double startMs = clock.Ms;
        port.ReceiveAt(startMs + c.ArrivalMs, EventBytes(7, 0x1234));
        const auto event = fresh.WaitForEventWithTime(7);
        ASSERT_EQ(event.has_value(), c.Found) << c.ArrivalMs;
        if (c.Found) {
            EXPECT_EQ(event->Value, 0x1234);
            EXPECT_NEAR(event->Stamp, (startMs + c.ArrivalMs) / 10.0, 1e-6);
        } else {
            // Not even decoded: it stays on the line for the next poll.
            EXPECT_EQ(buffer.Occupied(), 0);
            clock.AdvanceMs(10.0);
            fresh.SerTimerTimer();
            EXPECT_EQ(fresh.TakeEvent(7), 0x1234);
        }
        clock.AdvanceMs(1000.0);
    }
}

TEST_F(Wait, ReturnsAtOnceWhenTheEventIsAlreadyBufferedAndLeavesOtherChannels) {
    link.StoreEvent(5, 0);
    link.StoreEvent(9, 3);
    link.StoreEvent(9, 4);
    EXPECT_EQ(link.WaitForEvent(9), std::optional<std::uint16_t>(3));
    EXPECT_EQ(port.Waits, 0);
    EXPECT_EQ(link.CountEvents(5), 1);
    EXPECT_EQ(link.CountEvents(9), 1);
}

TEST_F(Wait, UpToIgnoresEventsStampedAfterTheLimit) {
    link.StoreEvent(6, 1);
    const double limit = clock.Units() - 1.0;
    const double startMs = clock.Ms;
    EXPECT_FALSE(link.WaitForEventUpTo(6, limit));
    EXPECT_GE(clock.Ms - startMs, 100.0);
    EXPECT_EQ(link.CountEvents(6), 1);
    EXPECT_TRUE(link.WaitForEventUpTo(6, limit + 1.0));
}

// A device that keeps sending other events: every poll decodes something, so the wait never
// blocks, yet the window must still get its turn to notice the user's stop.
class StreamingPort final : public SerialPort {
public:
    explicit StreamingPort(testing::FakeClock& clock) : TheClock(clock) {}
    bool Open(const std::string&) override { return true; }
    bool IsOpen() const override { return true; }
    bool SetBaudRate(std::uint16_t) override { return true; }
    void WriteByte(std::uint8_t) override {}
    bool ReadByte(std::uint8_t& byte) override {
        if (Pos == 3) {  // one frame per poll, 2 ms apart
            Pos = 0;
            TheClock.AdvanceMs(2.0);
            return false;
        }
        byte = EncodeEvent(10, 0)[static_cast<std::size_t>(Pos++)];
        return true;
    }
    bool WaitReadable(int) override { return true; }
    void Close() override {}
    int Descriptor() const override { return 3; }

private:
    testing::FakeClock& TheClock;
    int Pos = 0;
};

TEST(WaitUnderAStream, StillCallsTheIdleHookAndStillTimesOut) {
    testing::FakeClock clock;
    StreamingPort port(clock);
    EventBuffer events;
    DeviceLink link(port, clock, events);
    int hooks = 0;
    link.SetIdleHook([&] { ++hooks; });
    EXPECT_FALSE(link.WaitForEvent(9));
    EXPECT_GE(hooks, 100 / IdleHookIntervalMs - 1);
    EXPECT_GT(link.CountEvents(10), 40);
}

}  // namespace
}  // namespace kmx::device
