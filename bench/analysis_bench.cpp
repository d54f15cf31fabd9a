// The tuning analysis of a 100 x 100 map measured 10 times, from the lists and from the readings
// the plot keeps. The goal is 5 ms, so that the overlay can follow a run online.
#include <benchmark/benchmark.h>

#include <random>
#include <string>

#include "analysis/tuning_analysis.h"
#include "common/number_text.h"
#include "display/plot_data.h"

namespace {

// 100 frequencies against 100 levels; a V-shaped unit with Poisson-like noise, 1 to 10 pairs.
const kmx::engine::Workspace& LargeMap() {
    static const kmx::engine::Workspace ws = [] {
        kmx::engine::Workspace w;
        std::mt19937 rng(11);
        for (int level = 0; level < 100; ++level)
            for (int f = 0; f < 100; ++f)
                w.MessList.push_back(kmx::FloatToDotStr(1000000.0 * (f + 1)) + ";" +
                                     kmx::FloatToDotStr(level * 1000.0));
        for (int r = 1; r <= 10; ++r)
            for (int level = 0; level < 100; ++level)
                for (int f = 0; f < 100; ++f) {
                    const bool driven = level > 20 + std::abs(f - 50);
                    std::string text;
                    const int pairs =
                        static_cast<int>(rng() % (driven ? 10 : 2)) + (driven ? 1 : 0);
                    for (int k = 0; k < pairs; ++k)
                        text +=
                            std::to_string(rng() % 500) + "," + std::to_string(rng() % 5 + 1) + ";";
                    w.ErgList[static_cast<std::size_t>(r)].push_back(text);
                }
        w.MAnzWieder = 10;
        return w;
    }();
    return ws;
}

void BM_AnalyseTuning(benchmark::State& state) {
    const auto& ws = LargeMap();
    for (auto _ : state) benchmark::DoNotOptimize(kmx::analysis::AnalyseTuning(ws));
}

void BM_AnalyseTuningKeptReadings(benchmark::State& state) {
    const auto& ws = LargeMap();
    const kmx::display::PlotData data(ws);
    for (auto _ : state) benchmark::DoNotOptimize(kmx::analysis::AnalyseTuning(ws, data));
}

}  // namespace

BENCHMARK(BM_AnalyseTuning)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AnalyseTuningKeptReadings)->Unit(benchmark::kMillisecond);
