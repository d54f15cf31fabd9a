/*
 * Covers the audio settings form. Fill turns AudioSettings into text fields and takes its port
 * lists from the audio interface, Validate reports the first wrong field in a German box, and
 * WriteBack turns the fields back into settings. FollowFields restarts the live monitor through
 * the interface only when the parsed settings change, follows a port field only once it has
 * settled for PortSettleMs, and keeps the last good settings while a field is invalid. Also
 * covered are SaneAudioSettings and the helpers that place the live trace, its scales and the
 * draggable threshold line.
 */
#include "engine/audio_settings_form.h"

#include <gtest/gtest.h>

#include <array>
#include <limits>
#include <string>
#include <vector>

#include "support/fake_audio_interface.h"
#include "support/scripted_prompts.h"

namespace kmx::engine {
namespace {

using testing::FakeAudioInterface;
using testing::ScriptedPrompts;
using Fields = std::array<std::string, AudioFieldCount>;

// Fills the first seven AudioSettings members in declaration order, from the output ports to the
// monitor port; any other member keeps its default.
AudioSettings Settings(std::vector<std::string> out, std::string in, double threshold,
                       double deadMs, double delayMs, double fullScaleDb, std::string monitor) {
    return {std::move(out), std::move(in), threshold,         deadMs,
            delayMs,        fullScaleDb,   std::move(monitor)};
}

TEST(AudioSettingsForm, ShowsTheSettingsAndGivesThemBackUnchanged) {
    struct Case {
        const char* What;
        AudioSettings Given;
        Fields Shown;
    };
    // The fields run sine 1 port, sine 2 port, input port, threshold, dead time, delay, full scale
    // and monitor, then volts and gain, so the shorter lists leave those last two empty. A
    // threshold is shown with its sign and numbers in their shortest form, and a single output
    // port fills both sine fields.
    const Case cases[] = {
        {"the defaults: empty ports, a rising half-scale threshold",
         AudioSettings{},
         {"", "", "", "+0.5", "1", "0", "120", ""}},
        {"two tones on two ports, a falling threshold, monitor on",
         Settings({"system:playback_3", "system:playback_4"}, "system:capture_2", -0.25, 0.5, 2.75,
                  110.5, "system:playback_1"),
         {"system:playback_3", "system:playback_4", "system:capture_2", "-0.25", "0.5", "2.75",
          "110.5", "system:playback_1"}},
        {"one port plays both tones mixed",
         Settings({"Built-in Audio:playback_FL"}, "", 1.0, 0.01, 0.0, 0.0, ""),
         {"Built-in Audio:playback_FL", "Built-in Audio:playback_FL", "", "+1", "0.01", "0", "0",
          ""}},
        {"recording off, the input's volts and the amplifier's gain known",
         [] {
             // RecordSignal has no text field, yet the round trip below must still give it back as
             // false.
             AudioSettings s;
             s.RecordSignal = false;
             s.VoltsAtFullScale = 2.5;
             s.AmplifierGain = 1000.0;
             return s;
         }(),
         {"", "", "", "+0.5", "1", "0", "120", "", "2.5", "1000"}},
    };
    FakeAudioInterface audio;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        AudioSettingsForm form;
        form.Fill(c.Given, audio);
        // Both port lists are the interface's own, whatever ports the settings name.
        EXPECT_EQ(form.Fields, c.Shown);
        EXPECT_EQ(form.PlaybackPorts, audio.Playback);
        EXPECT_EQ(form.CapturePorts, audio.Capture);
        ScriptedPrompts prompts;
        // No message is scripted, so valid fields must pass without a box.
        EXPECT_EQ(form.Validate(prompts), std::nullopt);
        AudioSettings back;
        back.FullScaleDb = 99.0;  // every field is written back, none kept
        form.WriteBack(back);
        EXPECT_EQ(back, c.Given);
    }
}

// Each case types into one field of the default form. The dead-time minimum is one sample at 192
// kHz, 1 / 192000 s = 0.00521 ms, shown as 0.0052, so 0.005 fails and 0.0053 passes. A threshold
// accepts surrounding blanks and exponent form, but not a comma or a 0 of either sign. The limits
// 1000 ms and -1 are allowed, and a blank volts or gain field means not known.
TEST(AudioSettingsForm, ReportsTheFirstWrongFieldOnOk) {
    const std::string outputs =
        "Bitte für Sinus 1 und Sinus 2 je einen Ausgang angeben oder beide Felder leer lassen!";
    const std::string threshold =
        "Schwelle ungültig! Erlaubt ist eine Zahl von -1 bis 1 außer 0 (das Vorzeichen gibt die "
        "Richtung an).";
    const std::string deadTime = "Totzeit ungültig! Erlaubt sind 0 bis 1000 ms.";
    const std::string delay = "Zusätzliche Verzögerung ungültig! Erlaubt sind 0 bis 1000 ms.";
    const std::string fullScale = "Pegel bei Vollaussteuerung ungültig! Erlaubt sind 0 bis 250 dB.";
    const std::string monitor =
        "Der Monitor-Ausgang darf keiner der Ausgänge für Sinus 1 und Sinus 2 sein!";
    const std::string volts =
        "Volt bei Vollaussteuerung ungültig! Erlaubt ist eine Zahl über 0 bis 100, oder nichts.";
    const std::string gain =
        "Verstärkung ungültig! Erlaubt ist eine Zahl über 0 bis 10000000, oder nichts.";
    struct Case {
        AudioField Field;
        const char* Typed;
        std::optional<AudioField> Wrong;
        std::string Message;
    };
    // With only one sine port filled, the other, empty sine field is the one reported.
    const Case cases[] = {
        {AudioField::Threshold, "0", AudioField::Threshold, threshold},
        {AudioField::Threshold, "-0", AudioField::Threshold, threshold},
        {AudioField::Threshold, "1.01", AudioField::Threshold, threshold},
        {AudioField::Threshold, "-1.5", AudioField::Threshold, threshold},
        {AudioField::Threshold, "0,5", AudioField::Threshold, threshold},
        {AudioField::Threshold, "", AudioField::Threshold, threshold},
        {AudioField::Threshold, "nan", AudioField::Threshold, threshold},
        {AudioField::Threshold, " -1 ", std::nullopt, ""},
        {AudioField::Threshold, "1e-3", std::nullopt, ""},
        {AudioField::DeadTimeMs, "-0.1", AudioField::DeadTimeMs, deadTime},
        {AudioField::DeadTimeMs, "1000.5", AudioField::DeadTimeMs, deadTime},
        {AudioField::DeadTimeMs, "0", AudioField::DeadTimeMs,
         "Die Totzeit ist kürzer als ein Abtastwert! Sie muss mindestens 0.0052 ms sein (ein "
         "Abtastwert bei 192 kHz)."},
        {AudioField::DeadTimeMs, "0.005", AudioField::DeadTimeMs,
         "Die Totzeit ist kürzer als ein Abtastwert! Sie muss mindestens 0.0052 ms sein (ein "
         "Abtastwert bei 192 kHz)."},
        {AudioField::DeadTimeMs, "0.0053", std::nullopt, ""},
        {AudioField::ExtraDelayMs, "-3", AudioField::ExtraDelayMs, delay},
        {AudioField::ExtraDelayMs, "2 ms", AudioField::ExtraDelayMs, delay},
        {AudioField::ExtraDelayMs, "1000", std::nullopt, ""},
        {AudioField::FullScaleDb, "300", AudioField::FullScaleDb, fullScale},
        {AudioField::FullScaleDb, "-1", AudioField::FullScaleDb, fullScale},
        {AudioField::FullScaleDb, "inf", AudioField::FullScaleDb, fullScale},
        {AudioField::Sine1Port, "system:playback_1", AudioField::Sine2Port, outputs},
        {AudioField::Sine2Port, "system:playback_1", AudioField::Sine1Port, outputs},
        {AudioField::Sine2Port, "  ", std::nullopt, ""},  // blanks are an empty field
        {AudioField::MonitorPort, "system:playback_9", std::nullopt, ""},
        {AudioField::VoltsFullScale, "0", AudioField::VoltsFullScale, volts},
        {AudioField::VoltsFullScale, "101", AudioField::VoltsFullScale, volts},
        {AudioField::VoltsFullScale, "2,5", AudioField::VoltsFullScale, volts},
        {AudioField::VoltsFullScale, " 2.5 ", std::nullopt, ""},
        {AudioField::AmplifierGain, "-10", AudioField::AmplifierGain, gain},
        {AudioField::AmplifierGain, "1e8", AudioField::AmplifierGain, gain},
        {AudioField::AmplifierGain, " ", std::nullopt, ""},  // not known
    };
    FakeAudioInterface audio;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Typed);
        AudioSettingsForm form;
        form.Fill(AudioSettings{}, audio);
        // Field gives the text of one field to write over, as typing would.
        form.Field(c.Field) = c.Typed;
        ScriptedPrompts prompts;
        // A box is scripted only for a wrong case, carrying the message for the field reported.
        if (c.Wrong) prompts.ExpectMessage("Achtung", c.Message);
        EXPECT_EQ(form.Validate(prompts), c.Wrong);
    }

    // The monitor on a port a tone plays on; the first wrong field is the one reported.
    AudioSettingsForm form;
    // The monitor port " a:2 " matches sine 2's port once its blanks are trimmed.
    form.Fill(Settings({"a:1", "a:2"}, "", 0.5, 1, 0, 120, " a:2 "), audio);
    ScriptedPrompts prompts;
    prompts.ExpectMessage("Achtung", monitor);
    EXPECT_EQ(form.Validate(prompts), AudioField::MonitorPort);
    // With the dead time wrong as well, the dead time is reported instead, so it is checked before
    // the monitor port.
    form.Field(AudioField::DeadTimeMs) = "x";
    prompts.ExpectMessage("Achtung", deadTime);
    EXPECT_EQ(form.Validate(prompts), AudioField::DeadTimeMs);
}

