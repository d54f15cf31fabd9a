/*
 * Builds the "/units" table for the single unit the device counts: one row holding all of the
 * timeline's spike times and the spans in which that unit was observed. The observation spans come
 * from the presentations that did not fail. These are ordered by start time, and any that touch or
 * overlap are merged into one span. Both columns are passed to AddTable, which writes a one-row
 * table. When the timeline has no presentations, nothing is written.
 */
#include "files/nwb_units.h"

#include <algorithm>

namespace kmx::files::nwb {

void AddUnits(Builder& b, const Timeline& timeline) {
    if (timeline.Presentations.empty()) return;
    // The spans in which the unit was observed: the presentations that did not fail.
    std::vector<double> intervals;
    // Pointers into timeline.Presentations, so sorting does not copy the presentations.
    std::vector<const Presentation*> inTime;
    for (const auto& p : timeline.Presentations)
        if (!p.Failed) inTime.push_back(&p);
    // On the card's clock the file's order need not be the order in time.
    std::stable_sort(
        inTime.begin(), inTime.end(),
        [](const Presentation* a, const Presentation* b) { return a->StartMs < b->StartMs; });
    for (const Presentation* p : inTime) {
        // A presentation that starts at or before the end of the last span extends that span. For
        // example, [0,500] ms and [500,800] ms become the single span 0.0 to 0.8 s, while [0,500]
        // and [600,900] stay as two spans.
        if (!intervals.empty() && intervals.back() >= p->StartMs / 1000.0)
            intervals.back() = std::max(intervals.back(), p->StopMs / 1000.0);
        else
            intervals.insert(intervals.end(), {p->StartMs / 1000.0, p->StopMs / 1000.0});
    }
    // intervals holds start/end pairs, so its length is always even. If every presentation failed,
    // it is empty and spans is 0.
    const std::size_t spans = intervals.size() / 2;
    std::vector<Column> unitCols;
    const std::size_t spikes = timeline.SpikeTimes.size();
    // The last entry gives the length of the one row: every spike belongs to the single unit.
    unitCols.push_back(
        {"spike_times",
         "Times of the unit's spikes in seconds on the trials' timeline: a spike t ms into a "
         "presentation lies at its start_time + t / 1000. The device counts spikes per "
         "millisecond; the n spikes of one millisecond are spread evenly inside it, at t + "
         "k / (n + 1) ms for k = 1 to n.",
         timeline.SpikeTimes,
         {},
         std::vector<std::uint64_t>{spikes},
         {{"resolution", 0.001}}});
    // Shaped spans × 2, so each row is one [start, end] pair in seconds.
    unitCols.push_back({"obs_intervals",
                        "Start and end in seconds of the spans in which the unit was observed: "
                        "the presentations that did not fail, adjoining ones joined.",
                        std::move(intervals),
                        {spans, 2},
                        std::vector<std::uint64_t>{spans},
                        {}});
    AddTable(b, "/units", "core", "Units",
             "The one unit (neuron) of this measurement: the spikes the device counted in "
             "the counted phases of every presentation.",
             1, std::move(unitCols));
}

}  // namespace kmx::files::nwb
