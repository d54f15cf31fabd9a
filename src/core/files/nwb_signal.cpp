/*
 * Stores the electrode signal the audio interface recorded as /acquisition/spike_input. It decides
 * once whether volts are known: this needs both the volts at full scale and a positive amplifier
 * gain. If so, the series is an ElectricalSeries with an interface device, an electrode group, a
 * one-row electrodes table and a region pointing at that row. Otherwise it is a plain TimeSeries
 * in full-scale units. The raw samples are stored unscaled with a conversion factor, starting at 0
 * s at the index's sample rate, the origin the trials use on the card's clock.
 */
#include "files/nwb_signal.h"

#include <cstdint>
#include <string>
#include <vector>

#include "common/number_text.h"

namespace kmx::files::nwb {

namespace {

// The one electrode whose signal the input recorded, in the electrodes table, its group and the
// audio interface as the group's device; the series at `series` points at its row.
void AddElectrode(Builder& b, const std::string& series, const SignalIndex& index) {
    // Called only when volts holds, so both optional values are present here.
    const std::string device = "/general/devices/Audio interface";
    b.AddGroup(device, b.Typed("core", "Device",
                               {{"description",
                                 "The audio interface whose input recorded the electrode's signal "
                                 "through an amplifier: " +
                                     FloatToDotStr(*index.VoltsAtFullScale) +
                                     " V at full scale, the amplifier's gain " +
                                     FloatToDotStr(*index.AmplifierGain) + "."}}));
    const std::string ephys = "/general/extracellular_ephys";
    const std::string group = ephys + "/electrode";
    b.AddGroups(ephys);
    b.AddGroup(group,
               b.Typed("core", "ElectrodeGroup",
                       {{"description", std::string("The electrode whose spikes the run counted, "
                                                    "on the audio interface's spike input.")},
                        {"location", std::string("unknown")}}));
    // The group's device is written as a link to the device group, not as an attribute.
    b.Data.Links.push_back({group + "/device", device});
    const std::string table = ephys + "/electrodes";
    // One row, number 0, which the series' region below refers to.
    AddTable(b, table, "hdmf-common", "DynamicTable",
             "The electrodes whose signals the file holds.", 1,
             {Col("location", "Where the electrode was (not known to the program).",
                  std::vector<std::string>{"unknown"}),
              Col("group", "The electrode's group.", std::vector<ObjectReference>{{group}}),
              Col("group_name", "The name of the electrode's group.",
                  std::vector<std::string>{"electrode"})});
    // Holds row index 0, the single electrode in the table just written.
    Dataset region;
    region.Path = series + "/electrodes";
    region.Values = std::vector<std::int64_t>{0};
    region.Shape = {1};
    region.Attributes = b.Typed("hdmf-common", "DynamicTableRegion",
                                {{"description", std::string("The electrode of the signal.")},
                                 {"table", ObjectReference{table}}});
    b.Data.Datasets.push_back(std::move(region));
}

}  // namespace

void AddRecordedSignal(Builder& b, const NwbOptions::Signal& signal) {
    const SignalIndex& index = signal.Index;
    constexpr double FullScale = 8388608.0;  // 2^23: the 24-bit samples' full scale
    const bool volts = index.VoltsAtFullScale && index.AmplifierGain && *index.AmplifierGain > 0.0;
    // With 2 V at full scale and a gain of 1000, one count is 2 / 1000 / 8388608, about 2.38e-10
    // V. Without volts, one count is 1 / 8388608 of full scale.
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
    auto detector = [](double threshold, double deadTimeMs) {
        return "a crossing of " + FloatToDotStr(threshold) +
               " full scale in its sign's direction, none again within " +
               FloatToDotStr(deadTimeMs) + " ms.";
    };
    std::string comments =
        "Spike detection during the run: " + detector(index.SpikeThreshold, index.DeadTimeMs);
    // A second detection sentence is added when either counted value is set. DataDetection
    // supplies the threshold and dead time actually used for the counts.
    if (index.CountedThreshold || index.CountedDeadTimeMs) {
        const SpikeDetection counted = DataDetection(index);
        comments += " The units' spikes in this file were counted again from this signal: " +
                    detector(counted.Threshold, counted.DeadTimeMs);
    }
    const std::string series = "/acquisition/spike_input";
    b.AddGroup(series, b.Typed("core", volts ? "ElectricalSeries" : "TimeSeries",
                               {{"description", description}, {"comments", comments}}));
    if (volts) AddElectrode(b, series, index);
    Dataset data;
    data.Path = "/acquisition/spike_input/data";
    data.Values = signal.Samples;
    data.Shape = {signal.Samples.size()};
    // Chunks of 65536 samples each.
    data.ChunkRows = 1 << 16;
    // Resolution equals conversion: one integer step of the samples.
    data.Attributes = {{"conversion", conversion},
                       {"offset", 0.0},
                       {"resolution", conversion},
                       {"unit", std::string(volts ? "volts" : "full-scale units")},
                       {"continuity", std::string("continuous")}};
    b.Data.Datasets.push_back(std::move(data));
    Dataset start;
    start.Path = "/acquisition/spike_input/starting_time";
    // The series starts at 0 s and has one sample every 1/rate seconds, so sample i lies at i /
    // SampleRate seconds.
    start.Values = std::vector<double>{0.0};
    start.Attributes = {{"rate", index.SampleRate}, {"unit", std::string("seconds")}};
    b.Data.Datasets.push_back(std::move(start));
}

}  // namespace kmx::files::nwb