TEST(AudioSettingsForm, TheMonitorFollowsTheFieldsWhileTheyNameGoodSettings) {
    FakeAudioInterface audio;
    AudioSettingsForm form;
    form.Fill(AudioSettings{}, audio);
    // The first follow starts the monitor with the parsed fields, here the unchanged defaults.
    form.FollowFields(audio);
    ASSERT_EQ(audio.Starts.size(), 1u);
    EXPECT_EQ(audio.Starts.back(), AudioSettings{});
    form.FollowFields(audio);  // nothing changed: not started again
    // Compared as a parsed value, "+0.50" equals the running 0.5 and starts nothing.
    form.Field(AudioField::Threshold) = "+0.50";
    form.FollowFields(audio);  // the same value written otherwise
    EXPECT_EQ(audio.Starts.size(), 1u);

    form.Field(AudioField::Threshold) = "-";  // on the way to "-0.3": keeps the last good ones
    form.FollowFields(audio);
    EXPECT_EQ(audio.Starts.size(), 1u);
    EXPECT_EQ(form.ThresholdLine(), 0.5);
    form.Field(AudioField::Threshold) = "-0.3";
    EXPECT_EQ(form.ThresholdLine(), -0.3);  // drawn as typed, before the monitor follows
    form.Field(AudioField::MonitorPort) = "system:playback_3";
    // Called without a time, the port change is followed at once together with the new threshold,
    // giving the second start.
    form.FollowFields(audio);
    ASSERT_EQ(audio.Starts.size(), 2u);
    EXPECT_EQ(audio.Starts.back().SpikeThreshold, -0.3);
    EXPECT_EQ(audio.Starts.back().MonitorPort, "system:playback_3");
    EXPECT_EQ(form.MonitorProblem.German(), "");

    // Refusal makes the fake refuse the next start with this text, which the form then shows as
    // MonitorProblem.
    audio.Refusal = "Port system:capture_7 gibt es nicht";
    form.Field(AudioField::InputPort) = "system:capture_7";
    form.FollowFields(audio);
    EXPECT_EQ(form.MonitorProblem.German(), audio.Refusal);
    form.FollowFields(audio);  // a refused start is not repeated on every edit
    // The refused start still counts, making three starts in all.
    EXPECT_EQ(audio.Starts.size(), 3u);

    // Stopping twice stops the interface once; the second call stops nothing.
    form.StopMonitor(audio);
    form.StopMonitor(audio);
    EXPECT_EQ(audio.Stops, 1);
}

