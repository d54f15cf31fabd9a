// The point choice of the adaptive tuning run against made-up units, driven as the run drives it
// (each point chosen before the answer to the one before is in), with the tuning analysis of
// the stored result as the judge.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <random>

#include "analysis/adaptive_run.h"
#include "analysis/tuning_analysis.h"
#include "analysis/tuning_search.h"
#include "engine/plan.h"

namespace kmx::analysis {
namespace {

constexpr std::size_t kFrequencies = 16;
constexpr std::size_t kLevels = 17;  // 0 to 80 dB in 5 dB steps

std::vector<double> Levels() {
    std::vector<double> levels;
    for (std::size_t l = 0; l < kLevels; ++l) levels.push_back(5.0 * static_cast<double>(l));
    return levels;
}

double FrequencyHz(std::size_t f) {
    return 2000.0 * std::exp2(static_cast<double>(f) / 4.0);
}

// A unit: the mean count at a point, drawn as a Poisson count when noisy.
struct Unit {
    std::optional<std::size_t> Cf;  // none: never responds
    std::size_t CfThreshold = 0;    // level index
    double StepsPerFrequency = 1;   // threshold rise (level steps) per frequency step
    double Spontaneous = 0;
    double Driven = 10;  // per level step above threshold, from the threshold level + 1 on
    bool Noisy = false;

