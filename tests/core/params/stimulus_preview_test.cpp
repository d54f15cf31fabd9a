#include "params/stimulus_preview.h"

#include <gtest/gtest.h>

#include <cmath>

#include "support/recording_canvas.h"
#include "support/scripted_prompts.h"

namespace kmx::params {
namespace {

using engine::ParamIndex;
using engine::Workspace;
using kmx::testing::RecordingCanvas;
using kmx::testing::ScriptedPrompts;
using Kind = RecordingCanvas::Kind;
using Op = RecordingCanvas::Op;

constexpr display::Rgb K = display::Black;
constexpr display::Rgb R = display::Red;

Op L(int x1, int y1, int x2, int y2, display::Rgb c = K) {
    return {Kind::Line, x1, y1, x2, y2, c, {}, {}, 0, false};
}

// Sinus 1: start 5, T1 10, T2 50, T3 10, T4 100 ms; Sinus 2: offset 10, T1 10, T2 50, T3 10,
// T4 0 ms; the sweep on frequency and amplitude of Sinus 1, so no phase is swept.
Workspace Example() {
    Workspace ws;
    ws.Params.Value[ParamIndex(6, 0)] = 100;
    ws.Params.Value[ParamIndex(2, 1)] = 10;
    ws.Params.MessWin1 = 0;
    ws.Params.MessWin2 = 0;
    return ws;
}

struct Drawn {
    bool Ok = false;
    RecordingCanvas Box1, Box2;
};

Drawn Draw(Workspace ws, const std::function<void(ParamForm&)>& edit = {}) {
    ScriptedPrompts none;
    ParamForm form;
    form.Fill(ws, false, none);
    if (edit) edit(form);
    Drawn d;
    d.Ok = SinusBox1Paint(form, none, d.Box1, d.Box2);
    return d;
}

TEST(StimulusPreview, PhasesShareOneScale) {
    ScriptedPrompts none;
    Workspace ws = Example();
    ParamForm form;
    form.Fill(ws, false, none);
    const SinePhases s1 = PhasesOf(form, 0);
    const SinePhases s2 = PhasesOf(form, 1);
    EXPECT_EQ(s2[0].DurationMs, 15);  // Sinus 2 starts 10 ms after Sinus 1's 5 ms
    EXPECT_NEAR(PreviewScale(s1, s2), 400.0 / 175, 1e-12);

    form.XBox = engine::T4Pause;  // the pause of Sinus 1 swept: 350 px for 75 ms
    form.XBoxChange(none);
    EXPECT_NEAR(PreviewScale(PhasesOf(form, 0), s2), 350.0 / 75, 1e-12);
    EXPECT_EQ(LeftPanelWidth(487), 243);
}

TEST(StimulusPreview, SineOneStripHasTheExpectedSegments) {
    const Drawn d = Draw(Example());
    ASSERT_TRUE(d.Ok);
    // Segments of 11, 23, 114, 23 and 229 pixels from x = 2, all black.
    const std::vector<Op> expected = {
        {Kind::Fill, 0, 0, 405, 40, display::White, {}, {}, 0, false},
        L(2, 20, 13, 20),
        L(13, 20, 36, 5),
        L(13, 20, 36, 35),
        L(36, 5, 150, 5),
        L(36, 35, 150, 35),
        L(150, 5, 173, 20),
        L(150, 35, 173, 20),
        L(173, 20, 402, 20),
    };
    EXPECT_EQ(d.Box1.Ops, expected);
    // Sinus 2 on the same scale: 15 ms of delay are 34 pixels.
    EXPECT_EQ(d.Box2.Lines().front(), L(2, 20, 36, 20));
}

TEST(StimulusPreview, ASweptPhaseIsABrokenSegmentWithItsLetter) {
    // T4 of Sinus 1 on X: scale 4.6667 (Sinus 2's 400 / 85 is larger).
    Drawn d = Draw(Example(), [](ParamForm& f) {
        ScriptedPrompts none;
        f.XBox = engine::T4Pause;
        f.XBoxChange(none);
        f.StartX = "100";
        f.StepX = "100";
        f.StopX = "300";
    });
    ASSERT_TRUE(d.Ok);
    const auto lines = d.Box1.Lines();
    ASSERT_EQ(lines.size(), 9u);
    // 5 ms -> 23 px, 10 -> 47, 50 -> 233, 10 -> 47: the pause starts at 2 + 350.
    EXPECT_EQ(lines[0], L(2, 20, 25, 20));
    EXPECT_EQ(lines[7], L(352, 20, 367, 20));
    EXPECT_EQ(lines[8], L(387, 20, 402, 20));
    ASSERT_EQ(d.Box1.Texts().size(), 1u);
    EXPECT_EQ(d.Box1.Texts()[0].Text, "X");
    EXPECT_EQ(d.Box1.Texts()[0].X1, 374);
    EXPECT_EQ(d.Box1.Texts()[0].Y1, 14);
    EXPECT_EQ(d.Box1.Texts()[0].Background, display::White);

    // Sinus 2's offset on Y: its first segment is broken and labelled "Y".
    d = Draw(Example(), [](ParamForm& f) {
        ScriptedPrompts none;
        f.YBox = engine::StartDelay;
        f.YNum = 1;
        f.XBoxChange(none);
        f.StartY = "1";
        f.StepY = "1";
        f.StopY = "3";
    });
    ASSERT_TRUE(d.Ok);
    const auto s2 = d.Box2.Lines();
    EXPECT_EQ(s2[0], L(2, 20, 17, 20));
    EXPECT_EQ(s2[1], L(37, 20, 52, 20));
    EXPECT_EQ(d.Box2.TextStrings(), std::vector<std::string>{"Y"});
    EXPECT_EQ(d.Box2.Texts()[0].X1, 24);
}

TEST(StimulusPreview, BrokenRampsClimbAThirdPerPiece) {
    SinePhases phases{};
    for (auto& p : phases) p = {10, 'X'};
    RecordingCanvas c;
    DrawEnvelope(c, phases, 1.0, 0);
    const auto lines = c.Lines();
    ASSERT_EQ(lines.size(), 2u + 4 + 4 + 4 + 2);
    // T1 from x = 52: (x,20)-(x+15,15), (x+35,10)-(x+50,5), then the lower half.
    EXPECT_EQ(lines[2], L(52, 20, 67, 15));
    EXPECT_EQ(lines[3], L(87, 10, 102, 5));
    EXPECT_EQ(lines[4], L(52, 20, 67, 25));
    EXPECT_EQ(lines[5], L(87, 30, 102, 35));
    // T3 from x = 152: the lower line first.
    EXPECT_EQ(lines[10], L(152, 35, 167, 30));
    EXPECT_EQ(lines[11], L(187, 25, 202, 20));
    EXPECT_EQ(lines[12], L(152, 5, 167, 10));
    EXPECT_EQ(lines[13], L(187, 15, 202, 20));
    EXPECT_EQ(c.TextStrings(), std::vector<std::string>(5, "X"));
}

TEST(StimulusPreview, CountedPhasesAreRed) {
    Workspace ws = Example();
    ws.Params.MessWin1 = 1;  // T1 of Sinus 1 only
    const Drawn d = Draw(ws);
    ASSERT_TRUE(d.Ok);
    const auto s1 = d.Box1.Lines();
    for (std::size_t i = 0; i < s1.size(); ++i)
        EXPECT_EQ(s1[i].Colour, (i == 1 || i == 2) ? R : K) << i;
    for (const auto& op : d.Box2.Lines()) EXPECT_EQ(op.Colour, K);

    ws.Params.MessWin1 = 0;
    ws.Params.MessWin2 = 8;  // the pause of Sinus 2, a line of length 0
    const Drawn d2 = Draw(ws);
    EXPECT_EQ(d2.Box2.Lines().back().Colour, R);
}

TEST(StimulusPreview, InvalidFieldsDrawNothingAfterTheirMessages) {
    ScriptedPrompts ask;
    ask.ExpectMessage("Achtung", "Parameterwert nicht gültig:\r\nT2 von Sinus 2 (50-5000)");
    Workspace ws = Example();
    ParamForm form;
    ScriptedPrompts none;
    form.Fill(ws, false, none);
    form.Fields[1][4] = "20";
    RecordingCanvas box1, box2;
    EXPECT_FALSE(SinusBox1Paint(form, ask, box1, box2));
    EXPECT_TRUE(box1.Ops.empty());
    EXPECT_TRUE(box2.Ops.empty());
}

}  // namespace
}  // namespace kmx::params
