// The timing window without a window: what a showing sets, "Löschen", the X maximum and its
// warning, and the click on the plot that opens the window.
#include "display/timing_form.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/recording_canvas.h"
#include "support/scripted_prompts.h"
#include "support/small_map.h"

namespace kmx::display {
namespace {

using testing::ScriptedPrompts;
using Texts = std::vector<std::string>;

// Built from the display's own constants, so the scripted prompts below expect exactly the texts
// the form puts to the user.
const std::string Caption(DeleteSpikesCaption);
const std::string Question(DeleteSpikesQuestion);
const std::string Warning(XMaximumWarning);

TEST(TimingForm, AShowingTakesTheResponsesAndStartsTheMaximumFromThem) {
    TimingForm form;
    form.ShowPoint("1000/60", {"12,1;", "40,1;95,2;", ""});
    EXPECT_EQ(form.FreqLabel, "1000/60");
    // The latest spike is at 95 ms: 95 * 1.1 = 104.5, which InitialXMaximum rounds to the even
    // 104.
    EXPECT_EQ(form.XMax, "104");
    // Three responses: TimingWindowHeight(3) would be 649, capped at 600.
    EXPECT_EQ(form.WindowHeight(), 600);
    EXPECT_FALSE(form.XMaximumWarningDue());
    EXPECT_EQ(form.Raster().XMaximum, 104);

    // Set by hand to show that the next showing clears it.
    form.Deleted = true;
    form.ShowPoint("2000/60", {"5,1;", "3,2;"});
    EXPECT_FALSE(form.Deleted);
    EXPECT_EQ(form.Responses, (Texts{"5,1;", "3,2;"}));
    // 5 * 1.1 = 5.5 rounds to the even 6.
    EXPECT_EQ(form.XMax, "6");
    EXPECT_EQ(form.WindowHeight(), 449);
}

TEST(TimingForm, EnterRedrawsWithTheEditedMaximum) {
    // Only a carriage return redraws; a line feed, a digit, a space or escape does not.
    EXPECT_TRUE(TimingForm::XMaxKeyPress('\r'));
    for (char key : {'\n', '5', ' ', '\x1b'}) EXPECT_FALSE(TimingForm::XMaxKeyPress(key)) << key;

    TimingForm form;
    form.ShowPoint("p", {"12,1;40,1;"});
    // The maximum is read from the edited text each time the raster is built.
    form.XMax = "30";
    EXPECT_EQ(form.Raster().XMaximum, 30);
    testing::RecordingCanvas drawn, expected;
    form.Draw(drawn, 793, 533);
    // The form must draw exactly what a raster of the same responses and caption draws with the
    // edited maximum of 30.
    DrawTiming({{"12,1;40,1;"}, "p", 30}, expected, 793, 533);
    EXPECT_FALSE(drawn.Lines().empty());
    EXPECT_EQ(drawn.Ops, expected.Ops);
}

TEST(TimingForm, DeletingAsksFirstThenEmptiesEveryResponse) {
    TimingForm form;
    form.ShowPoint("p", {"12,1;", "40,3;"});
    ScriptedPrompts no;
    // Answering no leaves responses, maximum and the deleted flag untouched.
    no.ExpectYesNo(Caption, Question, false);
    EXPECT_FALSE(form.DelErgClick(no));
    EXPECT_FALSE(form.Deleted);
    EXPECT_EQ(form.Responses, (Texts{"12,1;", "40,3;"}));
    EXPECT_EQ(form.XMax, "44");

    ScriptedPrompts yes;
    yes.ExpectYesNo(Caption, Question, true);
    // Answering yes empties every response, and the maximum is recomputed from the emptied texts
    // as 0.
    EXPECT_TRUE(form.DelErgClick(yes));
    EXPECT_TRUE(form.Deleted);
    EXPECT_EQ(form.Responses, (Texts{"", ""}));
    EXPECT_EQ(form.XMax, "0");
    EXPECT_TRUE(form.XMaximumWarningDue());  // the user sees the warning for the emptied raster
}

TEST(TimingForm, TheMaximumWarningComesOncePerText) {
    TimingForm form;
    // Neither an empty text nor a failed point "X" holds a spike time.
    form.ShowPoint("p", {"", "X"});  // no spikes: the maximum is 0
    ASSERT_EQ(form.XMax, "0");
    ScriptedPrompts prompts;
    // Two boxes are scripted: one for "0" and one for "12a"; the repeated call for "0" must show
    // none.
    prompts.ExpectMessage("Achtung", Warning).ExpectMessage("Achtung", Warning);
    ASSERT_TRUE(form.XMaximumWarningDue());
    form.WarnXMaximum(prompts);
    EXPECT_FALSE(form.XMaximumWarningDue());  // the box closing repaints: no second box
    form.WarnXMaximum(prompts);

    form.XMax = "12a";
    form.WarnXMaximum(prompts);
    // ReadXMaximum reads the leading 12 even though the text is not valid.
    EXPECT_EQ(form.Raster().XMaximum, 12);  // drawn with the number read all the same
    form.XMax = "12";
    EXPECT_FALSE(form.XMaximumWarningDue());

    // With no responses there is no raster, so no warning either.
    TimingForm empty;  // nothing to draw, nothing to warn about
    empty.ShowPoint("p", {});
    EXPECT_FALSE(empty.XMaximumWarningDue());
}

// The timing window as the user closes it.
class FakeTimingWindow final : public TimingViewer {
public:
    // The return value stands for the user's choice to delete the point's spikes.
    explicit FakeTimingWindow(bool deletes) : Deletes(deletes) {}
    bool ShowPoint(const std::string& caption, Texts responses, PointSignalView) override {
        ++Shown;
        ShownCaption = caption;
        ShownResponses = std::move(responses);
        return Deletes;
    }
    bool Deletes;
    int Shown = 0;
    std::string ShownCaption;
    Texts ShownResponses;
};

// The click is mapped to the point under it, and that point's response from each stored repetition
// is shown; on deletion only those entries are emptied, and the maxima are recomputed.
TEST(PaintBoxMouseDown, OpensThePointAndClearsItInEveryRepetitionWhenDeleted) {
    // On 1000 x 1000 pixels point 0 (1000;10000) lies at (312, 623); it holds the largest count.
    const auto measured = testing::SmallMap(
        {{"5,9;", "1,2;", "", "", "", "7,1;"}, {"6,4;8,1;", "2,3;", "", "", "", ""}});
    ASSERT_EQ(measured.MaxSpikeCount, 9);
    ASSERT_EQ(measured.MaxSpikeSum, 14);  // over both repetitions
    for (bool deletes : {false, true}) {
        SCOPED_TRACE(deletes);
        auto ws = measured;
        FakeTimingWindow window(deletes);
        // The call returns whether the window deleted.
        EXPECT_EQ(PaintBoxMouseDown(ws, window, 312, 623, 1000, 1000), deletes);
        EXPECT_EQ(window.Shown, 1);
        EXPECT_EQ(window.ShownCaption, "1/10 (Frequenz / in Hz/Amplitude / in dB)");
        EXPECT_EQ(window.ShownResponses, (Texts{"5,9;", "6,4;8,1;"}));
        EXPECT_EQ(ws.ErgList[1][0], deletes ? "" : "5,9;");
        EXPECT_EQ(ws.ErgList[2][0], deletes ? "" : "6,4;8,1;");
        EXPECT_EQ(ws.ErgList[1][1], "1,2;");
        EXPECT_EQ(ws.MessList, measured.MessList);
        // After deletion the remaining largest count is 3 from "2,3;", and the largest sum is 2 +
        // 3 = 5 at point 1.
        EXPECT_EQ(ws.MaxSpikeCount, deletes ? 3 : 9);
        EXPECT_EQ(ws.MaxSpikeSum, deletes ? 5 : 14);
    }
}

// No repetition is stored, so there is no response to show and the window is never opened.
TEST(PaintBoxMouseDown, BeforeAnyRunNothingOpens) {
    auto ws = testing::SmallMap({});
    FakeTimingWindow window(true);
    EXPECT_FALSE(PaintBoxMouseDown(ws, window, 312, 623, 1000, 1000));
    EXPECT_EQ(window.Shown, 0);
}

}  // namespace
}  // namespace kmx::display
