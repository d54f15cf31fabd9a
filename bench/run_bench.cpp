// Measurement runs: (a) a paced run of 100 points on a pseudo-terminal against the emulated
// hardware with zero play time, as a multiple of the wire time of the bytes exchanged (goal: at
// most 1.05); (b) the CPU the program's thread used meanwhile, as a share of the wall time (goal:
// at most 0.02); (c) the same run made by a whole `kmx run` process against `kmx-devsim`, its
// journal on tmpfs where there is one, and the CPU that process used as a share of its wall time
// (goal: at most 0.04); (d) a simulated run of 10000 points x 10 repetitions without online
// display; (e) the same run with its journal on the disk (a folder beside the working folder's
// files) against the journal on tmpfs (/dev/shm), as their ratio (goal: at most 1.3).
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "common/prompts.h"
#include "device/device_link.h"
#include "engine/measurement_run.h"
#include "files/run_journal.h"
#include "hardware/device_model.h"
#include "platform/monotonic_clock.h"
#include "platform/posix_file_ops.h"
#include "platform/posix_serial_port.h"
#include "support/child_process.h"
#include "tools/devsim/pty_server.h"

namespace {

using namespace kmx;

class QuietHost final : public engine::RunHost {
public:
    void ShowStopBox() override {}
    void CloseStopBox() override {}
    void SetStatus(int, const kmx::Text& text) override { Last = text; }
    void SetDurationLabel(const kmx::Text&) override {}
    void RepaintPlot() override {}
    std::string Last;
};

// The real port, counting the bytes that cross it.
class CountingPort final : public device::SerialPort {
public:
    bool Open(const std::string& name) override { return Port.Open(name); }
    bool IsOpen() const override { return Port.IsOpen(); }
    bool SetBaudRate(std::uint16_t baud) override { return Port.SetBaudRate(baud); }
    void WriteByte(std::uint8_t byte) override {
        ++Written;
        Port.WriteByte(byte);
    }
    void WriteBytes(const std::uint8_t* bytes, std::size_t count) override {
        Written += static_cast<long long>(count);
        Port.WriteBytes(bytes, count);
    }
    void SetWakeCount(int count) override { Port.SetWakeCount(count); }
    bool ReadByte(std::uint8_t& byte) override {
        const bool got = Port.ReadByte(byte);
        Read += got;
        return got;
    }
    bool WaitReadable(int timeoutMs) override { return Port.WaitReadable(timeoutMs); }
    void Close() override { Port.Close(); }
    int Descriptor() const override { return Port.Descriptor(); }

    platform::PosixSerialPort Port;
    long long Written = 0;
    long long Read = 0;
};

// How often the thread went to sleep (each a wake-up later).
long ThreadSleeps() {
    rusage usage{};
    getrusage(RUSAGE_THREAD, &usage);
    return usage.ru_nvcsw;
}

double ThreadCpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_THREAD, &usage);
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

void BM_PacedRunOnPty(benchmark::State& state) {
    hardware::DeviceOptions options;
    options.Pace = true;
    options.PlayMs = 0;
    options.SettleMs = 1;
    for (auto _ : state) {
        devsim::PtyDevice device(options);
        std::string error;
        if (!device.Start(error)) {
            state.SkipWithError(error.c_str());
            return;
        }
        auto ws = std::make_unique<engine::Workspace>();
        ws->XStart = 1000000;
        ws->XStep = 1000000;
        ws->XStop = 10000000;
        ws->YStart = 10000;
        ws->YStep = 1000;
        ws->YStop = 19000;  // 10 x 10 points
        ws->HardwareChoice = engine::HardwareDevice;
        CountingPort port;
        platform::MonotonicClock clock;
        device::DeviceLink link(port, clock, ws->Events);
        port.Open(device.Path());
        port.SetBaudRate(38400);
        QuietHost host;
        SilentPrompts prompts;
        engine::RunContext run{*ws, host, prompts, link};

        const auto start = std::chrono::steady_clock::now();
        const double cpuStart = ThreadCpuSeconds();
        const long sleepsStart = ThreadSleeps();
        engine::StartenButClick(run);
        const double cpu = ThreadCpuSeconds() - cpuStart;
        const long sleeps = ThreadSleeps() - sleepsStart;
        const double wall =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        const double wire =
            static_cast<double>(port.Written + port.Read) * hardware::ByteMs / 1000.0;
        state.SetIterationTime(wall);
        state.counters["points"] = static_cast<double>(ws->ErgList[1].size());
        state.counters["bytes"] = static_cast<double>(port.Written + port.Read);
        state.counters["bytes_in"] = static_cast<double>(port.Read);
        state.counters["wire_s"] = wire;
        state.counters["wall_over_wire"] = wall / wire;
        state.counters["cpu_share"] = cpu / wall;
        state.counters["wakeups"] = static_cast<double>(sleeps);
        port.Close();
        device.Stop();
    }
}

// The settings of the paced run as a parameter file: 10 x 10 points, one repetition.
const char* const kRunSettings =
    "Kalomedrix Parameterfile v1.0\r\nXStart 1000000\r\nXStep 1000000\r\nXStop 10000000\r\n"
    "YStart 10000\r\nYStep 1000\r\nYStop 19000\r\n";

