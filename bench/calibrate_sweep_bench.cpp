// The speaker's calibration sweep through the device's engine on a host that plays in real time
// (96 kHz, 1024-frame periods), its input the speaker model hearing the output: a 12-per-octave
// sweep from 1 to 40 kHz (65 tones and the silent take for the noise floor). Each tone is sent
// while the one before still sounds, so the sweep lasts the sum of its tones and pauses: the goal
// for `duration_over_tones` is at most 1.05.

#include <benchmark/benchmark.h>

#include "calibration/speaker_sweep.h"
#include "hardware/sweep_recorder.h"
#include "support/fake_audio_host.h"
#include "tools/devsim/speaker_model.h"

namespace {

using namespace kmx;

void BM_CalibrationSweepOverItsTones(benchmark::State& state) {
    constexpr double rate = 96000.0;
    constexpr std::uint32_t period = 1024;
    calibration::SweepSettings sweep;
    sweep.ToHz = 40000;
    for (auto _ : state) {
        testing::FakeAudioHost host(rate, period);
        devsim::SpeakerModel model({}, rate);
        host.Threaded = true;
        host.Mono = true;
        host.Latency = period;
        host.AfterPeriod = [&](std::uint64_t frame) {
            host.Input.resize(frame + period);
            model.Process(host.Out1.data() + host.Out1.size() - period, host.Input.data() + frame,
                          nullptr, period);
        };
        engine::AudioSettings settings;
        hardware::SweepRecorder recorder(host, settings);
        Text why;
        if (!recorder.Start(why)) {
            state.SkipWithError(why.German().c_str());
            return;
        }
        std::atomic<bool> stop{false};
        const std::uint64_t before = host.FramesDone();
        const auto result = calibration::RunSweep(recorder, sweep, {130.0}, nullptr, stop, {});
        const std::uint64_t after = host.FramesDone();
        recorder.Stop();
        if (result.How != calibration::SweepResult::End::Done) {
            state.SkipWithError(result.Message.German().c_str());
            return;
        }
        const double tones = calibration::SweepSeconds(sweep, rate);
        state.counters["tones"] = static_cast<double>(result.Points.size());
        state.counters["duration_over_tones"] = static_cast<double>(after - before) / rate / tones;
        state.counters["retaken"] = recorder.Retaken();
    }
}
BENCHMARK(BM_CalibrationSweepOverItsTones)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace
