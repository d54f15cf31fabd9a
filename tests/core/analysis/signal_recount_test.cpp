/*
 * Checks RecountSignal, which detects spikes again in a recorded signal with a new threshold and
 * dead time and rewrites the responses stored in the workspace. Recorded builds three things
 * together: a workspace, a signal index and a signal. Each presentation in the index gets a
 * response slot in ErgList and a window of samples holding its units' spikes. Recount runs the
 * recount over a fresh MemorySignal made from that signal. The tests then read the rewritten
 * responses, the outcome's counts and kept list, and the messages given when the signal does not
 * fit the data.
 */
#include "analysis/signal_recount.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/workspace.h"

namespace kmx::analysis {
namespace {

// A signal in memory.
class MemorySignal final : public files::SignalSource {
public:
    // Read and Seek share one read position, Pos, over the samples held in memory.
    MemorySignal(std::vector<float> samples, double rate)
        : Samples(std::move(samples)), Rate(rate) {}
    double SampleRate() const override { return Rate; }
    // Near the end this returns fewer than count samples, and 0 once Pos is at the end; the
    // subtraction cannot go below zero because Seek refuses positions past the end.
    std::size_t Read(float* out, std::size_t count) override {
        const std::size_t n = std::min(count, Samples.size() - Pos);
        std::copy_n(Samples.begin() + static_cast<std::ptrdiff_t>(Pos), n, out);
        Pos += n;
        return n;
    }
    // Seeking exactly to the end is accepted, so the next Read returns 0.
    bool Seek(std::uint64_t sample) override {
        if (sample > Samples.size()) return false;
        Pos = static_cast<std::size_t>(sample);
        return true;
    }
    std::vector<float> Samples;
    double Rate;
    std::size_t Pos = 0;
};

// Two points measured twice, back to back, at 10 kHz (a frame is 0.1 ms): cycles of 100 ms,
// 5 ms from output to input. Sine 1 (the defaults) is counted from 5 ms to 75 ms.
constexpr double Rate = 10000.0;
// 1000 samples at 10 kHz make the 100 ms cycle; 50 samples make the 5 ms latency.
constexpr std::uint64_t Cycle = 1000;
constexpr std::uint64_t Latency = 50;
const std::vector<std::string> Points = {"5000000;5000", "10000000;5000"};

struct Unit {
    float Height;
    int Ms;  // in the response
};

struct Recorded {
    std::unique_ptr<engine::Workspace> Ws = std::make_unique<engine::Workspace>();
    files::SignalIndex Index;
    std::vector<float> Signal;

    // units holds one list per presentation, in the order repetition 1 point 1, repetition 1 point
    // 2, repetition 2 point 1, repetition 2 point 2.
    explicit Recorded(const std::vector<std::vector<Unit>>& units) {
        engine::ResetToDefaults(*Ws);
        Ws->MessList = Points;
        Ws->MAnzWieder = 2;
        Index.SampleRate = Rate;
        // 100 samples before the first cycle, four cycles and 200 samples after make 4300 samples,
        // which EndSamples records below.
        Signal.assign(100 + 4 * Cycle + 200, 0.0f);
        for (std::size_t j = 0; j < 4; ++j) {
            // j = 0..3 gives (r, k) = (1,0), (1,1), (2,0), (2,1); each pushes a placeholder so
            // that ErgList[r][k] exists for the recount to overwrite.
            const std::size_t r = 1 + j / 2;
            const std::size_t k = j % 2;
            Ws->ErgList[r].push_back("recorded");
            files::SignalPresentation p;
            p.Repetition = static_cast<int>(r);
            p.Point = k + 1;
            p.PointText = Points[k];
            // Presentation j starts at sample 100 + 1000 j, so the third one (j = 2) starts at
            // 2100.
            p.Frames = {100 + j * Cycle, Cycle, Latency, 0.0};
            Index.Presentations.push_back(p);
            for (const Unit& unit : units[j]) {
                // A spike three samples wide, a little after the millisecond's start.
                const std::uint64_t at = p.Frames.StartFrame + Latency + unit.Ms * 10 + 2;
                // For j = 0 and ms 20 this is 100 + 50 + 200 + 2 = 352, so samples 352 to 354
                // carry the height.
                for (int i = 0; i < 3; ++i) Signal[at + i] = unit.Height;
            }
        }
        Index.EndSamples = Signal.size();
    }

