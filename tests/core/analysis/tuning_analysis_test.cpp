#include "analysis/tuning_analysis.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "common/number_text.h"
#include "display/plot_data.h"

namespace kmx::analysis {
namespace {

// A frequency/level map made by hand: counts[r][level][frequency], levels from the lowest up; a
// count of -1 is a failed point ("X").
engine::Workspace HandMap(const std::vector<double>& freqsHz, const std::vector<double>& levelsDb,
                          const std::vector<std::vector<std::vector<int>>>& counts) {
    engine::Workspace ws;
    for (double level : levelsDb)
        for (double f : freqsHz)
            ws.MessList.push_back(FloatToDotStr(f * 1000) + ";" + FloatToDotStr(level * 1000));
    for (std::size_t r = 0; r < counts.size(); ++r) {
        auto& list = ws.ErgList[r + 1];
        for (const auto& row : counts[r])
            for (int c : row)
                list.push_back(c < 0 ? "X" : c == 0 ? "" : "10," + std::to_string(c) + ";");
    }
    ws.MAnzWieder = static_cast<std::int32_t>(counts.size());
    return ws;
}

// One repetition whose points respond with `count` spikes from each frequency's threshold up.
std::vector<std::vector<int>> Responding(const std::vector<double>& levelsDb,
                                         const std::vector<double>& thresholdsDb, int count) {
    std::vector<std::vector<int>> rows;
    for (double level : levelsDb) {
        std::vector<int> row;
        for (double t : thresholdsDb) row.push_back(level >= t ? count : 0);
        rows.push_back(row);
    }
    return rows;
}

const std::vector<double> kFreqs{1000, 2000, 4000, 8000, 16000};
const std::vector<double> kLevels{0, 10, 20, 30, 40, 50};
const std::vector<double> kV{40, 30, 10, 30, 40};  // thresholds of a clean V, CF 4 kHz
constexpr double kNone = -1;                       // no threshold expected

struct Case {
    std::string Name;
    engine::Workspace Map;
    std::vector<double> Thresholds;  // per frequency, kNone for none
    double Cf;                       // kNone: not determinable
    double MinThreshold;
    double Q10;  // kNone: not determinable
    std::string Q10Reason;
};

std::vector<Case> Cases() {
    std::vector<Case> cases;
    const double q10V = 4000.0 / (std::sqrt(4000.0 * 8000.0) - std::sqrt(4000.0 * 2000.0));
    cases.push_back(
        {"CleanV", HandMap(kFreqs, kLevels, {Responding(kLevels, kV, 5)}), kV, 4000, 10, q10V, ""});
    cases.push_back({"Flat",
                     HandMap(kFreqs, kLevels, {Responding(kLevels, {99, 99, 99, 99, 99}, 5)}),
                     {kNone, kNone, kNone, kNone, kNone},
                     kNone,
                     kNone,
                     kNone,
                     "keine Antwort über dem Kriterium"});
    {
        // One noisy point at 1 kHz, 10 dB and a lone response at the top level: no threshold.
        auto reps = Responding(kLevels, {40, 30, 10, 30, 99}, 5);
        reps[1][0] = 7;
        reps[5][4] = 5;
        cases.push_back({"NoisyPointBelowThreshold",
                         HandMap(kFreqs, kLevels, {reps}),
                         {40, 30, 10, 30, kNone},
                         4000,
                         10,
                         q10V,
                         ""});
    }
    {
        // 2 kHz and 4 kHz share the lowest threshold; 4 kHz answers more above it.
        auto reps = Responding(kLevels, {40, 10, 10, 30, 40}, 5);
        for (std::size_t l = 1; l < kLevels.size(); ++l) reps[l][2] = 8;
        // Q10 at 20 dB: the band reaches from between 1 and 2 kHz to between 4 and 8 kHz.
        const double low = std::exp(std::log(2000.0) + (10.0 / 30.0) * std::log(0.5));
        const double high = std::exp(std::log(4000.0) + 0.5 * std::log(2.0));
        cases.push_back({"TieAtCfGoesToLargerResponse",
                         HandMap(kFreqs, kLevels, {reps}),
                         {40, 10, 10, 30, 40},
                         4000,
                         10,
                         4000.0 / (high - low),
                         ""});
        for (std::size_t l = 1; l < kLevels.size(); ++l) {
            reps[l][2] = 5;
            reps[l][1] = 8;
        }
        cases.push_back({"TieAtCfOtherWay",
                         HandMap(kFreqs, kLevels, {reps}),
                         {40, 10, 10, 30, 40},
                         2000,
                         10,
                         2000.0 / (high - low),
                         ""});
    }
    // The threshold stays low towards the high end: the upper edge lies beyond 16 kHz.
    cases.push_back({"BandEdgeBeyondRange",
                     HandMap(kFreqs, kLevels, {Responding(kLevels, {40, 30, 10, 10, 20}, 5)}),
                     {40, 30, 10, 10, 20},
                     4000,
                     10,
                     kNone,
                     "Bandkante oberhalb von 16000 Hz"});
    {
        // Failed points are left out of the means: "X" beside 5 keeps the point at 5.
        auto first = Responding(kLevels, kV, 5);
        auto second = first;
        second[1][2] = -1;
        second[4][0] = -1;
        cases.push_back({"FailedPointsLeftOut", HandMap(kFreqs, kLevels, {first, second}), kV, 4000,
                         10, q10V, ""});
    }
    return cases;
}

TEST(TuningAnalysis, HandMadeMaps) {
    for (const Case& c : Cases()) {
        SCOPED_TRACE(c.Name);
        const TuningResult r = AnalyseTuning(c.Map);
        ASSERT_TRUE(r.Analysable) << r.Message;
        ASSERT_EQ(r.Thresholds.size(), c.Thresholds.size());
        for (std::size_t i = 0; i < c.Thresholds.size(); ++i) {
            EXPECT_EQ(r.Thresholds[i].FrequencyHz, kFreqs[i]);
            if (c.Thresholds[i] == kNone)
                EXPECT_FALSE(r.Thresholds[i].ThresholdDb) << i;
            else
                EXPECT_EQ(r.Thresholds[i].ThresholdDb, c.Thresholds[i]) << i;
        }
        if (c.Cf == kNone) {
            EXPECT_FALSE(r.CharacteristicHz.Value);
            EXPECT_FALSE(r.MinimumThresholdDb.Value);
        } else {
            EXPECT_EQ(r.CharacteristicHz.Value, c.Cf);
            EXPECT_EQ(r.MinimumThresholdDb.Value, c.MinThreshold);
        }
        if (c.Q10 == kNone) {
            EXPECT_FALSE(r.Q[0].Q.Value);
            EXPECT_EQ(r.Q[0].Q.Reason, c.Q10Reason);
        } else {
            ASSERT_TRUE(r.Q[0].Q.Value) << r.Q[0].Q.Reason;
            EXPECT_NEAR(*r.Q[0].Q.Value, c.Q10, 1e-9);
        }
    }
}

TEST(TuningAnalysis, CleanVDetails) {
    auto ws = HandMap(kFreqs, kLevels, {Responding(kLevels, kV, 5)});
    const TuningResult r = AnalyseTuning(ws);
    EXPECT_EQ(r.SpontaneousMean, 0);
    EXPECT_EQ(r.ResponseCriterion, 1);  // the floor, as the spontaneous spread is 0
    EXPECT_NEAR(r.Q[0].LowHz, std::sqrt(8e6), 1e-6);
    EXPECT_NEAR(r.Q[0].HighHz, std::sqrt(32e6), 1e-6);
    // Q30 at 40 dB: 1 kHz and 16 kHz are still at or below it, so both edges lie outside.
    EXPECT_TRUE(r.Q[1].Measured);
    EXPECT_EQ(r.Q[1].Q.Reason, "Bandkante unterhalb von 1000 Hz");
    EXPECT_TRUE(r.Q[2].Measured);  // 50 dB is the top level
    // Best frequency per level: none at 0 dB, 4 kHz where only it responds, the lowest
    // responding frequency on a tie.
    ASSERT_EQ(r.BestFrequencies.size(), kLevels.size());
    EXPECT_FALSE(r.BestFrequencies[0].BestFrequencyHz);
    EXPECT_EQ(r.BestFrequencies[1].BestFrequencyHz, 4000);
    EXPECT_EQ(r.BestFrequencies[3].BestFrequencyHz, 2000);
    EXPECT_EQ(SummaryLine(r),
              "CF 4000 Hz   Schwelle 10 dB   Q10 1.41   Q30 nicht bestimmbar   "
              "Q40 nicht bestimmbar");

    // The kept readings of the plot give the same figures.
    display::PlotData data(ws);
    const TuningResult kept = AnalyseTuning(ws, data);
    EXPECT_EQ(SummaryLine(kept), SummaryLine(r));
    EXPECT_EQ(kept.MeanResponse, r.MeanResponse);
}

TEST(TuningAnalysis, SpontaneousCriterionAndFloor) {
    // The lowest level answers 0 and 2 spikes alternately over its 3 points x 2 repetitions:
    // mean 1, standard deviation sqrt(6 / 5).
    const std::vector<double> freqs{1000, 2000, 4000};
    const std::vector<double> levels{0, 10, 20};
    const std::vector<std::vector<int>> a{{0, 2, 0}, {3, 3, 3}, {4, 4, 4}};
    const std::vector<std::vector<int>> b{{2, 0, 2}, {3, 3, 3}, {4, 4, 4}};
    const auto ws = HandMap(freqs, levels, {a, b});
    const double sd = std::sqrt(6.0 / 5.0);
    struct Row {
        TuningCriterion Criterion;
        double Expected;
        double Threshold;
    };
    for (const Row& row : {Row{{2.0, 1.0}, 1 + 2 * sd, 20}, Row{{0.0, 1.0}, 2, 10},
                           Row{{0.5, 1.0}, 2, 10}, Row{{1.0, 2.5}, 3.5, 20}}) {
        const TuningResult r = AnalyseTuning(ws, row.Criterion);
        EXPECT_DOUBLE_EQ(r.SpontaneousMean, 1);
        EXPECT_DOUBLE_EQ(r.SpontaneousSd, sd);
        EXPECT_DOUBLE_EQ(r.ResponseCriterion, row.Expected);
        // 10 dB answers 3, 20 dB answers 4: a threshold needs two levels in a row, so with the
        // criterion above 3 only 20 dB responds and, as the top level, makes no threshold.
        if (row.Expected > 3)
            EXPECT_FALSE(r.Thresholds[0].ThresholdDb);
        else
            EXPECT_EQ(r.Thresholds[0].ThresholdDb, row.Threshold);
    }
}

TEST(TuningAnalysis, MapsThatCannotBeAnalysed) {
    auto levelFrequency = HandMap(kFreqs, kLevels, {Responding(kLevels, kV, 5)});
    levelFrequency.XWasBinIch = 1;
    levelFrequency.YWasBinIch = 0;
    auto otherSine = HandMap(kFreqs, kLevels, {Responding(kLevels, kV, 5)});
    otherSine.YSinusNum = 1;
    auto timing = HandMap(kFreqs, kLevels, {Responding(kLevels, kV, 5)});
    timing.YWasBinIch = 4;
    const std::vector<double> two{1000, 2000};
    const auto narrow = HandMap(two, kLevels, {Responding(kLevels, {10, 20}, 5)});
    // Three levels measured, but one of them failed everywhere.
    const auto failedRow =
        HandMap({1000, 2000, 4000}, {0, 10, 20}, {{{0, 0, 0}, {-1, -1, -1}, {5, 5, 5}}});
    const auto empty = engine::Workspace{};
    const std::string notMap =
        "Keine Frequenz/Pegel-Karte: X muss die Frequenz und Y die Amplitude desselben Sinus sein.";
    const std::string small = "Die Karte hat weniger als 3 x 3 gemessene Punkte.";
    struct Row {
        const engine::Workspace* Ws;
        std::string Message;
    };
    for (const Row& row :
         {Row{&levelFrequency, notMap}, Row{&otherSine, notMap}, Row{&timing, notMap},
          Row{&narrow, small}, Row{&failedRow, small}, Row{&empty, small}}) {
        const TuningResult r = AnalyseTuning(*row.Ws);
        EXPECT_FALSE(r.Analysable);
        EXPECT_EQ(r.Message, row.Message);
        EXPECT_EQ(SummaryLine(r), row.Message);
    }
}

}  // namespace
}  // namespace kmx::analysis
