/*
 * Checks the progress text of a measurement run. RunProgressDetail turns the point, the repetition
 * and a per-point duration into German lines with the time left. A real run started by
 * StartenButClick on a two by three sweep must report one RunProgress per point of every
 * repetition to the run host.
 */
#include "engine/run_progress.h"

#include <gtest/gtest.h>

#include <memory>

#include "engine/measurement_run.h"
#include "support/fake_clock.h"
#include "support/fake_serial_port.h"
#include "support/recording_run_host.h"
#include "support/scripted_prompts.h"
#include "support/two_by_three_run.h"

namespace kmx::engine {
namespace {

TEST(RunProgress, TellsThePointTheRepetitionAndTheTimeLeft) {
    struct Case {
        RunProgress At;
        const char* Text;
    };
    for (const Case& c : {
             // Time left is the number of points left times the fifth field in milliseconds. Point
             // 1 of 3 in repetition 1 of 2 leaves 6 points, and 6 × 20000 ms = 120 s. Point 1 of
             // 400 in repetition 1 of 10 leaves 4000 × 1.02 s = 4080 s, which is shown as 1 h 08
             // min.
             Case{{1, 3, 1, 2, 20000},
                  "Punkt 1 von 3\nWiederholung 1 von 2\nRestdauer ca. 2 min 00 s"},
             Case{{3, 3, 2, 2, 1020}, "Punkt 3 von 3\nWiederholung 2 von 2\nRestdauer ca. 1 s"},
             Case{{1, 400, 1, 10, 1020},
                  "Punkt 1 von 400\nWiederholung 1 von 10\nRestdauer ca. 1 h 08 min"},
             Case{{2, 3, 1, 1, 0.4}, "Punkt 2 von 3\nWiederholung 1 von 1\nRestdauer ca. 0 s"},
             // A duration from a damaged file must still give a text.
             Case{{1, 3, 1, 1, -5}, "Punkt 1 von 3\nWiederholung 1 von 1\nRestdauer ca. 0 s"},
         }) {
        EXPECT_EQ(RunProgressDetail(c.At), c.Text);
    }
    // A run that chooses its points says that its time left is an estimate, and from what.
    const RunProgress adaptive{30, 2720, 1, 1, 1000, Text("Schwellensuche"), 250};
    // The seventh field replaces the computed number of points left: 250 × 1000 ms = 250 s, shown
    // as 4 min 10 s.
    EXPECT_EQ(RunProgressDetail(adaptive),
              "Schwellensuche\nDarbietung 30 von höchstens 2720\nRestdauer geschätzt: etwa 4 min "
              "10 s (nach dem bisherigen Verlauf)");
    EXPECT_EQ(adaptive.PointsLeft(), 250);
    // Under a minute only seconds are shown, under an hour minutes and two-digit seconds, and
    // beyond that hours and two-digit minutes.
    EXPECT_EQ(DurationText(59), "59 s");
    EXPECT_EQ(DurationText(61), "1 min 01 s");
    EXPECT_EQ(DurationText(3600), "1 h 00 min");
}

TEST(RunProgress, TheRunReportsEveryPointOfEveryRepetition) {
    auto ws = std::make_unique<Workspace>();
    testing::SweepTwoByThree(*ws);  // simulation: 2 x 3 points, two repetitions
    testing::RecordingRunHost host(*ws);
    testing::ScriptedPrompts ask;
    testing::FakeClock clock;
    testing::FakeSerialPort port(clock);
    device::DeviceLink link(port, clock, ws->Events);
    RunContext run{*ws, host, ask, link};
    StartenButClick(run);

    // Six points times two repetitions give twelve steps.
    ASSERT_EQ(host.Steps.size(), 12u);
    EXPECT_EQ(host.Steps.size(), host.Progress.size() - 1);  // and "Messung: -" at the end
    for (std::size_t i = 0; i < host.Steps.size(); ++i) {
        const RunProgress& s = host.Steps[i];
        EXPECT_EQ(s.Point, static_cast<std::int64_t>(i % 6 + 1));
        EXPECT_EQ(s.Points, 6);
        EXPECT_EQ(s.Repetition, static_cast<int>(i / 6 + 1));
        EXPECT_EQ(s.Repetitions, 2);
        // PointsLeft counts this point and all later ones, so step i leaves 12 - i; the first
        // point of repetition 2 (i = 6) leaves 6.
        EXPECT_EQ(s.PointsLeft(), static_cast<std::int64_t>(12 - i));
    }
}

}  // namespace
}  // namespace kmx::engine
