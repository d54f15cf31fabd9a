/*
 * Adapts the device state machine's PointPlayer interface to the real-time AudioEngine. Player
 * turns Start, Next and Stop into engine commands and follows the playing point and the queued one
 * by the id it gives each. It gathers every spike frame the engine reports and sorts them into one
 * point's millisecond bins when Response is called. AudioDevice owns the engine, recorder, player
 * and model. Each Pump reads the engine's frame count, drains its reports into the player,
 * advances the model to that time and then drops spikes that no point can claim.
 */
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

    // Must come before anything else: Rate is 0 until then, and Ms divides by it. ExtraFrames
    // rounds up; for example, 2.51 ms at 48000 Hz is 120.48, so 121 frames. Detect and Lag are
    // sent here, before any Play can be.
    void Begin(double sampleRate, std::uint32_t latencyFrames, std::uint32_t latePeriods) {
        Rate = sampleRate;
        ExtraFrames =
            static_cast<std::uint64_t>(std::ceil(std::max(0.0, ExtraDelayMs) * Rate / 1000.0));
        EngineCommand detect;
        detect.What = EngineCommand::Kind::Detect;
        detect.Threshold = Threshold;
        detect.DeadFrames = engine::DeadFramesOf(DeadTimeMs, Rate);
        Engine.Send(detect);
        EngineCommand lag;
        lag.What = EngineCommand::Kind::Lag;
        lag.LatencyFrames = latencyFrames;
        lag.ExtraFrames = ExtraFrames;
        lag.LatePeriods = latePeriods;
        lag.FadeFrames = FramesOfMs(FadeMs, Rate);
        lag.QuietFrames = FramesOfMs(QuietMs, Rate);
        Engine.Send(lag);
    }
    bool Begun() const { return Rate > 0.0; }
    double Ms(std::uint64_t frames) const { return static_cast<double>(frames) * 1000.0 / Rate; }

    void Take(const EngineReport& report) {
        if (report.What == EngineReport::Kind::Spike) {
            Spikes.push_back(report.Frame);
            return;
        }
        // Point reports are matched by id against both the playing and the queued point; id 0
        // means no point and is skipped. FirstFrame keeps the first start and StartFrame the
        // latest. Any report other than Closed, such as Replayed, marks the point open again.
        for (Point* point : {&Playing, &Queued}) {
            if (point->Id == 0 || report.Id != point->Id) continue;
            if (!point->FirstFrame) point->FirstFrame = report.Frame;
            point->StartFrame = report.Frame;
            point->Latency = report.LatencyFrames;
            point->Closed = report.What == EngineReport::Kind::Closed;
            if (report.What == EngineReport::Kind::Replayed) {
                ++Replays;
                ++point->Replays;
                ReplayedIds.push_back(report.Id);
            }
        }
    }

    void Prune() {
        // Nothing is in play: nothing heard so far belongs to a point.
        if (Playing.Id == 0 && Queued.Id == 0) Spikes.clear();
    }

    void Start(const LoadedStimulus& stimulus, double atMs) override {
        (void)atMs;
        // A queued point with the same stimulus was already handed to the engine by Next, so it
        // becomes the playing one without a second Play. Otherwise the stimulus is sent now.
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

    // Known once the engine has closed the window: no xrun can touch it any more.
    std::optional<double> WindowEndMs() const override {
        if (Playing.Id == 0 || !Playing.Closed || !Playing.StartFrame) return std::nullopt;
        return Ms(WindowEnd(Playing));
    }

    // Requires the playing point to have started, because its StartFrame is dereferenced. A spike
    // inside the window adds to its millisecond bin, up to MaxSpikesPerMs. A spike outside is kept
    // for a later point only if it is at or after keepFrom; earlier ones are dropped.
    std::vector<SpikeBin> Response(const LoadedStimulus& stimulus) override {
        (void)stimulus;
        std::map<int, int> bins;
        const engine::PresentationFrames frames{*Playing.StartFrame, Playing.Cycle, Playing.Latency,
                                                ExtraDelayMs};
        // What was heard before the next point's window (or, while it has not started, before
        // this one's end) belongs to no point.
        const std::uint64_t keepFrom =
            Queued.Id != 0 && Queued.StartFrame ? *Queued.StartFrame : WindowEnd(Playing);
        std::vector<std::uint64_t> kept;
        for (std::uint64_t frame : Spikes) {
            const engine::PlacedSpike placed = engine::PlaceSpike(frame, frames, Rate);
            if (placed.Place == engine::SpikePlace::Inside) {
                int& count = bins[placed.Ms];
                count = std::min(engine::MaxSpikesPerMs, count + 1);
            } else if (frame >= keepFrom) {
                kept.push_back(frame);
            }
        }
        Spikes = std::move(kept);
        // The recording learns where the presentation lay (the spoiled ones before it too).
        const bool replayed = Playing.Replays > 0 && Playing.FirstFrame;
        Recorder.Presented(frames, Playing.Replays, replayed ? *Playing.FirstFrame : 0,
                           replayed ? *Playing.StartFrame : 0);
        Playing = {};
        std::vector<SpikeBin> result;
        // The map yields the bins in ascending millisecond order.
        for (auto [time, count] : bins) result.push_back({time, count});
        return result;
    }

    // For example, a cycle of 4801 frames at 48000 Hz is 100.02 ms, which rounds up to 101. The
    // result is held between 1 and 51200 ms.
    int WindowMs(const LoadedStimulus& stimulus) const override {
        const double ms = Ms(FramesOf(stimulus, Rate, FullScaleDb).Cycle);
        return std::clamp(static_cast<int>(std::ceil(ms)), 1, MaxWindowMs);
    }
    double RepeatAfterMs() const override { return IdleReadyMs; }
    bool PlaysBackToBack() const override { return true; }

    double IdleReadyMs = 100.0;
    int Replays = 0;
    std::vector<std::uint32_t> ReplayedIds;

private:
    // A cut tone fades out over this; a point plays again after at least this silence.
    static constexpr double FadeMs = 5.0;
    static constexpr double QuietMs = 100.0;

    struct Point {
        std::uint32_t Id = 0;  // 0: none
        LoadedStimulus Stimulus{};
        std::uint64_t Cycle = 0;
        std::optional<std::uint64_t> StartFrame;  // of its last presentation
        std::uint64_t Latency = 0;                // in force at that start
        bool Closed = false;
        std::optional<std::uint64_t> FirstFrame;  // of its first presentation
        int Replays = 0;
    };

    // End of the point's window on the frame clock: its start, plus its cycle, plus the latency in
    // force at its start, plus ExtraFrames.
    std::uint64_t WindowEnd(const Point& point) const {
        return *point.StartFrame + point.Cycle + point.Latency + ExtraFrames;
    }

    // Ids count up from 1, so 0 stays free to mean no point. The Point returned has no start frame
    // yet; that comes with the engine's first report for its id.
    Point Send(const LoadedStimulus& stimulus) {
        EngineCommand play;
        play.What = EngineCommand::Kind::Play;
        play.Id = ++LastId;
        play.Point = FramesOf(stimulus, Rate, FullScaleDb);
        Engine.Send(play);
        return {play.Id, stimulus, play.Point.Cycle, std::nullopt, 0, false, std::nullopt, 0};
    }

    AudioEngine& Engine;
    SignalRecorder& Recorder;
    double ExtraDelayMs;
    double FullScaleDb;
    float Threshold;
    double DeadTimeMs;
    double Rate = 0.0;
    std::uint64_t ExtraFrames = 0;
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

void AudioDevice::Begin(double sampleRate, std::uint32_t latencyFrames, std::uint32_t latePeriods) {
    TheRecorder.SetSampleRate(sampleRate);
    ThePlayer->Begin(sampleRate, latencyFrames, latePeriods);
}

double AudioDevice::NowMs() const {
    // Returns 0 before Begin. After that it is the frames counted at the last Pump; for example,
    // 96000 frames at 48000 Hz is 2000 ms.
    return ThePlayer->Begun() ? ThePlayer->Ms(Frames) : 0.0;
}

void AudioDevice::Receive(std::uint8_t byte) {
    // Pumping first brings the clock up to date, so the byte is stamped with the current time.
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
    // Pruned only after the model has advanced to this time, so spikes are dropped only if no
    // point is playing or queued at that point.
    ThePlayer->Prune();
}

std::size_t AudioDevice::TakeOutput(std::vector<std::uint8_t>& out) {
    return TheModel->TakeOutput(NowMs(), out);
}

int AudioDevice::Replayed() const {
    return ThePlayer->Replays;
}

const std::vector<std::uint32_t>& AudioDevice::ReplayedPoints() const {
    return ThePlayer->ReplayedIds;
}

}  // namespace kmx::hardware
