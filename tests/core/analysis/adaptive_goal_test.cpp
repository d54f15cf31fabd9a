// The adaptive tuning run against the emulated hardware's model neurons, in memory on a fake
// clock: its file must give the full map's CF, threshold and Q10 from at most a quarter of the
// full map's presentations, counted by the device.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <memory>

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

TEST(AdaptiveTuningRun, GivesTheFullMapsFiguresFromAQuarterOfItsPresentations) {
    const std::vector<double> grid = engine::BuildPlanAxes(*testing::TuningMapSettings()).X;
    std::uint64_t seed = 11;
    for (const testing::TuningNeuron& c : testing::TuningNeurons) {
        SCOPED_TRACE(c.Name);
        const hardware::NeuronParams neuron = testing::WithCf(c, grid);
        const Measured full = Measure(neuron, seed, false);
        const Measured adaptive = Measure(neuron, seed + 100, true);
        ++seed;
        const TuningResult f = AnalyseTuning(*full.Ws);
        const TuningResult a = AnalyseTuning(*adaptive.Ws);
        ASSERT_TRUE(f.Analysable) << f.Message;
        ASSERT_TRUE(a.Analysable) << a.Message;
        std::printf("%-11s presentations %4d of %4d   adaptive: %s\n%-11s %25s full map: %s\n",
                    c.Name, adaptive.Presentations, full.Presentations,
                    SummaryLine(a).German().c_str(), "", "", SummaryLine(f).German().c_str());
        EXPECT_LE(adaptive.Presentations * 4, full.Presentations);
        ASSERT_TRUE(f.CharacteristicHz.Value);
        ASSERT_TRUE(a.CharacteristicHz.Value) << a.CharacteristicHz.Reason;
        const auto step = [&](double hz) { return testing::NearestStep(grid, hz); };
        EXPECT_LE(std::abs(step(*a.CharacteristicHz.Value) - static_cast<long>(c.CfIndex)), 2);
        EXPECT_LE(std::abs(step(*a.CharacteristicHz.Value) - step(*f.CharacteristicHz.Value)), 2);
        EXPECT_LE(std::abs(*a.MinimumThresholdDb.Value - *f.MinimumThresholdDb.Value), 5.0);
        ASSERT_TRUE(f.Q[0].Q.Value) << f.Q[0].Q.Reason;
        ASSERT_TRUE(a.Q[0].Q.Value) << a.Q[0].Q.Reason;
        EXPECT_NEAR(*a.Q[0].Q.Value, *f.Q[0].Q.Value, 0.25 * *f.Q[0].Q.Value);
    }
}

}  // namespace
}  // namespace kmx::analysis
