/*
 * Tests the form behind speaker calibration. Opened fills its text fields from saved settings, a
 * port list, a physical capture count, the sample rate and the output level limit. Saved reads the
 * fields back into settings, and Sweep or MicFullScale check them, naming the first wrong field.
 * Begin, Add and End follow a sweep and report progress, building the correction table only from a
 * finished run. Every test starts from Opened, so Fill always runs before fields are read or a
 * sweep is begun.
 */
#include "calibration/speaker_form.h"

#include <gtest/gtest.h>

#include "support/recording_canvas.h"

namespace kmx::calibration {
namespace {

using testing::RecordingCanvas;

// Two physical capture ports followed by one other port. The default microphone is the second
// physical port if there are two, the first if there is one, and empty if there are none.
const std::vector<std::string> Ports = {"system:capture_1", "system:capture_2", "other:out"};

// Fills a form at 96 kHz with 120 dB as the output limit; the level check in the next test
// compares against that limit.
SpeakerCalibrationForm Opened(SpeakerCalibrationSettings saved = {}, std::size_t physical = 2) {
    SpeakerCalibrationForm form;
    form.Fill(saved, Ports, physical, 96000, 120);
    return form;
}

TEST(SpeakerForm, OpensOnTheSecondPhysicalCaptureAndTheRemembered) {
    SpeakerCalibrationForm form = Opened();
    EXPECT_EQ(form.Field(SpeakerField::MicPort), "system:capture_2");
    EXPECT_EQ(Opened({}, 1).Field(SpeakerField::MicPort), "system:capture_1");
    EXPECT_EQ(Opened({}, 0).Field(SpeakerField::MicPort), "");
    EXPECT_EQ(form.Field(SpeakerField::FromHz), "1000");
    // A "bis" left unset shows the rate's limit: 0.45 × 96000 = 43200.
    EXPECT_EQ(form.Field(SpeakerField::ToHz), "43200");  // 0.45 x 96 kHz
    EXPECT_EQ(form.Field(SpeakerField::CalibratorDb), "94");
    EXPECT_EQ(form.Field(SpeakerField::MicFullScaleDb), "");  // not known yet

    // What was typed is remembered; "bis" at the rate's limit as the rule, not the number.
    form.Field(SpeakerField::MicPort) = "other:out";
    // Typed fields are kept as text until Saved parses them.
    form.Field(SpeakerField::MicFullScaleDb) = "127.5";
    form.Field(SpeakerField::PerOctave) = "24";
    form.Sine = 2;
    form.UseCalibrator = false;
    const SpeakerCalibrationSettings saved = form.Saved({});
    EXPECT_EQ(saved.MicPort, "other:out");
    EXPECT_EQ(saved.MicFullScaleDb, 127.5);
    EXPECT_EQ(saved.Sweep.PerOctave, 24);
    EXPECT_EQ(saved.Sweep.ToHz, 0.0);
    EXPECT_EQ(saved.Sine, 2);
    EXPECT_FALSE(saved.UseCalibrator);
    const SpeakerCalibrationForm again = Opened(saved);
    EXPECT_EQ(again.Field(SpeakerField::MicPort), "other:out");
    // A stored full scale comes back formatted with two decimals.
    EXPECT_EQ(again.Field(SpeakerField::MicFullScaleDb), "127.50");
    EXPECT_EQ(again.Sine, 2);
}

// Each case makes one field wrong on a fresh form and expects Sweep to name exactly that field.
// The message is matched by prefix, since rfind at position 0 returns 0 only when the message
// starts with the text.
TEST(SpeakerForm, TheFirstWrongFieldIsNamedWithItsMessage) {
    struct Case {
        SpeakerField Field;
        const char* Text;
        SpeakerField Named;
        const char* Starts;
    } cases[] = {
        {SpeakerField::FromHz, "1k", SpeakerField::FromHz, "von: \"1k\" ist keine Zahl."},
        {SpeakerField::FromHz, "50000", SpeakerField::FromHz, "Die Startfrequenz 50000 Hz"},
        {SpeakerField::ToHz, "48000", SpeakerField::ToHz, "Die Endfrequenz 48000 Hz"},
        {SpeakerField::PerOctave, "12.5", SpeakerField::PerOctave, "Punkte pro Oktave: 1 bis 96."},
        {SpeakerField::PerOctave, "96", SpeakerField::PerOctave, "Der Durchlauf hätte mehr"},
        {SpeakerField::LevelDb, "130", SpeakerField::LevelDb, "Der Pegel 130.0 dB"},
        {SpeakerField::ToneMs, "30", SpeakerField::ToneMs, "Die Tondauer muss"},
        {SpeakerField::MicPort, "", SpeakerField::MicPort, "Bitte den Eingang des Mikrofons"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Starts);
        SpeakerCalibrationForm form = Opened();
        form.Field(SpeakerField::FromHz) = "1000";
        // From 100 Hz to 43200 Hz is about 8.75 octaves; at 96 points per octave that is roughly
        // 840 points, well over the 501 limit.
        if (c.Field == SpeakerField::PerOctave && std::string(c.Text) == "96")
            form.Field(SpeakerField::FromHz) = "100";
        form.Field(c.Field) = c.Text;
        // PauseMs is never the expected field, so the check on error.Field proves that Sweep
        // overwrote it.
        SpeakerFieldError error{SpeakerField::PauseMs, {}};
        EXPECT_FALSE(form.Sweep(&error));
        EXPECT_EQ(error.Field, c.Named);
        EXPECT_EQ(error.Message.German().rfind(c.Starts, 0), 0u) << error.Message;
    }
    SpeakerCalibrationForm form = Opened();
    // A valid form accepts a null error pointer.
    EXPECT_TRUE(form.Sweep(nullptr));
    SpeakerFieldError error{SpeakerField::PauseMs, {}};
    // MicFullScale fails because the full-scale field is still empty.
    EXPECT_FALSE(form.MicFullScale(&error));
    EXPECT_EQ(error.Field, SpeakerField::MicFullScaleDb);
    // A sample rate of 0 yields the no-server message instead of a message about any field.
    form.SampleRate = 0;  // no server
    EXPECT_FALSE(form.Sweep(&error));
    EXPECT_EQ(error.Message.German(), "Kein JACK-Server antwortet.");
}

// Builds a sweep point with only frequency, measured level and the marked flag set.
SweepPoint Point(double f, double db, bool marked = false) {
    SweepPoint p;
    p.FrequencyHz = f;
    p.MeasuredDb = db;
    p.Marked = marked;
    return p;
}

TEST(SpeakerForm, ProgressTheTableAtTheEndAndTheOldTableKeptOnAStop) {
    SpeakerCalibrationForm form = Opened();
    SweepSettings s;
    s.ToHz = 8000;
    s.PerOctave = 1;  // 4 tones of 250 ms
    form.Begin(s, false);
    form.Add(Point(1000, 72), 4);
    // With one tone of four done, progress is 1/4 and three tones of 250 ms remain, 0.75 s, which
    // the text shows as 1 s.
    EXPECT_DOUBLE_EQ(form.Progress(), 0.25);
    EXPECT_DOUBLE_EQ(form.SecondsLeft(), 0.75);
    EXPECT_EQ(form.ProgressText().German(), "1 von 4 Frequenzen, noch 1 s");

    SweepResult done;
    // The nominal level is 70 dB, so the correction is the nominal minus the reading: 1000 Hz
    // reads 72 (-2) and 4000 Hz reads 66 (+4). The marked 2000 Hz point takes its value from these
    // neighbours instead of its own reading.
    done.Points = {Point(1000, 72), Point(2000, 70, true), Point(4000, 66), Point(8000, 71)};
    const Text said = form.End(done);
    ASSERT_TRUE(form.Result());
    EXPECT_EQ(form.Result()->CalibCount, 4);
    EXPECT_DOUBLE_EQ(form.Result()->CalibDelta[0], -2.0);
    EXPECT_DOUBLE_EQ(form.Result()->CalibDelta[1], 1.0);  // halfway between -2 and +4
    // The message at the end names the marked frequency.
    EXPECT_NE(said.German().find("bei 2000 Hz"), std::string::npos);

    // A sweep stopped keeps its points for the plot and the table of the last finished one.
    form.Begin(s, false);
    SweepResult stopped;
    stopped.How = SweepResult::End::Stopped;
    stopped.Points = {Point(1000, 60)};
    stopped.Message = "angehalten";
    // End returns the stopped run's message, and Points then holds only that run's point. Result
    // still holds the table of the previous finished sweep.
    EXPECT_EQ(form.End(stopped).German(), "angehalten");
    EXPECT_EQ(form.Points().size(), 1u);
    EXPECT_DOUBLE_EQ(form.Result()->CalibDelta[0], -2.0);

    // Verify names what is not flat.
    form.Begin(s, true);
    SweepResult check;
    check.Points = {Point(1000, 70.4), Point(2000, 71.5)};
    EXPECT_EQ(form.End(check).German(), "Nicht eben innerhalb ±1 dB bei 2000 Hz.");
}

// Every drawn operation must stay inside the w × h box, even for a point at -300 dB. Exactly one
// fill may use the marked colour, the one for the marked 40 kHz point.
TEST(SpeakerForm, ThePlotStaysInItsBoxAndMarksWhatIsNotTrusted) {
    SpeakerCalibrationForm form = Opened();
    SweepSettings s;
    s.ToHz = 40000;
    form.Begin(s, false);
    form.Add(Point(1000, 75), 65);
    form.Add(Point(2000, 62), 65);
    form.Add(Point(40000, -300, true), 65);  // a microphone unplugged reads nothing
    RecordingCanvas canvas;
    const int w = 400, h = 200;
    form.DrawSweepPlot(canvas, w, h);
    int red = 0;
    for (const auto& op : canvas.Ops) {
        EXPECT_GE(std::min(op.X1, op.X2), 0) << op;
        EXPECT_LE(std::max(op.X1, op.X2), w) << op;
        EXPECT_GE(std::min(op.Y1, op.Y2), 0) << op;
        EXPECT_LE(std::max(op.Y1, op.Y2), h) << op;
        if (op.What == RecordingCanvas::Kind::Fill && op.Colour == MarkedColour) ++red;
    }
    EXPECT_EQ(red, 1);
    // The nominal line is green and level; the octave labels are there.
    bool nominal = false;
    // The nominal line is recognised by its colour and by having equal start and end heights.
    for (const auto& op : canvas.Lines())
        if (op.Colour == NominalColour && op.Y1 == op.Y2) nominal = true;
    EXPECT_TRUE(nominal);
    for (const char* label : {"1k", "2k", "4k", "8k", "16k", "32k"})
        EXPECT_NE(canvas.FindText(label), nullptr) << label;
}

}  // namespace
}  // namespace kmx::calibration
