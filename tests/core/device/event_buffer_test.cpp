/*
 * Checks EventBuffer, a fixed set of EventSlots slots each holding channel, value, state and
 * stamp: Store takes the lowest free slot, and the searches by channel, with or without a stamp
 * limit, go by slot index. The last test runs it against a plain array scanned from slot 0 under
 * random storing, taking, counting and clearing.
 */
#include "device/event_buffer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

namespace kmx::device {
namespace {

TEST(EventBuffer, TakesTheLowestSlotFirstAndReusesItForTheNextEvent) {
    EventBuffer buffer;
    EXPECT_EQ(buffer.Store(9, 1, 10.0), 0);
    EXPECT_EQ(buffer.Store(9, 2, 11.0), 1);
    ASSERT_EQ(buffer.FirstSlot(9), 0);
    EXPECT_EQ(buffer.Free(0).EventValue, 1);
    EXPECT_EQ(buffer.Slot(0).SlotState, SlotFree);
    EXPECT_EQ(buffer.Store(6, 3, 12.0), 0);  // the freed slot, not slot 2
    EXPECT_EQ(buffer.Slot(0).Channel, 6);
    EXPECT_EQ(buffer.Slot(0).SlotState, SlotOccupied);
    EXPECT_EQ(buffer.FirstSlot(9), 1);
    EXPECT_EQ(buffer.Count(9), 1);
    EXPECT_EQ(buffer.Count(6), 1);
}

TEST(EventBuffer, FirstMeansTheLowestIndexNotTheEarliestStamp) {
    EventBuffer buffer;
    buffer.Store(9, 0, 1.0);
    buffer.Store(6, 100, 5.0);  // slot 1, late
    buffer.Free(0);
    buffer.Store(6, 200, 9.0);  // slot 0, later still
    EXPECT_EQ(buffer.FirstSlot(6), 0);
    // Slot 0 holds stamp 9.0, past the 6.0 limit, so the search moves on to slot 1 at 5.0.
    EXPECT_EQ(buffer.FirstSlotUpTo(6, 6.0), 1);  // slot 0 is stamped after the limit
    EXPECT_EQ(buffer.CountUpTo(6, 6.0), 1);
    EXPECT_EQ(buffer.CountUpTo(6, 9.0), 2);  // the limit itself counts
    EXPECT_EQ(buffer.CountUpTo(6, 0.5), 0);
}

TEST(EventBuffer, HoldsTenThousandEventsAndThenRefuses) {
    EventBuffer buffer;
    for (int i = 0; i < EventSlots; ++i) ASSERT_EQ(buffer.Store(i % 12, 0, i), i);
    EXPECT_TRUE(buffer.Full());
    EXPECT_EQ(buffer.Store(6, 0, 0.0), -1);
    // Channel 0 gets slots 0, 12, … 9996, which is 9996 / 12 + 1 = 834 events.
    EXPECT_EQ(buffer.Count(0), 834);
    buffer.Free(9999);
    // 9999 is then the only free slot, so it is the one taken.
    EXPECT_EQ(buffer.Store(6, 0, 0.0), 9999);
    buffer.Clear();
    EXPECT_EQ(buffer.Occupied(), 0);
    for (int channel = 0; channel < 12; ++channel) EXPECT_EQ(buffer.Count(channel), 0);
    EXPECT_EQ(buffer.Slot(5000).SlotState, SlotFree);
    EXPECT_EQ(buffer.Store(3, 0, 0.0), 0);
}

TEST(EventBuffer, ChannelsOutsideTheWireRangeAreNeitherStoredNorFound) {
    EventBuffer buffer;
    EXPECT_EQ(buffer.Store(32, 0, 0.0), -1);
    EXPECT_EQ(buffer.Store(-1, 0, 0.0), -1);
    EXPECT_EQ(buffer.Count(32), 0);
    EXPECT_EQ(buffer.CountUpTo(-1, 1e9), 0);
    EXPECT_EQ(buffer.FirstSlot(40), -1);
    EXPECT_EQ(buffer.Occupied(), 0);
}

// The buffer keeps indexes to avoid scanning; it must answer exactly like the plain array of
// slots it replaces, scanned from slot 0, under any mix of storing, taking and clearing.
TEST(EventBuffer, AnswersLikeALinearScanOfTheSlots) {
    // Plain is the reference: every answer comes from a full scan starting at slot 0.
    struct Plain {
        std::vector<TDeviceEvent> Slots = std::vector<TDeviceEvent>(EventSlots);
        int FirstFree() const {
            for (int i = 0; i < EventSlots; ++i)
                if (Slots[i].SlotState == SlotFree) return i;
            return -1;
        }
        int First(int channel, double limit) const {
            for (int i = 0; i < EventSlots; ++i)
                if (Slots[i].SlotState == SlotOccupied && Slots[i].Channel == channel &&
                    Slots[i].Stamp <= limit)
                    return i;
            return -1;
        }
        int Count(int channel, double limit) const {
            int n = 0;
            for (const auto& s : Slots)
                n += s.SlotState == SlotOccupied && s.Channel == channel && s.Stamp <= limit;
            return n;
        }
    };

    // A fixed seed makes every run take the same steps.
    std::mt19937 rng(7);
    EventBuffer buffer;
    Plain plain;
    const double limits[] = {50.0, 500.0, 1e300};
    double stamp = 0.0;
    int peak = 0;
    for (int step = 0; step < 50000; ++step) {
        // Four channels, 5 to 8, and a limit that changes every 2000 steps among 50, 500 and no
        // real limit at all.
        const int channel = static_cast<int>(rng() % 4) + 5;
        const double limit = limits[(step / 2000) % 3];
        // Phases that fill the buffer up to full alternate with phases that drain it.
        const bool filling = (step / 10000) % 2 == 0;
        const unsigned op = rng() % 20;
        // Of the 20 op values, filling stores on 17 and never takes, leaving only counts, so the
        // buffer only grows; draining stores on 5, takes on 12, counts on 2 and may clear on 1.
        if (op < (filling ? 17u : 5u)) {
            // Stamps mostly rise but jump back now and then.
            stamp = rng() % 50 == 0 ? static_cast<double>(rng() % 600) : stamp + 0.37;
            const int expected = plain.FirstFree();
            ASSERT_EQ(buffer.Store(channel, static_cast<std::uint16_t>(step), stamp), expected);
            // On a full buffer both answers are -1 and the plain slots stay as they were.
            if (expected >= 0)
                plain.Slots[expected] = {static_cast<std::int16_t>(channel),
                                         static_cast<std::uint16_t>(step), SlotOccupied, stamp};
            peak = std::max(peak, buffer.Occupied());
        } else if (op < 17) {
            // Even ops search with the stamp limit, odd ones without; 1e308 lets the plain scan
            // stand for no limit.
            const bool upTo = op % 2 == 0;
            const int expected = plain.First(channel, upTo ? limit : 1e308);
            ASSERT_EQ(upTo ? buffer.FirstSlotUpTo(channel, limit) : buffer.FirstSlot(channel),
                      expected);
            if (expected >= 0) {
                EXPECT_EQ(buffer.Free(expected).EventValue, plain.Slots[expected].EventValue);
                plain.Slots[expected].SlotState = SlotFree;
            }
        } else if (op < 19) {
            ASSERT_EQ(buffer.CountUpTo(channel, limit), plain.Count(channel, limit)) << step;
            ASSERT_EQ(buffer.Count(channel), plain.Count(channel, 1e308));
        } else if (!filling && rng() % 1000 == 0) {
            buffer.Clear();
            for (auto& s : plain.Slots) s.SlotState = SlotFree;
        }
    }
    // Reaching EventSlots shows the refusal of a full buffer was exercised, not only partial
    // fills.
    EXPECT_EQ(peak, EventSlots);
}

}  // namespace
}  // namespace kmx::device
