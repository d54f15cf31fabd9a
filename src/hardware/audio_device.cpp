#include "hardware/audio_device.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <optional>

namespace kmx::hardware {

namespace {

// The program keeps 200 time bases of 256 ms per response.
constexpr int MaxWindowMs = 200 * 256;

}  // namespace

// What playing a point means on the audio interface: the engine plays it on the sample clock,
// its spikes are those the engine detected within its cycle.
class AudioDevice::Player final : public PointPlayer {
public:
    Player(AudioEngine& engine, SignalRecorder& recorder, const engine::AudioSettings& settings)
        : Engine(engine),
          Recorder(recorder),
          ExtraDelayMs(settings.ExtraDelayMs),
          FullScaleDb(settings.FullScaleDb),
          Threshold(static_cast<float>(settings.SpikeThreshold)),
          DeadTimeMs(settings.DeadTimeMs) {}

    void Begin(double sampleRate, std::uint32_t latencyFrames) {
        Rate = sampleRate;
        LatencyFrames = latencyFrames;
        LagFrames = latencyFrames + static_cast<std::uint64_t>(
                                        std::ceil(std::max(0.0, ExtraDelayMs) * Rate / 1000.0));
        EngineCommand detect;
        detect.What = EngineCommand::Kind::Detect;
        detect.Threshold = Threshold;
        detect.DeadFrames = engine::DeadFramesOf(DeadTimeMs, Rate);
        Engine.Send(detect);
    }
    bool Begun() const { return Rate > 0.0; }
    double Ms(std::uint64_t frames) const { return static_cast<double>(frames) * 1000.0 / Rate; }

    void Take(const EngineReport& report) {
        if (report.What == EngineReport::Kind::Spike) {
            Spikes.push_back(report.Frame);
            return;
        }
        const bool again = report.What == EngineReport::Kind::Replayed;
        for (Point* point : {&Playing, &Queued}) {
            if (point->Id == 0 || report.Id != point->Id) continue;
            if (!point->FirstFrame) point->FirstFrame = report.Frame;
            point->StartFrame = report.Frame;
            point->Replays += again;
            Replays += again;
            break;
        }
    }

    void Prune() {
        // Nothing is in play: nothing heard so far belongs to a point.
        if (Playing.Id == 0 && Queued.Id == 0) Spikes.clear();
    }

    void Start(const LoadedStimulus& stimulus, double atMs) override {
        (void)atMs;
        if (Queued.Id != 0 && Queued.Stimulus == stimulus) {
            Playing = Queued;
        } else {
            Playing = Send(stimulus);
        }
        Queued = {};
    }

    void Next(const LoadedStimulus& stimulus, double atMs) override {
        (void)atMs;
        Queued = Send(stimulus);
    }

    void Stop() override {
        EngineCommand stop;
        stop.What = EngineCommand::Kind::Stop;
        Engine.Send(stop);
        Playing = {};
        Queued = {};
        Recorder.PassEnded();
    }

    std::optional<double> WindowEndMs() const override {
        if (Playing.Id == 0 || !Playing.StartFrame) return std::nullopt;
        return Ms(*Playing.StartFrame + Playing.Cycle + LagFrames);
    }

    std::vector<SpikeBin> Response(const LoadedStimulus& stimulus) override {
        (void)stimulus;
        std::map<int, int> bins;
        const engine::PresentationFrames frames{*Playing.StartFrame, Playing.Cycle, LatencyFrames,
                                                ExtraDelayMs};
        std::vector<std::uint64_t> later;
        for (std::uint64_t frame : Spikes) {
            const engine::PlacedSpike placed = engine::PlaceSpike(frame, frames, Rate);
            if (placed.Place == engine::SpikePlace::After) {
                later.push_back(frame);
            } else if (placed.Place == engine::SpikePlace::Inside) {
                int& count = bins[placed.Ms];
                count = std::min(engine::MaxSpikesPerMs, count + 1);
            }
        }
        Spikes = std::move(later);
        const std::uint64_t spoiledFrom = Playing.Replays > 0 ? *Playing.FirstFrame : 0;
        const std::uint64_t spoiledTo = Playing.Replays > 0 ? *Playing.StartFrame : 0;
        Recorder.Presented(frames, Playing.Replays, spoiledFrom, spoiledTo);
        Playing = {};
        std::vector<SpikeBin> result;
        for (auto [time, count] : bins) result.push_back({time, count});
        return result;
    }

    int WindowMs(const LoadedStimulus& stimulus) const override {
        const double ms = Ms(FramesOf(stimulus, Rate, FullScaleDb).Cycle);
        return std::clamp(static_cast<int>(std::ceil(ms)), 1, MaxWindowMs);
    }
    double RepeatAfterMs() const override { return IdleReadyMs; }
    bool PlaysBackToBack() const override { return true; }

    double IdleReadyMs = 100.0;
    int Replays = 0;

private:
    struct Point {
        std::uint32_t Id = 0;  // 0: none
        LoadedStimulus Stimulus{};
        std::uint64_t Cycle = 0;
        std::optional<std::uint64_t> StartFrame;
        std::optional<std::uint64_t> FirstFrame;  // before any replay
        int Replays = 0;
    };

    Point Send(const LoadedStimulus& stimulus) {
        EngineCommand play;
        play.What = EngineCommand::Kind::Play;
        play.Id = ++LastId;
        play.Point = FramesOf(stimulus, Rate, FullScaleDb);
        Engine.Send(play);
        return {play.Id, stimulus, play.Point.Cycle, std::nullopt, std::nullopt, 0};
    }

    AudioEngine& Engine;
    SignalRecorder& Recorder;
    double ExtraDelayMs;
    double FullScaleDb;
    float Threshold;
    double DeadTimeMs;
    double Rate = 0.0;
    std::uint64_t LatencyFrames = 0;
    std::uint64_t LagFrames = 0;
    std::uint32_t LastId = 0;
    Point Playing;
    Point Queued;
    std::vector<std::uint64_t> Spikes;
};

AudioDevice::AudioDevice(const engine::AudioSettings& settings, DeviceOptions options)
    : ThePlayer(std::make_unique<Player>(TheEngine, TheRecorder, settings)) {
    TheEngine.SetRecorder(&TheRecorder);
    ThePlayer->IdleReadyMs = options.IdleReadyMs;
    TheModel = std::make_unique<DeviceModel>(std::move(options), *ThePlayer);
}

AudioDevice::~AudioDevice() = default;

void AudioDevice::Begin(double sampleRate, std::uint32_t latencyFrames) {
    TheRecorder.SetSampleRate(sampleRate);
    ThePlayer->Begin(sampleRate, latencyFrames);
}

double AudioDevice::NowMs() const {
    return ThePlayer->Begun() ? ThePlayer->Ms(Frames) : 0.0;
}

void AudioDevice::Receive(std::uint8_t byte) {
    Pump();
    TheModel->Receive(byte, NowMs());
}

void AudioDevice::Pump() {
    if (!ThePlayer->Begun()) return;
    // The frame count first: every report of those frames is in the queue by then.
    Frames = TheEngine.FramesDone();
    EngineReport report;
    while (TheEngine.TakeReport(report)) ThePlayer->Take(report);
    TheModel->AdvanceTo(NowMs());
    ThePlayer->Prune();
}

std::size_t AudioDevice::TakeOutput(std::vector<std::uint8_t>& out) {
    return TheModel->TakeOutput(NowMs(), out);
}

int AudioDevice::Replayed() const {
    return ThePlayer->Replays;
}

}  // namespace kmx::hardware
