// A 100-point run of the program through the device in software on a host that plays in real
// time (48 kHz, 64-frame periods): the run's duration on the sample clock over the sum of its
// cycles. Points loaded in time play back to back, so the goal is at most 1.02.

#include <benchmark/benchmark.h>

#include <memory>

#include "device/device_link.h"
#include "engine/measurement_run.h"
#include "hardware/audio_serial_port.h"
#include "platform/monotonic_clock.h"
#include "support/fake_audio_host.h"
#include "support/recording_run_host.h"

namespace {

using namespace kmx;

class SilentPrompts final : public Prompts {
public:
    void Message(const Text&, const Text&) override {}
    bool YesNo(const Text&, const Text&) override { return true; }
    std::optional<std::string> Input(const Text&, const Text&, const std::string& v) override {
        return v;
    }
};

void BM_AudioRunOverItsCycles(benchmark::State& state) {
    constexpr double rate = 48000.0;
    constexpr std::size_t cycleFrames =
        624;  // 13 ms: delay 1, T1 1, to the end of T2 6, T3 1, T4 5
    for (auto _ : state) {
        auto ws = std::make_unique<engine::Workspace>();
        ws->XStart = 1000000;
        ws->XStep = 1000000;
        ws->XStop = 10000000;
        ws->YStart = 10000;
        ws->YStep = 1000;
        ws->YStop = 19000;  // 10 x 10 points
        ws->HardwareChoice = engine::HardwareDevice;
        const double times[] = {1.0, 1.0, 5.0, 1.0, 5.0};
        for (int p = 0; p < 5; ++p)
            ws->Params
                .Value[static_cast<std::size_t>(engine::ParamIndex(engine::StartDelay + p, 0))] =
                times[p];
        ws->Params.Value[engine::ParamIndex(engine::Amplitude, 1)] = engine::SineOffAmplitude;

        testing::FakeAudioHost host(rate, 64);
        host.Threaded = true;
        hardware::AudioSerialPort port(host, {});
        platform::MonotonicClock clock;
        device::DeviceLink link(port, clock, ws->Events);
        testing::RecordingRunHost runHost(*ws);
        SilentPrompts prompts;
        if (!port.Open("JACK")) {
            state.SkipWithError(port.LastError().German().c_str());
            return;
        }
        engine::RunContext run{*ws, runHost, prompts, link};
        engine::StartenButClick(run);
        port.Close();

        // The tones' onsets: the first sound after at least 1 ms of silence.
        std::vector<std::size_t> onsets;
        std::size_t silent = 48;
        for (std::size_t i = 0; i < host.Out1.size(); ++i) {
            if (host.Out1[i] == 0.0f) {
                ++silent;
                continue;
            }
            if (silent >= 48) onsets.push_back(i);
            silent = 0;
        }
        const double points = static_cast<double>(onsets.size());
        const double duration =
            onsets.empty() ? 0.0
                           : static_cast<double>(onsets.back() - onsets.front() + cycleFrames);
        state.counters["points"] = points;
        state.counters["duration_over_cycles"] = duration / (points * cycleFrames);
        state.counters["results"] = static_cast<double>(ws->ErgList[1].size());
    }
}
BENCHMARK(BM_AudioRunOverItsCycles)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
