// The device in software's real-time callback: its cost per sample and its share of one core at
// 192 kHz (and 48 kHz) with 64-frame periods, both tones sounding and the spike detector busy.
// Goal: at most 2 % of a core at 192 kHz.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <vector>

#include "hardware/audio_engine.h"

namespace {

using namespace kmx::hardware;

EngineCommand LongPoint(double rate, std::uint32_t id) {
    LoadedStimulus s{};
    s[16] = 4096;    // 10 kHz
    s[17] = 0x5050;  // 60 dB
    s[18] = 1;
    s[19] = 100;    // 5 ms rise
    s[20] = 65000;  // 13 s to the end of the plateau
    s[21] = 100;
    s[22] = 5;
    s[24] = 1229;  // 3 kHz
    s[25] = 0x5050;
    s[26] = 4;
    s[27] = 100;
    s[28] = 65000;
    s[29] = 100;
    s[30] = 5;
    EngineCommand play;
    play.What = EngineCommand::Kind::Play;
    play.Id = id;
    play.Point = FramesOf(s, rate, 120.0);
    return play;
}

void BM_AudioProcess(benchmark::State& state) {
    const double rate = static_cast<double>(state.range(0));
    constexpr std::uint32_t period = 64;
    AudioEngine engine;
    EngineCommand detect;
    detect.What = EngineCommand::Kind::Detect;
    detect.Threshold = 0.5f;
    detect.DeadFrames = static_cast<std::uint64_t>(rate / 1000.0);
    engine.Send(detect);
    std::uint32_t id = 0;
    engine.Send(LongPoint(rate, ++id));
    engine.Send(LongPoint(rate, ++id));

    // A spike train of about 100 per second.
    std::vector<float> input(static_cast<std::size_t>(rate), 0.0f);
    for (std::size_t i = 0; i < input.size(); i += input.size() / 100) input[i] = 1.0f;
    std::vector<float> out1(period), out2(period);
    std::size_t at = 0;
    std::uint64_t frames = 0;
    EngineReport report;
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        engine.Process(input.data() + at, out1.data(), out2.data(), period, frames);
        at = (at + period) % (input.size() - period);
        frames += period;
        // The protocol side's share: the reports taken, a point queued behind the one playing.
        while (engine.TakeReport(report))
            if (report.What == EngineReport::Kind::Started) engine.Send(LongPoint(rate, ++id));
        benchmark::DoNotOptimize(out1.data());
        benchmark::DoNotOptimize(out2.data());
    }
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    state.counters["ns_per_sample"] = seconds * 1e9 / static_cast<double>(frames);
    state.counters["core_share_pct"] = 100.0 * seconds / (static_cast<double>(frames) / rate);
}
BENCHMARK(BM_AudioProcess)->Arg(192000)->Arg(48000);

}  // namespace
