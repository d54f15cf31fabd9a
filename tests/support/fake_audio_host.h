#pragma once
// An audio host without a sound card: calls the process on buffers of a fixed period, records
// both outputs, feeds the input from a signal the test sets, forces an xrun or dies. Driven by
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
    // The server goes away: no more periods, Alive false.
    void Die() {
        Dead = true;
        Running = false;
    }

    std::uint64_t FramesDone() const { return Frame; }

    double Rate;
    std::uint32_t Period;
    std::uint32_t Latency = 0;
    bool Mono = false;              // both tones mixed on one output
    std::string StartFails;         // non-empty: Start fails with this reason
    bool Threaded = false;          // Start runs the periods on a thread of its own
    double Speed = 1.0;             // the thread's pace: 1 real time, 0 as fast as it can
    std::vector<float> Input;       // the input, by frame since the start; silence after it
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
        for (std::uint32_t i = 0; i < Period; ++i)
            In[i] = Frame + i < Input.size() ? Input[Frame + i] : 0.0f;
        Process->Process(In.data(), A.data(), Mono ? nullptr : B.data(), Period);
        if (Record) {
            Out1.insert(Out1.end(), A.begin(), A.end());
            if (!Mono) Out2.insert(Out2.end(), B.begin(), B.end());
        }
        Frame += Period;
        if (AfterPeriod) AfterPeriod(Frame);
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
    std::uint64_t Frame = 0;
    std::vector<float> In, A, B;
    std::thread Worker;
};

}  // namespace kmx::testing
