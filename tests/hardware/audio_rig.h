#pragma once
// The device in software on a fake audio host driven by hand, talked to as the program does:
// command frames in, events out, every period on the test's thread.

#include <cmath>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "device/frame.h"
#include "engine/stimulus_commands.h"
#include "engine/workspace.h"
#include "hardware/audio_device.h"
#include "support/fake_audio_host.h"

namespace kmx::hardware::testing {

struct ToneSpec {
    double Hz = 1000.0;
    double Db = 80.0;  // 95 for sine 2: off
    double DelayMs = 5.0;
    double T1Ms = 2.0, T2Ms = 100.0, T3Ms = 3.0, T4Ms = 10.0;
};

// The stimulus the hardware holds after the program sent every parameter of the point.
inline LoadedStimulus Loaded(const ToneSpec& s1, const ToneSpec& s2) {
    engine::TStimulusParams p;
    const ToneSpec* specs[2] = {&s1, &s2};
    for (int s = 0; s < 2; ++s) {
        auto set = [&](int param, double v) {
            p.Value[static_cast<std::size_t>(engine::ParamIndex(param, s))] = v;
        };
        set(engine::Frequency, specs[s]->Hz * 1000.0);
        set(engine::Amplitude, specs[s]->Db * 1000.0);
        set(engine::StartDelay, specs[s]->DelayMs);
        set(engine::T1Rise, specs[s]->T1Ms);
        set(engine::T2Plateau, specs[s]->T2Ms);
        set(engine::T3Fall, specs[s]->T3Ms);
        set(engine::T4Pause, specs[s]->T4Ms);
    }
    auto ws = std::make_unique<engine::Workspace>();
    ws->SentParams = engine::UnknownParams();
    engine::TStimulusParams working;
    LoadedStimulus loaded{};
    for (const auto& c : engine::HardwareStimulusCommands(*ws, p, nullptr, working))
        loaded[static_cast<std::size_t>(c.Channel)] = c.Value;
    return loaded;
}

inline ToneSpec Off() {
    ToneSpec s;
    s.Db = 95.0;
    s.DelayMs = 0.0;
    s.T1Ms = s.T2Ms = s.T3Ms = s.T4Ms = 0.0;
    return s;
}

struct AudioRig {
    explicit AudioRig(double rate = 48000.0, engine::AudioSettings settings = {},
                      std::uint32_t latency = 0, std::uint32_t latePeriods = 0)
        : Host(rate, 64), Settings(settings) {
        Host.Latency = latency;
        Host.LatePeriods = latePeriods;
        DeviceOptions options;
        options.KeepHistory = true;
        Device = std::make_unique<AudioDevice>(Settings, options);
        Text why;
        Host.Start(Device->Engine(), Settings, why);
        Device->Begin(Host.SampleRate(), Host.LatencyFrames(), Host.LateEventPeriods());
    }
    ~AudioRig() { Host.Stop(); }

    void Send(int channel, std::uint16_t value) {
        for (std::uint8_t b : device::EncodeCommand(channel, value)) Device->Receive(b);
    }
    void Load(const LoadedStimulus& s) {
        for (int ch = 16; ch <= 30; ++ch)
            if (ch != 23) Send(ch, s[static_cast<std::size_t>(ch)]);
    }
    // One period, then the device's answers decoded.
    void Period() {
        if (BeforePeriod) BeforePeriod(Host.FramesDone());
        Host.RunPeriods(1);
        Device->Pump();
        Device->TakeOutput(Bytes);
        while (Bytes.size() - Used >= 3) {
            Events.push_back(device::DecodeEvent(Bytes[Used], Bytes[Used + 1], Bytes[Used + 2]));
            Used += 3;
        }
    }
    // Periods until the count-th event on the channel (counted over the whole run) has come.
    bool RunUntil(int channel, int count, int maxPeriods = 200000) {
        for (int i = 0; i < maxPeriods; ++i) {
            if (Count(channel) >= count) return true;
            Period();
        }
        return false;
    }
    int Count(int channel) const {
        int n = 0;
        for (const auto& e : Events) n += e.Channel == channel;
        return n;
    }
    // The spike and time-base events after the n-th end of window (0: from the start) and before
    // the next, as the program reads them: (ms, count) pairs.
    std::vector<std::pair<int, int>> Spikes(int window) const {
        std::vector<std::pair<int, int>> out;
        int ends = 0;
        int base = 0;
        for (const auto& e : Events) {
            if (e.Channel == device::ChannelWindowEnd && ++ends > window) break;
            if (ends != window) continue;
            if (e.Channel == device::ChannelTimeBase) base = e.Value;
            if (e.Channel == device::ChannelSpike)
                out.emplace_back(base * 256 + (e.Value >> 8), e.Value & 0xFF);
        }
        return out;
    }
    std::uint64_t FramesOf(double ms) const {
        return static_cast<std::uint64_t>(std::llround(ms * Host.Rate / 1000.0));
    }

    kmx::testing::FakeAudioHost Host;
    engine::AudioSettings Settings;
    std::unique_ptr<AudioDevice> Device;
    std::vector<std::uint8_t> Bytes;
    std::size_t Used = 0;
    std::vector<device::FrameContent> Events;
    // Called before each period with the frames done so far (a test's xrun goes here).
    std::function<void(std::uint64_t)> BeforePeriod;
};

}  // namespace kmx::hardware::testing
