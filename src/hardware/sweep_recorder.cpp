#include "hardware/sweep_recorder.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <optional>
#include <thread>

namespace kmx::hardware {

void SweepProcess::Xrun() noexcept {
    Engine.Xrun();
    XrunPending.store(true, std::memory_order_release);
}

void SweepProcess::Process(const float* in, float* out1, float* out2,
                           std::uint32_t frames) noexcept {
    if (XrunPending.exchange(false, std::memory_order_acq_rel)) {
        InputChunk mark;
        mark.XrunMark = true;
        mark.Frame = Engine.FramesDone();
        if (!Input.TryPush(mark)) Dropped.fetch_add(1, std::memory_order_relaxed);
    }
    Engine.Process(in, out1, out2, frames);
    // The engine's clock after the period, less the period: the frame of in[0].
    const std::uint64_t first = Engine.FramesDone() - frames;
    for (std::uint32_t done = 0; done < frames;) {
        InputChunk chunk;
        chunk.Frame = first + done;
        chunk.Count = std::min(InputChunk::Size, frames - done);
        if (in != nullptr)
            std::memcpy(chunk.Samples.data(), in + done, chunk.Count * sizeof(float));
        if (!Input.TryPush(chunk)) Dropped.fetch_add(1, std::memory_order_relaxed);
        done += chunk.Count;
    }
}

SweepRecorder::SweepRecorder(AudioHost& host, engine::AudioSettings settings)
    : Host(host), Settings(std::move(settings)), ProcessPtr(std::make_unique<SweepProcess>()) {}

bool SweepRecorder::Start(Text& why) {
    Stop();
    ProcessPtr = std::make_unique<SweepProcess>();
    Started = Host.Start(*ProcessPtr, Settings, why);
    return Started;
}

void SweepRecorder::Stop() {
    if (Started) Host.Stop();
    Started = false;
}

double SweepRecorder::SampleRate() const {
    return Host.SampleRate();
}

void SweepRecorder::Drain() {
    InputChunk chunk;
    while (ProcessPtr->Input.TryPop(chunk)) {
        if (chunk.XrunMark) {
            Xruns.push_back(chunk.Frame);
            continue;
        }
        if (!HaveFrom) {
            RecordedFrom = chunk.Frame;
            HaveFrom = true;
        }
        const std::uint64_t end = RecordedFrom + Recorded.size();
        if (chunk.Frame > end) {
            // Frames the card's clock skipped: silence in the recording, and a spoiled take.
            Xruns.push_back(chunk.Frame);
            Recorded.resize(chunk.Frame - RecordedFrom, 0.0f);
        } else if (chunk.Frame < end) {
            continue;
        }
        Recorded.insert(Recorded.end(), chunk.Samples.begin(), chunk.Samples.begin() + chunk.Count);
    }
}

calibration::SweepDevice::Outcome SweepRecorder::Take(const calibration::SweepTone& tone,
                                                      const calibration::ToneTiming& timing,
                                                      const std::atomic<bool>& stop,
                                                      std::vector<float>& window, Text& why) {
    using Clock = std::chrono::steady_clock;
    const double rate = Host.SampleRate();
    SweepProcess& process = *ProcessPtr;
    auto end = [&](Outcome outcome) {
        EngineCommand quiet;
        quiet.What = EngineCommand::Kind::Stop;
        process.Engine.Send(quiet);
        return outcome;
    };
    for (;;) {
        EngineCommand play;
        play.What = EngineCommand::Kind::Play;
        play.Id = ++NextId;
        ToneFrames& t = play.Point.Tones[tone.Sine == 2 ? 1 : 0];
        t.On = tone.Amplitude > 0.0;
        t.CyclesPerFrame = tone.FrequencyHz / rate;
        t.Amplitude = tone.Amplitude;
        t.Rise = timing.Rise;
        t.Plateau = timing.Plateau;
        t.Fall = timing.Fall;
        t.Rest = timing.Pause;
        play.Point.Cycle = std::max<std::uint64_t>(1, t.CycleEnd());

        Drain();
        Recorded.clear();
        Xruns.clear();
        HaveFrom = false;
        DroppedSeen = process.Dropped.load();

        std::optional<std::uint64_t> start;
        bool sent = false;
        std::uint64_t lastFrames = process.Engine.FramesDone();
        auto lastProgress = Clock::now();
        for (;;) {
            if (!Host.Alive()) {
                why = SweepHostGone;
                return end(Outcome::Lost);
            }
            if (stop.load()) return end(Outcome::Stopped);
            if (!sent) sent = process.Engine.Send(play);
            EngineReport report;
            while (process.Engine.TakeReport(report)) {
                if (report.Id != play.Id || report.What == EngineReport::Kind::Spike) continue;
                // Started, or Replayed: the engine plays the tone again after an xrun.
                start = report.Frame;
                if (report.What == EngineReport::Kind::Replayed) ++RetakeCount;
            }
            Drain();
            const std::uint64_t frames = process.Engine.FramesDone();
            if (frames != lastFrames) {
                lastFrames = frames;
                lastProgress = Clock::now();
            } else if (Clock::now() - lastProgress > std::chrono::seconds(3)) {
                why = SweepHostStalled;
                return end(Outcome::Lost);
            }
            if (start && HaveFrom) {
                const std::uint64_t lag =
                    Host.LatencyFrames() + FramesOfMs(Settings.ExtraDelayMs, rate);
                const std::uint64_t from = *start + lag + timing.Rise + timing.Settle;
                const std::uint64_t to = from + timing.Window;
                if (RecordedFrom + Recorded.size() >= to) {
                    const bool spoiled =
                        from < RecordedFrom || process.Dropped.load() != DroppedSeen ||
                        std::any_of(Xruns.begin(), Xruns.end(),
                                    [&](std::uint64_t x) { return x > *start && x <= to; });
                    if (!spoiled) {
                        window.assign(
                            Recorded.begin() + static_cast<std::ptrdiff_t>(from - RecordedFrom),
                            Recorded.begin() + static_cast<std::ptrdiff_t>(to - RecordedFrom));
                        return Outcome::Taken;
                    }
                    ++RetakeCount;
                    break;
                }
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
}

}  // namespace kmx::hardware
