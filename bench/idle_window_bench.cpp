// The CPU the idle window takes over 10 s of its event loop: with the port open on a device that
// sends nothing (the receiver waits on the port's descriptor, no timer runs), and with
// "Dateisteuerung" ticked and no command file (one tick every 100 ms, each a failed open). Goals:
// at most 0.1 % of a core for the first, at most 0.5 % for the second. The device runs as a
// separate process, so its work is not counted.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTimer>
#include <cstdlib>
#include <string>

#include "common/prompts.h"
#include "gui/main_window.h"
#include "support/child_process.h"

namespace {

constexpr int kIdleMs = 10000;

double ProcessCpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// Lets the window's event loop run idle for kIdleMs and reports the CPU share of one core.
void MeasureIdle(benchmark::State& state, kmx::gui::MainWindow& window) {
    window.show();
    QApplication::processEvents();
    for (auto _ : state) {
        const double cpuBefore = ProcessCpuSeconds();
        QElapsedTimer wall;
        wall.start();
        QTimer::singleShot(kIdleMs, Qt::PreciseTimer, qApp, &QApplication::quit);
        QApplication::exec();
        const double elapsed = static_cast<double>(wall.elapsed()) / 1000.0;
        const double cpu = ProcessCpuSeconds() - cpuBefore;
        state.SetIterationTime(elapsed);
        state.counters["cpu_percent_of_core"] = 100.0 * cpu / elapsed;
    }
}

void BM_IdleWithPortOpenOnASilentDevice(benchmark::State& state) {
    kmx::testing::ChildProcess devsim(KMX_DEVSIM_EXE, {});
    const std::string path = devsim.NextLine();
    kmx::gui::MainWindow window;
    kmx::SilentPrompts silent;
    if (path.rfind("/dev/", 0) != 0 || !window.UseHardware(path, silent)) {
        state.SkipWithError("kmx-devsim not found on a pseudo-terminal");
        return;
    }
    MeasureIdle(state, window);
}
BENCHMARK(BM_IdleWithPortOpenOnASilentDevice)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kSecond);

void BM_IdleWithDateisteuerungAndNoCommandFile(benchmark::State& state) {
    QTemporaryDir dir;
    const QString previous = QDir::currentPath();
    QDir::setCurrent(dir.path());
    kmx::gui::MainWindow window;
    window.DateiBox->setChecked(true);
    MeasureIdle(state, window);
    QDir::setCurrent(previous);
}
BENCHMARK(BM_IdleWithDateisteuerungAndNoCommandFile)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kSecond);

}  // namespace
