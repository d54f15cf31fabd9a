#pragma once
// Measuring the speaker through the same audio interface: a sweep of tones played through the
// device in software, each recorded from a measurement microphone on an input of the same
// interface, and the calibration table built from what arrived. The result is the ordinary table
// (the same .CAL file, the same lookup, "Kal. benutzen"), so nothing downstream changes.
//
// The sweep's logic lives here, behind the SweepDevice seam: the JACK side (tools and window) and
// the tests' fake hosts play and record; the frequencies, the checks, the analysis, the marks and
// the table are decided in one place.

#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "common/text.h"
#include "engine/calibration_table.h"

namespace kmx::calibration {

// What the user chose for a sweep.
struct SweepSettings {
    double FromHz = 1000.0;
    double ToHz = 0.0;  // 0: 0.45 x the sample rate
    int PerOctave = 12;
    double LevelDb = 70.0;  // the nominal level of every tone
    double ToneMs = 200.0;  // from the start of the rise to the end of the fall
    double RampMs = 5.0;    // each cos² ramp
    double PauseMs = 50.0;  // silence after each tone
    int Sine = 1;           // the output measured: sine 1 or 2

    friend bool operator==(const SweepSettings&, const SweepSettings&) = default;
};

// How the microphone's level is known: the dB SPL of a full-scale sine at its input.
struct MicrophoneSettings {
    double FullScaleDb = 0.0;
};

// Limits of the sweep (inclusive).
inline constexpr int MaxPerOctave = 96;
inline constexpr double MaxToneMs = 10000.0;
inline constexpr double MaxPauseMs = 10000.0;
// The plateau must hold this much beyond the settling time left out at its start.
inline constexpr double MinPlateauMs = 20.0;
// Left out at the start of each plateau (the speaker's and room's settling) and at its end.
inline constexpr double SettleMs = 10.0;
inline constexpr double TailGuardMs = 2.0;
// A point under this signal over noise, or over this distortion, is not trusted.
inline constexpr double MinSnrDb = 20.0;
inline constexpr double MaxThdPct = 3.0;
// A recorded sample at or above this magnitude counts as the microphone's input clipping.
inline constexpr double InputClipLevel = 0.99;

// The frequencies of the sweep, ascending, in whole hertz (as the .CAL file stores them): from
// `from` in steps of an octave / PerOctave up to `to`, and `to` itself when the last step falls
// short of it by more than a quarter step. `toHz` as given (0 already resolved).
std::vector<double> SweepFrequencies(double fromHz, double toHz, int perOctave);

// The sweep's "to" for a sample rate: the setting, or 0.45 x the rate when it is 0.
double SweepTo(const SweepSettings& settings, double sampleRate);

// The first thing wrong with the settings for this output (sample rate, full-scale level), as a
// message for the user; nothing when the sweep can run. Checked before anything is played.
std::optional<Text> CheckSweep(const SweepSettings& settings, double sampleRate,
                               double fullScaleDb);

// The peak amplitude in full-scale units of a tone of `levelDb` on an output whose full-scale
// sine is `fullScaleDb`: the device's own rule, without its 0.75 dB steps (the sweep plays the
// exact level).
double ToneAmplitudeFor(double levelDb, double fullScaleDb);

// Times of one tone in frames (each moment rounded to its nearest sample, as the device does).
struct ToneTiming {
    std::uint64_t Rise = 0, Plateau = 0, Fall = 0, Pause = 0;
    // The frames of the plateau analysed: from Settle frames after its start, Window long.
    std::uint64_t Settle = 0, Window = 0;
};
ToneTiming TimingOf(const SweepSettings& settings, double sampleRate);

// One tone asked of the device.
struct SweepTone {
    double FrequencyHz = 0.0;
    double Amplitude = 0.0;  // peak, full-scale units; 0 plays silence (the noise floor)
    int Sine = 1;
};

// The seam to the sound card. Take plays the tone with its ramps and pause through the device's
// own tone generator and returns the microphone's samples over the analysis window (the frames
// `timing.Settle` to `timing.Settle + timing.Window` of the plateau as heard, the output's and
// input's latency taken off, on the same sample clock). A tone spoiled by a missed period (an
// xrun) is played again by the device until one is clean.
class SweepDevice {
public:
    enum class Outcome { Taken, Stopped, Lost };
    virtual ~SweepDevice() = default;
    virtual double SampleRate() const = 0;
    // The output's full-scale level in dB.
    virtual double FullScaleDb() const = 0;
    // The tone that will be taken after the next Take: a device may queue it so that the tones
    // play back to back. Only a hint; Take alone says what is played.
    virtual void Next(const SweepTone& tone, const ToneTiming& timing) {
        (void)tone;
        (void)timing;
    }
    // Lost: the server or a port went; `why` says so. Stopped: `stop` was set meanwhile.
    virtual Outcome Take(const SweepTone& tone, const ToneTiming& timing,
                         const std::atomic<bool>& stop, std::vector<float>& window, Text& why) = 0;
};

// One frequency of a sweep.
struct SweepPoint {
    double FrequencyHz = 0.0;
    double LevelDb = 0.0;     // asked of the output (the nominal level, plus the correction when
                              // verifying)
    double MeasuredDb = 0.0;  // dB SPL at the microphone
    double NoiseDb = 0.0;     // the noise floor at this frequency, dB SPL
    double SnrDb = 0.0;
    double ThdPct = 0.0;
    bool Marked = false;  // too little signal over noise or too much distortion: not trusted
};

struct SweepResult {
    enum class End { Done, Stopped, OutputClips, InputClips, Lost, Refused };
    End How = End::Done;
    std::vector<SweepPoint> Points;  // those measured, in the sweep's order
    Text Message;                    // for every end but Done
};

// A sweep: the settings checked, a silent take for the noise floor, then each tone in turn;
// `table` given (verify) plays each tone at the nominal level plus its correction, as with
// "Kal. benutzen". `onPoint` sees each point as it is measured (the live plot), with the number
// of tones in all. Ends at the first tone that would clip the output or whose recording clips the
// input (that point is not kept), when `stop` is set, or when the device is lost.
SweepResult RunSweep(SweepDevice& device, const SweepSettings& settings,
                     const MicrophoneSettings& microphone, const engine::CalibrationTable* table,
                     const std::atomic<bool>& stop,
                     const std::function<void(const SweepPoint&, std::size_t total)>& onPoint);

// The sweep's duration in seconds: its tones and pauses, and the silent take before them.
double SweepSeconds(const SweepSettings& settings, double sampleRate);

// The table of a finished sweep: the sweep's frequencies in ascending order, correction = nominal
// level - measured level (wanted minus measured). A marked point's correction is interpolated
// from its nearest trusted neighbours (linear in log frequency; beyond the last trusted one its
// value). Nothing when no point can be trusted or the points exceed the table's 501.
std::optional<engine::CalibrationTable> BuildCorrectionTable(const std::vector<SweepPoint>& points,
                                                             double nominalDb);

// The marked points' frequencies, for the message that names them.
Text MarkedPointsMessage(const std::vector<SweepPoint>& points);

// Verify: the points whose measured level is off the nominal by more than toleranceDb (marked
// points count as off: they cannot show it flat).
std::vector<SweepPoint> OffPoints(const std::vector<SweepPoint>& points, double nominalDb,
                                  double toleranceDb);

// The microphone with a sound calibrator on it: a recording of `seconds` with nothing played,
// the calibrator's tone found near its nominal frequency. The full-scale level of the input
// (dB SPL of a full-scale sine) is calibratorDb - 20 log10(amplitude).
struct CalibratorResult {
    bool Ok = false;
    double FullScaleDb = 0.0;
    double FrequencyHz = 0.0;  // where the tone was found
    double SnrDb = 0.0;
    Text Message;  // when not Ok
};
CalibratorResult MeasureCalibrator(SweepDevice& device, double calibratorDb, double calibratorHz,
                                   double seconds, const std::atomic<bool>& stop);

// Limits of the calibrator's values (inclusive).
inline constexpr double MinCalibratorDb = 60.0, MaxCalibratorDb = 160.0;

}  // namespace kmx::calibration
