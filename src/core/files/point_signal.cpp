/*
 * Cuts one point's recorded signal into rows, one for each repetition whose result list has an
 * entry k, in repetition order. PlaceSignalPresentations assigns each presentation in the index to
 * a (repetition, entry) pair. For each row, the first matching presentation's response frames are
 * read from the source. A mismatched index or a differing sample rate yields nothing at all. Seek
 * failures or a recording that ends early give an empty or shortened row.
 */
#include "files/point_signal.h"

#include <algorithm>

#include "engine/spike_detector.h"

namespace kmx::files {

std::optional<PointSignal> ReadPointSignal(const engine::Workspace& ws, std::size_t k,
                                           const SignalIndex& index, SignalSource& source) {
    // An exact comparison: any difference in rate, even a tiny one, rejects the signal.
    if (index.SampleRate <= 0.0 || source.SampleRate() != index.SampleRate) return std::nullopt;
    const SignalPlacement placement = PlaceSignalPresentations(ws, index);
    if (placement.Mismatch) return std::nullopt;
    PointSignal signal;
    signal.SampleRate = index.SampleRate;
    // The detector that gave the data's spikes: the run's, or a recount's.
    signal.SpikeThreshold = DataDetection(index).Threshold;
    signal.DeadTimeMs = DataDetection(index).DeadTimeMs;
    // Rows are produced only for repetitions 1..MaxRepetitions, even if MAnzWieder is out of
    // range.
    const int repetitions = std::clamp(ws.MAnzWieder, 0, engine::MaxRepetitions);
    for (int r = 1; r <= repetitions; ++r) {
        // A repetition whose list is too short gets no row at all, so row positions need not match
        // r - 1.
        if (ws.ErgList[static_cast<std::size_t>(r)].size() <= k) continue;
        // The row is added before the search, so it stays empty when no presentation matches.
        std::vector<float>& row = signal.Rows.emplace_back();
        for (std::size_t i = 0; i < placement.Places.size(); ++i) {
            if (placement.Places[i].Repetition != r || placement.Places[i].K != k) continue;
            const engine::PresentationFrames& frames = index.Presentations[i].Frames;
            const std::uint64_t first = engine::ResponseFirstFrame(frames, index.SampleRate);
            // If the end frame lies before the first frame, the row is empty rather than the
            // subtraction wrapping.
            const std::uint64_t end =
                std::max(first, engine::ResponseEndFrame(frames, index.SampleRate));
            // A failed seek leaves this row empty and moves on to the next repetition.
            if (!source.Seek(first)) break;
            row.resize(static_cast<std::size_t>(end - first));
            std::size_t got = 0;
            // Reads may return fewer samples than asked for, so this loops until the row is full
            // or Read returns 0.
            while (got < row.size()) {
                const std::size_t n = source.Read(row.data() + got, row.size() - got);
                if (n == 0) break;
                got += n;
            }
            row.resize(got);  // a recording cut off shows as far as it goes
            // Only the first presentation placed at (r, k) is used.
            break;
        }
    }
    return signal;
}

}  // namespace kmx::files
