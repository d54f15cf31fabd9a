/*
 * Runs the real-time half of the audio device inside the host's process callback. Process first
 * checks the card's frame clock and the host events, then takes commands into a ring of point
 * slots. It then plays the slots' tones sample by sample, feeds the input to the spike detector
 * and closes windows whose time has passed. A slot moves from Waiting to Playing to Played to
 * Closed. A window touched by lost or misplaced frames goes back to Waiting and is played again
 * after a quiet gap. Results go out through the report queues and the frame count Done, which is
 * stored last.
 */
#include "hardware/audio_engine.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "engine/audio_limits.h"
#include "hardware/signal_recorder.h"

namespace kmx::hardware {

namespace {

// The hardware's units: delays, T2 and T4 in 0.2 ms; T1 and T3 in 0.05 ms. The T2 register holds T1
// + T2; sine 2's delay register holds its onset (counted from the point's start) in 0.2 ms, less
// one.
constexpr std::uint16_t OffCode = 0xFFFF;
constexpr double Coarse = 0.2;
constexpr double Fine = 0.05;

// Sine 0 reads its words from index 16 on and sine 1 from 24 on: frequency, level, onset, rise,
// plateau end, fall and rest. A level of OffCode silences the tone. Sine 1's onset word is
// incremented in 16 bits before scaling, so 9 gives 10 × 0.2 = 2 ms.
ToneFrames ToneOf(const LoadedStimulus& s, int sine, double rate, double fullScaleDb) {
    const std::size_t base = sine == 0 ? 16 : 24;
    ToneFrames tone;
    const std::uint16_t level = s[base + 1];
    tone.On = level != OffCode;
    tone.CyclesPerFrame = engine::AudioToneFrequencyHz(s[base]) / rate;
    tone.Amplitude = engine::AudioToneAmplitude(level, fullScaleDb);
    const double onsetMs =
        sine == 0 ? s[18] * Coarse : static_cast<std::uint16_t>(s[26] + 1) * Coarse;
    const double riseMs = s[base + 3] * Fine;
    // Clamped so that a plateau end before the rise end gives an empty plateau rather than a
    // negative one. For example, a 2 ms rise with a 1 ms plateau end makes both end at 2 ms.
    const double plateauEndMs = std::max(riseMs, s[base + 4] * Coarse);
    const double fallEndMs = plateauEndMs + s[base + 5] * Fine;
    const double endMs = fallEndMs + s[base + 6] * Coarse;
    // Each moment rounded to its nearest sample, so no duration is off by more than one.
    const std::uint64_t rise = FramesOfMs(riseMs, rate);
    const std::uint64_t plateauEnd = FramesOfMs(plateauEndMs, rate);
    const std::uint64_t fallEnd = FramesOfMs(fallEndMs, rate);
    const std::uint64_t end = FramesOfMs(endMs, rate);
    tone.Delay = FramesOfMs(onsetMs, rate);
    tone.Rise = rise;
    tone.Plateau = plateauEnd - rise;
    tone.Fall = fallEnd - plateauEnd;
    tone.Rest = end - fallEnd;
    return tone;
}

}  // namespace
std::uint64_t FramesOfMs(double ms, double sampleRate) {
    // A negative time counts as 0, and the result is rounded to the nearest frame; for example,
    // 2.5 ms at 44100 Hz is 110.25, so 110 frames.
    return static_cast<std::uint64_t>(std::llround(std::max(0.0, ms) * sampleRate / 1000.0));
}

PointFrames FramesOf(const LoadedStimulus& stimulus, double sampleRate, double fullScaleDb) {
    PointFrames point;
    point.Tones = {ToneOf(stimulus, 0, sampleRate, fullScaleDb),
                   ToneOf(stimulus, 1, sampleRate, fullScaleDb)};
    // The cycle is the timing's, tone on or off: sine 1 always counts; sine 2 when it sounds.
    point.Cycle = point.Tones[0].CycleEnd();
    if (point.Tones[1].On) point.Cycle = std::max(point.Cycle, point.Tones[1].CycleEnd());
    // At least one frame, so even a point whose tones all end at once has a cycle to play and
    // close.
    point.Cycle = std::max<std::uint64_t>(point.Cycle, 1);
    return point;
}

namespace {

// Frames of silence at the end of a point: its T4 (the longer of the sounding tones').
std::uint64_t TrailingSilence(const PointFrames& point) {
    std::uint64_t soundEnd = 0;
    for (const ToneFrames& tone : point.Tones)
        if (tone.On)
            soundEnd = std::max(soundEnd, tone.Delay + tone.Rise + tone.Plateau + tone.Fall);
    // With no tone sounding, the whole cycle counts as silence. Sound that runs past the cycle
    // leaves no silence.
    return point.Cycle - std::min(point.Cycle, soundEnd);
}

}  // namespace

void AudioEngine::Post(const HostEvent& event) noexcept {
    // A full queue only sets a flag here; the next Process turns that flag into FaultEventsLost.
    if (!Events.TryPush(event)) EventsLost.store(true, std::memory_order_release);
}

void AudioEngine::Report(EngineReport::Kind kind, std::uint32_t id, std::uint64_t frame,
                         std::uint32_t latency) noexcept {
    const EngineReport report{kind, id, frame, latency};
    // Spikes and point reports have separate queues, so a burst of spikes cannot crowd out a start
    // or a close. If either queue is full, the loss is counted and the engine gives up.
    if (kind == EngineReport::Kind::Spike ? Spikes.TryPush(report) : Points.TryPush(report)) return;
    Lost.fetch_add(1, std::memory_order_relaxed);
    GiveUp(FaultReportsLost);
}

void AudioEngine::GiveUp(std::uint32_t fault) noexcept {
    // Fault bits accumulate. The sound fades out and every slot is dropped, along with any held
    // command.
    Fault.fetch_or(fault, std::memory_order_acq_rel);
    Cut();
    Count = 0;
    Waiting = false;
    HasHeld = false;
}

void AudioEngine::Cut() noexcept {
    // A fade already under way is not restarted. PlayingSlot goes false so the cut slot is never
    // marked Played.
    if (Sound && FadeLeft == 0) FadeLeft = FadeFrames;
    PlayingSlot = false;
}

void AudioEngine::Spoil(std::uint64_t from, std::uint64_t to) noexcept {
    for (std::size_t k = 0; k < Count; ++k) {
        Slot& slot = At(k);
        if (slot.State != SlotState::Playing && slot.State != SlotState::Played) continue;
        const std::uint64_t end =
            slot.Start + slot.Command.Point.Cycle + slot.Latency + ExtraFrames;
        // Half-open overlap test: a slot is spoiled if its span from Start to its window end
        // shares any frame with [from, to). It goes back to Waiting with Presented still set, so
        // its next start is reported as a replay.
        if (slot.Start >= to || from >= end) continue;
        if (slot.State == SlotState::Playing) Cut();
        slot.State = SlotState::Waiting;
        Waiting = true;
    }
}

void AudioEngine::TakeEvent(const HostEvent& event, std::uint64_t frame,
                            std::uint32_t frames) noexcept {
    const std::uint64_t period = LastFrames != 0 ? LastFrames : frames;
    switch (event.What) {
        case HostEvent::Kind::Xrun:
            if (event.To > event.From) {
                Spoil(event.From, event.To);
            } else {
                // Which frames is not known: any the event may have come late for.
                const std::uint64_t back = (LatePeriods + 1) * period;
                // For example, with LatePeriods 1 and 256-frame periods at frame 10000, frames
                // 9488 up to 10000 are spoiled. The min stops the start from wrapping below 0.
                Spoil(frame - std::min(frame, back), frame);
            }
            break;
        case HostEvent::Kind::LatencyChanged:
            // Once this is set, later Lag commands no longer overwrite the latency.
            LatencyFromHost = true;
            if (event.Value != Latency) {
                // Every open window was stamped with the old latency: its spikes would be
                // binned off by the difference.
                Latency = event.Value;
                Spoil(0, ~std::uint64_t{0});
            }
            break;
        case HostEvent::Kind::BufferSizeChanged:
            // The server stopped and restarted its cycle: what was in flight around now.
            Spoil(frame - std::min(frame, period), frame + frames);
            break;
        case HostEvent::Kind::RateChanged:
            GiveUp(FaultRateChanged);
            break;
        case HostEvent::Kind::Freewheel:
            // Value 0 is ignored; any other value is a fault.
            if (event.Value != 0) GiveUp(FaultFreewheel);
            break;
        case HostEvent::Kind::ServerGone:
            GiveUp(FaultServerGone);
            break;
    }
}

bool AudioEngine::Ahead(std::size_t k) const noexcept {
    for (std::size_t j = 0; j < k; ++j) {
        const SlotState state = Slots[(Head + j) % MaxPoints].State;
        if (state == SlotState::Playing || state == SlotState::Waiting) return true;
    }
    return false;
}

bool AudioEngine::StartNext(std::uint64_t frame) noexcept {
    std::size_t k = 0;
    while (k < Count && At(k).State != SlotState::Waiting) ++k;
    if (k == Count) {
        Waiting = false;
        return false;
    }
    Slot& slot = At(k);
    if (slot.Presented && Sounded) {
        // The spoiled presentation's tone and what it evoked die away first.
        const std::uint64_t quiet = std::max(QuietFrames, TrailingSilence(slot.Command.Point));
        // For example, with the last sound at frame 1000 and a quiet gap of 4800 frames, the
        // replay starts at frame 5801 at the earliest. A first presentation, or any start before
        // something has sounded, goes at once.
        if (frame < LastSound + 1 + quiet) return false;
    }
    slot.State = SlotState::Playing;
    slot.Start = frame;
    slot.Latency = Latency;
    Report(slot.Presented ? EngineReport::Kind::Replayed : EngineReport::Kind::Started,
           slot.Command.Id, frame, Latency);
    slot.Presented = true;
    Current = (Head + k) % MaxPoints;
    PlayingSlot = true;
    Sounding = slot.Command.Point;
    Position = 0;
    Tones = {};
    Sound = true;
    FadeLeft = 0;
    return true;
}

void AudioEngine::CloseWindows(std::uint64_t end, std::uint32_t frames) noexcept {
    // A Played window closes only LatePeriods periods after its end, because an event arriving
    // that late could still spoil it. Only closed slots at the head leave the ring, so slots leave
    // in order.
    const std::uint64_t late = static_cast<std::uint64_t>(LatePeriods) * frames;
    for (std::size_t k = 0; k < Count; ++k) {
        Slot& slot = At(k);
        if (slot.State != SlotState::Played) continue;
        if (end < slot.Start + slot.Command.Point.Cycle + slot.Latency + ExtraFrames + late)
            continue;
        slot.State = SlotState::Closed;
        Report(EngineReport::Kind::Closed, slot.Command.Id, slot.Start, slot.Latency);
    }
    while (Count > 0 && At(0).State == SlotState::Closed) {
        Head = (Head + 1) % MaxPoints;
        --Count;
    }
}

float AudioEngine::ToneSample(const ToneFrames& tone, ToneState& state, std::uint64_t k) noexcept {
    // k counts frames from the point's start. The envelope rises as sin² and falls as cos², and
    // the tone is silent after the fall. The phase advances only on frames that sound, and it is
    // kept in [0, 1).
    if (!tone.On || k < tone.Delay) return 0.0f;
    std::uint64_t j = k - tone.Delay;
    double envelope = 1.0;
    if (j < tone.Rise) {
        const double s = std::sin(0.5 * std::numbers::pi * static_cast<double>(j) /
                                  static_cast<double>(tone.Rise));
        envelope = s * s;
    } else if ((j -= tone.Rise) < tone.Plateau) {
        envelope = 1.0;
    } else if ((j -= tone.Plateau) < tone.Fall) {
        const double c = std::cos(0.5 * std::numbers::pi * static_cast<double>(j) /
                                  static_cast<double>(tone.Fall));
        envelope = c * c;
    } else {
        return 0.0f;
    }
    const double value = tone.Amplitude * envelope * std::sin(2.0 * std::numbers::pi * state.Phase);
    state.Phase += tone.CyclesPerFrame;
    if (state.Phase >= 1.0) state.Phase -= std::floor(state.Phase);
    return static_cast<float>(value);
}

void AudioEngine::Process(const float* in, float* out1, float* out2, std::uint32_t frames,
                          std::uint64_t firstFrame) noexcept {
    // The card's clock: frames it went on without us are lost, for the tones and the input.
    if (!Clocked) {
        Clocked = true;
    } else if (firstFrame > Frame) {
        // A forward jump spoils the windows that lie in the skipped frames.
        Spoil(Frame, firstFrame);
    } else if (firstFrame < Frame) {
        // The clock went back: no frame number can be trusted, every open window is spoiled.
        Spoil(0, ~std::uint64_t{0});
    }
    // A period length different from the last one is handled as a buffer size change.
    if (LastFrames != 0 && frames != LastFrames)
        TakeEvent({HostEvent::Kind::BufferSizeChanged, 0, 0, frames}, firstFrame, frames);

    if (EventsLost.exchange(false, std::memory_order_acq_rel)) GiveUp(FaultEventsLost);
    HostEvent event;
    while (Events.TryPop(event)) TakeEvent(event, firstFrame, frames);

    // Read once, before the commands: after a fault, Play is ignored, but Stop, Detect and Lag
    // still apply.
    const bool failed = Fault.load(std::memory_order_relaxed) != FaultNone;
    for (;;) {
        EngineCommand command;
        if (HasHeld) {
            // A held Play is retried first, and only once a slot is free. While it waits, the loop
            // stops and later commands stay queued behind it.
            if (Count == MaxPoints) break;
            command = Held;
            HasHeld = false;
        } else if (!Commands.TryPop(command)) {
            break;
        }
        switch (command.What) {
            case EngineCommand::Kind::Play:
                if (failed) break;
                // A point waiting behind one that plays is superseded by the one sent after
                // it (the program loaded another); one that starts this period is not.
                if (Count >= 2 && At(Count - 1).State == SlotState::Waiting &&
                    !At(Count - 1).Presented && Ahead(Count - 1))
                    --Count;
                // For example, with slot 0 playing and slot 1 waiting but never presented, a new
                // Play replaces slot 1; if slot 0 has already Played, slot 1 stays. When the ring
                // is full, the command is kept as Held.
                if (Count == MaxPoints) {
                    Held = command;
                    HasHeld = true;
                    break;
                }
                At(Count++) = Slot{command};
                Waiting = true;
                break;
            case EngineCommand::Kind::Stop:
                Cut();
                Count = 0;
                Waiting = false;
                break;
            case EngineCommand::Kind::Detect:
                Detecting = true;
                Detector.Set(command.Threshold, command.DeadFrames);
                break;
            case EngineCommand::Kind::Lag:
                if (!LatencyFromHost) Latency = command.LatencyFrames;
                ExtraFrames = command.ExtraFrames;
                LatePeriods = command.LatePeriods;
                // At least one frame, because the fade divides by FadeFrames.
                FadeFrames = std::max<std::uint64_t>(1, command.FadeFrames);
                QuietFrames = command.QuietFrames;
                break;
        }
        if (HasHeld) break;
    }

    for (std::uint32_t i = 0; i < frames; ++i) {
        const std::uint64_t frame = firstFrame + i;
        // A waiting slot starts only on a frame with no sound, so after a cut the fade finishes
        // first.
        if (!Sound && Waiting) StartNext(frame);
        float s1 = 0.0f;
        float s2 = 0.0f;
        if (Sound) {
            s1 = ToneSample(Sounding.Tones[0], Tones[0], Position);
            s2 = ToneSample(Sounding.Tones[1], Tones[1], Position);
            ++Position;
            if (FadeLeft > 0) {
                const double c =
                    std::cos(0.5 * std::numbers::pi * static_cast<double>(FadeFrames - FadeLeft) /
                             static_cast<double>(FadeFrames));
                const auto gain = static_cast<float>(c * c);
                s1 *= gain;
                s2 *= gain;
                if (--FadeLeft == 0) Sound = false;
            }
            // Only a slot that was not cut on the way becomes Played, which lets its window close
            // later.
            if (Position >= Sounding.Cycle) {
                Sound = false;
                FadeLeft = 0;
                if (PlayingSlot) {
                    Slots[Current].State = SlotState::Played;
                    PlayingSlot = false;
                }
            }
            // Only frames that actually sound move LastSound, the point from which a replay's
            // quiet gap is measured.
            if (s1 != 0.0f || s2 != 0.0f) {
                Sounded = true;
                LastSound = frame;
            }
        }
        if (out2) {
            out1[i] = s1;
            out2[i] = s2;
        } else {
            out1[i] = s1 + s2;
        }
        // A missing input feeds zeros. Spikes are reported with id 0 and carry only their frame.
        if (Detecting && Detector.Feed(in ? in[i] : 0.0f))
            Report(EngineReport::Kind::Spike, 0, frame, 0);
    }
    // The input as it came, for the recording: a copy into its ring, nothing more.
    if (Recorder != nullptr) Recorder->Record(in, firstFrame, frames);
    Frame = firstFrame + frames;
    LastFrames = frames;
    CloseWindows(Frame, frames);
    // Stored last, with release ordering, after every report for these frames has been pushed.
    Done.store(Frame, std::memory_order_release);
}

}  // namespace kmx::hardware
