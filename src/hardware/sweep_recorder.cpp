/*
 * Plays calibration tones through an AudioEngine on the audio host and cuts each tone's analysis
 * window out of the recorded microphone input by card frame. SweepProcess runs on the audio
 * thread: the engine's period, then the input split into chunks of at most 256 frames pushed into
 * Input, with Dropped counting those that found it full. SweepRecorder, on the calibration thread,
 * sends Play commands, polls the engine's reports and drains the chunks into Recorded; Next queues
 * the following tone so Take sends it right behind the current one. Start must come before any
 * Take, since it makes a new process and tells the engine its lag.
 */
#include "hardware/sweep_recorder.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <optional>
#include <thread>

#include "hardware/audio_serial_port.h"

namespace kmx::hardware {

void SweepProcess::Process(const float* in, float* out1, float* out2, std::uint32_t frames,
                           std::uint64_t firstFrame) noexcept {
    // The engine writes both outputs first; the input is then copied unchanged.
    Engine.Process(in, out1, out2, frames, firstFrame);
    for (std::uint32_t done = 0; done < frames;) {
        InputChunk chunk;
        // Each chunk carries its own card frame, so Drain can place it even after a dropped chunk.
        chunk.Frame = firstFrame + done;
        // Example: a 600-frame period makes chunks of 256, 256 and 88 frames.
        chunk.Count = std::min(InputChunk::Size, frames - done);
        // With no input the chunk's samples stay zero, but the chunk still goes on so the frames
        // stay continuous.
        if (in != nullptr)
            std::memcpy(chunk.Samples.data(), in + done, chunk.Count * sizeof(float));
        // A lost chunk raises Dropped; Take sees the change and plays the tone again.
        if (!Input.TryPush(chunk)) Dropped.fetch_add(1, std::memory_order_relaxed);
        done += chunk.Count;
    }
}

SweepRecorder::SweepRecorder(AudioHost& host, engine::AudioSettings settings)
    : Host(host), Settings(std::move(settings)), ProcessPtr(std::make_unique<SweepProcess>()) {}

bool SweepRecorder::Start(Text& why) {
    Stop();
    // A fresh process per start gives empty rings, zero Dropped and an engine with no earlier
    // points.
    ProcessPtr = std::make_unique<SweepProcess>();
    Recorded.clear();
    HaveFrom = false;
    HasQueued = QueuedSent = HasCurrent = CurrentSent = false;
    Early.clear();
    Started = Host.Start(*ProcessPtr, Settings, why);
    if (!Started) return false;
    // The engine's lag, as the device's own player gives it.
    const double rate = Host.SampleRate();
    // Extra delay in frames, rounded up and never negative: 2.5 ms at 48000 Hz is 120 frames.
    ExtraFrames =
        static_cast<std::uint64_t>(std::ceil(std::max(0.0, Settings.ExtraDelayMs) * rate / 1000.0));
    // Lag sets the engine's latency, fade and quiet times; it is sent once, before any Play.
    EngineCommand lag;
    lag.What = EngineCommand::Kind::Lag;
    lag.LatencyFrames = Host.LatencyFrames();
    lag.ExtraFrames = ExtraFrames;
    lag.LatePeriods = Host.LateEventPeriods();
    lag.FadeFrames = FramesOfMs(SweepFadeMs, rate);
    lag.QuietFrames = FramesOfMs(SweepQuietMs, rate);
    ProcessPtr->Engine.Send(lag);
    return true;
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
        // The first chunk ever seen fixes index 0 of Recorded.
        if (!HaveFrom) {
            RecordedFrom = chunk.Frame;
            HaveFrom = true;
        }
        const std::uint64_t end = RecordedFrom + Recorded.size();
        // A chunk starting before the recorded end is skipped whole.
        if (chunk.Frame < end) continue;
        // A jump in frames becomes silence: end 1000 and a chunk at 1256 add 256 zeros first.
        if (chunk.Frame > end) Recorded.resize(chunk.Frame - RecordedFrom, 0.0f);
        Recorded.insert(Recorded.end(), chunk.Samples.begin(), chunk.Samples.begin() + chunk.Count);
    }
}

EngineCommand SweepRecorder::PlayOf(const calibration::SweepTone& tone,
                                    const calibration::ToneTiming& timing) {
    EngineCommand play;
    play.What = EngineCommand::Kind::Play;
    // Each play gets a new Id; reports are matched to tones by it.
    play.Id = ++NextId;
    // Sine 2 uses the second of the point's two tone slots, any other value the first.
    ToneFrames& t = play.Point.Tones[tone.Sine == 2 ? 1 : 0];
    t.On = tone.Amplitude > 0.0;
    // Frequency as cycles per frame: 1000 Hz at 48000 Hz is about 0.0208.
    t.CyclesPerFrame = tone.FrequencyHz / Host.SampleRate();
    t.Amplitude = tone.Amplitude;
    t.Rise = timing.Rise;
    t.Plateau = timing.Plateau;
    t.Fall = timing.Fall;
    t.Rest = timing.Pause;
    // The point's cycle is the tone's CycleEnd, at least 1 frame.
    play.Point.Cycle = std::max<std::uint64_t>(1, t.CycleEnd());
    return play;
}

void SweepRecorder::Next(const calibration::SweepTone& tone,
                         const calibration::ToneTiming& timing) {
    // Only stored here; Take sends it once the current tone is in the engine.
    QueuedTone = tone;
    Queued = PlayOf(tone, timing);
    HasQueued = true;
    QueuedSent = false;
}

