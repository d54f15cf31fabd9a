/*
 * Backs the audio settings dialog. Fill writes AudioSettings into field texts, Parsed reads and
 * checks them back, and Validate and WriteBack build on Parsed. A live monitor of the input
 * follows the fields while they are edited. The form keeps the settings the monitor runs with
 * (Monitored) and, for a port change, a pending candidate with its start time, so Follow restarts
 * the monitor only after the change has held. The free helpers map values to rows of the trace
 * area and back, so the threshold line can be drawn, hit and dragged. SaneAudioSettings repairs
 * stored settings with the same checks the dialog uses.
 */
#include "engine/audio_settings_form.h"

#include <algorithm>
#include <cmath>

#include "common/number_text.h"

namespace kmx::engine {

namespace {

inline constexpr TextSource OutputPairMessage =
    KMX_TR("AudioSettings",
           "Bitte für Sinus 1 und Sinus 2 je einen Ausgang angeben oder beide Felder leer lassen!");
inline constexpr TextSource ThresholdMessage =
    KMX_TR("AudioSettings",
           "Schwelle ungültig! Erlaubt ist eine Zahl von -1 bis 1 außer 0 (das Vorzeichen gibt die "
           "Richtung an).");
inline constexpr TextSource DeadTimeMessage =
    KMX_TR("AudioSettings", "Totzeit ungültig! Erlaubt sind %1 bis %2 ms.");
inline constexpr TextSource ExtraDelayMessage =
    KMX_TR("AudioSettings", "Zusätzliche Verzögerung ungültig! Erlaubt sind %1 bis %2 ms.");
inline constexpr TextSource FullScaleMessage =
    KMX_TR("AudioSettings", "Pegel bei Vollaussteuerung ungültig! Erlaubt sind %1 bis %2 dB.");
inline constexpr TextSource MonitorMessage = KMX_TR(
    "AudioSettings", "Der Monitor-Ausgang darf keiner der Ausgänge für Sinus 1 und Sinus 2 sein!");
inline constexpr TextSource VoltsMessage =
    KMX_TR("AudioSettings",
           "Volt bei Vollaussteuerung ungültig! Erlaubt ist eine Zahl über 0 bis %1, oder nichts.");
inline constexpr TextSource GainMessage = KMX_TR(
    "AudioSettings", "Verstärkung ungültig! Erlaubt ist eine Zahl über 0 bis %1, oder nichts.");
inline constexpr TextSource NoServerMessage =
    KMX_TR("AudioSettings", "Kein JACK-Server antwortet.");

std::string Trimmed(const std::string& text) {
    // Only spaces and tabs are removed.
    const auto blank = [](char c) { return c == ' ' || c == '\t'; };
    const auto first = std::find_if_not(text.begin(), text.end(), blank);
    const auto last = std::find_if_not(text.rbegin(), text.rend(), blank).base();
    // An all-blank text leaves first at or past last and gives an empty string.
    return first < last ? std::string(first, last) : std::string();
}

bool ThresholdOk(double v) {
    // Zero is refused because its sign would give no polarity; the bounds of ±1 are full scale.
    return std::isfinite(v) && v != 0.0 && std::fabs(v) <= 1.0;
}
bool TimeOk(double v) {
    return std::isfinite(v) && v >= 0.0 && v <= MaxAudioTimeMs;
}
bool FullScaleOk(double v) {
    return std::isfinite(v) && v >= MinFullScaleDb && v <= MaxFullScaleDb;
}

bool VoltsOk(double v) {
    return std::isfinite(v) && v > 0.0 && v <= MaxVoltsAtFullScale;
}
bool GainOk(double v) {
    return std::isfinite(v) && v > 0.0 && v <= MaxAmplifierGain;
}
// 0 is "not known": an empty field.
std::string KnownText(double v) {
    return v > 0.0 ? FloatToDotStr(v) : std::string();
}

// Positive thresholds show their sign: it is the polarity.
std::string ThresholdText(double v) {
    return v > 0.0 ? "+" + FloatToDotStr(v) : FloatToDotStr(v);
}

}  // namespace

// Each bad value is replaced on its own and the rest are kept. The threshold, dead time, delay and
// level fall back to their defaults, while volts and gain fall back to 0, meaning not known. A
// dead time that passes TimeOk is still replaced when it is below MinDeadTimeMs. Ports and
// RecordSignal pass through unchanged.
AudioSettings SaneAudioSettings(AudioSettings settings) {
    const AudioSettings defaults;
    if (!ThresholdOk(settings.SpikeThreshold)) settings.SpikeThreshold = defaults.SpikeThreshold;
    if (!TimeOk(settings.DeadTimeMs) || settings.DeadTimeMs < MinDeadTimeMs)
        settings.DeadTimeMs = defaults.DeadTimeMs;
    if (!TimeOk(settings.ExtraDelayMs)) settings.ExtraDelayMs = defaults.ExtraDelayMs;
    if (!FullScaleOk(settings.FullScaleDb)) settings.FullScaleDb = defaults.FullScaleDb;
    if (!VoltsOk(settings.VoltsAtFullScale)) settings.VoltsAtFullScale = 0.0;
    if (!GainOk(settings.AmplifierGain)) settings.AmplifierGain = 0.0;
    return settings;
}

Text SpikeRateText(double spikesPerSecond) {
    // NaN, infinity and negative rates show as 0, written with no decimals.
    const double shown = std::isfinite(spikesPerSecond) ? std::max(0.0, spikesPerSecond) : 0.0;
    return KMX_TR("AudioSettings", "Spikes/s: %1").Arg(FormatFixed(shown, 0));
}

int TraceRow(double value, int height) {
    if (height <= 1) return 0;
    const double v = std::isnan(value) ? 0.0 : std::clamp(value, -1.0, 1.0);
    // +1 maps to row 0 at the top, −1 to height − 1, and 0 to the middle. NaN counts as 0 and
    // out-of-range values are clamped. Example: height 101 puts 0.5 at row 25.
    return static_cast<int>(std::lround((1.0 - v) / 2.0 * (height - 1)));
}

TraceLayout TraceArea(int width, int height, int labelWidth, int labelHeight) {
    TraceLayout layout;
    // The left margin leaves room for the scale labels, and the top leaves half a label height.
    // Right and Bottom never fall below Left and Top, so a tiny surface gives an empty area rather
    // than an inverted one. Example: 400 × 200 with 30 × 12 labels gives 38, 8, 396, 180.
    layout.Left = std::min(width, labelWidth + 8);
    layout.Top = std::min(height, labelHeight / 2 + 2);
    layout.Right = std::max(layout.Left, width - 4);
    layout.Bottom = std::max(layout.Top, height - labelHeight - 8);
    return layout;
}

int TraceRowIn(const TraceLayout& layout, double value) {
    // Passing Bottom − Top + 1 as the height makes Bottom itself the row for −1.
    return layout.Top + TraceRow(value, layout.Bottom - layout.Top + 1);
}

// This is the inverse of TraceRowIn, rounded to thousandths; an area with no rows gives 1.0.
// Example: Top 8, Bottom 180 and y 51 give 1 − 86/172 = 0.5.
double TraceThresholdAt(const TraceLayout& layout, int y) {
    const int rows = layout.Bottom - layout.Top;
    if (rows <= 0) return 1.0;
    const double value = std::clamp(1.0 - 2.0 * (y - layout.Top) / rows, -1.0, 1.0);
    const double rounded = std::round(value * 1000.0) / 1000.0;
    if (rounded != 0.0) return rounded;
    // A value that rounds to 0 becomes ±0.001 on the mouse's side, so the dragged threshold still
    // passes ThresholdOk.
    return value < 0.0 ? -0.001 : 0.001;
}

bool OnTraceThreshold(const TraceLayout& layout, double threshold, int x, int y) {
    // A hit counts within TraceGrip rows of the line, and only across the trace's width.
    return x >= layout.Left && x <= layout.Right &&
           std::abs(y - TraceRowIn(layout, threshold)) <= TraceGrip;
}

std::vector<TraceTick> TraceTimeTicks(const TraceLayout& layout) {
    std::vector<TraceTick> ticks;
    const int columns = layout.Columns();
    if (columns <= 0) return ticks;
    double step = 500.0;
    // Takes the smallest of 100, 200 and 500 ms whose spacing reaches 60 columns; when none does,
    // the step stays at 500 ms.
    for (double candidate : {100.0, 200.0, 500.0})
        if (candidate / TraceColumnMs >= 60.0) {
            step = candidate;
            break;
        }
    // Ticks walk left from the right edge, which is now; past times are labelled with negative
    // milliseconds.
    for (double ms = 0.0; ms / TraceColumnMs <= columns; ms += step) {
        const int x = layout.Right - static_cast<int>(std::lround(ms / TraceColumnMs));
        ticks.push_back({x, ms == 0.0 ? "0" : "-" + FloatToDotStr(ms)});
    }
    return ticks;
}

std::vector<TraceTick> TraceScaleTicks(const TraceLayout& layout) {
    std::vector<TraceTick> ticks;
    for (double v : {1.0, 0.5, 0.0, -0.5, -1.0})
        ticks.push_back(
            {TraceRowIn(layout, v), v > 0.0 ? "+" + FloatToDotStr(v) : FloatToDotStr(v)});
    return ticks;
}

void AudioSettingsForm::DragThreshold(double value) {
    // The value is rounded to thousandths and written into the typed field, so the field follows
    // the drag and ThresholdLine then reads it back.
    Field(AudioField::Threshold) = ThresholdText(std::round(value * 1000.0) / 1000.0);
}

void AudioSettingsForm::Fill(const AudioSettings& settings, AudioInterface& audio) {
    const auto& out = settings.OutputPorts;
    Field(AudioField::Sine1Port) = out.empty() ? std::string() : out[0];
    // A single output port fills both sine fields, and Parsed turns two equal names back into one
    // entry.
    Field(AudioField::Sine2Port) = out.empty() ? std::string() : out[out.size() > 1 ? 1 : 0];
    Field(AudioField::InputPort) = settings.InputPort;
    Field(AudioField::Threshold) = ThresholdText(settings.SpikeThreshold);
    Field(AudioField::DeadTimeMs) = FloatToDotStr(settings.DeadTimeMs);
    Field(AudioField::ExtraDelayMs) = FloatToDotStr(settings.ExtraDelayMs);
    Field(AudioField::FullScaleDb) = FloatToDotStr(settings.FullScaleDb);
    Field(AudioField::MonitorPort) = settings.MonitorPort;
    Field(AudioField::VoltsFullScale) = KnownText(settings.VoltsAtFullScale);
    Field(AudioField::AmplifierGain) = KnownText(settings.AmplifierGain);
    RecordSignal = settings.RecordSignal;

    // The server is asked only here. Without an answer the port lists stay empty and the monitor
    // problem says so.
    ServerAnswers = audio.ServerAnswers();
    PlaybackPorts = ServerAnswers ? audio.PlaybackPorts() : std::vector<std::string>{};
    CapturePorts = ServerAnswers ? audio.CapturePorts() : std::vector<std::string>{};
    MonitorProblem = ServerAnswers ? Text() : Text(NoServerMessage);
    // Clearing Monitored makes the next Follow start the monitor even when the settings are
    // unchanged.
    Monitored.reset();
}

std::optional<AudioSettings> AudioSettingsForm::Parsed(AudioFieldError* error) const {
    // Checks run in the dialog's order and stop at the first bad field, which is reported through
    // error when one is given.
    const auto fail = [&](AudioField field, Text message) -> std::optional<AudioSettings> {
        if (error) *error = {field, std::move(message)};
        return std::nullopt;
    };
    AudioSettings s;
    const std::string sine1 = Trimmed(Field(AudioField::Sine1Port));
    const std::string sine2 = Trimmed(Field(AudioField::Sine2Port));
    // A single filled sine field is refused, and the error names the empty one.
    if (sine1.empty() != sine2.empty())
        return fail(sine1.empty() ? AudioField::Sine1Port : AudioField::Sine2Port,
                    OutputPairMessage);
    if (!sine1.empty())
        s.OutputPorts = sine1 == sine2 ? std::vector{sine1} : std::vector{sine1, sine2};
    s.InputPort = Trimmed(Field(AudioField::InputPort));

    const auto number = [&](AudioField field, bool (*ok)(double)) -> std::optional<double> {
        const auto v = ParseDotDouble(Field(field));
        return v && ok(*v) ? v : std::nullopt;
    };
    const Text low = FloatToDotStr(0.0);
    const Text maxMs = FloatToDotStr(MaxAudioTimeMs);
    const auto threshold = number(AudioField::Threshold, ThresholdOk);
    if (!threshold) return fail(AudioField::Threshold, ThresholdMessage);
    const auto deadTime = number(AudioField::DeadTimeMs, TimeOk);
    if (!deadTime) return fail(AudioField::DeadTimeMs, DeadTimeMessage.Arg(low).Arg(maxMs));
    // The dead time is checked twice: first against the range, then against MinDeadTimeMs with its
    // own message.
    if (*deadTime < MinDeadTimeMs)
        return fail(AudioField::DeadTimeMs,
                    DeadTimeBelowSampleMessage.Arg(FormatFixed(MinDeadTimeMs, 4)));
    const auto extraDelay = number(AudioField::ExtraDelayMs, TimeOk);
    if (!extraDelay) return fail(AudioField::ExtraDelayMs, ExtraDelayMessage.Arg(low).Arg(maxMs));
    const auto fullScale = number(AudioField::FullScaleDb, FullScaleOk);
    if (!fullScale)
        return fail(
            AudioField::FullScaleDb,
            FullScaleMessage.Arg(FloatToDotStr(MinFullScaleDb)).Arg(FloatToDotStr(MaxFullScaleDb)));
    s.SpikeThreshold = *threshold;
    s.DeadTimeMs = *deadTime;
    s.ExtraDelayMs = *extraDelay;
    s.FullScaleDb = *fullScale;

    // The input copied onto a port a tone plays on would be heard in the stimulus.
    s.MonitorPort = Trimmed(Field(AudioField::MonitorPort));
    if (!s.MonitorPort.empty() &&
        std::find(s.OutputPorts.begin(), s.OutputPorts.end(), s.MonitorPort) != s.OutputPorts.end())
        return fail(AudioField::MonitorPort, MonitorMessage);

    const auto known = [&](AudioField field, bool (*ok)(double)) -> std::optional<double> {
        // A blank field means not known (0); any other text must be a number above 0 within its
        // limit.
        if (Trimmed(Field(field)).empty()) return 0.0;
        const auto v = ParseDotDouble(Trimmed(Field(field)));
        return v && ok(*v) ? v : std::nullopt;
    };
    const auto volts = known(AudioField::VoltsFullScale, VoltsOk);
    if (!volts)
        return fail(AudioField::VoltsFullScale,
                    VoltsMessage.Arg(FloatToDotStr(MaxVoltsAtFullScale)));
    const auto gain = known(AudioField::AmplifierGain, GainOk);
    if (!gain)
        return fail(AudioField::AmplifierGain, GainMessage.Arg(FloatToDotStr(MaxAmplifierGain)));
    s.VoltsAtFullScale = *volts;
    s.AmplifierGain = *gain;
    // RecordSignal is no text field; Fill keeps it on the form, so it is copied as it stands.
    s.RecordSignal = RecordSignal;
    return s;
}

// Returns nothing when the fields read. Otherwise it shows the first problem under CautionCaption
// and returns its field. The field set in error's initialiser is only a start value, since Parsed
// overwrites error on every failure.
std::optional<AudioField> AudioSettingsForm::Validate(Prompts& prompts) const {
    AudioFieldError error{AudioField::Sine1Port, Text()};
    if (Parsed(&error)) return std::nullopt;
    prompts.Message(CautionCaption, error.Message);
    return error.Field;
}

void AudioSettingsForm::WriteBack(AudioSettings& settings) const {
    // When the fields do not read, settings are left untouched.
    if (const auto parsed = Parsed()) settings = *parsed;
}

// With no time given, a port change is applied at once.
void AudioSettingsForm::FollowFields(AudioInterface& audio) {
    Follow(audio, std::nullopt);
}

// With a time, a change of input or monitor port waits PortSettleMs before it is applied.
void AudioSettingsForm::FollowFields(AudioInterface& audio, double nowMs) {
    Follow(audio, nowMs);
}

// Nothing happens without a server. Unreadable fields, or settings already monitored, drop any
// pending change. When a time is given, a changed input or monitor port is first stored as Pending
// with its time. Later calls with the same settings wait until PortSettleMs has passed, and a
// different change restarts the wait. Other changes are applied at once.
void AudioSettingsForm::Follow(AudioInterface& audio, std::optional<double> nowMs) {
    if (!ServerAnswers) return;
    const auto settings = Parsed();
    if (!settings || settings == Monitored) {
        Pending.reset();
        return;
    }
    // With nothing monitored yet the ports count as the same, so the first start is immediate.
    const bool samePorts = !Monitored || (settings->InputPort == Monitored->InputPort &&
                                          settings->MonitorPort == Monitored->MonitorPort);
    if (nowMs && !samePorts) {
        if (settings != Pending) {
            Pending = settings;
            PendingSinceMs = *nowMs;
            return;
        }
        if (*nowMs - PendingSinceMs < PortSettleMs) return;
    }
    Pending.reset();
    // Monitored is set before StartMonitor is called, so after a failed start the same settings
    // are not tried again until the fields change; the reason stays in MonitorProblem.
    Monitored = settings;
    Text why;
    MonitorProblem = audio.StartMonitor(*settings, why) ? Text() : why;
}

std::optional<double> AudioSettingsForm::ThresholdLine() const {
    const auto typed = ParseDotDouble(Field(AudioField::Threshold));
    // While the typed threshold is valid it wins, so the line follows typing. Otherwise the line
    // uses the monitored threshold, and with neither there is no line.
    if (typed && ThresholdOk(*typed)) return typed;
    if (Monitored) return Monitored->SpikeThreshold;
    return std::nullopt;
}

void AudioSettingsForm::StopMonitor(AudioInterface& audio) {
    // The interface is stopped only when this form started a monitor. Clearing Monitored lets the
    // next Follow start it again.
    if (Monitored) audio.StopMonitor();
    Monitored.reset();
}

}  // namespace kmx::engine
