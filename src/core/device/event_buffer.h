#pragma once
// The buffer of received device events: 10000 slots, each holding one event with the time it
// arrived. An event stays in its slot until it is taken or the buffer is cleared. "First" always
// means the occupied slot with the lowest index, never the earliest stamp: a freed slot is reused
// by the next event, so slot order and arrival order differ once events are taken.
//
// The waits of a run count and take in a polling loop, so every operation here avoids walking
// all 10000 slots: bit sets (one of free slots, one per channel of occupied slots) with a summary
// word per 64 words find the lowest slot in a few word operations, and the count of a channel up
// to a time limit is kept up to date for the limit last asked for (a collection asks for the same
// limit until it is done). Nothing is allocated after construction.

#include <array>
#include <cstdint>
#include <optional>

#include "device/frame.h"

namespace kmx::device {

inline constexpr int EventSlots = 10000;
inline constexpr std::int32_t SlotFree = -1;
inline constexpr std::int32_t SlotOccupied = 0;

struct TDeviceEvent {
    std::int16_t Channel = 0;
    std::uint16_t EventValue = 0;
    std::int32_t SlotState = SlotFree;
    double Stamp = 0.0;  // arrival time in clock units of 1/100 s
};

// A set of slot numbers 0..EventSlots-1 that finds its lowest member without a scan.
class SlotSet {
public:
    void Insert(int slot) {
        const int word = slot >> 6;
        Words[word] |= Bit(slot);
        Summary[word >> 6] |= Bit(word);
    }
    void Erase(int slot) {
        const int word = slot >> 6;
        Words[word] &= ~Bit(slot);
        if (Words[word] == 0) Summary[word >> 6] &= ~Bit(word);
    }
    bool Contains(int slot) const { return (Words[slot >> 6] & Bit(slot)) != 0; }
    // The lowest member, -1 when empty.
    int First() const { return NextFrom(0); }
    // The lowest member >= slot, -1 when there is none.
    int NextFrom(int slot) const;
    void Clear();
    void Fill();  // every slot 0..EventSlots-1

private:
    static constexpr int WordCount = (EventSlots + 63) / 64;
    static constexpr int SummaryCount = (WordCount + 63) / 64;
    static constexpr std::uint64_t Bit(int n) { return std::uint64_t{1} << (n & 63); }

    std::array<std::uint64_t, WordCount> Words{};
    std::array<std::uint64_t, SummaryCount> Summary{};
};

class EventBuffer {
public:
    EventBuffer();

    // Frees every slot.
    void Clear();
    // Puts the event into the free slot with the lowest index and returns that index; -1 when
    // every slot is occupied (nothing is stored then). Channels outside 0..31 cannot come from
    // the wire and are not stored either (-1).
    int Store(int channel, std::uint16_t value, double stamp);
    // Frees an occupied slot and returns the event it held.
    TDeviceEvent Free(int slot);

    int Occupied() const { return OccupiedCount; }
    bool Full() const { return OccupiedCount == EventSlots; }
    int Count(int channel) const;
    // Occupied slots of the channel stamped no later than the limit.
    int CountUpTo(int channel, double limit) const;
    // The lowest occupied slot of the channel (with a stamp no later than the limit), -1 if none.
    int FirstSlot(int channel) const;
    int FirstSlotUpTo(int channel, double limit) const;
    // The earliest stamp among the channel's events; nothing when it has none. Walks only the
    // channel's own slots (meant for the rare ones, such as the window's end).
    std::optional<double> EarliestStamp(int channel) const;

    const TDeviceEvent& Slot(int slot) const { return Slots[static_cast<std::size_t>(slot)]; }

private:
    static bool ValidChannel(int channel) { return channel >= 0 && channel < ChannelCount; }

    struct UpToCache {
        bool Valid = false;
        double Limit = 0.0;
        int Count = 0;
    };

    std::array<TDeviceEvent, EventSlots> Slots{};
    SlotSet FreeSlots;
    std::array<SlotSet, ChannelCount> ChannelSlots{};
    std::array<int, ChannelCount> ChannelCounts{};
    mutable std::array<UpToCache, ChannelCount> UpTo{};
    int OccupiedCount = 0;
};

}  // namespace kmx::device
