/*
 * Turns the device's spike events for one point into a SpikeList and closes each collection. A
 * TimeBaseTable built from time-base events maps a spike's 8-bit low time to a full millisecond
 * time. ProcessSpikeEvent keeps the spike only when SpikeInWindow finds it in a flagged phase of
 * either tone. SimulatedResponse makes up pairs with no window test. FinishResponse runs last and
 * shifts the failure flags on by one point.
 */
#include "engine/response_acquisition.h"

#include "common/number_text.h"
#include "engine/spike_list.h"

namespace kmx::engine {

namespace {

// Phases are laid end to end from the start delay: delay 5, T1 10 and T2 50 give phase 0 = (5,15]
// and phase 1 = (15,65], so 15 counts only with bit 0 set and 15.1 only with bit 1.
bool InPhasesOf(const TStimulusParams& p, int sine, std::int32_t flags, double timeMs) {
    double begin = p.Value[static_cast<std::size_t>(ParamIndex(StartDelay, sine))];
    bool counted = false;
    for (int phase = 0; phase < 4; ++phase) {
        const double length = p.Value[static_cast<std::size_t>(ParamIndex(T1Rise + phase, sine))];
        if (begin < timeMs && timeMs <= begin + length && (flags & (1 << phase)) != 0)
            counted = true;
        begin += length;
    }
    return counted;
}

}  // namespace

bool SpikeInWindow(const TStimulusParams& point, double timeMs) {
    const bool sine1 = InPhasesOf(point, 0, point.MessWin1, timeMs);
    const bool sine2 = InPhasesOf(point, 1, point.MessWin2, timeMs);
    return sine1 || sine2;
}

TimeBaseTable::TimeBaseTable(double startStamp) {
    Entries.reserve(NominalEntries + 1);
    Entries.push_back({startStamp, 0});
}

void TimeBaseTable::Add(double stamp, std::uint16_t value) {
    // Entry 0 is the start, so with the strict test the table can hold MaxTimeBases + 1 entries.
    if (Entries.size() > MaxTimeBases) return;
    Entries.push_back({stamp, static_cast<std::int32_t>(value) * 256});
}

std::int32_t TimeBaseTable::OffsetFor(double stamp) const {
    const std::size_t last = Entries.size() - 1;
    std::size_t j = 0;
    while (stamp > Entries[j].Stamp && j < last) ++j;
    // The walk stops at the first entry not earlier than stamp, then steps back past an overshoot:
    // stamps 0, 10, 20 and stamp 15 stop at j = 2, and 15 < 20 gives j = 1.
    if (stamp < Entries[j].Stamp && j > 0) --j;
    return Entries[j].OffsetMs;
}

void ProcessSpikeEvent(const TStimulusParams& point, const TimeBaseTable& table,
                       std::uint16_t value, double stamp, std::string& response) {
    const int count = value & 255;
    const int lowTime = value >> 8;
    const double timeMs = lowTime + table.OffsetFor(stamp);
    if (!SpikeInWindow(point, timeMs)) return;
    response += FloatToDotStr(timeMs);
    response += ',';
    response += FloatToDotStr(count);
    response += ';';
}

std::string SimulatedResponse(RandomSource& random) {
    std::string response;
    const std::uint32_t pairs = random.Below(10) + 1;
    for (std::uint32_t i = 0; i < pairs; ++i) {
        const std::uint32_t timeMs = random.Below(500);
        const std::uint32_t count = random.Below(5) + 1;
        response += std::to_string(timeMs) + "," + std::to_string(count) + ";";
    }
    return response;
}

std::string FinishResponse(Workspace& ws, std::string response) {
    if (ws.PrevPointFailed) response = std::string(FailedResponse);
    ws.PrevPointFailed = ws.PointFailed;
    ws.PointFailed = false;
    return response;
}

}  // namespace kmx::engine
