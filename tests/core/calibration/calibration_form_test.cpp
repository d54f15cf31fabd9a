/*
 * Tests for the calibration list and its curve: each point is written as a fixed-column text line,
 * the form keeps those lines and reads them back into a table sorted by frequency, and the buttons
 * add a point through two prompts or delete the selected line. EditCalibration fills the form from
 * a table, runs the show callback, then writes the rounded, sorted list back into the same table.
 * The drawing tests check every line, pixel and label a RecordingCanvas records, at exact
 * coordinates of the 278 x 226 design size.
 */
#include "calibration/calibration_form.h"

#include <gtest/gtest.h>

#include "support/calibration_tables.h"
#include "support/recording_canvas.h"
#include "support/scripted_prompts.h"

namespace kmx::calibration {
namespace {

using testing::RecordingCanvas;
using testing::ScriptedPrompts;

// Builds a calibration table from (frequency, delta) pairs, in the order given.
const auto Table = testing::CalibTable;

// The scripted prompts compare the title and the prompt text exactly, so these must match what the
// form asks.
const char* const kFreqPrompt = "in Hz: ";
const char* const kDeltaPrompt = "in dB, z.B. 4.7 wenn Soll=10 und Ist=5.3: ";

// Frequency is rounded to whole hertz and right-aligned; the delta keeps two decimals with a "+"
// or a blank before it.
TEST(FormatCalibPoint, LinesHaveTheFixedColumns) {
    struct Case {
        double FreqHz, DeltaDb;
        const char* Line;
    } cases[] = {
        {1000, 4.7, "   1000 Hz/ + 4.70 dB"},
        {250, -1.25, "    250 Hz/  -1.25 dB"},
        {12500, 12.5, "  12500 Hz/ +12.50 dB"},
        {1000.6, -0.125, "   1001 Hz/  -0.13 dB"},  // halves away from zero
        {1000.5, 0, "   1001 Hz/ + 0.00 dB"},
        {12345678, -123.456, "12345678 Hz/  -123.46 dB"},  // wider numbers are not cut
    };
    // The 1000.5 case shows that a half rounds up to 1001.
    for (const auto& c : cases) EXPECT_EQ(FormatCalibPoint(c.FreqHz, c.DeltaDb), c.Line);
}

// The delta 3.333 comes back as 3.33, so the table holds what the list showed, not what went in.
TEST(EditCalibration, OpensSortedAndHandsBackTheRoundedSortedTable) {
    engine::CalibrationTable table = Table({{2000, 5}, {500, 2}, {1000, 3.333}});
    CalibrationForm form;
    bool shown = false;
    // The callback runs while the form is shown, so the lines are checked there, already sorted by
    // frequency.
    EditCalibration(table, form, [&] {
        shown = true;
        EXPECT_EQ(form.Lines(),
                  (std::vector<std::string>{"    500 Hz/ + 2.00 dB", "   1000 Hz/ + 3.33 dB",
                                            "   2000 Hz/ + 5.00 dB"}));
    });
    EXPECT_TRUE(shown);
    EXPECT_EQ(table, Table({{500, 2.0}, {1000, 3.33}, {2000, 5.0}}));

    // Nothing of an earlier call survives: an empty table opens an empty list.
    engine::CalibrationTable empty;
    // Reusing the form checks that Fill replaces earlier lines rather than appending to them.
    EditCalibration(empty, form, [&] { EXPECT_TRUE(form.Lines().empty()); });
    EXPECT_EQ(empty.CalibCount, 0);
}

// Formatting then parsing must give back the same doubles for every point, including zero and a
// seven-digit frequency, and ListToTable orders them by ascending frequency.
TEST(CalibrationForm, EveryLineReadsBackExactly) {
    const std::pair<double, double> points[] = {{1000, 4.7}, {250, -1.25},      {12500, 12.5},
                                                {0, 0},      {9999999, -99.99}, {40, 0.05}};
    CalibrationForm form;
    for (auto [f, d] : points) ASSERT_TRUE(form.AddLine(FormatCalibPoint(f, d)));
    const engine::CalibrationTable table = form.ListToTable();
    ASSERT_EQ(table.CalibCount, 6);
    const std::pair<double, double> sorted[] = {{0, 0},      {40, 0.05},    {250, -1.25},
                                                {1000, 4.7}, {12500, 12.5}, {9999999, -99.99}};
    for (std::size_t i = 0; i < 6; ++i) {
        EXPECT_EQ(table.CalibFreq[i], sorted[i].first) << i;
        EXPECT_EQ(table.CalibDelta[i], sorted[i].second) << i;
    }
}

// Frequency is asked first, then the delta; 1000.6 is stored as 1001 and -0.125 as -0.13, the
// values on the line.
TEST(CalibrationForm, AddAsksTwiceAndRoundsWhatItStores) {
    CalibrationForm form;
    ScriptedPrompts prompts;
    prompts.ExpectInput("Frequenz", kFreqPrompt, "1000.6", "")
        .ExpectInput("Dämpfungsdelta", kDeltaPrompt, "-0.125", "");
    EXPECT_TRUE(form.Button1Click(prompts));
    EXPECT_EQ(form.Lines(), std::vector<std::string>{"   1001 Hz/  -0.13 dB"});
    EXPECT_EQ(form.ListToTable(), Table({{1001, -0.13}}));
}

// A rejected answer (letters, a comma decimal, empty, "x", "nan") brings the same prompt back, and
// nullopt is a cancel. A cancel at the frequency returns false; a cancel at the delta still
// returns true but adds no line; "1e3" is accepted as 1000.
TEST(CalibrationForm, AddWithWrongAnswersAndCancels) {
    struct Case {
        const char* Name;
        std::vector<std::optional<std::string>> FreqAnswers, DeltaAnswers;
        bool Redraw;
        std::vector<std::string> Lines;
    } cases[] = {
        {"letters bring the prompt back, then a cancel",
         {"abc", "4,7", std::nullopt},
         {},
         false,
         {}},
        {"cancel at the second prompt adds nothing but redraws", {"500"}, {std::nullopt}, true, {}},
        {"a number after wrong answers at both prompts",
         {"", "1e3"},
         {"x", "nan", "2"},
         true,
         {"   1000 Hz/ + 2.00 dB"}},
    };
    for (const auto& c : cases) {
        CalibrationForm form;
        ScriptedPrompts prompts;
        // Answers are queued in the order the prompts will consume them.
        for (const auto& a : c.FreqAnswers) prompts.ExpectInput("Frequenz", kFreqPrompt, a, "");
        for (const auto& a : c.DeltaAnswers)
            prompts.ExpectInput("Dämpfungsdelta", kDeltaPrompt, a, "");
        EXPECT_EQ(form.Button1Click(prompts), c.Redraw) << c.Name;
        EXPECT_EQ(form.Lines(), c.Lines) << c.Name;
    }
}

// Deleting clears the selection to -1, and selecting an index past the last line leaves no
// selection.
TEST(CalibrationForm, DeleteTakesTheSelectedLineOnly) {
    CalibrationForm form;
    form.Fill(Table({{500, 2}, {1000, 3}, {2000, 5}}));
    form.Button2Click();  // nothing selected: nothing deleted
    EXPECT_EQ(form.Lines().size(), 3u);
    form.Select(1);
    form.Button2Click();
    EXPECT_EQ(form.ListToTable(), Table({{500, 2}, {2000, 5}}));
    EXPECT_EQ(form.Selected(), -1);
    form.Select(7);  // beyond the list: no selection
    EXPECT_EQ(form.Selected(), -1);
}

// Inserting 1000 between 500 and 2000 moves the selected 2000 line from index 1 to 2, so the
// delete removes 2000, not the new point.
TEST(CalibrationForm, TheSelectionFollowsItsLineWhenAPointIsAddedBeforeIt) {
    CalibrationForm form;
    form.Fill(Table({{500, 2}, {2000, 5}}));
    form.Select(1);
    ScriptedPrompts prompts;
    prompts.ExpectInput("Frequenz", kFreqPrompt, "1000")
        .ExpectInput("Dämpfungsdelta", kDeltaPrompt, "3");
    form.Button1Click(prompts);
    form.Button2Click();
    EXPECT_EQ(form.ListToTable(), Table({{500, 2}, {1000, 3}}));
}

// A full list shows 501 lines; Button1Click shows only the message, asks nothing (no input is
// scripted) and returns false, leaving the table unchanged.
TEST(CalibrationForm, AFullListRefusesFurtherPointsWithAMessage) {
    engine::CalibrationTable full;
    full.CalibCount = engine::MaxCalibPoints;
    for (int i = 0; i < engine::MaxCalibPoints; ++i)
        full.CalibFreq[static_cast<std::size_t>(i)] = i;
    CalibrationForm form;
    form.Fill(full);
    ASSERT_EQ(form.Lines().size(), 501u);
    ScriptedPrompts prompts;
    prompts.ExpectMessage("Achtung", CalibListFullMessage);
    EXPECT_FALSE(form.Button1Click(prompts));
    EXPECT_EQ(form.Lines().size(), 501u);
    EXPECT_EQ(form.ListToTable(), full);

    form.Select(0);
    // One deletion leaves 500 lines, so the next add succeeds and the count returns to 501.
    form.Button2Click();  // after a deletion there is room again
    ScriptedPrompts again;
    again.ExpectInput("Frequenz", kFreqPrompt, "7")
        .ExpectInput("Dämpfungsdelta", kDeltaPrompt, "1");
    EXPECT_TRUE(form.Button1Click(again));
    EXPECT_EQ(form.Lines().size(), 501u);
}

// Lines and pixels of a curve, as (x1, y1, x2, y2) for lines and (x, y) for the red points.
struct Curve {
    std::vector<std::array<int, 4>> Lines;
    std::vector<std::pair<int, int>> RedPixels;
};

// Draws a freshly filled form and splits the recorded operations into lines and pixels; every
// pixel must be red.
Curve Draw(const engine::CalibrationTable& table, RecordingCanvas& canvas, int w = 278,
           int h = 226) {
    CalibrationForm form;
    form.Fill(table);
    form.DrawCalibCurve(canvas, w, h);
    Curve curve;
    for (const auto& op : canvas.Lines()) curve.Lines.push_back({op.X1, op.Y1, op.X2, op.Y2});
    for (const auto& op : canvas.Of(RecordingCanvas::Kind::Pixel)) {
        EXPECT_EQ(op.Colour, display::Red);
        curve.RedPixels.push_back({op.X1, op.Y1});
    }
    return curve;
}

// Plot area runs from x 60 to 238 (178 px) and from y 206 up to 70 (136 px). With dBottom 1 and
// dTop 6, 2 dB lies at 206 - 136 * 1/5 = 178.8, drawn at 179, and 5 dB at 206 - 108.8 = 97.2,
// drawn at 97.
TEST(DrawCalibCurve, TheTwoPointExampleAtTheDesignSize) {
    RecordingCanvas canvas;
    const Curve curve = Draw(Table({{2000, 5}, {500, 2}}), canvas);

    const auto frames = canvas.Of(RecordingCanvas::Kind::Rectangle);
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(frames[0], (RecordingCanvas::Op{RecordingCanvas::Kind::Rectangle,
                                              0,
                                              0,
                                              278,
                                              226,
                                              CalibCurveBackground,
                                              display::Black,
                                              {},
                                              0,
                                              false}));
    // The tick at y 70 marks dTop and the one at x 238 the highest frequency; the curve joins the
    // points in list order.
    const std::vector<std::array<int, 4>> lines = {
        {60, 209, 60, 15},   {65, 20, 60, 15},     {55, 20, 60, 15},      // vertical axis, arrow
        {57, 206, 258, 206}, {258, 206, 253, 211}, {258, 206, 253, 201},  // horizontal axis
        {57, 70, 63, 70},    {238, 203, 238, 209},                        // the two ticks
        {60, 179, 238, 97},                                               // the curve
    };
    EXPECT_EQ(curve.Lines, lines);
    EXPECT_EQ(curve.RedPixels, (std::vector<std::pair<int, int>>{{60, 179}, {238, 97}}));
    // The marks go on after the curve: no line starting on a point paints over its mark.
    ASSERT_GE(canvas.Ops.size(), 2u);
    EXPECT_EQ(canvas.Ops[canvas.Ops.size() - 2].What, RecordingCanvas::Kind::Pixel);
    EXPECT_EQ(canvas.Ops.back().What, RecordingCanvas::Kind::Pixel);

    // Labels at 6 x 10 pixels a letter: 500 under the origin, 2000 under its tick, the
    // correction 1 (dBottom) at the horizontal axis and 6 (dTop) at its tick.
    struct Label {
        const char* Text;
        int X, Y;
    } labels[] = {{"500", 51, 211}, {"2000", 226, 211}, {"1", 49, 201}, {"6", 49, 65}};
    // Frequency labels are centred under their x and start 5 px below the axis ("500", 18 px wide,
    // at 60 - 9 = 51); correction labels end 5 px left of the axis and are centred on their y (10
    // px high, so 206 - 5 = 201).
    ASSERT_EQ(canvas.Texts().size(), 4u);
    for (const auto& l : labels) {
        const auto* op = canvas.FindText(l.Text);
        ASSERT_NE(op, nullptr) << l.Text;
        EXPECT_EQ(op->X1, l.X) << l.Text;
        EXPECT_EQ(op->Y1, l.Y) << l.Text;
        EXPECT_EQ(op->Background, CalibCurveBackground) << l.Text;
    }
}

TEST(DrawCalibCurve, AllNegativeCorrectionsKeepTheTopAtOneDecibel) {
    RecordingCanvas canvas;
    const Curve curve = Draw(Table({{500, -4}, {2000, -2}}), canvas);
    // Texts come in the order lowest frequency, highest frequency, dBottom, dTop; dBottom is one
    // below the smallest delta and dTop stays at 1 although the largest delta is -2.
    EXPECT_EQ(canvas.TextStrings(), (std::vector<std::string>{"500", "2000", "-5", "1"}));
    // dBottom -5, dTop 1: -4 dB is 1/6 up the 136 pixels, -2 dB 3/6.
    EXPECT_EQ(curve.RedPixels, (std::vector<std::pair<int, int>>{{60, 206 - 23}, {238, 206 - 68}}));
}

TEST(DrawCalibCurve, FewerThanTwoPointsDrawNothing) {
    for (const auto& table : {Table({}), Table({{1000, 3}})}) {
        RecordingCanvas canvas;
        Draw(table, canvas);
        // Not even the frame is drawn for fewer than two points.
        EXPECT_TRUE(canvas.Ops.empty());
    }
}

TEST(DrawCalibCurve, PointsOfOneFrequencyStandOnTheVerticalAxis) {
    RecordingCanvas canvas;
    // A zero frequency span puts both points on x 60; with dBottom 0 and dTop 4, 1 dB is at 206 -
    // 34 = 172 and 3 dB at 206 - 102 = 104.
    const Curve curve = Draw(Table({{1000, 1}, {1000, 3}}), canvas);
    // The list sorts "+ 1.00" before "+ 3.00"; dBottom 0, dTop 4.
    EXPECT_EQ(curve.RedPixels, (std::vector<std::pair<int, int>>{{60, 172}, {60, 104}}));
    EXPECT_EQ(curve.Lines.back(), (std::array<int, 4>{60, 172, 60, 104}));
    EXPECT_EQ(canvas.TextStrings(), (std::vector<std::string>{"1000", "1000", "0", "4"}));
}

TEST(DrawCalibCurve, HugeValuesStayDrawable) {
    RecordingCanvas canvas;
    // With a span of 2e300 in both directions, each coordinate must still lie within 2^21 of zero,
    // well inside int range.
    const Curve curve = Draw(Table({{-1e300, -1e300}, {1e300, 1e300}}), canvas);
    ASSERT_EQ(curve.RedPixels.size(), 2u);
    for (auto [x, y] : curve.RedPixels) {
        EXPECT_LE(std::abs(x), 1 << 21);
        EXPECT_LE(std::abs(y), 1 << 21);
    }
}

}  // namespace
}  // namespace kmx::calibration
