// The recorded signal: what recording costs at 192 kHz beside the callback's own share (the copy
// into the ring on the audio thread, the FLAC encoding and writing on the writer thread), as a
// share of one core over the audio's duration; and a recount of a 100 x 10 map's signal (about
// two minutes at 96 kHz) from its FLAC file. Goals: at most 0.5 % of a core; under 1 s.

#include <benchmark/benchmark.h>
#include <time.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "analysis/signal_recount.h"
#include "engine/workspace.h"
#include "hardware/signal_recorder.h"
#include "platform/flac_signal.h"

namespace {

using namespace kmx;

double ProcessCpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

std::string TempFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "kmx-bench-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) std::abort();
    return pattern;
}

// A discriminator's TTL pulses, about 100 a second.
std::vector<float> TtlPulses(std::size_t n, double rate) {
    std::vector<float> s(n, 0.0f);
    const auto every = static_cast<std::size_t>(rate / 100.0);
    const auto width = static_cast<std::size_t>(rate * 0.0002);
    for (std::size_t i = 0; i < n; ++i)
        if (i % every < width) s[i] = 1.0f;
    return s;
}

// An amplifier's signal: noise with a spike now and then (about 100 a second).
std::vector<float> AmplifierSignal(std::size_t n, double rate) {
    std::vector<float> s(n);
    std::uint32_t x = 1;
    const auto every = static_cast<std::size_t>(rate / 100.0);
    for (std::size_t i = 0; i < n; ++i) {
        x = x * 1664525u + 1013904223u;
        s[i] = (static_cast<float>(x >> 8) / 16777216.0f - 0.5f) * 0.02f;
        if (i % every < 20) s[i] += 0.8f * std::sin(3.14159f * static_cast<float>(i % every) / 20);
    }
    return s;
}

double ThreadCpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// Ten seconds of input at 192 kHz in 64-frame periods into a FLAC file, half a second at a time,
// each half second let through the writer before the next: the CPU time of the copies (on this
// thread) and of the writer thread (the process's less this thread's), over the ten seconds of
// audio.
void BM_RecordingAt192k(benchmark::State& state) {
    constexpr double rate = 192000.0;
    constexpr std::uint32_t period = 64;
    const std::string folder = TempFolder();
    const auto n = static_cast<std::size_t>(rate);
    const std::vector<float> second =
        state.range(0) == 0 ? AmplifierSignal(n, rate) : TtlPulses(n, rate);
    double share = 0.0, copyShare = 0.0, megabytesPerHour = 0.0;
    for (auto _ : state) {
        hardware::SignalRecorder recorder;
        files::SignalIndex header;
        header.SampleRate = rate;
        int error = 0;
        auto writer = platform::CreateSignalFiles(folder + "/bench.flac", header, error);
        if (!writer) state.SkipWithError("cannot write the signal");
        const double process = ProcessCpuSeconds();
        const double thread = ThreadCpuSeconds();
        double copying = 0.0;
        recorder.Start(std::move(writer), header);
        std::uint64_t frame = 0;
        for (int half = 0; half < 20; ++half) {
            const double before = ThreadCpuSeconds();
            for (std::size_t at = (half % 2) * second.size() / 2;
                 at + period <= (half % 2 + 1) * second.size() / 2; at += period) {
                recorder.Record(second.data() + at, frame, period);
                frame += period;
            }
            copying += ThreadCpuSeconds() - before;
            while (recorder.Backlog() > 0)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        const auto summary = recorder.Stop();
        const double seconds = static_cast<double>(frame) / rate;
        const double writerCpu = (ProcessCpuSeconds() - process) - (ThreadCpuSeconds() - thread);
        share = (writerCpu + copying) / seconds * 100.0;
        copyShare = copying / seconds * 100.0;
        state.counters["lost_samples"] = static_cast<double>(summary.LostSamples);
        megabytesPerHour = static_cast<double>(std::filesystem::file_size(folder + "/bench.flac")) /
                           seconds * 3600.0 / 1e6;
    }
    state.counters["core_share_pct"] = share;
    state.counters["MB_per_hour"] = megabytesPerHour;
    state.counters["callback_copy_pct"] = copyShare;
    std::filesystem::remove_all(folder);
}
// 0: an amplifier's signal, 1: TTL pulses.
BENCHMARK(BM_RecordingAt192k)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(3);

// A 100 x 10 map at 96 kHz, once: 1000 presentations of 120 ms, about two minutes of signal.
void BM_RecountMap(benchmark::State& state) {
    constexpr double rate = 96000.0;
    const std::string folder = TempFolder();
    const std::string path = folder + "/map.flac";
    constexpr std::uint64_t cycle = 11520;  // 120 ms
    const std::size_t total = 1000 * cycle + 9600;
    auto ws = std::make_unique<engine::Workspace>();
    engine::ResetToDefaults(*ws);
    files::SignalIndex index;
    index.SampleRate = rate;
    for (int x = 0; x < 100; ++x) {
        for (int y = 0; y < 10; ++y) {
            const std::string text =
                std::to_string(1000000 * (x + 1)) + ";" + std::to_string(10000 * y);
            ws->MessList.push_back(text);
            ws->ErgList[1].push_back("");
            const auto k = static_cast<std::uint64_t>(x * 10 + y);
            index.Presentations.push_back({1,
                                           static_cast<std::size_t>(k + 1),
                                           text,
                                           {4800 + k * cycle, cycle, 512, 0.0},
                                           0,
                                           0,
                                           0});
        }
    }
    ws->MAnzWieder = 1;
    {
        int error = 0;
        auto writer = platform::CreateSignalFiles(path, index, error);
        const std::vector<float> signal = AmplifierSignal(total, rate);
        writer->Write(signal.data(), signal.size());
        writer->Finish();
    }
    index.EndSamples = total;
    for (auto _ : state) {
        int error = 0;
        auto source = platform::OpenSignal(path, error);
        const auto outcome = analysis::RecountSignal(*ws, index, *source, {0.5, 1.0});
        if (outcome.Mismatch || outcome.Recounted != 1000) state.SkipWithError("no recount");
        benchmark::DoNotOptimize(ws->MaxSpikeCount);
    }
    std::filesystem::remove_all(folder);
}
BENCHMARK(BM_RecountMap)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
