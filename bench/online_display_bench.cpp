// The cost of "Onli. Anzeige" in the window (offscreen): a simulated run of 100 x 100 points, once
// with the online display and once without, as their ratio. Goal: with it within 1.3 times the
// run without (online_over_plain <= 1.3). The run is the window's own (stop box, status bar,
// journal in a fresh working folder).
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QTemporaryDir>
#include <cstdlib>

#include "gui/main_window.h"

namespace {

// One run of the window in a working folder of its own; the wall time in seconds.
double WindowRunSeconds(bool online) {
    QTemporaryDir dir;
    const QString previous = QDir::currentPath();
    QDir::setCurrent(dir.path());
    double seconds = 0.0;
    {
        kmx::gui::MainWindow window;
        window.show();
        QApplication::processEvents();
        auto& ws = window.GetWorkspace();
        ws.XStart = ws.YStart = 1;
        ws.XStep = ws.YStep = 1;
        ws.XStop = ws.YStop = 100;
        window.WiederholEdit->setText(QStringLiteral("1"));
        window.OnlineShow->setChecked(online);
        QElapsedTimer wall;
        wall.start();
        window.StartenButClick();
        seconds = static_cast<double>(wall.nsecsElapsed()) / 1e9;
    }
    QDir::setCurrent(previous);
    return seconds;
}

void BM_WindowRunOnlineDisplay(benchmark::State& state) {
    double plain = 0.0, online = 0.0;
    for (auto _ : state) {
        const double without = WindowRunSeconds(false);
        const double with = WindowRunSeconds(true);
        plain += without;
        online += with;
        state.SetIterationTime(with);
    }
    const auto n = static_cast<double>(state.iterations());
    state.counters["plain_s"] = plain / n;
    state.counters["online_s"] = online / n;
    state.counters["online_over_plain"] = online / plain;
}
BENCHMARK(BM_WindowRunOnlineDisplay)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