    // Each call reads a new copy of Signal from position 0, so changes a test makes to Signal take
    // effect; a rate other than Rate makes the signal disagree with the index.
    RecountOutcome Recount(double threshold, double deadMs = 1.0, double rate = Rate) {
        MemorySignal signal(Signal, rate);
        return RecountSignal(*Ws, Index, signal, {threshold, deadMs});
    }
    // Same order as the lists passed to the constructor.
    std::vector<std::string> Responses() const {
        return {Ws->ErgList[1][0], Ws->ErgList[1][1], Ws->ErgList[2][0], Ws->ErgList[2][1]};
    }
};

// Large (0.8) and small (0.3) spikes; ms 95 lies after the counted phases, 3 before them.
const std::vector<std::vector<Unit>> TwoUnits = {
    {{0.8f, 20}, {0.3f, 30}, {0.8f, 95}},
    {{0.3f, 3}, {0.3f, 10}},
    {{0.8f, 40}, {0.8f, 40 + 0}, {0.3f, 74}},
    {},
};

TEST(SignalRecount, TheThresholdChoosesTheUnits) {
    struct Case {
        double Threshold;
        std::vector<std::string> Expected;
    };
    // At 0.5 only the 0.8 spikes count, and at 0.2 the 0.3 spikes count too; the spikes at ms 95
    // and ms 3 never count, and the two spikes at ms 40 of the third presentation write the same
    // samples, so they count once.
    const std::vector<Case> cases = {
        {0.5, {"20,1;", "", "40,1;", ""}},
        {0.2, {"20,1;30,1;", "10,1;", "40,1;74,1;", ""}},
        {0.9, {"", "", "", ""}},
        {-0.2, {"", "", "", ""}},  // a falling edge through -0.2: none here
    };
    for (const Case& c : cases) {
        Recorded run(TwoUnits);
        const RecountOutcome outcome = run.Recount(c.Threshold);
        EXPECT_FALSE(outcome.Mismatch) << c.Threshold;
        EXPECT_EQ(outcome.Recounted, 4) << c.Threshold;
        EXPECT_TRUE(outcome.Kept.empty()) << c.Threshold;
        EXPECT_EQ(run.Responses(), c.Expected) << c.Threshold;
    }
}

TEST(SignalRecount, SpikesInOneMillisecondAddUpAndTheMaximaFollow) {
    Recorded run({{}, {}, {}, {}});
    // Two spikes 0.5 ms apart in millisecond 30: one with a dead time of 1 ms, two without.
    const std::uint64_t at = run.Index.Presentations[3].Frames.StartFrame + Latency + 300;
    run.Signal[at] = 0.8f;
    run.Signal[at + 5] = 0.8f;
    // The stale 99 is replaced rather than kept, so the maxima come from the recounted responses
    // alone.
    run.Ws->MaxSpikeCount = 99;
    run.Recount(0.5, 1.0);
    EXPECT_EQ(run.Ws->ErgList[2][1], "30,1;");
    EXPECT_EQ(run.Ws->MaxSpikeCount, 1);
    run.Recount(0.5, 0.0);
    EXPECT_EQ(run.Ws->ErgList[2][1], "30,2;");
    EXPECT_EQ(run.Ws->MaxSpikeCount, 2);
    EXPECT_EQ(run.Ws->MaxSpikeSum, 2);
}

// The recount leaves the failed point's "X" as it is and still rewrites the other presentations.
TEST(SignalRecount, AFailedPointStaysFailed) {
    Recorded run(TwoUnits);
    run.Ws->ErgList[1][0] = "X";
    run.Recount(0.2);
    EXPECT_EQ(run.Ws->ErgList[1][0], "X");
    EXPECT_EQ(run.Ws->ErgList[2][0], "40,1;74,1;");
}

TEST(SignalRecount, MissingOrSpoiledSignalKeepsTheRecordedSpikesAndIsNamed) {
    Recorded run(TwoUnits);
    // A gap in the third presentation's window; the recording cut off in the fourth's (a crash:
    // no end line); a point measured after the recording stopped.
    run.Index.Gaps.push_back({run.Index.Presentations[2].Frames.StartFrame + Latency + 500, 64});
    // The cut falls 500 samples into the fourth presentation, inside the window where its response
    // is read.
    run.Signal.resize(run.Index.Presentations[3].Frames.StartFrame + 500);
    run.Index.EndSamples.reset();
    run.Ws->MessList.push_back("15000000;5000");
    run.Ws->ErgList[1].push_back("recorded");
    const RecountOutcome outcome = run.Recount(0.2);
    EXPECT_FALSE(outcome.Mismatch);
    EXPECT_EQ(outcome.Recounted, 2);
    EXPECT_EQ(outcome.Spoiled, 2);
    // Kept entries read repetition/point text: first the two spoiled presentations of repetition
    // 2, then the point of repetition 1 that has no presentation in the index.
    EXPECT_EQ(outcome.Kept,
              (std::vector<std::string>{"2/5000000;5000", "2/10000000;5000", "1/15000000;5000"}));
    EXPECT_EQ(run.Responses(),
              (std::vector<std::string>{"20,1;30,1;", "10,1;", "recorded", "recorded"}));
    EXPECT_EQ(RecountSummary(outcome).German(),
              "2 Darbietungen neu gezählt; 3 behalten ihre aufgezeichneten Spikes (Signal fehlt "
              "oder gestört; Wiederholung/Punkt): 2/5000000;5000, 2/10000000;5000, "
              "1/15000000;5000");
}

TEST(SignalRecount, ASignalOfOtherDataIsRefusedWithTheMismatchNamedAndNothingChanged) {
    struct Case {
        const char* Name;
        std::function<void(Recorded&)> Spoil;
        double Rate;
        std::string Message;
    };
    // Each case spoils one side: the signal's rate or length against the index, or a presentation
    // whose repetition and point text have no response in the workspace; ErgList is then compared
    // with the copy taken before the recount.
    const std::vector<Case> cases = {
        {"rate", [](Recorded&) {}, 48000.0,
         "Das Signal passt nicht zu den Daten: Abtastrate 48000 Hz statt 10000 Hz laut Index"},
        {"length", [](Recorded& r) { r.Signal.resize(r.Signal.size() - 1); }, Rate,
         "Das Signal passt nicht zu den Daten: 4299 Abtastwerte statt 4300 laut Index"},
        {"point", [](Recorded& r) { r.Index.Presentations[1].PointText = "7;7"; }, Rate,
         "Das Signal passt nicht zu den Daten: Darbietung 1/2 (Punkt 7;7) fehlt in den Daten"},
        {"repetition", [](Recorded& r) { r.Ws->ErgList[2].pop_back(); }, Rate,
         "Das Signal passt nicht zu den Daten: Darbietung 2/2 (Punkt 10000000;5000) fehlt in "
         "den Daten"},
    };
    for (const Case& c : cases) {
        Recorded run(TwoUnits);
        c.Spoil(run);
        const auto before = run.Ws->ErgList;
        const RecountOutcome outcome = run.Recount(0.2, 1.0, c.Rate);
        ASSERT_TRUE(outcome.Mismatch) << c.Name;
        EXPECT_EQ(outcome.Mismatch->German(), c.Message) << c.Name;
        EXPECT_EQ(run.Ws->ErgList, before) << c.Name;
    }
}

TEST(SignalRecount, AnAdaptiveRunsPresentationsAreItsPointsEntriesInOrder) {
    Recorded run(TwoUnits);
    // Three presentations of the first point, one of the second, as the adaptive run stores them.
    for (std::size_t j = 0; j < 4; ++j) {
        run.Index.Presentations[j].Repetition = 1;
        run.Index.Presentations[j].Point = j + 1;
        run.Index.Presentations[j].PointText = Points[j == 2 ? 1 : 0];
    }
    run.Ws->MAnzWieder = 3;
    run.Ws->ErgList[1] = {"a", "b"};
    run.Ws->ErgList[2] = {"c"};
    run.Ws->ErgList[3] = {"d"};
    // A point's presentations fill repetitions 1, 2, 3 in the order they come. The first point's
    // presentations (j = 0, 1, 3) land in ErgList[1][0], ErgList[2][0] and ErgList[3][0]. The
    // second point's only presentation lands in ErgList[1][1].
    const RecountOutcome outcome = run.Recount(0.2);
    EXPECT_FALSE(outcome.Mismatch);
    EXPECT_EQ(run.Ws->ErgList[1], (std::vector<std::string>{"20,1;30,1;", "40,1;74,1;"}));
    EXPECT_EQ(run.Ws->ErgList[2], (std::vector<std::string>{"10,1;"}));
    EXPECT_EQ(run.Ws->ErgList[3], (std::vector<std::string>{""}));
}

}  // namespace
}  // namespace kmx::analysis
