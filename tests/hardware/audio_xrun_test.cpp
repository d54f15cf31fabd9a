// The device in software when the card's clock goes on without it, or the server changes under a
// run: on the fake host, with a neuron that answers every tone onset it hears, a run with the
// fault against the same run without it.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "audio_rig.h"

namespace kmx::hardware {
namespace {

using device::ChannelReady;
using device::ChannelStart;
using device::ChannelWindowEnd;
using testing::AudioRig;
using testing::Loaded;
using testing::Off;
using testing::ToneSpec;
using Bins = std::vector<std::pair<int, int>>;

constexpr std::uint64_t Period = 64;
// Each point's cycle: 2 + 1 + 16 + 1 + 12 = 32 ms, 1536 frames at 48 kHz, 24 periods.
constexpr std::uint64_t CycleFrames = 1536;
const std::vector<double> Tones = {1000.0, 2000.0, 3000.0};

struct RunResult {
    std::vector<Bins> Windows;  // the spikes reported for each point
    std::vector<std::uint32_t> Replayed;
    std::vector<float> Out;
    std::uint64_t FirstStart = 0;  // point 1's first frame
};

// Three points back to back; the neuron answers each onset 1, 10 and 28.5 ms later (the last one
// heard in the lag when there is latency). `fault` runs before each period.
RunResult RunThree(std::uint32_t latency,
                   const std::function<void(AudioRig&, std::uint64_t)>& fault) {
    AudioRig rig(48000.0, {}, latency, 2);
    rig.Host.Answers = {48, 480, 1368};
    rig.BeforePeriod = [&](std::uint64_t done) {
        if (fault) fault(rig, done);
    };
    rig.Load(Loaded({Tones[0], 81, 2, 1, 16, 1, 12}, Off()));
    rig.Send(ChannelStart, 0);
    for (int k = 1; k <= 3; ++k) {
        EXPECT_TRUE(rig.RunUntil(ChannelReady, k, 20000));
        if (k < 3)
            rig.Load(Loaded({Tones[static_cast<std::size_t>(k)], 81, 2, 1, 16, 1, 12}, Off()));
    }
    EXPECT_TRUE(rig.RunUntil(ChannelWindowEnd, 4, 20000));
    RunResult result;
    for (int w = 1; w <= 3; ++w) result.Windows.push_back(rig.Spikes(w));
    result.Replayed = rig.Device->ReplayedPoints();
    result.Out = rig.Host.Out1;
    std::size_t first = 0;
    while (first < result.Out.size() && result.Out[first] == 0.0f) ++first;
    result.FirstStart = first - rig.FramesOf(2.0) - 1;
    return result;
}

struct XrunCase {
    const char* Name;
    std::uint32_t Latency;  // frames
    // The lost frames start here, counted from the end of point 1's cycle.
    std::int64_t At;
    // Frames the card went on without the process; 0: none, the period [At, At + 64) was
    // spoiled all the same (another client late in the graph).
    std::uint64_t Skip;
    int Late;  // periods after the lost frames the xrun event comes
    std::vector<std::uint32_t> Replayed;
};

class Xrun : public ::testing::TestWithParam<XrunCase> {};

// Every point whose window [start, start + cycle + latency) the lost frames touch is played
// again, in order, whenever the xrun is told (within the host's late periods); each point's
// spikes are those of a run without the xrun.
TEST_P(Xrun, ReplaysEveryPointWhoseWindowItTouches) {
    const XrunCase& c = GetParam();
    const RunResult clean = RunThree(c.Latency, nullptr);
    ASSERT_TRUE(clean.Replayed.empty());
    ASSERT_EQ(clean.Windows[0], (Bins{{3, 1}, {12, 1}, {30, 1}}));
    const std::uint64_t lostFrom = clean.FirstStart + CycleFrames + c.At;
    ASSERT_EQ(lostFrom % Period, 0u);
    const std::uint64_t trigger = c.Skip > 0 ? lostFrom : lostFrom + Period;
    bool done = false;
    const RunResult hit = RunThree(c.Latency, [&](AudioRig& rig, std::uint64_t frames) {
        if (done || frames != trigger) return;
        rig.Host.SkipFrames(c.Skip, c.Late);
        done = true;
    });
    ASSERT_TRUE(done);
    EXPECT_EQ(hit.Replayed, c.Replayed);
    EXPECT_EQ(hit.Windows, clean.Windows);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Xrun,
    ::testing::Values(XrunCase{"NoLatencyBeforeTheEnd", 0, -128, 64, 0, {1}},
                      XrunCase{"NoLatencyBeforeTheEndToldTwoPeriodsLate", 0, -128, 0, 2, {1}},
                      // Point 2 never started: it plays for the first time after point 1.
                      XrunCase{"NoLatencyAcrossTheEnd", 0, -64, 128, 1, {1}},
                      XrunCase{"NoLatencyAfterTheEnd", 0, 64, 64, 1, {2}},
                      XrunCase{"LatencyInsideTheLag", 256, 64, 64, 0, {1, 2}},
                      XrunCase{"LatencyInsideTheLagToldLate", 256, 128, 0, 2, {1, 2}},
                      XrunCase{"LatencyInsideTheLagToldOnePeriodLate", 256, 128, 192, 1, {1, 2}},
                      XrunCase{"LatencyPastTheLag", 256, 320, 64, 0, {2}},
                      XrunCase{"LatencyPastTheLagToldLate", 256, 320, 0, 2, {2}},
                      XrunCase{"LatencyBeforeTheEnd", 256, -192, 64, 1, {1}}),
    [](const auto& info) { return std::string(info.param.Name); });

// A point cut by an xrun fades out instead of stopping dead (no step larger than the tone's own
// from one sample to the next), and plays again only after at least 100 ms of silence.
TEST(AudioXrun, ACutToneFadesOutAndSilenceComesBeforeTheReplay) {
    const std::uint64_t cut = RunThree(0, nullptr).FirstStart + 10 * Period;
    const RunResult hit = RunThree(0, [&](AudioRig& rig, std::uint64_t frames) {
        if (frames == cut) rig.Host.SkipFrames(Period, 0);
    });
    ASSERT_EQ(hit.Replayed, (std::vector<std::uint32_t>{1}));
    const auto& x = hit.Out;
    const double amplitude = std::pow(10.0, (81.0 - 120.0) / 20.0);
    float step = 0.0f;
    for (std::size_t i = cut + Period + 1; i < x.size(); ++i)
        step = std::max(step, std::abs(x[i] - x[i - 1]));
    // 3 kHz at 48 kHz moves a sine by at most 2 pi 3000 / 48000 of its peak per sample.
    EXPECT_LT(step, 0.45 * amplitude);
    std::size_t lastSound = cut + Period;
    while (x[lastSound + 1] != 0.0f) ++lastSound;
    std::size_t next = lastSound + 1;
    while (next < x.size() && x[next] == 0.0f) ++next;
    EXPECT_GT(lastSound, cut + Period + 200) << "the tone stopped dead";
    EXPECT_GE(next - lastSound - 1, 4800u) << "less than 100 ms of silence before the replay";
}

// The buffer size changes under a run (the latency with it): what was in flight plays again and
// every later point is stamped with the new latency, so the spikes stay where they were fired.
TEST(AudioXrun, ABufferSizeChangeReplaysWhatWasInFlightAndStampsTheNewLatency) {
    const RunResult clean = RunThree(192, nullptr);
    bool changed = false;
    const RunResult hit = RunThree(192, [&](AudioRig& rig, std::uint64_t frames) {
        if (changed || frames < clean.FirstStart + 10 * Period) return;
        rig.Host.ChangePeriod(256, 768);
        changed = true;
    });
    EXPECT_EQ(hit.Replayed, (std::vector<std::uint32_t>{1}));
    EXPECT_EQ(hit.Windows, clean.Windows);
}

}  // namespace
}  // namespace kmx::hardware