double Seconds(const timeval& t) {
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6;
}

void BM_KmxRunProcessOnPty(benchmark::State& state) {
    namespace fs = std::filesystem;
    std::string base =
        fs::is_directory("/dev/shm") ? "/dev/shm" : fs::temp_directory_path().string();
    std::string dirTemplate = base + "/kmx-run-bench-XXXXXX";
    if (::mkdtemp(dirTemplate.data()) == nullptr) {
        state.SkipWithError("no temporary folder");
        return;
    }
    const fs::path dir = dirTemplate;
    const std::string settings = (dir / "settings.KMX").string();
    const std::string result = (dir / "result.KMX").string();
    std::ofstream(settings, std::ios::binary) << kRunSettings;
    for (auto _ : state) {
        kmx::testing::ChildProcess devsim(KMX_DEVSIM_EXE,
                                          {"--pace", "--play-ms", "0", "--settle-ms", "1"});
        const std::string path = devsim.NextLine();
        if (path.rfind("/dev/", 0) != 0) {
            state.SkipWithError("kmx-devsim did not start");
            break;
        }
        std::vector<std::string> args = {
            KMX_CLI_EXE, "run",       settings,
            "--out",     result,      "--port",
            path,        "--journal", (dir / "result.journal").string()};
        std::vector<char*> argv;
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        const auto start = std::chrono::steady_clock::now();
        pid_t pid = -1;
        const bool spawned =
            posix_spawn(&pid, KMX_CLI_EXE, &actions, nullptr, argv.data(), environ) == 0;
        posix_spawn_file_actions_destroy(&actions);
        int status = 0;
        rusage usage{};
        if (!spawned || ::wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status) ||
            WEXITSTATUS(status) != 0) {
            state.SkipWithError("kmx run failed");
            break;
        }
        const double wall =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        const double cpu = Seconds(usage.ru_utime) + Seconds(usage.ru_stime);
        state.SetIterationTime(wall);
        state.counters["cpu_s"] = cpu;
        state.counters["process_cpu_share"] = cpu / wall;
    }
    std::error_code ignored;
    fs::remove_all(dir, ignored);
}

void BM_SimulatedRun(benchmark::State& state) {
    auto ws = std::make_unique<engine::Workspace>();
    ws->XStart = 1;
    ws->XStep = 1;
    ws->XStop = 100;
    ws->YStart = 1;
    ws->YStep = 1;
    ws->YStop = 100;  // 100 x 100 points
    ws->WiederholText = "10";
    platform::MonotonicClock clock;
    platform::PosixSerialPort port;  // never opened: simulation sends nothing
    device::DeviceLink link(port, clock, ws->Events);
    QuietHost host;
    SilentPrompts prompts;
    engine::RunContext run{*ws, host, prompts, link};
    for (auto _ : state) engine::StartenButClick(run);
    state.SetItemsProcessed(state.iterations() * 100000);
}

// One simulated run of 100 x 100 points x 10 with its journal in a new folder below `parent`;
// returns the wall time in seconds, or a negative value when the folder cannot be made.
double JournalledRunSeconds(const std::string& parent) {
    std::string pattern = parent + "/kmx-run-bench-XXXXXX";
    if (::mkdtemp(pattern.data()) == nullptr) return -1.0;
    auto ws = std::make_unique<engine::Workspace>();
    ws->XStart = 1;
    ws->XStep = 1;
    ws->XStop = 100;
    ws->YStart = 1;
    ws->YStep = 1;
    ws->YStop = 100;
    ws->WiederholText = "10";
    platform::MonotonicClock clock;
    platform::PosixSerialPort port;
    device::DeviceLink link(port, clock, ws->Events);
    QuietHost host;
    SilentPrompts prompts;
    platform::PosixFileOps fileOps;
    files::RunJournal journal(pattern + "/" + std::string(files::RunJournalName), fileOps, prompts,
                              clock);
    engine::RunContext run{*ws, host, prompts, link, &journal};
    const auto start = std::chrono::steady_clock::now();
    engine::StartenButClick(run);
    const double wall =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::filesystem::remove_all(pattern);
    return wall;
}

// The goal: on the disk within 1.3 times the run on tmpfs (disk_over_tmpfs <= 1.3).
void BM_SimulatedRunJournalDiskVsTmpfs(benchmark::State& state) {
    double disk = 0.0, tmpfs = 0.0;
    for (auto _ : state) {
        const double onTmpfs = JournalledRunSeconds("/dev/shm");
        const double onDisk = JournalledRunSeconds(std::filesystem::current_path().string());
        if (onTmpfs < 0 || onDisk < 0) {
            state.SkipWithError("no folder for the journal");
            return;
        }
        tmpfs += onTmpfs;
        disk += onDisk;
        state.SetIterationTime(onDisk);
    }
    const auto n = static_cast<double>(state.iterations());
    state.counters["disk_s"] = disk / n;
    state.counters["tmpfs_s"] = tmpfs / n;
    state.counters["disk_over_tmpfs"] = disk / tmpfs;
}

}  // namespace

BENCHMARK(BM_SimulatedRunJournalDiskVsTmpfs)
    ->Iterations(5)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PacedRunOnPty)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_KmxRunProcessOnPty)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SimulatedRun)->Unit(benchmark::kMillisecond);
