// The one spike rule of the engine and the settings dialog's live trace, from a table of inputs
// and the frames that are spikes; the engine reports exactly those frames.
#include "hardware/spike_detector.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "hardware/audio_engine.h"

namespace kmx::hardware {
namespace {

// Spikes lists the indices into Input that must be reported. The engine gets each index as its
// frame number, so both lists compare directly.
struct DetectorCase {
    const char* Name;
    double Threshold;
    std::uint64_t DeadFrames;
    std::vector<float> Input;
    std::vector<std::uint64_t> Spikes;
};

class Detector : public ::testing::TestWithParam<DetectorCase> {};

TEST_P(Detector, SpikesAreTheCrossingsInTheThresholdsDirection) {
    const DetectorCase& c = GetParam();
    ThresholdDetector detector;
    detector.Set(c.Threshold, c.DeadFrames);
    std::vector<std::uint64_t> found;
    for (std::size_t i = 0; i < c.Input.size(); ++i)
        if (detector.Feed(c.Input[i])) found.push_back(i);
    EXPECT_EQ(found, c.Spikes);

    // The engine, on the same input in periods of 4 frames.
    AudioEngine engine;
    EngineCommand detect;
    detect.What = EngineCommand::Kind::Detect;
    detect.Threshold = static_cast<float>(c.Threshold);
    detect.DeadFrames = c.DeadFrames;
    ASSERT_TRUE(engine.Send(detect));
    std::vector<float> in = c.Input;
    // Padding repeats the last sample (0 when the input is empty) up to a whole number of 4-frame
    // periods, so it can add no new crossing.
    in.resize((in.size() + 3) / 4 * 4, in.empty() ? 0.0f : in.back());
    std::vector<float> out1(4), out2(4);
    for (std::size_t at = 0; at < in.size(); at += 4)
        engine.Process(in.data() + at, out1.data(), out2.data(), 4, at);
    std::vector<std::uint64_t> reported;
    EngineReport report;
    // Reports are drained until TakeReport finds none, and only the spike reports are compared.
    while (engine.TakeReport(report))
        if (report.What == EngineReport::Kind::Spike) reported.push_back(report.Frame);
    EXPECT_EQ(reported, c.Spikes);
}

// Reaching the threshold exactly counts (Rising: frame 5 goes from 0.1 to 0.5). The dead time runs
// from the last accepted spike. With 3 dead frames, the crossing at 3 is two frames after 1 and is
// dropped, while the one at 5 is four after and kept. With 2 dead frames, a gap of two is enough.
INSTANTIATE_TEST_SUITE_P(
    Table, Detector,
    ::testing::Values(
        DetectorCase{"Rising", 0.5, 0, {0, 0.2f, 0.6f, 0.7f, 0.1f, 0.5f, 0}, {2, 5}},
        DetectorCase{"StartingAboveIsNoCrossing", 0.5, 0, {0.9f, 0.9f, 0, 0.9f}, {3}},
        DetectorCase{
            "FallingForANegativeThreshold", -0.3, 0, {0, 0.9f, 0, -0.3f, -0.5f, 0, -1}, {3, 6}},
        DetectorCase{"WithinTheDeadTime", 0.5, 3, {0, 1, 0, 1, 0, 1, 0, 1}, {1, 5}},
        DetectorCase{"JustAfterTheDeadTime", 0.5, 2, {0, 1, 0, 1, 0, 1}, {1, 3, 5}},
        DetectorCase{"StayingAboveCountsOnce", 0.5, 0, {0, 1, 1, 1, 1, 0.5f}, {1}},
        DetectorCase{"BelowTheThreshold", 0.5, 0, {0, 0.49f, 0, 0.4f}, {}}),
    [](const auto& info) { return std::string(info.param.Name); });

}  // namespace
}  // namespace kmx::hardware
