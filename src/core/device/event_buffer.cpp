/*
 * Keeps the event slots and the bit sets that index them in step. Store takes the lowest free slot
 * from FreeSlots and adds it to its channel's set, Free undoes both moves, and Clear walks only
 * occupied slots before refilling FreeSlots. Each SlotSet is a two-level bitmap, with one bit per
 * slot and one summary bit per non-empty word, so a search skips empty words 64 at a time.
 * Per-channel counts and the cached count up to a limit change on every Store and Free, so
 * CountUpTo walks a channel only when it is asked for a new limit.
 */
#include "device/event_buffer.h"

#include <bit>

namespace kmx::device {

// Searches the rest of the slot's own word first, then uses the summary to jump to the next
// non-empty word. Example: slot 130 is bit 2 of word 2; if bits 2..63 of that word are clear, the
// search goes on at summary bit 3.
int SlotSet::NextFrom(int slot) const {
    // A negative start searches from slot 0, and a start past the last slot finds nothing.
    if (slot < 0) slot = 0;
    if (slot >= EventSlots) return -1;
    int word = slot >> 6;
    // The rest of the word the slot lies in.
    const std::uint64_t here = Words[word] & (~std::uint64_t{0} << (slot & 63));
    if (here != 0) return (word << 6) + std::countr_zero(here);
    // Then the next non-empty word, found through the summary.
    ++word;
    if (word >= WordCount) return -1;
    int summary = word >> 6;
    // Masking off the summary bits below `word` keeps out the words already searched.
    std::uint64_t bits = Summary[summary] & (~std::uint64_t{0} << (word & 63));
    while (bits == 0) {
        if (++summary >= SummaryCount) return -1;
        bits = Summary[summary];
    }
    word = (summary << 6) + std::countr_zero(bits);
    // Insert and Erase keep each summary bit set exactly while its word is non-empty, so this word
    // surely holds a member.
    return (word << 6) + std::countr_zero(Words[word]);
}

void SlotSet::Clear() {
    Words.fill(0);
    Summary.fill(0);
}

void SlotSet::Fill() {
    Words.fill(~std::uint64_t{0});
    // Only real slots are set in the last word (10000 % 64 = 16 bits), so NextFrom never returns a
    // slot at or above EventSlots.
    if (EventSlots % 64 != 0) Words[WordCount - 1] = (std::uint64_t{1} << (EventSlots % 64)) - 1;
    Summary.fill(0);
    // After the fill every word is non-empty, so each word gets its summary bit.
    for (int word = 0; word < WordCount; ++word) Summary[word >> 6] |= Bit(word);
}

EventBuffer::EventBuffer() {
    FreeSlots.Fill();
}

void EventBuffer::Clear() {
    // Only the occupied slots need freeing; a mostly empty buffer clears in a few word operations.
    for (int channel = 0; channel < ChannelCount; ++channel) {
        for (int slot = ChannelSlots[channel].First(); slot >= 0;
             slot = ChannelSlots[channel].NextFrom(slot + 1))
            Slots[static_cast<std::size_t>(slot)].SlotState = SlotFree;
        ChannelSlots[channel].Clear();
        ChannelCounts[channel] = 0;
        // An emptied channel counts 0 for any limit, so a valid cache stays correct with Count 0.
        UpTo[channel].Count = 0;
    }
    FreeSlots.Fill();
    OccupiedCount = 0;
}

int EventBuffer::Store(int channel, std::uint16_t value, double stamp) {
    if (!ValidChannel(channel)) return -1;
    // Taking the lowest free slot means a freed slot is reused before any higher one.
    const int slot = FreeSlots.First();
    if (slot < 0) return -1;
    TDeviceEvent& event = Slots[static_cast<std::size_t>(slot)];
    event.Channel = static_cast<std::int16_t>(channel);
    event.EventValue = value;
    event.SlotState = SlotOccupied;
    event.Stamp = stamp;
    FreeSlots.Erase(slot);
    ChannelSlots[channel].Insert(slot);
    ++ChannelCounts[channel];
    ++OccupiedCount;
    UpToCache& cache = UpTo[channel];
    // An event within the cached limit joins that count, so CountUpTo needs no rescan; a later
    // stamp leaves the count unchanged.
    if (cache.Valid && stamp <= cache.Limit) ++cache.Count;
    return slot;
}

TDeviceEvent EventBuffer::Free(int slot) {
    TDeviceEvent& event = Slots[static_cast<std::size_t>(slot)];
    const TDeviceEvent taken = event;
    // Freeing an already free slot changes no set or count and returns what the slot last held.
    if (event.SlotState == SlotFree) return taken;
    event.SlotState = SlotFree;
    const int channel = event.Channel;
    FreeSlots.Insert(slot);
    ChannelSlots[channel].Erase(slot);
    --ChannelCounts[channel];
    --OccupiedCount;
    UpToCache& cache = UpTo[channel];
    if (cache.Valid && event.Stamp <= cache.Limit) --cache.Count;
    return taken;
}

int EventBuffer::Count(int channel) const {
    return ValidChannel(channel) ? ChannelCounts[channel] : 0;
}

int EventBuffer::CountUpTo(int channel, double limit) const {
    if (!ValidChannel(channel)) return 0;
    UpToCache& cache = UpTo[channel];
    // The limit must match exactly; any other limit, even a close one, rescans the channel and
    // replaces the cache.
    if (cache.Valid && cache.Limit == limit) return cache.Count;
    // A new limit: count this channel's events once, then keep the count up to date.
    int count = 0;
    const SlotSet& slots = ChannelSlots[channel];
    for (int slot = slots.First(); slot >= 0; slot = slots.NextFrom(slot + 1))
        if (Slots[static_cast<std::size_t>(slot)].Stamp <= limit) ++count;
    cache = {true, limit, count};
    return count;
}

int EventBuffer::FirstSlot(int channel) const {
    return ValidChannel(channel) ? ChannelSlots[channel].First() : -1;
}

std::optional<double> EventBuffer::EarliestStamp(int channel) const {
    if (!ValidChannel(channel)) return std::nullopt;
    std::optional<double> earliest;
    const SlotSet& slots = ChannelSlots[channel];
    for (int slot = slots.First(); slot >= 0; slot = slots.NextFrom(slot + 1)) {
        const double stamp = Slots[static_cast<std::size_t>(slot)].Stamp;
        // Slot order is not stamp order, so every slot of the channel is compared.
        if (!earliest || stamp < *earliest) earliest = stamp;
    }
    return earliest;
}

int EventBuffer::FirstSlotUpTo(int channel, double limit) const {
    if (!ValidChannel(channel)) return -1;
    const SlotSet& slots = ChannelSlots[channel];
    for (int slot = slots.First(); slot >= 0; slot = slots.NextFrom(slot + 1))
        if (Slots[static_cast<std::size_t>(slot)].Stamp <= limit) return slot;
    return -1;
}

}  // namespace kmx::device
