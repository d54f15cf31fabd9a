#pragma once
// Turning the device events of one point into its SpikeList, keeping only the spikes that fall
// into the phases marked for counting; in simulation, a made-up response.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/stimulus_params.h"
#include "engine/workspace.h"

namespace kmx::engine {

// True when time (ms from the start of the response) lies in a counted phase of either tone.
// Each phase runs from its start (excluded) to its end (included). Both start delays count from
// the start of the response (on the hardware, sine 2's delay counts from sine 1's start).
bool SpikeInWindow(const TStimulusParams& point, double timeMs);

// The time bases of one response: entry 0 is the start of the collection (half a clock unit
// before it, offset 0); every time-base event adds its stamp and value * 256 ms.
class TimeBaseTable {
public:
    // 200 entries cover 51.2 s of response. Longer responses keep their times: the table grows up
    // to 65536 time bases, the whole span a 24-bit millisecond time can express; beyond that
    // further time bases are ignored.
    static constexpr std::size_t NominalEntries = 200;
    static constexpr std::size_t MaxTimeBases = 65536;

    explicit TimeBaseTable(double startStamp);
    void Add(double stamp, std::uint16_t value);
    // Offset (ms) of the last entry stamped no later than stamp, or of entry 0; with stamps out
    // of order the search is the device link's historical walk from entry 0.
    std::int32_t OffsetFor(double stamp) const;
    std::size_t Size() const { return Entries.size(); }

private:
    struct Entry {
        double Stamp;
        std::int32_t OffsetMs;
    };
    std::vector<Entry> Entries;
};

// One spike event (value: high byte low 8 bits of the time, low byte the count) stamped `stamp`:
// appends "time,count;" to response when the time lies in a counted phase of point.
void ProcessSpikeEvent(const TStimulusParams& point, const TimeBaseTable& table,
                       std::uint16_t value, double stamp, std::string& response);

// The simulated response: 1 to 10 pairs, times 0..499 and counts 1..5 as decimal integers, drawn
// time before count from the workspace's random source. No window test.
std::string SimulatedResponse(RandomSource& random);

// The final step of every collection: a point whose level failed becomes "X", and the failure
// flags move one point on.
std::string FinishResponse(Workspace& ws, std::string response);

}  // namespace kmx::engine
