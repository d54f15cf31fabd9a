/*
 * Writes the stimulus side of an NWB file: the analysis/sweep table with one row per axis (X, then
 * Y), the analysis/calibration table when asked for, the file's keywords and the general/stimulus
 * text. AddStimulusTables always writes the sweep and adds the calibration only when `calibrated`
 * is true. Each table is a list of Col columns, and every column's vector has the row count handed
 * to AddTable: 2 for the sweep, the clamped point count for calibration. StimulusWords names
 * analysis/calibration under the same flag, so its text matches the tables only when both calls
 * get the same `calibrated` value.
 */
#include "files/nwb_stimulus_tables.h"

#include <algorithm>
#include <limits>

#include "engine/plan.h"
#include "files/nwb_export.h"
#include "files/nwb_presentations.h"

namespace kmx::files::nwb {

namespace {

// Written as the step of a logarithmic X axis, which steps by ratios rather than by a fixed
// amount.
constexpr double NaN = std::numeric_limits<double>::quiet_NaN();

// Copies the measurement's M-prefixed axis settings into the plain fields of a fresh Workspace,
// because BuildPlanAxes reads the plain fields. Only the sizes of the X and Y lists it returns are
// used, for the points column.
void AddSweep(Builder& b, const engine::Workspace& ws) {
    engine::Workspace axesWs;
    axesWs.XStart = ws.MXStart;
    axesWs.XStep = ws.MXStep;
    axesWs.XStop = ws.MXStop;
    axesWs.YStart = ws.MYStart;
    axesWs.YStep = ws.MYStep;
    axesWs.YStop = ws.MYStop;
    axesWs.LogStimulusBox = ws.MLogStimulus;
    axesWs.LogSkal = ws.LogSkal;
    axesWs.XWasBinIch = ws.XWasBinIch;
    axesWs.YWasBinIch = ws.YWasBinIch;
    const engine::PlanAxes axes = engine::BuildPlanAxes(axesWs);
    // A parameter index that ValidParam rejects falls back to StartDelay, so the unit and the
    // value conversion treat that axis as a time in seconds.
    auto unitParam = [](std::int32_t p) { return ValidParam(p, 0) ? p : engine::StartDelay; };
    const std::int32_t xp = unitParam(ws.XWasBinIch);
    const std::int32_t yp = unitParam(ws.YWasBinIch);
    std::vector<Column> cols;
    cols.push_back(
        Col("axis", "The axis of the sweep: X or Y.", std::vector<std::string>{"X", "Y"}));
    // XSinusNum and YSinusNum count tones from 0 and the file counts from 1, so tone index 0 is
    // written as 1.
    cols.push_back(Col("tone", "The tone whose parameter the axis steps: 1 or 2.",
                       std::vector<std::int64_t>{ws.XSinusNum + 1, ws.YSinusNum + 1}));
    // Unlike the unit and value columns, the phrase gets the raw parameter index together with the
    // tone, not the unitParam fallback.
    cols.push_back(Col("parameter",
                       "The parameter the axis steps: frequency, level, start delay, rise time "
                       "(T1), plateau (T2), fall time (T3) or pause (T4); the trials table has "
                       "its value per presentation.",
                       std::vector<std::string>{ParamPhrase(ws.XWasBinIch, ws.XSinusNum),
                                                ParamPhrase(ws.YWasBinIch, ws.YSinusNum)}));
    cols.push_back(Col("unit",
                       "The unit of start, stop and step: Hz (frequency), dB SPL (level, "
                       "nominal, as in the trials table) or s (times).",
                       std::vector<std::string>{FileUnitOf(xp), FileUnitOf(yp)}));
    cols.push_back(
        Col("start", "The first value of the axis.",
            std::vector<double>{InFileUnit(xp, ws.MXStart), InFileUnit(yp, ws.MYStart)}));
    cols.push_back(Col("stop", "The last value of the axis.",
                       std::vector<double>{InFileUnit(xp, ws.MXStop), InFileUnit(yp, ws.MYStop)}));
    // Only the X row can be logarithmic. A logarithmic X writes NaN as its step, while the Y step
    // is always converted.
    cols.push_back(Col("step", "The step between neighbouring values; NaN on a logarithmic axis.",
                       std::vector<double>{ws.MLogStimulus ? NaN : InFileUnit(xp, ws.MXStep),
                                           InFileUnit(yp, ws.MYStep)}));
    cols.push_back(Col(
        "logarithmic",
        "True when the values are spaced logarithmically (equal ratios), false "
        "when linearly (equal steps).",
        std::vector<Boolean>{ws.MLogStimulus ? Boolean::True : Boolean::False, Boolean::False}));
    // The counts come from the rebuilt axes rather than from start, stop and step, so a
    // logarithmic axis gets its count as BuildPlanAxes builds it.
    cols.push_back(Col("points", "The number of values along the axis.",
                       std::vector<std::int64_t>{static_cast<std::int64_t>(axes.X.size()),
                                                 static_cast<std::int64_t>(axes.Y.size())}));
    // Captions come from the parameter file as 8-bit text. Valid UTF-8 passes through unchanged,
    // and any other text is read as Windows-1252.
    cols.push_back(Col("caption", "The axis caption the program showed.",
                       std::vector<std::string>{EightBitTextToUtf8(ws.XAchsenString),
                                                EightBitTextToUtf8(ws.YAchsenString)}));
    // Two rows, X then Y; every column above holds exactly two values in that order.
    AddTable(b, "/analysis/sweep", "hdmf-common", "DynamicTable",
             "The sweep of the measurement: along X and along Y one parameter of one tone is "
             "stepped from start to stop; every stimulus point combines one X and one Y value. "
             "The other parameters keep the values the trials table lists.",
             2, std::move(cols));
}

// Writes the first CalibCount calibration points. The count is clamped to 0..MaxCalibPoints before
// it is used as a copy length, so a count of -3 gives an empty table with zero rows.
void AddCalibration(Builder& b, const engine::Workspace& ws) {
    const auto count =
        static_cast<std::size_t>(std::clamp(ws.Calibration.CalibCount, 0, engine::MaxCalibPoints));
    // Frequency and correction are parallel arrays. Both are cut to the same count, so the two
    // columns have equal length.
    std::vector<double> freq(ws.Calibration.CalibFreq.begin(),
                             ws.Calibration.CalibFreq.begin() + static_cast<long>(count));
    std::vector<double> delta(ws.Calibration.CalibDelta.begin(),
                              ws.Calibration.CalibDelta.begin() + static_cast<long>(count));
    std::vector<Column> cols;
    cols.push_back(Col("frequency", "Frequency of the calibration point in Hz.", std::move(freq)));
    cols.push_back(Col("level_correction",
                       "Correction in dB added to the level of either tone at this frequency "
                       "(the wanted level minus the level measured without it). Between two "
                       "points the correction is linear in frequency; below the lowest and above "
                       "the highest point it is that point's.",
                       std::move(delta)));
    // The row count is the clamped count, which matches both column lengths.
    AddTable(b, "/analysis/calibration", "hdmf-common", "DynamicTable",
             "The calibration table the measurement applied to the levels of both tones.", count,
             std::move(cols));
}

}  // namespace

// The sweep is written unconditionally; the calibration table is written only when the caller asks
// for it.
void AddStimulusTables(Builder& b, const engine::Workspace& ws, bool calibrated) {
    AddSweep(b, ws);
    if (calibrated) AddCalibration(b, ws);
}

// Starts from the two fixed words and adds "tone <name>" for each axis with a valid parameter,
// skipping a word already present. When both axes step the same parameter, even of different
// tones, the result has three keywords, not four.
std::vector<std::string> Keywords(const engine::Workspace& ws) {
    std::vector<std::string> words = {"auditory", "tuning curve"};
    for (const std::int32_t p : {ws.XWasBinIch, ws.YWasBinIch}) {
        if (!ValidParam(p, 0)) continue;
        const std::string word = std::string("tone ") + ParamNames[p];
        if (std::find(words.begin(), words.end(), word) == words.end()) words.push_back(word);
    }
    return words;
}

// The text ends with a single full stop added at the return. With `calibrated`, the clause names
// analysis/calibration. Otherwise CalibUse alone adds the clause saying a table corrected the
// levels but is not in the file; with neither flag, no calibration clause is added.
std::string StimulusWords(const engine::Workspace& ws, bool calibrated) {
    std::string text =
        "Two sine tones from the Kalomedrix stimulus generator, each with its frequency, level, "
        "start delay and an envelope of rise (T1), plateau (T2), fall (T3) and pause (T4); tone 2 "
        "may be off. " +
        SweepSentence(ws) +
        " The trials table (intervals/trials) holds every presentation with both tones' "
        "parameters (frequency in Hz, level in dB SPL re 20 µPa as set, times in seconds); "
        "analysis/sweep holds the two axes of the sweep";
    if (calibrated)
        text +=
            ", analysis/calibration the calibration table whose correction was added to "
            "the levels";
    else if (ws.CalibUse)
        text += "; a calibration table corrected the levels, which this file does not hold";
    return text + ".";
}

}  // namespace kmx::files::nwb
