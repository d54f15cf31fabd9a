#pragma once
// The settings dialog of the device in software on an audio interface ("Audio-Schnittstelle"),
// as a form model: the fields' texts as the dialog shows them, the port lists its boxes offer,
// the check of a close with OK, and the live look at the spike input that follows the fields
// while the dialog is open. The Qt view copies texts in and out and calls these.

#include <algorithm>
#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "common/prompts.h"
#include "common/text.h"
#include "engine/audio_interface.h"
#include "engine/audio_settings.h"

namespace kmx::engine {

inline constexpr TextSource AudioSettingsCaption = KMX_TR("AudioSettings", "Audio-Schnittstelle");

// The limits of the numbers a user sets (AudioSettings says what each means).
inline constexpr double MaxAudioTimeMs = 1000.0;  // dead time and extra delay
// The dead time is at least one sample at the highest rate a server runs at (192 kHz): below,
// every sample of a noisy input over the threshold could count. The device refuses to open when
// it is below one sample at the server's own rate.
inline constexpr double MinDeadTimeMs = 1000.0 / 192000.0;
inline constexpr TextSource DeadTimeBelowSampleMessage = KMX_TR(
    "AudioSettings",
    "Die Totzeit ist kürzer als ein Abtastwert! Sie muss mindestens %1 ms sein (ein Abtastwert "
    "bei 192 kHz).");
inline constexpr double MinFullScaleDb = 0.0;
inline constexpr double MaxFullScaleDb = 250.0;

// The fields in the order the dialog shows them.
enum class AudioField {
    Sine1Port,
    Sine2Port,
    InputPort,
    Threshold,
    DeadTimeMs,
    ExtraDelayMs,
    FullScaleDb,
    MonitorPort,
    VoltsFullScale,
    AmplifierGain
};
inline constexpr std::size_t AudioFieldCount = 10;
// The input's volts at full scale and the amplifier's gain: empty fields are "not known".
inline constexpr double MaxVoltsAtFullScale = 100.0;
inline constexpr double MaxAmplifierGain = 1e7;

struct AudioFieldError {
    AudioField Field;
    Text Message;
};

// The settings with every number outside its limits (a settings file edited by hand) put back
// to its default; ports are taken as they are.
AudioSettings SaneAudioSettings(AudioSettings settings);

// "Spikes/s: 12", the rate rounded to a whole number.
Text SpikeRateText(double spikesPerSecond);

// The row of a value in full-scale units on a trace `height` rows high: +1 on the top row, -1 on
// the bottom row, 0 in the middle; values beyond full scale stay on the edge rows.
int TraceRow(double value, int height);

// The live trace: one column per pixel, each this long (the monitor's columns).
inline constexpr double TraceColumnMs = 1.0;

// The live trace's layout on a widget of width x height pixels: the plot inside margins that
// hold its scales, full scale at the left edge (+1, +0.5, 0, -0.5, -1) and the time at the
// bottom (milliseconds before now, 0 at the right edge, the newest column). `labelWidth` and
// `labelHeight` are the room the widest scale text takes in the widget's font.
struct TraceLayout {
    int Left = 0, Top = 0, Right = 0, Bottom = 0;  // the plot: [Left, Right) x [Top, Bottom]
    int Columns() const { return std::max(0, Right - Left); }
};
TraceLayout TraceArea(int width, int height, int labelWidth, int labelHeight);
// The row of a value in full-scale units (+1 on the top row, -1 on the bottom one), and the
// value a row stands for as a threshold (clamped to full scale, kept away from 0 on its side).
int TraceRowIn(const TraceLayout& layout, double value);
double TraceThresholdAt(const TraceLayout& layout, int y);
// How far (in pixels) from the threshold line a press still takes hold of it.
inline constexpr int TraceGrip = 4;
bool OnTraceThreshold(const TraceLayout& layout, double threshold, int x, int y);

struct TraceTick {
    int Pos = 0;        // x of a time tick, y of a full-scale tick
    std::string Label;  // "-200", "+0.5"
};
// Time ticks every 100, 200 or 500 ms (whichever leaves at least 60 pixels between labels),
// labelled in milliseconds before now; the full-scale ticks at ±1, ±0.5 and 0.
std::vector<TraceTick> TraceTimeTicks(const TraceLayout& layout);
std::vector<TraceTick> TraceScaleTicks(const TraceLayout& layout);
// The caption of the time scale: "ms".
inline constexpr TextSource TraceTimeUnit = KMX_TR("AudioSettings", "ms");

struct AudioSettingsForm {
    // Empty port fields: sine 1 and sine 2 on the first two physical playback ports, the spike
    // input on the first physical capture port, the monitor off. The same port for both sines
    // plays them mixed on it.
    std::array<std::string, AudioFieldCount> Fields;
    // "Signal aufzeichnen": a run records the input beside its data.
    bool RecordSignal = true;
    std::vector<std::string> PlaybackPorts;
    std::vector<std::string> CapturePorts;
    // Whether a server answered when the dialog was opened.
    bool ServerAnswers = false;
    // What the live view says instead of the trace (no server, the monitor refused); empty while
    // the monitor runs.
    Text MonitorProblem;

    std::string& Field(AudioField field) { return Fields[static_cast<std::size_t>(field)]; }
    const std::string& Field(AudioField field) const {
        return Fields[static_cast<std::size_t>(field)];
    }

    // What the dialog shows on opening: the settings' texts and the ports the audio system has
    // now.
    void Fill(const AudioSettings& settings, AudioInterface& audio);
    // The settings the fields name, or the first field that is wrong and why.
    std::optional<AudioSettings> Parsed(AudioFieldError* error = nullptr) const;
    // The check of a close with OK: the first wrong field is reported ("Achtung") and given back
    // so that the view can put the cursor there; nothing when every field is right.
    std::optional<AudioField> Validate(Prompts& prompts) const;
    // After an accepted close (Validate found nothing wrong).
    void WriteBack(AudioSettings& settings) const;

    // After the dialog opened and after every edit: the monitor follows the fields whenever they
    // name settings that differ from the ones it watches; while a field is wrong it keeps the
    // last good ones.
    void FollowFields(AudioInterface& audio);
    // The same while the user types: a change of the ports (which needs the monitor's client
    // anew) is followed only once the fields have named the same settings for PortSettleMs, so
    // typing a port name does not reopen the client per keystroke; the threshold and the dead
    // time are followed at once. The view calls it after every edit and on its refresh tick.
    void FollowFields(AudioInterface& audio, double nowMs);
    static constexpr double PortSettleMs = 400.0;
    // Where the live view draws the threshold: the typed one while it is right, else the one
    // the monitor follows; nothing before any was right.
    std::optional<double> ThresholdLine() const;
    // On close, whichever way.
    void StopMonitor(AudioInterface& audio);
    // The threshold line dragged on the live trace: the field takes the value (three decimals,
    // its sign shown), as if typed; the view then calls FollowFields.
    void DragThreshold(double value);

private:
    void Follow(AudioInterface& audio, std::optional<double> nowMs);

    std::optional<AudioSettings> Monitored;
    std::optional<AudioSettings> Pending;  // new ports, waiting to settle
    double PendingSinceMs = 0.0;
};

}  // namespace kmx::engine
