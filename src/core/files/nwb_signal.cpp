#include "files/nwb_signal.h"

#include "common/number_text.h"

namespace kmx::files::nwb {

void AddRecordedSignal(Builder& b, const NwbOptions::Signal& signal) {
    const SignalIndex& index = signal.Index;
    constexpr double FullScale = 8388608.0;  // 2^23: the 24-bit samples' full scale
    const bool volts = index.VoltsAtFullScale && index.AmplifierGain && *index.AmplifierGain > 0.0;
    const double conversion =
        volts ? *index.VoltsAtFullScale / *index.AmplifierGain / FullScale : 1.0 / FullScale;
    std::string description =
        "The electrode's signal as the audio interface's input recorded it during the run, from "
        "its first presentation to its end, on the sample clock of the tones (the trials' times "
        "are on it). Samples are 24-bit integers; data x conversion gives ";
    description += volts ? "volts at the electrode (the input's " +
                               FloatToDotStr(*index.VoltsAtFullScale) +
                               " V at full scale over the amplifier's gain of " +
                               FloatToDotStr(*index.AmplifierGain) + ")."
                         : "full-scale units of the input (1 is its largest value; the user gave "
                           "no volts at full scale and amplifier gain, so volts are not known).";
    if (index.LostSamples > 0)
        description += " " + std::to_string(index.LostSamples) +
                       " samples could not be recorded and are zeros.";
    const std::string comments = "Spike detection during the run: a crossing of " +
                                 FloatToDotStr(index.SpikeThreshold) +
                                 " full scale in its sign's direction, none again within " +
                                 FloatToDotStr(index.DeadTimeMs) + " ms.";
    b.AddGroup(
        "/acquisition/spike_input",
        b.Typed("core", "TimeSeries", {{"description", description}, {"comments", comments}}));
    Dataset data;
    data.Path = "/acquisition/spike_input/data";
    data.Values = signal.Samples;
    data.Shape = {signal.Samples.size()};
    data.ChunkRows = 1 << 16;
    data.Attributes = {{"conversion", conversion},
                       {"offset", 0.0},
                       {"resolution", conversion},
                       {"unit", std::string(volts ? "volts" : "full-scale units")},
                       {"continuity", std::string("continuous")}};
    b.Data.Datasets.push_back(std::move(data));
    Dataset start;
    start.Path = "/acquisition/spike_input/starting_time";
    start.Values = std::vector<double>{0.0};
    start.Attributes = {{"rate", index.SampleRate}, {"unit", std::string("seconds")}};
    b.Data.Datasets.push_back(std::move(start));
}

}  // namespace kmx::files::nwb
