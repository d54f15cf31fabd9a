#pragma once
// The tuning of a unit from a frequency/level map: the response threshold at every frequency, the
// characteristic frequency (CF) with the minimum threshold, the best frequency at every level and
// the sharpness of tuning (Q10, Q30, Q40). The rules are written down in HACKING.md ("Tuning
// analysis"); they follow the common practice of the field.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "engine/workspace.h"

namespace kmx::display {
class PlotData;
}

namespace kmx::analysis {

// When a point counts as a response: its mean exceeds the spontaneous mean by at least
// max(CriterionSd x the spontaneous standard deviation, FloorSpikes).
struct TuningCriterion {
    double CriterionSd = 2.0;
    double FloorSpikes = 1.0;
};

// One figure that may not be determinable; Reason says why when Value is empty.
struct Figure {
    std::optional<double> Value;
    Text Reason;
};

// Q at DbAbove dB above the minimum threshold, with the band's edges.
struct QFigure {
    int DbAbove = 10;
    bool Measured = false;  // the map reaches the level minimum threshold + DbAbove
    Figure Q;
    double LowHz = 0;
    double HighHz = 0;
};

struct FrequencyRow {
    double FrequencyHz = 0;
    std::optional<double> ThresholdDb;
};

struct LevelRow {
    double LevelDb = 0;
    std::optional<double> BestFrequencyHz;  // only where some point of the level responds
    double BestResponse = 0;                // the mean response there
};

struct TuningResult {
    // False for a map that cannot be analysed at all; Message says why.
    bool Analysable = false;
    Text Message;

    std::vector<double> FrequenciesHz;  // the distinct measured frequencies, ascending
    std::vector<double> LevelsDb;       // the distinct measured levels, ascending
    int Repetitions = 0;
    // Mean response per point, [level][frequency]; NaN where nothing valid was measured.
    std::vector<std::vector<double>> MeanResponse;
    int FailedResponses = 0;  // "X" entries, left out of the means
    int PointsWithoutData = 0;

    double SpontaneousMean = 0;
    double SpontaneousSd = 0;
    double SpontaneousLevelDb = 0;
    double ResponseCriterion = 0;  // the mean a point must reach to respond

    std::vector<FrequencyRow> Thresholds;
    std::vector<LevelRow> BestFrequencies;
    Figure CharacteristicHz;
    Figure MinimumThresholdDb;
    std::array<QFigure, 3> Q{};  // Q10, Q30, Q40
};

// The analysis of the workspace's measured lists (MessList, ErgList 1..MAnzWieder).
TuningResult AnalyseTuning(const engine::Workspace& ws, const TuningCriterion& criterion = {});
// The same from the plot's readings of the lists, which must be up to date: a repaint with the
// overlay reads nothing twice.
TuningResult AnalyseTuning(const engine::Workspace& ws, const display::PlotData& data,
                           const TuningCriterion& criterion = {});

// The mean a point must reach to respond, from the responses at the lowest level.
double ResponseCriterionOf(double spontaneousMean, double spontaneousSd,
                           const TuningCriterion& criterion);

// The threshold rule of one frequency: the lowest level from which the point and the next higher
// measured level both respond. means: the mean response per level, ascending, NaN where nothing
// valid was measured. The index of that level, or nothing.
std::optional<std::size_t> ThresholdLevelIndex(const std::vector<double>& means,
                                               double responseCriterion);

// "nicht bestimmbar (reason)" or the value as text.
std::string FigureText(const Figure& figure, int decimals);

// The figures in one line: "CF 8000 Hz  Schwelle 35 dB  Q10 1.78  Q30 ...", or the message of a
// map that cannot be analysed.
Text SummaryLine(const TuningResult& result);

}  // namespace kmx::analysis