// A port name typed letter by letter reopens the monitor once, when the typing has stopped; the
// threshold typed meanwhile is followed at once.
TEST(AudioSettingsForm, APortBeingTypedIsFollowedOnceItHasSettled) {
    FakeAudioInterface audio;
    AudioSettingsForm form;
    form.Fill(AudioSettings{}, audio);
    // Times are in ms; the start at 0 makes the defaults the running settings.
    form.FollowFields(audio, 0.0);
    ASSERT_EQ(audio.Starts.size(), 1u);
    double now = 1000.0;
    // Five edits 80 ms apart leave now at 1400, and the settle time counts from that last edit.
    for (const char* typed : {"s", "sy", "system:", "system:capture_", "system:capture_2"}) {
        form.Field(AudioField::InputPort) = typed;
        form.FollowFields(audio, now += 80.0);
    }
    // One ms short of PortSettleMs after the last edit nothing starts; at exactly PortSettleMs the
    // finished port name is started, once.
    form.FollowFields(audio, now + AudioSettingsForm::PortSettleMs - 1.0);
    EXPECT_EQ(audio.Starts.size(), 1u);
    form.FollowFields(audio, now + AudioSettingsForm::PortSettleMs);
    ASSERT_EQ(audio.Starts.size(), 2u);
    EXPECT_EQ(audio.Starts.back().InputPort, "system:capture_2");

    form.Field(AudioField::Threshold) = "0.25";
    // At 2400, with the port unchanged, a threshold edit starts the monitor at once.
    form.FollowFields(audio, now += 1000.0);
    ASSERT_EQ(audio.Starts.size(), 3u);
    EXPECT_EQ(audio.Starts.back().SpikeThreshold, 0.25);
}

