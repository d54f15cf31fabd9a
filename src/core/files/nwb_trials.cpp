/*
 * Writes intervals/trials, the NWB table with one row per stimulus presentation, from a Timeline's
 * presentations and the Workspace's point list and calibration flag. AddTrials builds most columns
 * through two helpers that map each presentation to a double or an integer, and builds the rest by
 * loops over the same presentations, so every column has one entry per presentation in the same
 * order. Per tone it writes one column per stimulus parameter in file units, plus the phases in
 * which spikes were counted. An empty presentation list writes nothing, not even the /intervals
 * group.
 */
#include "files/nwb_trials.h"

#include <limits>

#include "files/nwb_export.h"

namespace kmx::files::nwb {

namespace {

// Written as the tone-2 level when tone 2 was off.
constexpr double NaN = std::numeric_limits<double>::quiet_NaN();

// Bits 0 to 3 of the flags name T1 to T4. Flags 6 (binary 0110) give "T2 T3", 0 gives an empty
// string, and higher bits are ignored.
std::string CountedPhases(std::int32_t flags) {
    std::string text;
    for (int bit = 0; bit < 4; ++bit)
        if ((flags >> bit) & 1) text += (text.empty() ? "T" : " T") + std::to_string(bit + 1);
    return text;
}

// What a level column holds: the nominal level, and what made it true at the ear.
std::string LevelDescription(int tone, bool calibrationUsed, bool calibrationInFile) {
    // The wording covers three cases: no calibration used; a calibration used with its table in
    // this file; a calibration used without its table in this file.
    std::string text = "Level of tone " + std::to_string(tone) +
                       " in dB SPL (re 20 µPa), nominal: the level the stimulus was set to";
    if (!calibrationUsed)
        text +=
            " on the device's own scale; no calibration table was applied, so the level at "
            "the ear is that of the device's nominal scale, not a measured one.";
    else if (calibrationInFile)
        text +=
            "; the device was driven with the correction of the calibration table "
            "(analysis/calibration) at the tone's frequency added, so this is the level the "
            "calibration gives at the ear.";
    else
        text +=
            "; the device was driven with the correction of a calibration table added, which "
            "this file does not hold.";
    if (tone == 2) text += " NaN when tone 2 was off.";
    return text;
}

}  // namespace

// calibrationInFile only changes the level descriptions; whether a calibration was used at all
// comes from ws.CalibUse.
void AddTrials(Builder& b, const engine::Workspace& ws, const Timeline& timeline,
               bool calibrationInFile) {
    const auto& presentations = timeline.Presentations;
    if (presentations.empty()) return;
    const std::size_t n = presentations.size();
    // Each helper calls f on every presentation in order, so row i of every column is presentation
    // i.
    auto doubles = [&](auto f) {
        std::vector<double> v(n);
        for (std::size_t i = 0; i < n; ++i) v[i] = f(presentations[i]);
        return v;
    };
    auto ints = [&](auto f) {
        std::vector<std::int64_t> v(n);
        for (std::size_t i = 0; i < n; ++i) v[i] = f(presentations[i]);
        return v;
    };
    std::vector<Column> cols;
    // start_time and stop_time share this sentence, and timeline.OnCardClock chooses which of the
    // two texts is used.
    const std::string onTimeline =
        timeline.OnCardClock
            ? " in seconds from the first sample of the recorded signal "
              "(acquisition/spike_input): the presentation's first sample at the audio "
              "interface's output; each lasts one stimulus cycle (the longer tone's start delay + "
              "T1 + T2 + T3 + T4) or, where later, up to the end of the millisecond of its last "
              "spike. Presentations the signal does not hold follow its end, end to end."
            : " in seconds. The parameter file holds no wall-clock times: the presentations lie "
              "end to end from 0 s in the order the file lists them, each lasting one stimulus "
              "cycle (the longer tone's start delay + T1 + T2 + T3 + T4) or, where later, up to "
              "the end of the millisecond of its last spike.";
    // Times are held in milliseconds and written in seconds, so a StartMs of 1500 becomes 1.5.
    cols.push_back(Col("start_time", "Start of the presentation" + onTimeline,
                       doubles([](const Presentation& p) { return p.StartMs / 1000.0; })));
    cols.push_back(Col("stop_time", "End of the presentation" + onTimeline,
                       doubles([](const Presentation& p) { return p.StopMs / 1000.0; })));
    cols.push_back(Col("repetition",
                       "Repetition of the sweep the presentation belongs to (1 to 10).",
                       ints([](const Presentation& p) { return p.Repetition; })));
    cols.push_back(
        Col("point_index", "Row of the stimulus point in the sweep's point list, counted from 0.",
            ints([](const Presentation& p) { return static_cast<std::int64_t>(p.Point); })));
    // Point indexes MessList directly, so each presentation's Point must be a valid row of the
    // point list.
    std::vector<std::string> points(n);
    for (std::size_t i = 0; i < n; ++i)
        points[i] = EightBitTextToUtf8(ws.MessList[presentations[i].Point]);
    cols.push_back(Col("point_text",
                       "The stimulus point as the parameter file stores it: the X value, \";\", "
                       "the Y value, in the internal units (frequency in mHz, level in "
                       "thousandths of a dB, times in ms).",
                       std::move(points)));
    // s counts tones from 0, while column names and texts count from 1, which gives the tone1_ and
    // tone2_ prefixes.
    for (int s = 0; s < 2; ++s) {
        const std::string tone = "tone" + std::to_string(s + 1);
        for (int param = 0; param < engine::ParamsPerSine; ++param) {
            std::string description;
            if (param == engine::Amplitude) {
                description = LevelDescription(s + 1, ws.CalibUse, calibrationInFile);
            } else {
                description = std::string(ParamNames[param]) + " of tone " + std::to_string(s + 1) +
                              " in " + (param == engine::Frequency ? "Hz" : "seconds");
                if (param == engine::StartDelay)
                    description += ", from the start of the presentation" +
                                   std::string(s == 1 ? " (the device counts it from the start "
                                                        "of tone 1)"
                                                      : "");
                description += ".";
                // Shifts the first character from lower to upper case so the sentence starts with
                // a capital.
                description[0] = static_cast<char>(description[0] - 'a' + 'A');
            }
            cols.push_back(Col(
                tone + "_" + ParamColumns[param], description, doubles([&](const Presentation& p) {
                    const double v = Value(p.Params, param, s);
                    // A tone-2 level equal to SineOffAmplitude means tone 2 was off, and it is
                    // written as NaN instead of converted. Tone 1's level is never replaced.
                    if (s == 1 && param == engine::Amplitude && v == engine::SineOffAmplitude)
                        return NaN;
                    // Converts from the internal units to the unit the column description names.
                    return InFileUnit(param, v);
                })));
        }
        // MessWin1 and MessWin2 hold the counted-phase flags of tone 1 and tone 2.
        std::vector<std::string> phases(n);
        for (std::size_t i = 0; i < n; ++i)
            phases[i] = CountedPhases(s == 0 ? presentations[i].Params.MessWin1
                                             : presentations[i].Params.MessWin2);
        cols.push_back(Col(tone + "_counted_phases",
                           "The phases of tone " + std::to_string(s + 1) +
                               " in which spikes were counted, of T1 (rise), T2 (plateau), T3 "
                               "(fall) and T4 (pause), separated by blanks; spikes outside the "
                               "counted phases of both tones were not recorded.",
                           std::move(phases)));
    }
    cols.push_back(Col("spike_count",
                       "Number of spikes counted in the presentation (its spikes in the units "
                       "table).",
                       ints([](const Presentation& p) { return p.Spikes; })));
    std::vector<Boolean> failed(n);
    for (std::size_t i = 0; i < n; ++i)
        failed[i] = presentations[i].Failed ? Boolean::True : Boolean::False;
    cols.push_back(Col("failed",
                       "True when the presentation failed (the parameter file marks it \"X\": the "
                       "device gave no valid response, so it has no spikes).",
                       std::move(failed)));
    // The /intervals group is added before the table, which lives inside it.
    b.AddGroup("/intervals");
    // The row count n is the presentation count, and every column above matches it.
    AddTable(b, "/intervals/trials", "core", "TimeIntervals",
             "One row per presentation of a stimulus point (point x repetition), in the order "
             "the parameter file lists them: repetition by repetition, the points of each in "
             "the order of the point list.",
             n, std::move(cols));
}

}  // namespace kmx::files::nwb