    std::optional<std::size_t> Threshold(std::size_t f) const {
        if (!Cf) return std::nullopt;
        const double d = std::abs(static_cast<double>(f) - static_cast<double>(*Cf));
        const auto t = static_cast<std::size_t>(std::lround(CfThreshold + StepsPerFrequency * d));
        return t < kLevels ? std::optional(t) : std::nullopt;
    }
    double Mean(GridCell c) const {
        double m = Spontaneous;
        if (const auto t = Threshold(c.Frequency); t && c.Level >= *t)
            m += Driven * static_cast<double>(c.Level - *t + 1);
        return m;
    }
};

struct SearchCase {
    const char* Name;
    Unit Neuron;
    int Repetitions = 5;
    std::size_t StopAfter = 0;  // answers after which the run is stopped; 0: never
    std::size_t MostPresentations = 0;
};

struct Driven {
    engine::Workspace Ws;
    std::size_t Answers = 0;
    std::size_t Presented = 0;
    bool Done = false;
    std::vector<ColumnView> Columns;
};

Driven Drive(const SearchCase& c, std::uint32_t seed = 5) {
    TuningSearchSettings settings;
    settings.Frequencies = kFrequencies;
    settings.LevelsDb = Levels();
    settings.MaxPresentations = c.Repetitions;
    TuningSearch search(settings);
    std::mt19937 rng(seed);
    auto respond = [&](GridCell cell) {
        const double mean = c.Neuron.Mean(cell);
        if (!c.Neuron.Noisy) return static_cast<std::int32_t>(std::lround(mean));
        return static_cast<std::int32_t>(std::poisson_distribution<int>(mean)(rng));
    };

    Driven d;
    std::vector<Presentation> presentations;
    std::optional<GridCell> next = search.Next();
    while (next) {
        const GridCell current = *next;
        next = search.Next();  // chosen while the current point plays
        const std::int32_t count = respond(current);
        search.Answer(current, count);
        presentations.push_back(
            {engine::PointText(FrequencyHz(current.Frequency) * 1000.0, current.Level * 5000.0),
             count > 0 ? "10," + std::to_string(count) + ";" : ""});
        ++d.Answers;
        if (c.StopAfter != 0 && d.Answers == c.StopAfter) {
            if (next) search.Withdraw(*next);
            break;
        }
        if (!next) next = search.Next();  // an answer after the last choice may ask for more
    }
    d.Presented = search.Presented();
    d.Done = search.Done();
    for (std::size_t f = 0; f < kFrequencies; ++f) d.Columns.push_back(search.Column(f));
    StorePresentations(d.Ws, presentations);
    return d;
}

std::size_t IndexOfHz(double hz) {
    std::size_t best = 0;
    for (std::size_t f = 1; f < kFrequencies; ++f)
        if (std::abs(FrequencyHz(f) - hz) < std::abs(FrequencyHz(best) - hz)) best = f;
    return best;
}

// The grid's presentations are 16 x 17 x 5 = 1360. The search's fixed costs (the spontaneous
// rate, the coarse pass, the CF's bracket) are those of a grid twice as wide, where a twentieth
// is 136: here the bound is the search's least limit, 100 points with the silent end.
TEST(TuningSearch, FindsTheFiguresWithinTheLeastLimitOnASmallGrid) {
    const SearchCase cases[] = {
        {"CleanV", {7, 4, 1, 0, 10, false}, 5, 0, 99},
        {"FlatNonResponding", {std::nullopt, 0, 0, 0.5, 0, false}, 5, 0, 99},
        {"NoisyUnit", {9, 6, 1.5, 2, 3, true}, 5, 0, 99},
        {"CfAtTheLowEdge", {0, 3, 2, 0, 10, false}, 5, 0, 99},
        {"CfAtTheHighEdge", {15, 8, 1, 1, 10, true}, 5, 0, 99},
        {"LowThresholdNearTheLowEdge", {2, 1, 2, 1, 10, true}, 5, 0, 99},
        {"HighThreshold", {6, 12, 2, 1, 10, true}, 5, 0, 99},
        {"Broad", {8, 5, 0.5, 1, 10, true}, 5, 0, 99},
        {"OnePresentationEach", {5, 5, 1, 0, 10, false}, 1, 0, 99},
    };
    for (const SearchCase& c : cases) {
        SCOPED_TRACE(c.Name);
        const Driven d = Drive(c);
        EXPECT_TRUE(d.Done);
        EXPECT_EQ(d.Presented, d.Answers);
        EXPECT_LE(d.Answers, c.MostPresentations);
        // Every point at most as often as the full map presents it.
        EXPECT_LE(d.Ws.MAnzWieder, c.Repetitions);

        const TuningResult r = AnalyseTuning(d.Ws);
        ASSERT_TRUE(r.Analysable) << r.Message;
        if (!c.Neuron.Cf) {
            EXPECT_FALSE(r.CharacteristicHz.Value);
            for (const ColumnView& v : d.Columns) EXPECT_EQ(v.Status, ColumnStatus::NoThreshold);
            continue;
        }
        ASSERT_TRUE(r.CharacteristicHz.Value) << r.CharacteristicHz.Reason;
        const std::size_t cf = *c.Neuron.Cf;
        const auto found = static_cast<long>(IndexOfHz(*r.CharacteristicHz.Value));
        const double threshold = 5.0 * static_cast<double>(c.Neuron.CfThreshold);
        if (c.Neuron.Noisy) {
            EXPECT_LE(std::abs(found - static_cast<long>(cf)), 1);
            EXPECT_LE(std::abs(*r.MinimumThresholdDb.Value - threshold), 5.0);
            continue;
        }
        EXPECT_EQ(found, static_cast<long>(cf));
        EXPECT_EQ(*r.MinimumThresholdDb.Value, threshold);
        // Without noise, every frequency the search bracketed has the unit's threshold, one it
        // found inside the band has it at or below the band's level, and the analysis finds
        // the same there.
        const std::size_t band = c.Neuron.CfThreshold + 2;
        for (std::size_t f = 0; f < kFrequencies; ++f) {
            const ColumnView& v = d.Columns[f];
            const auto analysed = r.Thresholds[IndexOfHz(FrequencyHz(f))].ThresholdDb;
            if (v.Status == ColumnStatus::Bracketed) {
                EXPECT_EQ(v.ThresholdLevel, c.Neuron.Threshold(f)) << f;
                ASSERT_TRUE(analysed) << f;
                EXPECT_EQ(*analysed, 5.0 * static_cast<double>(*v.ThresholdLevel)) << f;
            } else if (v.Status == ColumnStatus::InBand) {
                ASSERT_TRUE(c.Neuron.Threshold(f)) << f;
                EXPECT_LE(*c.Neuron.Threshold(f), band) << f;
                ASSERT_TRUE(analysed) << f;
                EXPECT_LE(*analysed, 5.0 * static_cast<double>(band)) << f;
            }
        }
        EXPECT_EQ(d.Columns[cf].Status, ColumnStatus::Bracketed);
        // Q10 as the whole grid gives it, where the grid holds both edges.
        if (r.Q[0].Q.Value || cf == 0 || cf + 1 == kFrequencies) continue;
        EXPECT_TRUE(r.Q[0].Q.Value) << r.Q[0].Q.Reason;
    }
}

// A frequency far outside the curve costs one presentation (it does not respond at the coarse
// pass's level and is never asked again); the band is walked at its level and only its edges
// get a bracket of their own.
TEST(TuningSearch, LeavesFrequenciesFarFromTheCfAfterOnePresentation) {
    const Driven d = Drive({"SharpV", {8, 2, 3, 0, 10, false}, 5, 0, 0});
    // 10 dB above a threshold of 10 dB at 3 steps per frequency: the band holds only the CF,
    // its edges are the next frequencies on either side.
    for (std::size_t f = 7; f <= 9; ++f)
        EXPECT_EQ(d.Columns[f].Status, ColumnStatus::Bracketed) << f;
    std::size_t left = 0;
    for (const ColumnView& v : d.Columns) left += v.Status == ColumnStatus::NotNeeded;
    EXPECT_GE(left, 10u);
    const TuningResult r = AnalyseTuning(d.Ws);
    ASSERT_TRUE(r.Q[0].Q.Value) << r.Q[0].Q.Reason;
    // Frequencies 4 and more steps from the CF: at most their spontaneous presentations and
    // one of the coarse pass.
    for (std::size_t f = 0; f < kFrequencies; ++f) {
        if (f + 4 > 8 && f < 8 + 4) continue;
        std::size_t above = 0;
        for (std::size_t i = 0; i < d.Ws.MessList.size(); ++i) {
            const std::string& point = d.Ws.MessList[i];
            const double hz = std::stod(point.substr(0, point.find(';'))) / 1000.0;
            const double db = std::stod(point.substr(point.find(';') + 1)) / 1000.0;
            if (IndexOfHz(hz) != f || db == 0.0) continue;
            for (int rep = 1; rep <= d.Ws.MAnzWieder; ++rep)
                above += i < d.Ws.ErgList[static_cast<std::size_t>(rep)].size();
        }
        EXPECT_LE(above, 1u) << f;
    }
}

// The sequential test: a point far from the criterion is settled by one presentation, one near
// it is presented as often as the full map would.
TEST(TuningSearch, RepeatsAPointOnlyWhileItsVerdictIsOpen) {
    const SearchCase clear{"Clear", {7, 4, 1, 0, 10, false}, 5, 0, 0};
    const Driven d = Drive(clear);
    EXPECT_LE(d.Ws.MAnzWieder, 2);
    // A unit whose counts sit at the criterion at every level above its threshold.
    const SearchCase nearCriterion{"Borderline", {7, 4, 1, 1, 1, false}, 5, 0, 0};
    const Driven n = Drive(nearCriterion);
    EXPECT_EQ(n.Ws.MAnzWieder, 5);
}

TEST(TuningSearch, AStopInTheMiddleKeepsExactlyTheAnsweredPresentations) {
    for (std::size_t stop : {1u, 20u, 40u, 55u}) {
        SCOPED_TRACE(stop);
        const Driven d = Drive({"Stopped", {7, 4, 1, 1, 10, true}, 5, stop, 0});
        EXPECT_EQ(d.Answers, stop);
        EXPECT_EQ(d.Presented, stop);  // the point chosen ahead was withdrawn
        std::size_t stored = 0;
        for (int r = 1; r <= d.Ws.MAnzWieder; ++r) {
            // Every list is a leading part of MessList, the shape any reader takes.
            EXPECT_LE(d.Ws.ErgList[static_cast<std::size_t>(r)].size(), d.Ws.MessList.size());
            if (r > 1) {
                EXPECT_LE(d.Ws.ErgList[static_cast<std::size_t>(r)].size(),
                          d.Ws.ErgList[static_cast<std::size_t>(r - 1)].size());
            }
            stored += d.Ws.ErgList[static_cast<std::size_t>(r)].size();
        }
        EXPECT_EQ(stored, stop);
    }
}

// The choice is made while the answer to the point before is still out: it goes to another
// frequency, whose want does not hang on that answer, or to the lowest level far from the CF;
// the same frequency again only rarely (a repetition it needs anyway, once the search nears its
// aim).
TEST(TuningSearch, ChoosesAnotherFrequencyWhileAnAnswerIsOut) {
    TuningSearchSettings settings;
    settings.Frequencies = kFrequencies;
    settings.LevelsDb = Levels();
    TuningSearch search(settings);
    const Unit v{8, 6, 1, 0, 10, false};
    // The spontaneous rate first: the lowest level, spread over the frequencies.
    for (int i = 0; i < settings.SpontaneousPresentations; ++i) {
        const auto cell = search.Next();
        ASSERT_TRUE(cell);
        EXPECT_EQ(cell->Level, 0u);
        search.Answer(*cell, 0);
    }
    std::size_t choices = 0, same = 0;
    std::optional<GridCell> out = search.Next();
    while (out) {
        const std::optional<GridCell> next = search.Next();
        if (next) {
            ++choices;
            same += next->Frequency == out->Frequency;
        }
        search.Answer(*out, static_cast<std::int32_t>(v.Mean(*out)));
        out = next ? next : search.Next();
    }
    EXPECT_TRUE(search.Done());
    EXPECT_GT(choices, 20u);
    EXPECT_LE(same * 4, choices) << same << " of " << choices;
}

TEST(TuningSearch, EndsAtTheSizeOfTheFullMap) {
    TuningSearchSettings settings;
    settings.Frequencies = 3;
    settings.LevelsDb = {0, 5, 10};
    settings.MaxPresentations = 2;
    TuningSearch search(settings);
    EXPECT_EQ(search.Budget(), 18u);
    // A unit that answers every point differently keeps the search busy; it still ends.
    std::size_t n = 0;
    std::int32_t count = 0;
    while (const auto cell = search.Next()) {
        search.Answer(*cell, (count++ % 7) * (cell->Level == 0 ? 0 : 1));
        ++n;
    }
    EXPECT_LE(n, 18u);
    EXPECT_TRUE(search.Done());
}

// However the unit answers, the search stops at a twentieth of the full map, less the silent
// record that ends each pass: 32 x 17 x 5 = 2720 presentations, 136 points played at most.
TEST(TuningSearch, NeverPassesATwentiethOfTheFullMap) {
    TuningSearchSettings settings;
    settings.Frequencies = 32;
    settings.LevelsDb = Levels();
    TuningSearch search(settings);
    EXPECT_EQ(search.Limit(), 136u);
    for (const std::size_t passes : {0u, 3u}) {
        SCOPED_TRACE(passes);
        TuningSearch s(settings);
        for (std::size_t i = 0; i < passes; ++i) s.PassEnded();
        std::size_t n = 0;
        // Counts at the criterion everywhere above the lowest level: no verdict settles early.
        while (const auto cell = s.Next()) {
            s.Answer(*cell, static_cast<std::int32_t>(n % 2) + (cell->Level == 0 ? 0 : 1));
            ++n;
        }
        EXPECT_TRUE(s.Done());
        EXPECT_LE(n + passes + 1, s.Limit());
        EXPECT_GT(n + passes + 1, s.Limit() - 2);  // the limit is what stopped it
    }
    // A small grid: never fewer than 100, never more than the full map.
    settings.Frequencies = 16;
    EXPECT_EQ(TuningSearch(settings).Limit(), 100u);
    settings.Frequencies = 3;
    settings.LevelsDb = {0, 5, 10};
    EXPECT_EQ(TuningSearch(settings).Limit(), 45u);
}

TEST(StorePresentations, ListsEachPointOnceMostPresentedFirst) {
    engine::Workspace ws;
    StorePresentations(ws, {{"1;0", "1,1;"},
                            {"2;0", ""},
                            {"2;0", "5,2;"},
                            {"3;0", "X"},
                            {"2;0", "7,1;"},
                            {"1;0", ""}});
    EXPECT_EQ(ws.MessList, (std::vector<std::string>{"2;0", "1;0", "3;0"}));
    EXPECT_EQ(ws.ErgList[1], (std::vector<std::string>{"", "1,1;", "X"}));
    EXPECT_EQ(ws.ErgList[2], (std::vector<std::string>{"5,2;", ""}));
    EXPECT_EQ(ws.ErgList[3], (std::vector<std::string>{"7,1;"}));
    EXPECT_TRUE(ws.ErgList[4].empty());
    EXPECT_EQ(ws.MAnzWieder, 3);
    EXPECT_EQ(ws.MaxSpikeCount, 2);
    EXPECT_EQ(ws.MaxSpikeSum, 3);
}

}  // namespace
}  // namespace kmx::analysis