TEST(AudioSettingsForm, WithoutAServerItSaysSoAndStartsNoMonitor) {
    FakeAudioInterface audio;
    // Answers false makes the fake report to Fill that no server answers.
    audio.Answers = false;
    AudioSettingsForm form;
    form.Fill(Settings({"a:1"}, "b:1", 0.5, 1, 0, 120, ""), audio);
    EXPECT_FALSE(form.ServerAnswers);
    form.Field(AudioField::Threshold) = "0";
    // Without a server, even the last good threshold draws no line.
    EXPECT_EQ(form.ThresholdLine(), std::nullopt);
    // No port lists are read, yet the given settings still fill the fields, the one output in both
    // sine fields.
    EXPECT_TRUE(form.PlaybackPorts.empty());
    EXPECT_EQ(form.Field(AudioField::Sine2Port), "a:1");  // the settings are still shown
    form.FollowFields(audio);
    form.StopMonitor(audio);
    // Neither following nor stopping reaches the interface.
    EXPECT_TRUE(audio.Starts.empty());
    EXPECT_EQ(audio.Stops, 0);
    EXPECT_EQ(form.MonitorProblem.German(), "Kein JACK-Server antwortet.");
}

// Values on their limits, -1, 1000 ms, 0 ms and 250 dB, pass unchanged. A zero threshold, a
// negative dead time, a NaN delay and 251 dB each fall back to the default, while the ports stay
// as given.
TEST(SaneAudioSettings, PutsNumbersOutsideTheirLimitsBackToTheirDefaults) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const AudioSettings defaults;
    const AudioSettings good = Settings({"a:1"}, "b:1", -1.0, 1000.0, 0.0, 250.0, "c:1");
    EXPECT_EQ(SaneAudioSettings(good), good);
    const AudioSettings bad = Settings({"a:1"}, "b:1", 0.0, -1.0, nan, 251.0, "c:1");
    EXPECT_EQ(SaneAudioSettings(bad),
              Settings({"a:1"}, "b:1", defaults.SpikeThreshold, defaults.DeadTimeMs,
                       defaults.ExtraDelayMs, defaults.FullScaleDb, "c:1"));
    // A threshold of 2, beyond 1, becomes the default 0.5.
    EXPECT_EQ(SaneAudioSettings(Settings({}, "", 2.0, 0, 0, 120, "")).SpikeThreshold, 0.5);
}

