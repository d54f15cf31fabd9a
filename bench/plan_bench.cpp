// BuildPlan and ShufflePlan for square grids; the shuffle must grow like n log n, not n^2.
#include <benchmark/benchmark.h>

#include "engine/plan.h"

namespace {

// Both axes run from 1000 to 1000 * side in steps of 1000, side values each, so side * side
// points; ZufallBox decides whether BuildPlan shuffles them.
kmx::engine::Workspace Grid(int side, bool shuffled) {
    kmx::engine::Workspace ws;
    ws.XStart = ws.YStart = 1000;
    ws.XStep = ws.YStep = 1000;
    ws.XStop = ws.YStop = 1000.0 * side;
    ws.ZufallBox = shuffled;
    return ws;
}

void BM_BuildPlan(benchmark::State& state) {
    auto ws = Grid(static_cast<int>(state.range(0)), false);
    for (auto _ : state) benchmark::DoNotOptimize(kmx::engine::BuildPlan(ws));
    state.SetItemsProcessed(state.iterations() * state.range(0) * state.range(0));
}

void BM_BuildAndShufflePlan(benchmark::State& state) {
    auto ws = Grid(static_cast<int>(state.range(0)), true);
    for (auto _ : state) benchmark::DoNotOptimize(kmx::engine::BuildPlan(ws));
    state.SetItemsProcessed(state.iterations() * state.range(0) * state.range(0));
}

void BM_ShufflePlanOnly(benchmark::State& state) {
    auto ws = Grid(static_cast<int>(state.range(0)), false);
    const auto points = kmx::engine::BuildPlan(ws).Points;
    for (auto _ : state) {
        // The copy is made with timing paused, so only ShufflePlan is measured, and each pass
        // shuffles the same unshuffled order.
        state.PauseTiming();
        auto copy = points;
        state.ResumeTiming();
        kmx::engine::ShufflePlan(copy, ws.Random);
        benchmark::DoNotOptimize(copy);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0) * state.range(0));
}

}  // namespace

BENCHMARK(BM_BuildPlan)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BuildAndShufflePlan)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond);
// 10^4, 9 * 10^4 and 10^6 points show how the shuffle's time grows with the point count.
BENCHMARK(BM_ShufflePlanOnly)->Arg(100)->Arg(300)->Arg(1000)->Unit(benchmark::kMillisecond);
