// The adaptive tuning run against the emulated hardware's model neurons, in memory on a fake
// clock: its file must give the full map's CF, threshold and Q10 from at most a twentieth of the
// full map's presentations, counted by the device, on several seeds; and the time it says is left
// must be near the time it then takes.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <string>

#include "analysis/tuning_analysis.h"
#include "engine/plan.h"
#include "support/scripted_prompts.h"
#include "support/tuning_map.h"

namespace kmx::analysis {
namespace {

struct Measured {
    std::unique_ptr<engine::Workspace> Ws;
    int Presentations = 0;  // as the device counts them
};

Measured Measure(const hardware::NeuronParams& neuron, std::uint64_t seed, bool adaptive) {
    Measured m{testing::TuningMapSettings()};
    testing::ScriptedPrompts ask;
    const testing::TuningRun run =
        testing::RunOnModelNeuron(*m.Ws, neuron, seed, 300, ask, adaptive);
    EXPECT_EQ(run.Outcome, engine::RunOutcome::Completed);
    m.Presentations = run.Presentations;
    return m;
}

// A run that gives a figure from a twentieth of the presentations is one draw of the neuron's
// spikes, as the full map is another: over 300 runs of each model neuron the search falls outside
// the tolerances of the full map of another seed in about 4 runs of 100 (HACKING, "Adaptive
// tuning run"), and the broad and high-spontaneous units' full maps differ from each other as
// often. So the bound holds for every run, the figures within the tolerances for at least nine
// runs in ten.
TEST(AdaptiveTuningRun, GivesTheFullMapsFiguresFromATwentiethOfItsPresentations) {
    const std::vector<double> grid = engine::BuildPlanAxes(*testing::TuningMapSettings()).X;
    const auto step = [&](double hz) { return testing::NearestStep(grid, hz); };
    std::uint64_t seed = 11;
    int runs = 0, misses = 0;
    for (const testing::TuningNeuron& c : testing::TuningNeurons) {
        const hardware::NeuronParams neuron = testing::WithCf(c, grid);
        for (int round = 0; round < 5; ++round, ++seed) {
            SCOPED_TRACE(std::string(c.Name) + " seed " + std::to_string(seed));
            const Measured full = Measure(neuron, seed, false);
            const Measured adaptive = Measure(neuron, seed + 100, true);
            const TuningResult f = AnalyseTuning(*full.Ws);
            const TuningResult a = AnalyseTuning(*adaptive.Ws);
            ASSERT_TRUE(f.Analysable) << f.Message;
            ASSERT_TRUE(a.Analysable) << a.Message;
            ASSERT_TRUE(f.CharacteristicHz.Value && f.Q[0].Q.Value);
            EXPECT_LE(adaptive.Presentations * 20, full.Presentations);
            ASSERT_TRUE(a.CharacteristicHz.Value) << a.CharacteristicHz.Reason;
            const bool within =
                std::abs(step(*a.CharacteristicHz.Value) - static_cast<long>(c.CfIndex)) <= 2 &&
                std::abs(step(*a.CharacteristicHz.Value) - step(*f.CharacteristicHz.Value)) <= 2 &&
                std::abs(*a.MinimumThresholdDb.Value - *f.MinimumThresholdDb.Value) <= 5.0 &&
                a.Q[0].Q.Value &&
                std::abs(*a.Q[0].Q.Value - *f.Q[0].Q.Value) <= 0.25 * *f.Q[0].Q.Value;
            ++runs;
            misses += within ? 0 : 1;
            std::printf(
                "%-12s presentations %4d of %4d   adaptive: %s%s\n%-12s %25s full map: %s\n",
                c.Name, adaptive.Presentations, full.Presentations, SummaryLine(a).German().c_str(),
                within ? "" : "   (outside)", "", "", SummaryLine(f).German().c_str());
        }
    }
    std::printf("outside the tolerances: %d of %d runs\n", misses, runs);
    EXPECT_LE(misses * 10, runs);
}

// The stop box's "Restdauer" of the adaptive run is an estimate from its progress. A quarter, half
// and three quarters into each model neuron's run it lies within a factor of 2.5 of the
// presentations the run then really makes; the full map's count, the most the run may take, is
// over ten times too long there.
TEST(AdaptiveTuningRun, EstimatesTheTimeLeftFromItsProgress) {
    const std::vector<double> grid = engine::BuildPlanAxes(*testing::TuningMapSettings()).X;
    std::uint64_t seed = 111;
    for (const testing::TuningNeuron& c : testing::TuningNeurons) {
        SCOPED_TRACE(c.Name);
        auto ws = testing::TuningMapSettings();
        testing::ScriptedPrompts ask;
        const testing::TuningRun run =
            testing::RunOnModelNeuron(*ws, testing::WithCf(c, grid), seed++, 300, ask, true);
        ASSERT_EQ(run.Outcome, engine::RunOutcome::Completed);
        const auto total = static_cast<std::int64_t>(run.Steps.size());
        ASSERT_GT(total, 30);
        std::printf("%-11s %4lld presentations; left, estimated/true:", c.Name,
                    static_cast<long long>(total));
        for (const std::int64_t quarter : {1, 2, 3}) {
            const engine::RunProgress& at =
                run.Steps[static_cast<std::size_t>(total * quarter / 4)];
            ASSERT_TRUE(at.Estimated());
            const auto left = static_cast<double>(total - at.Point + 1);  // this one included
            const auto estimate = static_cast<double>(at.PointsLeft());
            std::printf("  %lld %%: %4.0f/%4.0f", static_cast<long long>(quarter * 25), estimate,
                        left);
            EXPECT_LE(estimate, 2.5 * left) << quarter * 25 << " %";
            EXPECT_GE(estimate, left / 2.5) << quarter * 25 << " %";
            EXPECT_EQ(at.RemainingSeconds(), std::llround(estimate * at.Mess1DauerMs / 1000.0));
        }
        std::printf("\n");
    }
}

}  // namespace
}  // namespace kmx::analysis