TEST(AudioTrace, RowsAndRateText) {
    // TraceRow maps +1 to row 0 and -1 to the last row, height - 1, so on 101 rows 0 lands at 50
    // and 0.5 at 25. Values beyond 1 either way stay on the edge, and a height of 0 or 1 gives row
    // 0.
    const std::tuple<double, int, int> rows[] = {
        {1.0, 101, 0}, {-1.0, 101, 100}, {0.0, 101, 50}, {0.5, 101, 25},
        {3.0, 101, 0}, {-7.0, 101, 100}, {0.0, 1, 0},    {0.0, 0, 0},
    };
    for (const auto& [value, height, row] : rows)
        EXPECT_EQ(TraceRow(value, height), row) << value << " on " << height;
    // The spike rate is shown as a whole number, 12.4 as 12, and never below 0.
    EXPECT_EQ(SpikeRateText(12.4).German(), "Spikes/s: 12");
    EXPECT_EQ(SpikeRateText(0.0).German(), "Spikes/s: 0");
    EXPECT_EQ(SpikeRateText(-1.0).German(), "Spikes/s: 0");
}

TEST(AudioSettingsForm, TheLiveTracesScalesAndItsDraggedThreshold) {
    // 400 x 150 pixels, scale texts 30 pixels wide and 12 high.
    const TraceLayout area = TraceArea(400, 150, 30, 12);
    // Right - Left = 358 and Bottom - Top = 122, so the middle row is Top + 61.
    EXPECT_EQ(area.Left, 38);
    EXPECT_EQ(area.Top, 8);
    EXPECT_EQ(area.Right, 396);
    EXPECT_EQ(area.Bottom, 130);  // room for the time labels below
    EXPECT_EQ(TraceRowIn(area, 1.0), area.Top);
    EXPECT_EQ(TraceRowIn(area, -1.0), area.Bottom);
    EXPECT_EQ(TraceRowIn(area, 3.0), area.Top);  // beyond full scale: on the edge

    std::vector<std::string> labels;
    for (const auto& tick : TraceScaleTicks(area)) labels.push_back(tick.Label);
    EXPECT_EQ(labels, (std::vector<std::string>{"+1", "+0.5", "0", "-0.5", "-1"}));
    // 358 columns of 1 ms: a tick every 100 ms from now (the right edge) back.
    const auto time = TraceTimeTicks(area);
    // Ticks at 0, -100, -200 and -300 ms fit; -400 would fall left of the 358 columns.
    ASSERT_EQ(time.size(), 4u);
    EXPECT_EQ(time[0].Pos, area.Right);
    EXPECT_EQ(time[0].Label, "0");
    EXPECT_EQ(time[3].Pos, area.Right - 300);
    EXPECT_EQ(time[3].Label, "-300");
    EXPECT_TRUE(TraceTimeTicks(TraceArea(10, 10, 30, 12)).empty());  // no room: no plot

    // A row read as a threshold, to three decimals, never 0; the line taken within its grip.
    EXPECT_EQ(TraceThresholdAt(area, area.Top), 1.0);
    EXPECT_EQ(TraceThresholdAt(area, area.Bottom + 50), -1.0);
    EXPECT_EQ(TraceThresholdAt(area, area.Top + 61), 0.001);  // the middle row: its side's least
    // Row Top + 30 reads 1 - 30 / 61 = 0.5082, rounded to 0.508.
    EXPECT_EQ(TraceThresholdAt(area, area.Top + 30), 0.508);
    const int line = TraceRowIn(area, 0.5);
    // The grip is inclusive: a point TraceGrip rows below the line still catches it, and one row
    // more does not.
    EXPECT_TRUE(OnTraceThreshold(area, 0.5, 200, line + TraceGrip));
    EXPECT_FALSE(OnTraceThreshold(area, 0.5, 200, line + TraceGrip + 1));
    EXPECT_FALSE(OnTraceThreshold(area, 0.5, 10, line));  // on the scale, not the plot

    // Dragged, the field holds the value as typed, and the settings take it.
    FakeAudioInterface audio;
    AudioSettingsForm form;
    form.Fill(AudioSettings{}, audio);
    // A dragged value is kept to three decimals, and a positive one is written with a plus sign
    // and without trailing zeros.
    form.DragThreshold(-0.12345);
    EXPECT_EQ(form.Field(AudioField::Threshold), "-0.123");
    form.DragThreshold(0.25);
    EXPECT_EQ(form.Field(AudioField::Threshold), "+0.25");
    EXPECT_EQ(form.ThresholdLine(), 0.25);
    // Parsed gives the settings the fields name, here holding the dragged threshold.
    ASSERT_TRUE(form.Parsed());
    EXPECT_EQ(form.Parsed()->SpikeThreshold, 0.25);
}

}  // namespace
}  // namespace kmx::engine
