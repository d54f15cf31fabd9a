/*
 * Recounts every presentation's response from a recorded signal. The signal's rate is checked
 * against the index, each indexed presentation is mapped to its slot in ErgList, and the whole
 * signal is fed once through a threshold detector that collects the frame numbers of spikes. Each
 * presentation's window is then binned into per-millisecond counts and written back as response
 * text. Entries whose window runs past the recording or touches a gap keep their text and are
 * named, as are slots that no presentation reached. Every mismatch returns before any list is
 * written, and the maxima are recomputed last.
 */
#include "analysis/signal_recount.h"

#include <algorithm>
#include <map>

#include "common/number_text.h"
#include "engine/plan.h"
#include "engine/response_acquisition.h"
#include "engine/spike_list.h"

namespace kmx::analysis {

namespace {

// Samples per read, 65536; spike frames do not depend on it, since each is offset by the running
// total.
constexpr std::size_t Chunk = 1 << 16;

// For example, repetition 2 of a point gives "2/" followed by the point text.
std::string Named(int repetition, const std::string& pointText) {
    return std::to_string(repetition) + "/" + pointText;
}

// Overlap of each non-empty gap with the half-open range [from, end): a gap at sample 100 of 5
// samples touches first = 105, end = 200, because from = 104 < 100 + 5.
bool TouchesGap(const files::SignalIndex& index, std::uint64_t first, std::uint64_t end) {
    // The detector needs the sample before the window too.
    const std::uint64_t from = first > 0 ? first - 1 : 0;
    return std::any_of(index.Gaps.begin(), index.Gaps.end(), [&](const files::SignalGap& gap) {
        return gap.Samples > 0 && gap.Sample < end && gap.Sample + gap.Samples > from;
    });
}

}  // namespace

engine::TStimulusParams MeasuredPointParams(const engine::Workspace& ws,
                                            const std::string& pointText) {
    return engine::PointToParams(ws, ws.MParams, pointText);
}

std::string ResponseOfPresentation(const engine::TStimulusParams& point,
                                   const std::vector<std::uint64_t>& spikeFrames,
                                   const engine::PresentationFrames& frames, double sampleRate) {
    // The scan starts one frame before the window and leaves the placing to PlaceSpike: earlier
    // spikes are skipped, and the first spike placed After ends the scan, which is correct only
    // because spikeFrames is sorted.
    const std::uint64_t first = engine::ResponseFirstFrame(frames, sampleRate);
    std::map<int, int> bins;
    for (auto it =
             std::lower_bound(spikeFrames.begin(), spikeFrames.end(), first > 0 ? first - 1 : 0);
         it != spikeFrames.end(); ++it) {
        const engine::PlacedSpike placed = engine::PlaceSpike(*it, frames, sampleRate);
        if (placed.Place == engine::SpikePlace::After) break;
        if (placed.Place != engine::SpikePlace::Inside) continue;
        // The map keeps bins in ascending ms, so the text comes out in time order; once a bin
        // reaches MaxSpikesPerMs, further spikes in that ms are dropped.
        int& count = bins[placed.Ms];
        count = std::min(engine::MaxSpikesPerMs, count + 1);
    }
    // As the device sends them (in time order) and the run keeps them (in a counted phase).
    std::string response;
    for (const auto& [ms, count] : bins) {
        // Only the ms the point's stimulus counts are written, each as "ms,count;".
        if (!engine::SpikeInWindow(point, ms)) continue;
        response += FloatToDotStr(ms);
        response += ',';
        response += FloatToDotStr(count);
        response += ';';
    }
    return response;
}

RecountOutcome RecountSignal(engine::Workspace& ws, const files::SignalIndex& index,
                             files::SignalSource& signal, const RecountSettings& settings) {
    RecountOutcome outcome;
    const double rate = index.SampleRate;
    // Another rate is told before the whole signal is read.
    if (signal.SampleRate() != rate) {
        outcome.Mismatch = files::SignalFileMismatch(index, signal.SampleRate(), 0);
        return outcome;
    }

    // Each presentation's place in the lists: the i-th presentation of a point is entry i.
    const files::SignalPlacement placement = files::PlaceSignalPresentations(ws, index);
    if (placement.Mismatch) {
        outcome.Mismatch = placement.Mismatch;
        return outcome;
    }
    // places runs parallel to index.Presentations: places[j] is the repetition and list entry of
    // presentation j.
    const std::vector<files::SignalPlace>& places = placement.Places;

    // The whole signal through the detector, as the device heard it.
    engine::ThresholdDetector detector;
    detector.Set(settings.SpikeThreshold, engine::DeadFramesOf(settings.DeadTimeMs, rate));
    std::vector<std::uint64_t> spikes;
    std::vector<float> buffer(Chunk);
    std::uint64_t total = 0;
    // Seeking to the start makes the frame numbers absolute even if the source was read before.
    signal.Seek(0);
    // Frames are pushed in increasing order, which the lower_bound in ResponseOfPresentation
    // needs; the loop ends on the first read of 0 samples.
    for (std::size_t n; (n = signal.Read(buffer.data(), buffer.size())) > 0;) {
        for (std::size_t i = 0; i < n; ++i)
            if (detector.Feed(buffer[i])) spikes.push_back(total + i);
        total += n;
    }
    // The length can only be checked once the whole signal has been read.
    if (auto mismatch = files::SignalFileMismatch(index, rate, total)) {
        outcome.Mismatch = std::move(mismatch);
        return outcome;
    }

    // Which entries an indexed presentation reached, per repetition 1..MaxRepetitions; row 0 is
    // unused.
    std::vector<std::vector<bool>> covered(engine::MaxRepetitions + 1);
    for (std::size_t r = 1; r <= engine::MaxRepetitions; ++r)
        covered[r].assign(ws.ErgList[r].size(), false);
    for (std::size_t j = 0; j < index.Presentations.size(); ++j) {
        const files::SignalPresentation& p = index.Presentations[j];
        const auto r = static_cast<std::size_t>(places[j].Repetition);
        std::string& entry = ws.ErgList[r][places[j].K];
        covered[r][places[j].K] = true;
        const std::uint64_t first = engine::ResponseFirstFrame(p.Frames, rate);
        const std::uint64_t end = engine::ResponseEndFrame(p.Frames, rate);
        // The entry is already marked covered, so it is named here once as spoiled and not again
        // among the uncovered.
        if (end > total || TouchesGap(index, first, end)) {
            outcome.Kept.push_back(Named(places[j].Repetition, p.PointText));
            ++outcome.Spoiled;
            continue;
        }
        // A failed entry stays failed: it is covered, but it is neither recounted nor named.
        if (entry == engine::FailedResponse) continue;
        entry =
            ResponseOfPresentation(MeasuredPointParams(ws, p.PointText), spikes, p.Frames, rate);
        ++outcome.Recounted;
    }
    // Entries without a presentation in the index are named by their MessList point; an index
    // beyond MessList is skipped.
    for (std::size_t r = 1; r <= engine::MaxRepetitions; ++r)
        for (std::size_t k = 0; k < covered[r].size(); ++k)
            if (!covered[r][k] && k < ws.MessList.size())
                outcome.Kept.push_back(Named(static_cast<int>(r), ws.MessList[k]));
    engine::RecomputeMaxima(ws);
    return outcome;
}

Text RecountSummary(const RecountOutcome& outcome) {
    // With nothing kept, only the count is told; otherwise the kept names follow, joined by ", ".
    if (outcome.Kept.empty())
        return Text(KMX_TR("analysis", "%1 Darbietungen neu gezählt."))
            .Arg(std::to_string(outcome.Recounted));
    std::string names;
    for (const std::string& name : outcome.Kept) {
        if (!names.empty()) names += ", ";
        names += name;
    }
    return Text(KMX_TR("analysis",
                       "%1 Darbietungen neu gezählt; %2 behalten ihre aufgezeichneten Spikes "
                       "(Signal fehlt oder gestört; Wiederholung/Punkt): %3"))
        .Arg(std::to_string(outcome.Recounted))
        .Arg(std::to_string(outcome.Kept.size()))
        .Arg(names);
}

}  // namespace kmx::analysis
