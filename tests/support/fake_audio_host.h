#pragma once
// An audio host without a sound card: calls the process on buffers of a fixed period, records
// both outputs, feeds the input from a signal the test sets (or from a neuron that answers each
// tone onset it hears), forces an xrun (frames skipped on the card's clock, the event reported
// periods late) or a buffer size or latency change, or dies. Driven by
// hand (RunPeriods, on the test's thread: deterministic) or, after StartThread, by a thread of
// its own at a pace (real time, or faster).

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "hardware/audio_host.h"

namespace kmx::testing {

class FakeAudioHost final : public hardware::AudioHost {
public:
    explicit FakeAudioHost(double sampleRate = 48000.0, std::uint32_t period = 64)
        : Rate(sampleRate), Period(period) {}
    ~FakeAudioHost() override { Stop(); }

    bool Start(hardware::AudioProcess& process, const engine::AudioSettings& settings,
               Text& why) override {
        ++Starts;
        Settings = settings;
        if (!StartFails.empty()) {
            why = StartFails;
            return false;
        }
        Process = &process;
        Dead = false;
        // The buffers are made here: a period allocates nothing unless it records.
        In.assign(Period, 0.0f);
        A.assign(Period, 0.0f);
        B.assign(Period, 0.0f);
        if (Threaded) {
            Running = true;
            Worker = std::thread([this] { Loop(); });
        }
        return true;
    }
    void Stop() override {
        Running = false;
        if (Worker.joinable()) Worker.join();
        Process = nullptr;
    }
    double SampleRate() const override { return Rate; }
    std::uint32_t LatencyFrames() const override { return Latency; }
    bool Alive() const override { return !Dead; }
    std::uint32_t LateEventPeriods() const override { return LatePeriods; }

    // One or more periods on the caller's thread.
    void RunPeriods(int count) {
        for (int i = 0; i < count; ++i) RunPeriod();
    }
    // Periods until at least `frames` frames have been processed in all.
    void RunUntil(std::uint64_t frames) {
        while (Frame < frames) RunPeriod();
    }
    // The next period is missed: the process hears of it before that period.
    void ForceXrun() { XrunDue = true; }
    // The card goes on for `skip` frames without the process (their input is lost, their output
    // silence), and the xrun event with those frames comes `latePeriods` periods later (none
    // when `report` is false: the process finds the gap on the clock alone). skip 0: the frames
    // of the period before are spoiled without a gap (a client late in the graph).
    void SkipFrames(std::uint64_t skip, int latePeriods, bool report = true) {
        SkipDue = skip;
        SkipPending = true;
        ReportAfter = latePeriods;
        ReportSkip = report;
    }
    // The host posts an event to the process, as its threads do.
    void Post(const hardware::HostEvent& event) {
        if (Process != nullptr) Process->Post(event);
    }
    // The period changes from the next one on (the latency with it, as given).
    void ChangePeriod(std::uint32_t period, std::uint32_t latency) {
        Post({hardware::HostEvent::Kind::BufferSizeChanged, 0, 0, period});
        Period = period;
        In.assign(Period, 0.0f);
        A.assign(Period, 0.0f);
        B.assign(Period, 0.0f);
        SetLatency(latency);
    }
    void SetLatency(std::uint32_t latency) {
        Latency = latency;
        Post({hardware::HostEvent::Kind::LatencyChanged, 0, 0, latency});
    }
    // The server goes away: no more periods, Alive false.
    void Die() {
        Dead = true;
        Running = false;
    }

    std::uint64_t FramesDone() const { return Frame; }

    double Rate;
    std::uint32_t Period;
    std::uint32_t Latency = 0;
    std::uint32_t LatePeriods = 0;  // LateEventPeriods
    bool Mono = false;              // both tones mixed on one output
    std::string StartFails;         // non-empty: Start fails with this reason
    bool Threaded = false;          // Start runs the periods on a thread of its own
    double Speed = 1.0;             // the thread's pace: 1 real time, 0 as fast as it can
    std::vector<float> Input;       // the input, by frame since the start; silence after it
    // The neuron: each tone onset on output 1 (the first sound after at least OnsetQuiet silent
    // frames) is answered by a 5-frame pulse at these frames after it, heard Latency frames
    // later; added to Input.
    std::vector<std::uint64_t> Answers;
    std::uint64_t OnsetQuiet = 48;
    std::vector<float> Out1, Out2;  // everything played, by frame
    bool Record = true;
    engine::AudioSettings Settings;
    int Starts = 0;
    // Called by the host's own thread after each period (the thread's tests use it).
    std::function<void(std::uint64_t frame)> AfterPeriod;

private:
    void RunPeriod() {
        if (Process == nullptr || Dead) return;
        if (XrunDue.exchange(false)) Process->Xrun();
        if (SkipPending) {
            SkipPending = false;
            // The lost frames: a gap on the clock, or (no gap) the period just played.
            LostFrom = SkipDue > 0 ? Frame : Frame - std::min<std::uint64_t>(Frame, Period);
            LostTo = SkipDue > 0 ? Frame + SkipDue : Frame;
            Frame += SkipDue;
            Silent += SkipDue;
            if (Record) {
                Out1.resize(Frame, 0.0f);
                if (!Mono) Out2.resize(Frame, 0.0f);
            }
            ReportIn = ReportSkip ? ReportAfter : -1;
        }
        if (ReportIn == 0) Process->Post({hardware::HostEvent::Kind::Xrun, LostFrom, LostTo, 0});
        if (ReportIn >= 0) --ReportIn;
        for (std::uint32_t i = 0; i < Period; ++i)
            In[i] = Frame + i < Input.size() ? Input[Frame + i] : 0.0f;
        Process->Process(In.data(), A.data(), Mono ? nullptr : B.data(), Period, Frame);
        if (!Answers.empty()) Answer();
        if (Record) {
            Out1.insert(Out1.end(), A.begin(), A.begin() + Period);
            if (!Mono) Out2.insert(Out2.end(), B.begin(), B.begin() + Period);
        }
        Frame += Period;
        if (AfterPeriod) AfterPeriod(Frame);
    }
    void Answer() {
        for (std::uint32_t i = 0; i < Period; ++i) {
            if (A[i] == 0.0f) {
                ++Silent;
                continue;
            }
            if (Silent >= OnsetQuiet)
                for (std::uint64_t after : Answers) {
                    const std::uint64_t at = Frame + i + after + Latency;
                    if (Input.size() < at + 5) Input.resize(at + 5, 0.0f);
                    for (std::uint64_t j = 0; j < 5; ++j) Input[at + j] = 1.0f;
                }
            Silent = 0;
        }
    }
    void Loop() {
        const auto start = std::chrono::steady_clock::now();
        while (Running && !Dead) {
            RunPeriod();
            if (Speed > 0.0) {
                const double seconds = static_cast<double>(Frame) / Rate / Speed;
                std::this_thread::sleep_until(
                    start + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                std::chrono::duration<double>(seconds)));
            } else {
                std::this_thread::yield();
            }
        }
    }

    hardware::AudioProcess* Process = nullptr;
    std::atomic<bool> Dead{false};
    std::atomic<bool> Running{false};
    std::atomic<bool> XrunDue{false};
    bool SkipPending = false;
    std::uint64_t SkipDue = 0;
    int ReportAfter = 0;
    bool ReportSkip = true;
    int ReportIn = -1;
    std::uint64_t LostFrom = 0, LostTo = 0;
    std::uint64_t Silent = 1u << 30;
    std::uint64_t Frame = 0;
    std::vector<float> In, A, B;
    std::thread Worker;
};

}  // namespace kmx::testing
