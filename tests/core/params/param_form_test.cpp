/*
 * Tests ParamForm, the text model of the parameter dialog. Fill copies a Workspace into field
 * strings, sweep texts and checkbox arrays, showing X and Y in the swept fields. XBoxChange moves
 * either selection and restores texts. ValidateEntries and FormCloseQuery round each entry in
 * place and report every failure in order through Prompts, and WriteBack stores the result. Hz and
 * dB are stored at 1000 times the shown value on steps of 2.048 Hz and 0.375 dB, and times are
 * stored as shown.
 */
#include "params/param_form.h"

#include <gtest/gtest.h>

#include <functional>

#include "support/scripted_prompts.h"

namespace kmx::params {
namespace {

using engine::ParamIndex;
using engine::Workspace;
using kmx::testing::ScriptedPrompts;

// Each id is the sine first, then the kind: 0 frequency, 1 amplitude, 2 start offset, and 3 to 6
// for T1 to T4.
constexpr FieldId FrS1{0, 0}, AmS1{0, 1}, StS1{0, 2}, T2S1{0, 4}, T4S1{0, 6};
constexpr FieldId FrS2{1, 0}, AmS2{1, 1}, StS2{1, 2}, T1S2{1, 3}, T2S2{1, 4};

// The name and its allowed range follow on a second line after CR LF.
std::string Invalid(const std::string& name, const std::string& limits) {
    return "Parameterwert nicht gültig:\r\n" + name + " (" + limits + ")";
}

// A form filled from `ws` with no message expected.
ParamForm Filled(Workspace& ws) {
    ScriptedPrompts none;
    ParamForm form;
    // The second argument carries the log box state, taken from the workspace.
    form.Fill(ws, ws.LogStimulusBox, none);
    return form;
}

// Y on T2 of Sinus 1, so that both amplitudes are ordinary fields.
Workspace YOnT2() {
    Workspace ws;
    ws.YWasBinIch = engine::T2Plateau;
    ws.YStart = 100;
    ws.YStep = 100;
    ws.YStop = 300;
    return ws;
}

// A tag is 1000 + 100 × sine + kind, which TagSine and TagKind split again: 1103 is sine 1, kind
// 3.
TEST(ParamForm, TagsIdentifySineAndKind) {
    EXPECT_EQ(FieldTag(0, 0), 1000);
    EXPECT_EQ(FieldTag(1, 1), 1101);
    EXPECT_EQ(FieldTag(1, 6), 1106);
    EXPECT_EQ(TagSine(1103), 1);
    EXPECT_EQ(TagKind(1103), 3);
    EXPECT_EQ(TagSine(1006), 0);
    EXPECT_EQ(TagKind(1006), 6);
}

TEST(ParamForm, FillShowsHzDbMsTheMarkedSweepAndTheBoxes) {
    Workspace ws;
    // MessWin2 bits 2 and 8 tick the second and fourth boxes of sine 2.
    ws.Params.MessWin2 = 8 | 2;
    ParamForm form = Filled(ws);
    // By default X sweeps the frequency of sine 1 and Y its amplitude. Both fields are disabled
    // and their texts move to XMarkedText and YMarkedText.
    EXPECT_EQ(form.Field(FrS1), "X");
    EXPECT_EQ(form.Field(AmS1), "Y");
    EXPECT_FALSE(form.FieldEnabled[0][0]);
    EXPECT_FALSE(form.FieldEnabled[0][1]);
    EXPECT_EQ(form.XMarkedText, "5000");
    EXPECT_EQ(form.YMarkedText, "4");
    EXPECT_EQ(form.Field(FrS2), "5000");
    EXPECT_EQ(form.Field(AmS2), "0");
    EXPECT_EQ(form.Field(StS2), "0.2");
    EXPECT_EQ(form.Field(T4S1), "1000");
    EXPECT_EQ(form.StartX, "5000");
    EXPECT_EQ(form.StepX, "5000");
    EXPECT_EQ(form.StopX, "100000");
    EXPECT_EQ(form.StartY, "5");
    EXPECT_EQ(form.StopY, "10");
    EXPECT_EQ(form.StepLabel, "     Step");
    EXPECT_EQ(form.TBoxes[0], (std::array<bool, 4>{true, true, true, false}));
    EXPECT_EQ(form.TBoxes[1], (std::array<bool, 4>{false, true, false, true}));

    // With the log box on, the label says X counts steps.
    ws.LogStimulusBox = true;
    ws.XWasBinIch = engine::T4Pause;  // a time: shown as stored
    ws.XStart = 100;
    EXPECT_EQ(Filled(ws).StartX, "100");
    EXPECT_EQ(Filled(ws).StepLabel, "X=Schritte/Y=Step");
}

TEST(ParamForm, FieldsRoundToTheResolutionWithTiesToEven) {
    struct Case {
        FieldId Field;
        const char* Typed;
        const char* Shown;
        double Stored;
    };
    const Case cases[] = {
        {FrS2, "1000", "999.424", 999424},  // 488 x 2.048
        {AmS2, "60.1", "60", 60000},        // 160.27 steps of 0.375
        {AmS2, "60.2", "60.375", 60375},    // 160.53 steps
        {AmS2, "0.1875", "0", 0},           // half a step: to the even step 0
        {AmS2, "0.5625", "0.75", 750},      // one and a half steps: to 2
        {AmS2, "-0.1", "0", 0},             // no negative zero
        {T1S2, "  2.52", "2.5", 2.5},       // leading blanks are allowed
        {T1S2, "1.25e1", "12.5", 12.5},     // so is an exponent
    };
    // Each case uses a fresh form, and FormCloseQuery rewrites the field with its rounded text
    // before WriteBack stores it.
    for (const auto& c : cases) {
        Workspace ws = YOnT2();
        ParamForm form = Filled(ws);
        form.Field(c.Field) = c.Typed;
        ScriptedPrompts none;
        EXPECT_TRUE(form.FormCloseQuery(none)) << c.Typed;
        EXPECT_EQ(form.Field(c.Field), c.Shown) << c.Typed;
        form.WriteBack(ws);
        EXPECT_EQ(ws.Params.Value[ParamIndex(c.Field.Kind, c.Field.Sine)], c.Stored) << c.Typed;
    }
}

TEST(ParamForm, InvalidFieldsAreReportedByNameAndLimits) {
    struct Case {
        FieldId Field;
        const char* Typed;
        const char* Shown;  // what the field holds after the check
        std::string Message;
    };
    const Case cases[] = {
        {AmS1, "#", "#", Invalid("Amplitude Sinus 1", "0-120")},
        {T1S2, "12,5", "12,5", Invalid("T1 von Sinus 2", "0.25-12.8")},  // a comma is no point
        {T2S2, "20", "20", Invalid("T2 von Sinus 2", "50-5000")},
        {FrS2, "", "", Invalid("Frequenz Sinus 2", "50-100000")},
        {FrS2, "100002", "100001.792", Invalid("Frequenz Sinus 2", "50-100000")},
        {AmS2, "5 ", "5 ", Invalid("Amplitude Sinus 2", "0-120")},  // nothing after the number
        {AmS2, "1e999", "1e999", Invalid("Amplitude Sinus 2", "0-120")},
        {T4S1, "-0.2", "-0.2", Invalid("T4 von Sinus 1", "0-10000")},
    };
    // A failed field keeps its text, except that a frequency out of range is still rounded, so
    // 100002 becomes 100001.792.
    for (const auto& c : cases) {
        Workspace ws = YOnT2();
        ParamForm form = Filled(ws);
        form.Field(c.Field) = c.Typed;
        ScriptedPrompts ask;
        ask.ExpectMessage("Achtung", c.Message);
        EXPECT_FALSE(form.FormCloseQuery(ask)) << c.Typed;
        EXPECT_EQ(form.Field(c.Field), c.Shown);
    }
}

TEST(ParamForm, EveryFailedCheckShowsItsMessageInOrder) {
    Workspace ws;
    ParamForm form = Filled(ws);
    form.Field(T2S2) = "20";
    form.Field(AmS2) = "200";
    form.StartX = "10";
    form.StepX = "0";
    form.StopY = "x";
    ScriptedPrompts ask;
    // Validation does not stop at the first failure. Field messages follow kind order, amplitude
    // before T2, and the sweep messages follow; here 10 Hz is below 50, a step of 0 is invalid and
    // x is no number.
    ask.ExpectMessage("Achtung", Invalid("Amplitude Sinus 2", "0-120"))
        .ExpectMessage("Achtung", Invalid("T2 von Sinus 2", "50-5000"))
        .ExpectMessage("Achtung", "Start X ungültig!")
        .ExpectMessage("Achtung", "Step X ungültig!")
        .ExpectMessage("Achtung", "Stop Y ungültig!");
    EXPECT_FALSE(form.ValidateEntries(ask));
}

TEST(ParamForm, SineTwoOffIsShownAndAcceptedAsHash) {
    // Both # and 95 are accepted, shown again as #, and stored as SineOffAmplitude.
    for (const char* typed : {"#", "95"}) {
        Workspace ws = YOnT2();
        ws.Params.Value[ParamIndex(1, 1)] = engine::SineOffAmplitude;
        ParamForm form = Filled(ws);
        EXPECT_EQ(form.Field(AmS2), "#");
        form.Field(AmS2) = typed;
        ScriptedPrompts none;
        EXPECT_TRUE(form.FormCloseQuery(none));
        EXPECT_EQ(form.Field(AmS2), "#");
        form.WriteBack(ws);
        EXPECT_EQ(ws.Params.Value[ParamIndex(1, 1)], engine::SineOffAmplitude) << typed;
    }
}

TEST(ParamForm, SweepFieldsRoundToTheSweptParameter) {
    struct Case {
        bool Log;
        const char* Start;
        const char* Step;
        const char* Stop;
        const char* ShownStart;
        const char* ShownStep;
        const char* ShownStop;
        std::vector<std::string> Messages;
    };
    // A linear step is rounded like the swept value, so 500 becomes 499.712. A log step is a
    // count, so 7.6 becomes 8 and 0.4 becomes 0, which is rejected. A step of 1 Hz rounds to 0,
    // and a negative step is rejected. Start above stop passes. 40 rounds to 40.96, below 50, and
    // 1e6 to 999999.488, above 100000.
    const Case cases[] = {
        {false, "1000", "500", "5000", "999.424", "499.712", "4999.168", {}},
        {true, "1000", "7.6", "5000", "999.424", "8", "4999.168", {}},
        {true, "1000", "0.4", "5000", "999.424", "0", "4999.168", {"Step X ungültig!"}},
        {false, "1000", "1", "5000", "999.424", "0", "4999.168", {"Step X ungültig!"}},
        {false, "1000", "-500", "5000", "999.424", "-499.712", "4999.168", {"Step X ungültig!"}},
        {false, "5000", "500", "1000", "4999.168", "499.712", "999.424", {}},  // start > stop
        {false,
         "40",
         "500",
         "1e6",
         "40.96",
         "499.712",
         "999999.488",
         {"Start X ungültig!", "Stop X ungültig!"}},
    };
    for (const auto& c : cases) {
        Workspace ws;
        ws.LogStimulusBox = c.Log;
        ParamForm form = Filled(ws);
        form.StartX = c.Start;
        form.StepX = c.Step;
        form.StopX = c.Stop;
        ScriptedPrompts ask;
        for (const auto& m : c.Messages) ask.ExpectMessage("Achtung", m);
        EXPECT_EQ(form.ValidateEntries(ask), c.Messages.empty()) << c.Step;
        EXPECT_EQ(form.StartX, c.ShownStart);
        EXPECT_EQ(form.StepX, c.ShownStep);
        EXPECT_EQ(form.StopX, c.ShownStop);
    }

    // Stored as 1000 x the shown Hz.
    Workspace ws;
    ParamForm form = Filled(ws);
    form.StartX = "1000";
    form.StopX = "5000";
    ScriptedPrompts none;
    ASSERT_TRUE(form.FormCloseQuery(none));
    form.WriteBack(ws);
    EXPECT_EQ(ws.XStart, 999424);
    EXPECT_EQ(ws.XStop, 4999168);
}

// Even with log on, StepY is rounded to the 0.375 dB step: 7.6 gives 7.5, which is 20 steps, and
// 0.1 gives 0, which is rejected.
TEST(ParamForm, TheYStepIsNeverACount) {
    Workspace ws;
    ws.LogStimulusBox = true;
    ParamForm form = Filled(ws);
    form.StepY = "7.6";
    ScriptedPrompts none;
    EXPECT_TRUE(form.ValidateEntries(none));
    EXPECT_EQ(form.StepY, "7.5");
    form.StepY = "0.1";
    ScriptedPrompts ask;
    ask.ExpectMessage("Achtung", "Step Y ungültig!");
    EXPECT_FALSE(form.ValidateEntries(ask));
}

TEST(ParamForm, StartOffsetOfSineOneIsFixedAtFiveAndCannotBeSwept) {
    Workspace ws;
    ws.Params.Value[ParamIndex(2, 0)] = 7;
    ParamForm form = Filled(ws);
    EXPECT_EQ(form.Field(StS1), "5");
    // Fill itself resets the stored start offset of sine 1 to 5.
    EXPECT_EQ(ws.Params.Value[ParamIndex(2, 0)], 5);
    ScriptedPrompts none;
    ASSERT_TRUE(form.FormCloseQuery(none));
    form.WriteBack(ws);
    EXPECT_EQ(ws.Params.Value[ParamIndex(2, 0)], 5);

    const std::string refusal = "Paramter Start Offset von Sinus 1 kann nicht verändert werden";
    struct Case {
        bool OnX;
        int Sine;
        int ExpectedKind;
        bool Refused;
    };
    // Selecting the start offset of sine 1 on X or Y is refused and the box falls back to kind 1;
    // for sine 2 the choice stays at kind 2.
    for (const Case c : {Case{true, 0, 1, true}, Case{true, 1, 2, false}, Case{false, 0, 1, true},
                         Case{false, 1, 2, false}}) {
        Workspace w;
        ParamForm f = Filled(w);
        if (c.OnX) {
            f.YBox = engine::T2Plateau;  // keep Y out of the way
            f.XBox = engine::StartDelay;
            f.XNum = c.Sine;
        } else {
            f.YBox = engine::StartDelay;
            f.YNum = c.Sine;
        }
        ScriptedPrompts ask;
        if (c.Refused) ask.ExpectMessage("Achtung", refusal);
        // XBoxChange checks both selections, so it is also the call after YBox changes.
        f.XBoxChange(ask);
        EXPECT_EQ(c.OnX ? f.XBox : f.YBox, c.ExpectedKind);
    }
}

TEST(ParamForm, TheSameParameterTwiceShowsXAndRefusesToClose) {
    Workspace ws;
    ParamForm form = Filled(ws);
    form.XBox = engine::Amplitude;  // onto Y's field
    ScriptedPrompts none;
    form.XBoxChange(none);
    form.StartX = "6";
    form.StepX = "6";
    form.StopX = "12";
    // X takes Y's field, the frequency field becomes editable with its text back, and closing is
    // refused while both sweep one parameter.
    EXPECT_EQ(form.Field(AmS1), "X");
    EXPECT_EQ(form.Field(FrS1), "5000");
    EXPECT_TRUE(form.FieldEnabled[0][0]);
    ScriptedPrompts ask;
    ask.ExpectMessage("Achtung", "Der selbe Parameter kann nicht zweimal variiert werden!");
    EXPECT_FALSE(form.FormCloseQuery(ask));

    // Moving X on again gives Y its field back with "Y", and the amplitude keeps its text.
    form.XBox = engine::T2Plateau;
    form.XBoxChange(none);
    EXPECT_EQ(form.Field(AmS1), "Y");
    EXPECT_EQ(form.Field(T2S1), "X");
    // Once Y moves as well, the amplitude shows its own text again.
    form.YBox = engine::T3Fall;
    form.XBoxChange(none);
    EXPECT_EQ(form.Field(AmS1), "4");
}

TEST(ParamForm, MovingXGivesTheOldFieldItsTextBack) {
    Workspace ws;
    ParamForm form = Filled(ws);
    // This text becomes XMarkedText when X takes the field and returns when X leaves. Changing
    // only XNum moves the mark to the same kind on sine 2.
    form.Field(T2S1) = "75";  // typed before the move
    form.XBox = engine::T2Plateau;
    ScriptedPrompts none;
    form.XBoxChange(none);
    EXPECT_EQ(form.Field(FrS1), "5000");
    EXPECT_TRUE(form.FieldEnabled[0][0]);
    EXPECT_EQ(form.Field(T2S1), "X");
    EXPECT_FALSE(form.FieldEnabled[0][4]);
    EXPECT_EQ(form.XMarkedText, "75");
    form.XNum = 1;  // the sine alone changes
    form.XBoxChange(none);
    EXPECT_EQ(form.Field(T2S1), "75");
    EXPECT_EQ(form.Field(T2S2), "X");
}

TEST(ParamForm, WriteBackStoresSelectionCaptionsFlagsAndUnits) {
    Workspace ws;
    ws.XAchsenString = "alt X";
    ws.YAchsenString = "alt Y";
    ParamForm form = Filled(ws);
    ScriptedPrompts none;
    // X from the frequency of Sinus 1 to T4 of Sinus 2: a time, stored as shown.
    form.XBox = engine::T4Pause;
    form.XNum = 1;
    form.YNum = 1;  // Y changes only its sine: the caption stays
    form.XBoxChange(none);
    form.StartX = "100";
    form.StepX = "50";
    form.StopX = "300";
    form.Field(AmS1) = "60.2";
    // The box arrays map back to bits, giving MessWin1 2 | 8 and MessWin2 1.
    form.TBoxes[0] = {false, true, false, true};
    form.TBoxes[1] = {true, false, false, false};
    ASSERT_TRUE(form.FormCloseQuery(none));
    form.WriteBack(ws);
    EXPECT_EQ(ws.XWasBinIch, engine::T4Pause);
    EXPECT_EQ(ws.XSinusNum, 1);
    EXPECT_EQ(ws.YSinusNum, 1);
    // X moved to a new parameter, so its caption is that parameter's name.
    EXPECT_EQ(ws.XAchsenString, "T4 von Sinus 2");
    EXPECT_EQ(ws.YAchsenString, "alt Y");
    EXPECT_EQ(ws.XStart, 100);
    EXPECT_EQ(ws.XStep, 50);
    EXPECT_EQ(ws.XStop, 300);
    EXPECT_EQ(ws.YStart, 4875);  // 5 dB rounded to 13 steps, 1000 x the shown dB
    EXPECT_EQ(ws.Params.MessWin1, 2 | 8);
    EXPECT_EQ(ws.Params.MessWin2, 1);
    EXPECT_EQ(ws.Params.Value[ParamIndex(0, 0)], 4999168);  // no longer swept: read back
    EXPECT_EQ(ws.Params.Value[ParamIndex(1, 0)], 60375);
    EXPECT_EQ(ws.Params.Value[ParamIndex(6, 1)], 0);  // swept: keeps its stored value
}

// The results differ by 800, which matches the stored T4 of 1000 against 200, the midpoint of the
// 100 to 300 sweep.
TEST(ParamForm, Mess1DauerTakesTheLongerSineWithSweptTimesAtMidRange) {
    struct Case {
        int XKind;
        double Expected;
    };
    for (const Case c : {Case{engine::Frequency, 1076}, Case{engine::T4Pause, 276}}) {
        Workspace ws;
        ws.XWasBinIch = c.XKind;
        ws.XStart = 100;
        ws.XStep = 100;
        ws.XStop = 300;
        // 1024000 is 1024 Hz, exactly 500 steps of 2.048 Hz.
        if (c.XKind == engine::Frequency) {
            ws.XStart = 1024000;
            ws.XStep = 1024000;
            ws.XStop = 2048000;
        }
        ParamForm form = Filled(ws);
        ScriptedPrompts none;
        ASSERT_TRUE(form.FormCloseQuery(none));
        form.WriteBack(ws);
        EXPECT_EQ(ws.Mess1Dauer, c.Expected);
    }
}

TEST(ParamForm, EnterRedrawsAndIsSwallowedOtherKeysPass) {
    ParamForm form;
    // Key 13 is Enter. The handler asks for a redraw and zeroes the key so it goes no further,
    // while other keys pass unchanged. T1S2Exit is expected to return what it is given.
    char enter = 13, digit = '7';
    EXPECT_TRUE(form.StartXKeyPress(enter));
    EXPECT_EQ(enter, 0);
    EXPECT_FALSE(form.StartXKeyPress(digit));
    EXPECT_EQ(digit, '7');
    EXPECT_TRUE(form.T1S2Exit(true));
    EXPECT_FALSE(form.T1S2Exit(false));
}

TEST(ParamForm, EditParametersFillsShowsUntilValidAndWritesBack) {
    // The view's loop: the user edits, tries to close, corrects, closes.
    struct Script final : ParamDialogShow {
        std::function<void(ParamForm&)> Edit;
        void ShowModal(ParamForm& form) override { Edit(form); }
    } show;
    Workspace ws;
    ScriptedPrompts ask;
    ask.ExpectMessage("Achtung", Invalid("T2 von Sinus 2", "50-5000"));
    show.Edit = [&](ParamForm& form) {
        form.Field(T2S2) = "20";
        EXPECT_FALSE(form.FormCloseQuery(ask));
        form.Field(T2S2) = "100";
        EXPECT_TRUE(form.FormCloseQuery(ask));
    };
    ws.XWasBinIch = 9;  // from a damaged file: the list shows its default choice
    ws.XStart = ws.XStep = 100;
    ws.XStop = 300;
    ParamForm form;
    EditParameters(ws, form, show, ask);
    // T2 of sine 2 is a time, so 100 is stored as typed.
    EXPECT_EQ(ws.Params.Value[ParamIndex(4, 1)], 100);
    EXPECT_EQ(ws.XWasBinIch, engine::Frequency);
}

}  // namespace
}  // namespace kmx::params
