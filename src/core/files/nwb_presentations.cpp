/*
 * Turns the workspace's measurement into one NWB timeline, and supplies the wording and unit
 * conversions the other export code uses for stimulus parameters. LayOutPresentations first counts
 * every spike to refuse oversized exports. It then walks each repetition and each point,
 * rebuilding the point's stimulus from the measured parameters with its X and Y values. Each
 * presentation is placed either at its time in a recorded signal or right after the previous one,
 * with its spikes spread inside their millisecond. Damaged responses are repaired and counted on
 * the timeline for the notes.
 */
#include "files/nwb_presentations.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <utility>

#include "common/leading_dot_double.h"
#include "common/number_text.h"
#include "engine/spike_list.h"
#include "files/exports.h"

namespace kmx::files::nwb {

using engine::TStimulusParams;
using engine::Workspace;

// Both tables are indexed by parameter number, so their order must follow the engine's numbering
// of the seven parameters.
const char* const ParamNames[engine::ParamsPerSine] = {
    "frequency",    "level",          "start delay", "rise time (T1)",
    "plateau (T2)", "fall time (T3)", "pause (T4)"};
const char* const ParamColumns[engine::ParamsPerSine] = {"frequency", "level", "delay", "rise",
                                                         "plateau",   "fall",  "pause"};

// Sine is 0 or 1 for the two tones.
bool ValidParam(std::int32_t p, std::int32_t s) {
    return p >= 0 && p < engine::ParamsPerSine && s >= 0 && s <= 1;
}

const char* UnitOf(std::int32_t p) {
    return p == engine::Frequency ? "Hz" : p == engine::Amplitude ? "dB" : "ms";
}

// Frequency and level are held in thousandths, while times are already in ms. An internal 440000
// shows as 440 Hz, and 250 stays 250 ms.
double Shown(std::int32_t p, double internal) {
    return p == engine::Frequency || p == engine::Amplitude ? internal / 1000.0 : internal;
}

const char* FileUnitOf(std::int32_t p) {
    return p == engine::Frequency ? "Hz" : p == engine::Amplitude ? "dB SPL" : "s";
}

// Every parameter divides by 1000, so the parameter number is not needed: 440000 mHz gives 440 Hz,
// and 250 ms gives 0.25 s.
double InFileUnit(std::int32_t, double internal) {
    // mHz, thousandths of a dB and ms alike.
    return internal / 1000.0;
}

std::string ParamPhrase(std::int32_t p, std::int32_t s) {
    if (!ValidParam(p, s)) return "an unknown parameter";
    return std::string(ParamNames[p]) + " of tone " + std::to_string(s + 1);
}

std::string SweepSentence(const Workspace& ws) {
    auto axis = [&](std::int32_t p, std::int32_t s, double start, double stop) {
        // An invalid axis is formatted as a time, so its values print unscaled in ms after "an
        // unknown parameter".
        const std::int32_t unitParam = ValidParam(p, s) ? p : engine::StartDelay;
        return ParamPhrase(p, s) + " from " + FloatToDotStr(Shown(unitParam, start)) + " to " +
               FloatToDotStr(Shown(unitParam, stop)) + " " + UnitOf(unitParam);
    };
    // A typical result: "... frequency of tone 1 from 1000 to 8000 Hz (logarithmic steps), against
    // level of tone 2 from 20 to 80 dB; 3 repetition(s)."
    return "Kalomedrix measurement: " + axis(ws.XWasBinIch, ws.XSinusNum, ws.MXStart, ws.MXStop) +
           (ws.MLogStimulus ? " (logarithmic steps)" : "") + ", against " +
           axis(ws.YWasBinIch, ws.YSinusNum, ws.MYStart, ws.MYStop) + "; " +
           std::to_string(engine::RepetitionsStored(ws)) + " repetition(s).";
}

double Value(const TStimulusParams& p, int param, int sine) {
    // ParamIndex turns a parameter and a sine into a position in the flat Value array.
    return p.Value[static_cast<std::size_t>(engine::ParamIndex(param, sine))];
}

namespace {

// The measured stimulus with the point's X and Y values in place.
TStimulusParams PointParams(const Workspace& ws, std::string_view pointText) {
    TStimulusParams p = ws.MParams;
    // The point text is read as "x;y", and anything after a second ';' is ignored. "1000;50;7"
    // gives X "1000" and Y "50". Without any ';' the whole text is X and Y stays empty.
    const auto semi = pointText.find(';');
    std::string_view yText;
    if (semi != std::string_view::npos) {
        yText = pointText.substr(semi + 1);
        yText = yText.substr(0, yText.find(';'));
    }
    auto store = [&p](std::int32_t param, std::int32_t sine, std::string_view text) {
        if (!ValidParam(param, sine)) return;
        // An invalid axis, or text that does not parse as a number, leaves the measured value in
        // place.
        if (auto v = ParseDotDouble(text))
            p.Value[static_cast<std::size_t>(engine::ParamIndex(param, sine))] = *v;
    };
    store(ws.XWasBinIch, ws.XSinusNum, pointText.substr(0, semi));
    store(ws.YWasBinIch, ws.YSinusNum, yText);
    return p;
}

// One stimulus cycle: the longer of the two tones' start delay + T1 + T2 + T3 + T4.
double CycleMs(const TStimulusParams& p) {
    double longest = 0.0;
    for (int s = 0; s < 2; ++s) {
        double sum = 0.0;
        // The loop assumes StartDelay through T4Pause are consecutive parameter numbers covering
        // the delay and T1 to T4.
        for (int param = engine::StartDelay; param <= engine::T4Pause; ++param)
            sum += Value(p, param, s);
        if (sum > longest) longest = sum;  // a NaN sum never wins
    }
    return longest;
}

}  // namespace

std::optional<Timeline> LayOutPresentations(const Workspace& ws, const SignalIndex* signal,
                                            std::uint64_t signalSamples) {
    Timeline timeline;
    // Each spike becomes one double in SpikeTimes, so this bounds the spike array's size in bytes.
    constexpr std::uint64_t MaxSpikes = MaxExportBytes / sizeof(double);
    std::uint64_t spikeTotal = 0;
    const int reps = engine::RepetitionsStored(ws);
    // ErgList is indexed by repetition from 1. Only points that also have an entry in MessList are
    // counted, the same bound the layout loop uses below.
    for (int r = 1; r <= reps; ++r) {
        const auto& list = ws.ErgList[static_cast<std::size_t>(r)];
        for (std::size_t j = 0; j < list.size() && j < ws.MessList.size(); ++j) {
            engine::ForEachResponsePair(list[j], [&](double, std::int32_t n) {
                // Capped just above the limit: a damaged file cannot make the sum wrap.
                spikeTotal = std::min(spikeTotal + static_cast<std::uint64_t>(std::max(n, 0)),
                                      MaxSpikes + 1);
            });
            // The check runs after each point, so a damaged file is refused before the second pass
            // allocates or walks anything.
            if (spikeTotal > MaxSpikes) return std::nullopt;
        }
    }
    auto& spikeTimes = timeline.SpikeTimes;
    spikeTimes.reserve(spikeTotal);
    double timeMs = 0.0;
    // Maps each (repetition, point) the signal holds to its start in ms on the card's clock.
    std::map<std::pair<int, std::size_t>, double> atCard;
    if (signal != nullptr) {
        const SignalPlacement placement = PlaceSignalPresentations(ws, *signal);
        for (std::size_t i = 0; i < placement.Places.size(); ++i)
            atCard[{placement.Places[i].Repetition, placement.Places[i].K}] =
                static_cast<double>(signal->Presentations[i].Frames.StartFrame) * 1000.0 /
                signal->SampleRate;
        // Presentations the signal does not hold continue after its end. 48000 samples at 48000 Hz
        // start them at 1000 ms.
        timeMs = static_cast<double>(signalSamples) * 1000.0 / signal->SampleRate;
        timeline.OnCardClock = true;
    }
    std::vector<std::pair<double, std::int32_t>> pairs;
    for (int r = 1; r <= reps; ++r) {
        const auto& list = ws.ErgList[static_cast<std::size_t>(r)];
        for (std::size_t j = 0; j < list.size() && j < ws.MessList.size(); ++j) {
            Presentation p;
            p.Repetition = r;
            p.Point = j;
            p.Params = PointParams(ws, ws.MessList[j]);
            const auto real = atCard.find({r, j});
            // laidMs keeps the end-to-end cursor, so a presentation placed at its card time does
            // not move where the ones not on the card continue.
            const double laidMs = timeMs;
            if (real != atCard.end()) timeMs = real->second;
            p.StartMs = timeMs;
            // A failed response gets no spikes but still occupies one stimulus cycle.
            p.Failed = list[j] == engine::FailedResponse;
            double endMs = CycleMs(p.Params);
            if (!p.Failed) {
                pairs.clear();
                bool ordered = true;
                engine::ForEachResponsePair(list[j], [&](double t, std::int32_t n) {
                    // Pairs with no spikes are skipped and not counted as dropped.
                    if (n <= 0) return;
                    if (!std::isfinite(t) || t < 0.0) {
                        ++timeline.DroppedPairs;
                        timeline.DroppedSpikes += n;
                        return;
                    }
                    if (!pairs.empty() && t < pairs.back().first) ordered = false;
                    pairs.emplace_back(t, n);
                });
                if (!ordered) {
                    // stable_sort keeps pairs with equal times in their file order.
                    std::stable_sort(pairs.begin(), pairs.end(), [](const auto& a, const auto& b) {
                        return a.first < b.first;
                    });
                    ++timeline.ReorderedResponses;
                }
                const std::size_t first = spikeTimes.size();
                for (const auto& [t, n] : pairs) {
                    for (std::int32_t k = 1; k <= n; ++k)
                        spikeTimes.push_back((timeMs + t + static_cast<double>(k) / (n + 1.0)) /
                                             1000.0);
                    p.Spikes += n;
                    // A spike past the stimulus cycle extends the presentation to the end of that
                    // spike's millisecond.
                    endMs = std::max(endMs, t + 1.0);
                }
                // Two pairs of one millisecond, or times with fractions, interleave.
                const auto begin = spikeTimes.begin() + static_cast<std::ptrdiff_t>(first);
                // Only this presentation's slice is sorted. Its start offset keeps it after every
                // earlier presentation when they lie end to end.
                if (!std::is_sorted(begin, spikeTimes.end())) std::sort(begin, spikeTimes.end());
            }
            p.StopMs = timeMs + endMs;
            // After a presentation placed at its card time, the cursor returns to laidMs.
            // Otherwise the next presentation starts where this one stops.
            timeMs = real != atCard.end() ? laidMs : p.StopMs;
            timeline.Presentations.push_back(p);
        }
    }
    // On the card's clock the file's order need not be the order in time.
    if (timeline.OnCardClock) std::sort(spikeTimes.begin(), spikeTimes.end());
    return timeline;
}

}  // namespace kmx::files::nwb
