// Repaints of a large map: DrawPlot into a 700 x 542 image (the main window's plot box at its
// smallest) for a 100 x 100 grid measured 10 times, in each display mode, beside the colour mode
// with the literal neighbour search; the check of the kept list readings that every repaint
// makes first; and the raster of a point with 10 repetitions of 2000 pairs. The goal is at most
// 5 ms for each display mode (Release build, the median of the 3 runs each makes), and one frame
// of a 60 Hz screen, 16 ms, for every other repaint.
#include <benchmark/benchmark.h>

#include <QImage>
#include <QPainter>
#include <map>
#include <random>
#include <string>

#include "display/plot_data.h"
#include "display/response_plot.h"
#include "display/timing_raster.h"
#include "engine/plan.h"
#include "gui/picture.h"
#include "gui/qt_canvas.h"
#include "support/literal_colour_mode.h"

namespace {

using kmx::engine::DisplayMode;
using kmx::engine::Workspace;

// A response as simulation mode makes them: 1 to 10 pairs, times below 500, counts 1 to 5.
std::string SimulatedResponse(std::mt19937& rng) {
    std::string text;
    const int pairs = static_cast<int>(rng() % 10) + 1;
    for (int k = 0; k < pairs; ++k)
        text += std::to_string(rng() % 500) + "," + std::to_string(rng() % 5 + 1) + ";";
    return text;
}

// Frequency 1 kHz to 100 kHz in 1 kHz steps against 0 to 99 dB in 1 dB steps, 10 repetitions.
const Workspace& LargeMap(int side) {
    static std::map<int, Workspace> maps;
    auto it = maps.find(side);
    if (it != maps.end()) return it->second;
    Workspace ws;
    ws.XStart = ws.XStep = 1000000;
    ws.XStop = 1000000.0 * side;
    ws.YStart = 0;
    ws.YStep = 1000;
    ws.YStop = 1000.0 * (side - 1);
    ws.ZufallBox = true;
    ws.MessList = kmx::engine::BuildPlan(ws).Points;
    kmx::engine::CopySweepToMeasured(ws);
    std::mt19937 rng(3);
    for (int r = 1; r <= 10; ++r)
        for (std::size_t i = 0; i < ws.MessList.size(); ++i)
            ws.ErgList[static_cast<std::size_t>(r)].push_back(SimulatedResponse(rng));
    ws.MAnzWieder = 10;
    kmx::engine::RecomputeMaxima(ws);
    return maps.emplace(side, std::move(ws)).first->second;
}

// A repaint as the window does it: the lists as read at the previous paint are kept, so only
// what changed is read again (here nothing). With `fresh`, every repaint reads all lists.
void Repaint(benchmark::State& state, DisplayMode mode, bool fresh) {
    const Workspace& ws = LargeMap(static_cast<int>(state.range(0)));
    QImage image(700, 542, QImage::Format_RGB32);
    kmx::display::PlotData kept(ws);
    for (auto _ : state) {
        image.fill(Qt::white);
        QPainter painter(&image);
        kmx::gui::QtCanvas canvas(painter, kmx::gui::PaintBoxFont());
        kmx::display::DrawPlot(ws, mode, canvas, 700, 542, fresh ? nullptr : &kept);
    }
    state.SetItemsProcessed(state.iterations() * static_cast<long>(ws.MessList.size()));
}

void BM_DrawPlotBars(benchmark::State& state) {
    Repaint(state, DisplayMode::Bars, false);
}
void BM_DrawPlotColours(benchmark::State& state) {
    Repaint(state, DisplayMode::Colours, false);
}
void BM_DrawPlotTable(benchmark::State& state) {
    Repaint(state, DisplayMode::Table, false);
}
void BM_DrawPlotBarsReadingAll(benchmark::State& state) {
    Repaint(state, DisplayMode::Bars, true);
}
void BM_DrawPlotColoursReadingAll(benchmark::State& state) {
    Repaint(state, DisplayMode::Colours, true);
}
void BM_DrawPlotTableReadingAll(benchmark::State& state) {
    Repaint(state, DisplayMode::Table, true);
}

// The lists unchanged since the last repaint: what PlotData::Update costs every display mode.
void BM_KeptListsUnchanged(benchmark::State& state) {
    const Workspace& ws = LargeMap(static_cast<int>(state.range(0)));
    kmx::display::PlotData kept(ws);
    for (auto _ : state) {
        kept.Update(ws);
        benchmark::DoNotOptimize(kept);
    }
    state.SetItemsProcessed(state.iterations() * static_cast<long>(ws.MessList.size()) * 11);
}

void BM_DrawColoursLiteralSearch(benchmark::State& state) {
    const Workspace& ws = LargeMap(static_cast<int>(state.range(0)));
    QImage image(700, 542, QImage::Format_RGB32);
    for (auto _ : state) {
        image.fill(Qt::white);
        QPainter painter(&image);
        kmx::gui::QtCanvas canvas(painter, kmx::gui::PaintBoxFont());
        kmx::display::PlotTarget target{canvas, 700, 542};
        kmx::testing::DrawColoursLiteral(ws, target);
    }
    state.SetItemsProcessed(state.iterations() * static_cast<long>(ws.MessList.size()));
}

void BM_DrawTiming(benchmark::State& state) {
    std::mt19937 rng(5);
    kmx::display::TimingRaster raster;
    raster.Caption = "5000/60 (Frequenz / in Hz/Amplitude / in dB)";
    for (int r = 0; r < 10; ++r) {
        std::string text;
        for (int k = 0; k < state.range(0); ++k)
            text += std::to_string(rng() % 2000 + 1) + "," + std::to_string(rng() % 5 + 1) + ";";
        raster.Responses.push_back(text);
    }
    raster.XMaximum = kmx::display::InitialXMaximum(raster.Responses);
    const QSize size = kmx::gui::TimingBoxSize(raster.Responses.size());
    QImage image(size, QImage::Format_RGB32);
    for (auto _ : state) {
        image.fill(Qt::white);
        QPainter painter(&image);
        kmx::gui::QtCanvas canvas(painter, kmx::gui::PaintBoxFont());
        kmx::display::DrawTiming(raster, canvas, size.width(), size.height());
    }
}

}  // namespace

// The goal of each mode is judged on the median of three runs.
BENCHMARK(BM_DrawPlotBars)
    ->Arg(100)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(3)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_DrawPlotColours)
    ->Arg(100)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(3)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_DrawPlotTable)
    ->Arg(100)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(3)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_DrawPlotBarsReadingAll)->Arg(100)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DrawPlotColoursReadingAll)->Arg(100)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DrawPlotTableReadingAll)->Arg(100)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_KeptListsUnchanged)->Arg(100)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DrawColoursLiteralSearch)->Arg(30)->Arg(100)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DrawTiming)->Arg(2000)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    kmx::gui::HeadlessGui gui;  // fonts need an application object, not a display
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