calibration::SweepDevice::Outcome SweepRecorder::Take(const calibration::SweepTone& tone,
                                                      const calibration::ToneTiming& timing,
                                                      const std::atomic<bool>& stop,
                                                      std::vector<float>& window, Text& why) {
    using Clock = std::chrono::steady_clock;
    SweepProcess& process = *ProcessPtr;
    // Every outcome but Taken silences the engine and forgets queued and current tones, so the
    // next Take starts with a fresh Play.
    auto end = [&](Outcome outcome) {
        EngineCommand quiet;
        quiet.What = EngineCommand::Kind::Stop;
        process.Engine.Send(quiet);
        HasQueued = QueuedSent = HasCurrent = CurrentSent = false;
        Early.clear();
        return outcome;
    };
    // This tone may already play: it was queued behind the last one (Current), and the one
    // after it may be queued now (Next before this Take).
    EngineCommand play;
    bool sent = false;
    // The tone found playing is reused only if frequency, amplitude and sine all match; otherwise
    // a new Play is made and early reports, which carry the old Id, are dropped.
    if (HasCurrent && CurrentTone.FrequencyHz == tone.FrequencyHz &&
        CurrentTone.Amplitude == tone.Amplitude && CurrentTone.Sine == tone.Sine) {
        play = Current;
        sent = CurrentSent;
    } else {
        play = PlayOf(tone, timing);
        Early.clear();
    }
    HasCurrent = CurrentSent = false;

    for (;;) {
        // Dropped as this attempt starts: any chunk lost during it rules out the cut.
        const std::uint64_t droppedBefore = process.Dropped.load();
        std::optional<EngineReport> closed;
        // Reports of this tone that came while the one before was taken.
        for (const EngineReport& early : Early) {
            if (early.Id != play.Id) continue;
            if (early.What == EngineReport::Kind::Replayed) ++RetakeCount;
            if (early.What == EngineReport::Kind::Closed) closed = early;
        }
        Early.clear();
        std::uint64_t lastFrames = process.Engine.FramesDone();
        auto lastProgress = Clock::now();
        for (;;) {
            if (const std::uint32_t faults = process.Engine.Faults(); faults != FaultNone) {
                why = EngineFaultText(faults);
                return end(Outcome::Lost);
            }
            if (!Host.Alive()) {
                // With no reason from the host, the fixed SweepHostGone text is given.
                why = Host.LostReason().German().empty() ? Text(SweepHostGone) : Host.LostReason();
                return end(Outcome::Lost);
            }
            if (stop.load()) return end(Outcome::Stopped);
            // Send is retried on every pass until the engine takes the command.
            if (!sent) sent = process.Engine.Send(play);
            EngineReport report;
            while (process.Engine.TakeReport(report)) {
                // Spike reports play no part in a sweep.
                if (report.What == EngineReport::Kind::Spike) continue;
                if (report.Id != play.Id) {
                    // Reports of the queued tone are kept for the next Take; any others are
                    // dropped.
                    if (HasQueued && report.Id == Queued.Id) Early.push_back(report);
                    continue;
                }
                if (report.What == EngineReport::Kind::Replayed) ++RetakeCount;
                if (report.What == EngineReport::Kind::Closed) closed = report;
            }
            // The next tone waits in the engine behind this one, so they play back to back.
            if (sent && HasQueued && !QueuedSent) QueuedSent = process.Engine.Send(Queued);
            Drain();
            const std::uint64_t frames = process.Engine.FramesDone();
            if (frames != lastFrames) {
                lastFrames = frames;
                lastProgress = Clock::now();
            } else if (Clock::now() - lastProgress > std::chrono::seconds(3)) {
                why = SweepHostStalled;
                return end(Outcome::Lost);
            }
            if (closed && HaveFrom) {
                // The window starts after output latency, extra delay, rise and settle, counted
                // from the Closed frame: frame 10000, latency 512, extra 120, rise 480 and settle
                // 960 give 12072.
                const std::uint64_t from = closed->Frame + closed->LatencyFrames + ExtraFrames +
                                           timing.Rise + timing.Settle;
                const std::uint64_t to = from + timing.Window;
                // Waits until the recording reaches the window's end.
                if (RecordedFrom + Recorded.size() >= to) {
                    // The cut needs the window's start still in Recorded and no chunk dropped
                    // during this attempt.
                    if (from >= RecordedFrom && process.Dropped.load() == droppedBefore) {
                        window.assign(
                            Recorded.begin() + static_cast<std::ptrdiff_t>(from - RecordedFrom),
                            Recorded.begin() + static_cast<std::ptrdiff_t>(to - RecordedFrom));
                        // What comes before the window is of no more use.
                        Recorded.erase(
                            Recorded.begin(),
                            Recorded.begin() + static_cast<std::ptrdiff_t>(to - RecordedFrom));
                        RecordedFrom = to;
                        // The queued tone is the next take's.
                        HasCurrent = HasQueued;
                        CurrentSent = QueuedSent;
                        CurrentTone = QueuedTone;
                        Current = Queued;
                        HasQueued = QueuedSent = false;
                        return Outcome::Taken;
                    }
                    break;  // a hole in the recording: the tone again
                }
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        // Every failed cut counts as a retake, and the tone is played again under a new Id.
        ++RetakeCount;
        play = PlayOf(tone, timing);
        sent = false;
        // The queued tone played already: it goes after this one again.
        if (HasQueued && QueuedSent) Queued = PlayOf(QueuedTone, timing);
        QueuedSent = false;
    }
}

}  // namespace kmx::hardware
