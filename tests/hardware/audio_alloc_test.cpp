// The real-time callback allocates nothing: every operator new of this program is counted per
// thread, and a whole run of points (tones, spikes, back-to-back points, an xrun told by the
// host, frames skipped on the card's clock, a latency change: replays after a fade and a
// silence) is played by a host thread whose own count must not move once it runs.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <new>
#include <thread>

#include "audio_rig.h"

namespace {

thread_local long long NewsOnThisThread = 0;

}  // namespace

void* operator new(std::size_t size) {
    ++NewsOnThisThread;
    if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t size) {
    return operator new(size);
}
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete[](void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept {
    std::free(p);
}

namespace kmx::hardware {
namespace {

using testing::Loaded;
using testing::Off;

TEST(AudioEngine, ProcessAllocatesNothingDuringARun) {
    {
        const long long before = NewsOnThisThread;
        auto counted = std::make_unique<int>(1);
        ASSERT_GT(NewsOnThisThread, before) << "the counting operator new is not in use";
    }
    kmx::testing::FakeAudioHost host(48000.0, 64);
    host.Threaded = true;
    host.Speed = 4.0;
    host.Record = false;
    host.Input.assign(48000 * 4, 0.0f);
    for (std::size_t i = 1000; i < host.Input.size(); i += 700) host.Input[i] = 1.0f;

    std::atomic<long long> atFirstPeriod{-1};
    std::atomic<long long> now{0};
    std::atomic<std::uint64_t> frames{0};
    host.AfterPeriod = [&](std::uint64_t frame) {
        // On the host's own thread, as JACK's callbacks post from theirs.
        if (frame >= 20000 && frame < 20064) host.SkipFrames(128, 1);
        if (frame >= 32000 && frame < 32064) host.SetLatency(64);
        if (atFirstPeriod.load() < 0) atFirstPeriod = NewsOnThisThread;
        now = NewsOnThisThread;
        frames = frame;
    };

    engine::AudioSettings settings;
    AudioDevice device(settings);
    // The input recorded meanwhile: the copies on the audio thread allocate nothing either.
    struct CountingWriter final : files::SignalWriter {
        bool Write(const float*, std::size_t) override { return true; }
        bool AppendIndex(std::string_view) override { return true; }
        bool Sync() override { return true; }
        bool Finish() override { return true; }
        int SystemError() const override { return 0; }
    };
    files::SignalIndex header;
    header.SampleRate = 48000.0;
    device.Recorder().Start(std::make_unique<CountingWriter>(), header);
    Text why;
    ASSERT_TRUE(host.Start(device.Engine(), settings, why));
    device.Begin(host.SampleRate(), host.LatencyFrames(), host.LateEventPeriods());

    std::vector<std::uint8_t> bytes;
    std::size_t used = 0;
    int readies = 0;
    auto send = [&](int channel, std::uint16_t value) {
        for (std::uint8_t b : device::EncodeCommand(channel, value)) device.Receive(b);
    };
    auto load = [&](const LoadedStimulus& s) {
        for (int ch = 16; ch <= 30; ++ch)
            if (ch != 23) send(ch, s[static_cast<std::size_t>(ch)]);
    };
    load(Loaded({1000, 81, 5, 2, 40, 3, 10}, {3000, 60, 2, 2, 30, 3, 10}));
    send(device::ChannelStart, 0);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    bool xrun = false;
    while (readies < 12 && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        device.Pump();
        device.TakeOutput(bytes);
        for (; bytes.size() - used >= 3; used += 3) {
            const auto e = device::DecodeEvent(bytes[used], bytes[used + 1], bytes[used + 2]);
            if (e.Channel != device::ChannelReady) continue;
            ++readies;
            load(Loaded({1000.0 + 500.0 * readies, 81, 5, 2, 40, 3, 10}, Off()));
            if (readies == 4 && !xrun) {
                host.ForceXrun();
                xrun = true;
            }
        }
    }
    host.Stop();
    const files::RecordingOutcome recorded = device.Recorder().Stop();
    EXPECT_GT(recorded.Samples, 48000u / 4);
    EXPECT_EQ(recorded.LostSamples, 128u);  // the frames the card skipped
    ASSERT_EQ(readies, 12) << "the run did not get through its points in time";
    EXPECT_GE(device.Replayed(), 1);
    EXPECT_EQ(device.Faults(), FaultNone);
    ASSERT_GE(atFirstPeriod.load(), 0);
    EXPECT_EQ(now.load() - atFirstPeriod.load(), 0)
        << "operator new was called on the audio thread during the run";
    EXPECT_GT(frames.load(), 48000u / 4);
}

}  // namespace
}  // namespace kmx::hardware
