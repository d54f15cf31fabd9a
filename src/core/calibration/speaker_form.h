#pragma once
// The dialog "Lautsprecher einmessen" without its window: the fields as the dialog shows them,
// their check (one message for the first wrong field), the sweep's progress and time left, the
// live plot drawn through a Canvas, and the table the sweep built. The Qt view binds widgets to
// this, runs the sweep on a thread of its own and adds no rule.

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "calibration/speaker_sweep.h"
#include "common/text.h"
#include "display/canvas.h"
#include "engine/calibration_table.h"

namespace kmx::calibration {

inline constexpr TextSource SpeakerCaption = KMX_TR("SpeakerCalibration", "Lautsprecher einmessen");

// What the dialog remembers between openings (the window keeps it in its settings).
struct SpeakerCalibrationSettings {
    std::string MicPort;  // empty: the second physical capture port
    int Sine = 1;
    bool UseCalibrator = true;  // else the full-scale level typed in
    double CalibratorDb = 94.0;
    double CalibratorHz = 1000.0;
    double MicFullScaleDb = 0.0;  // 0: not known yet
    SweepSettings Sweep;

    friend bool operator==(const SpeakerCalibrationSettings&,
                           const SpeakerCalibrationSettings&) = default;
};

enum class SpeakerField {
    MicPort,
    CalibratorDb,
    CalibratorHz,
    MicFullScaleDb,
    FromHz,
    ToHz,
    PerOctave,
    LevelDb,
    ToneMs,
    RampMs,
    PauseMs
};
inline constexpr std::size_t SpeakerFieldCount = 11;

struct SpeakerFieldError {
    SpeakerField Field;
    Text Message;
};

class SpeakerCalibrationForm {
public:
    std::array<std::string, SpeakerFieldCount> Fields;
    std::vector<std::string> CapturePorts;  // offered for the microphone, physical ones first
    int Sine = 1;
    bool UseCalibrator = true;
    double SampleRate = 0.0;     // of the server; 0 when none answers
    double FullScaleDb = 120.0;  // the output's, from the audio settings

    std::string& Field(SpeakerField f) { return Fields[static_cast<std::size_t>(f)]; }
    const std::string& Field(SpeakerField f) const { return Fields[static_cast<std::size_t>(f)]; }

    // What the dialog shows on opening. An empty microphone port becomes the second physical
    // capture port (the first carries the spikes), or the first when there is only one.
    // `physicalCaptures` is how many of `capturePorts` (from the front) are physical.
    void Fill(const SpeakerCalibrationSettings& saved, std::vector<std::string> capturePorts,
              std::size_t physicalCaptures, double sampleRate, double fullScaleDb);
    // The fields as settings to remember (those that parse; the others as they were).
    SpeakerCalibrationSettings Saved(const SpeakerCalibrationSettings& before) const;

    // The sweep the fields name, with the first wrong field and why; the check against the sample
    // rate and the output's full scale included.
    std::optional<SweepSettings> Sweep(SpeakerFieldError* error) const;
    // The microphone's full-scale level typed in (or recorded), with why not.
    std::optional<double> MicFullScale(SpeakerFieldError* error) const;
    // The calibrator's level and frequency.
    std::optional<std::pair<double, double>> Calibrator(SpeakerFieldError* error) const;

    // "Aufnehmen" done: the level it gives, shown in its field.
    void CalibratorRecorded(const CalibratorResult& result);
    Text CalibratorText;  // what the dialog says under "Aufnehmen"

    // The sweep's run, as the plot and the progress bar show it.
    void Begin(const SweepSettings& sweep, bool verifying);
    void Add(const SweepPoint& point, std::size_t total);
    // The sweep's end. A finished measuring sweep builds the table (Result); every other end
    // keeps the points and the old Result. Returns the message for the user (empty when none).
    Text End(const SweepResult& result);
    bool Running() const { return IsRunning; }
    bool Verifying() const { return IsVerifying; }
    const std::vector<SweepPoint>& Points() const { return Measured; }
    // Share done, 0 to 1, and the seconds left at the sweep's pace.
    double Progress() const;
    double SecondsLeft() const;
    Text ProgressText() const;

    // The table a finished sweep built; shown as "Eichdaten Eingabe" shows it, taken over on OK.
    const std::optional<engine::CalibrationTable>& Result() const { return Built; }

    // The live plot: the level measured at each frequency (dB SPL over log frequency, black,
    // marked points red), the nominal level as a line (green), the level the correction will ask
    // (blue); frame, axes and their labels (kHz at the octaves, dB every 10).
    void DrawSweepPlot(display::Canvas& canvas, int width, int height) const;

private:
    bool IsRunning = false;
    bool IsVerifying = false;
    SweepSettings Current;
    std::vector<SweepPoint> Measured;
    std::size_t Total = 0;
    double ToneSeconds = 0.0;
    std::optional<engine::CalibrationTable> Built;
};

// The plot's colours.
inline constexpr display::Rgb NominalColour{0, 150, 0};
inline constexpr display::Rgb CorrectionColour{0, 0, 200};
inline constexpr display::Rgb MarkedColour{230, 0, 0};

}  // namespace kmx::calibration
