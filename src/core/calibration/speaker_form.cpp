/*
 * Holds the text of the speaker calibration dialog's fields and turns it into remembered settings,
 * a checked sweep and calibrator inputs, then follows a running sweep for the progress bar and the
 * plot. Fill writes saved settings into the field strings, and Saved reads them back, keeping any
 * value that does not parse. Sweep, MicFullScale and Calibrator check the fields and report the
 * first bad one through a SpeakerFieldError. During a run, Begin resets the run state, Add appends
 * each point, and End keeps the final points and, for a finished measuring sweep, builds the
 * correction table. DrawSweepPlot draws from Measured, Current and SampleRate as they stand.
 */
#include "calibration/speaker_form.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "common/number_text.h"

namespace kmx::calibration {

namespace {

// Indexed by SpeakerField's numeric value, so the order must match the enum. Number uses these
// names in its error message.
constexpr std::array<TextSource, SpeakerFieldCount> FieldNames = {
    KMX_TR("SpeakerCalibration", "Mikrofon-Eingang"),
    KMX_TR("SpeakerCalibration", "Pegel des Kalibrators"),
    KMX_TR("SpeakerCalibration", "Frequenz des Kalibrators"),
    KMX_TR("SpeakerCalibration", "Vollaussteuerung des Mikrofons"),
    KMX_TR("SpeakerCalibration", "von"),
    KMX_TR("SpeakerCalibration", "bis"),
    KMX_TR("SpeakerCalibration", "Punkte pro Oktave"),
    KMX_TR("SpeakerCalibration", "Nennpegel"),
    KMX_TR("SpeakerCalibration", "Tondauer"),
    KMX_TR("SpeakerCalibration", "Rampen"),
    KMX_TR("SpeakerCalibration", "Pause"),
};

// Field text for a number. Number reads fields back with ParseDotDouble.
std::string Num(double v) {
    return FloatToDotStr(v);
}

// Parses one field. A parsed infinity or NaN is rejected like text that does not parse. The error
// is written only when the pointer is non-null; Saved passes null to ignore failures.
std::optional<double> Number(const SpeakerCalibrationForm& form, SpeakerField f,
                             SpeakerFieldError* error) {
    const std::string& text = form.Field(f);
    auto value = ParseDotDouble(text);
    if (value && std::isfinite(*value)) return value;
    if (error != nullptr)
        *error = {f, KMX_TR("SpeakerCalibration", "%1: \"%2\" ist keine Zahl.")
                         .Arg(FieldNames[static_cast<std::size_t>(f)])
                         .Arg(text)};
    return std::nullopt;
}

}  // namespace

// CapturePorts must hold at least physicalCaptures entries, because the default microphone port is
// taken from its front.
void SpeakerCalibrationForm::Fill(const SpeakerCalibrationSettings& saved,
                                  std::vector<std::string> capturePorts,
                                  std::size_t physicalCaptures, double sampleRate,
                                  double fullScaleDb) {
    CapturePorts = std::move(capturePorts);
    SampleRate = sampleRate;
    FullScaleDb = fullScaleDb;
    // Any saved Sine other than 2 becomes 1, so the form holds only the two values CheckSweep
    // accepts.
    Sine = saved.Sine == 2 ? 2 : 1;
    UseCalibrator = saved.UseCalibrator;
    std::string mic = saved.MicPort;
    // Index 1 when there are two or more physical ports, index 0 when there is one: 3 gives min(1,
    // 2) = 1, and 1 gives min(1, 0) = 0. With none, the field stays empty and Sweep and Calibrator
    // later ask for a port.
    if (mic.empty() && physicalCaptures > 0)
        mic = CapturePorts[std::min<std::size_t>(1, physicalCaptures - 1)];
    Field(SpeakerField::MicPort) = mic;
    Field(SpeakerField::CalibratorDb) = Num(saved.CalibratorDb);
    Field(SpeakerField::CalibratorHz) = Num(saved.CalibratorHz);
    // A stored value of 0 or below means the level is unknown, so the field stays empty and
    // MicFullScale asks for a recording or an entry.
    Field(SpeakerField::MicFullScaleDb) =
        saved.MicFullScaleDb > 0.0 ? FormatFixed(saved.MicFullScaleDb, 2) : "";
    Field(SpeakerField::FromHz) = Num(saved.Sweep.FromHz);
    // A saved ToHz of 0 stands for the 0.45 × rate rule. With a rate, the field shows the concrete
    // value: 48000 Hz gives 21600. Without a rate, the raw saved value, possibly 0, is shown.
    Field(SpeakerField::ToHz) =
        Num(sampleRate > 0.0 ? SweepTo(saved.Sweep, sampleRate) : saved.Sweep.ToHz);
    Field(SpeakerField::PerOctave) = std::to_string(saved.Sweep.PerOctave);
    Field(SpeakerField::LevelDb) = Num(saved.Sweep.LevelDb);
    Field(SpeakerField::ToneMs) = Num(saved.Sweep.ToneMs);
    Field(SpeakerField::RampMs) = Num(saved.Sweep.RampMs);
    Field(SpeakerField::PauseMs) = Num(saved.Sweep.PauseMs);
}

// Starts from before, so a field that does not parse keeps its previous value instead of a
// default.
SpeakerCalibrationSettings SpeakerCalibrationForm::Saved(
    const SpeakerCalibrationSettings& before) const {
    SpeakerCalibrationSettings s = before;
    s.MicPort = Field(SpeakerField::MicPort);
    s.Sine = Sine;
    s.UseCalibrator = UseCalibrator;
    auto take = [&](SpeakerField f, double& target) {
        if (auto v = Number(*this, f, nullptr)) target = *v;
    };
    take(SpeakerField::CalibratorDb, s.CalibratorDb);
    take(SpeakerField::CalibratorHz, s.CalibratorHz);
    take(SpeakerField::MicFullScaleDb, s.MicFullScaleDb);
    take(SpeakerField::FromHz, s.Sweep.FromHz);
    // "bis" at 0.45 x the rate is remembered as that rule, so another rate gets its own.
    double to = s.Sweep.ToHz;
    take(SpeakerField::ToHz, to);
    // At 48000 Hz, a field reading 21600 equals floor(0.45 × 48000) and is stored as 0, while
    // 21000 is stored as typed. With no rate, nothing is converted.
    s.Sweep.ToHz = SampleRate > 0.0 && to == std::floor(0.45 * SampleRate) ? 0.0 : to;
    double perOctave = s.Sweep.PerOctave;
    take(SpeakerField::PerOctave, perOctave);
    // An out-of-range count keeps the old value. A fraction such as 2.5 is truncated to 2 here,
    // whereas Sweep refuses it.
    if (perOctave >= 1 && perOctave <= MaxPerOctave)
        s.Sweep.PerOctave = static_cast<int>(perOctave);
    take(SpeakerField::LevelDb, s.Sweep.LevelDb);
    take(SpeakerField::ToneMs, s.Sweep.ToneMs);
    take(SpeakerField::RampMs, s.Sweep.RampMs);
    take(SpeakerField::PauseMs, s.Sweep.PauseMs);
    // The remembered sweep carries the same Sine as the top-level setting.
    s.Sweep.Sine = Sine;
    return s;
}

// Checks run in a fixed order: the server's rate, the microphone port, points per octave, the six
// numeric fields in array order, then CheckSweep. Only the first failure is reported.
std::optional<SweepSettings> SpeakerCalibrationForm::Sweep(SpeakerFieldError* error) const {
    if (SampleRate <= 0.0) {
        if (error != nullptr)
            *error = {SpeakerField::MicPort,
                      Text(KMX_TR("SpeakerCalibration", "Kein JACK-Server antwortet."))};
        return std::nullopt;
    }
    if (Field(SpeakerField::MicPort).empty()) {
        if (error != nullptr)
            *error = {
                SpeakerField::MicPort,
                Text(KMX_TR("SpeakerCalibration", "Bitte den Eingang des Mikrofons wählen."))};
        return std::nullopt;
    }
    SweepSettings s;
    s.Sine = Sine;
    // Pairs each field with the member it fills. The loop below parses them in this order and
    // stops at the first that fails.
    const std::pair<SpeakerField, double*> numbers[] = {
        {SpeakerField::FromHz, &s.FromHz},   {SpeakerField::ToHz, &s.ToHz},
        {SpeakerField::LevelDb, &s.LevelDb}, {SpeakerField::ToneMs, &s.ToneMs},
        {SpeakerField::RampMs, &s.RampMs},   {SpeakerField::PauseMs, &s.PauseMs}};
    double perOctave = 0.0;
    if (auto v = Number(*this, SpeakerField::PerOctave, error))
        perOctave = *v;
    else
        return std::nullopt;
    // Checked before the cast to int. A fraction would be silently truncated, and a value beyond
    // int's range would make the cast undefined. The message is the one CheckSweep uses for the
    // same rule.
    if (perOctave != std::floor(perOctave) || perOctave < 1 || perOctave > MaxPerOctave) {
        if (error != nullptr)
            *error = {SpeakerField::PerOctave, KMX_TR("calibration", "Punkte pro Oktave: 1 bis %1.")
                                                   .Arg(std::to_string(MaxPerOctave))};
        return std::nullopt;
    }
    s.PerOctave = static_cast<int>(perOctave);
    for (const auto& [field, target] : numbers) {
        if (auto v = Number(*this, field, error))
            *target = *v;
        else
            return std::nullopt;
    }
    // CheckSweep returns a message without a field, so the field is chosen from words in the
    // message's source pattern. Order matters: "Die Startfrequenz … über der Endfrequenz" contains
    // both words and lands on FromHz. The 501-points message matches "Punkte" and lands on
    // PerOctave. The Sinus message matches nothing and falls back to FromHz.
    if (auto why = CheckSweep(s, SampleRate, FullScaleDb)) {
        if (error != nullptr) {
            // The field the message is about, for the cursor.
            SpeakerField field = SpeakerField::FromHz;
            const std::string text = why->SourcePattern();
            if (text.find("Startfrequenz") != std::string::npos)
                field = SpeakerField::FromHz;
            else if (text.find("Endfrequenz") != std::string::npos)
                field = SpeakerField::ToHz;
            else if (text.find("Punkte") != std::string::npos)
                field = SpeakerField::PerOctave;
            else if (text.find("Tondauer") != std::string::npos ||
                     text.find("zu kurz") != std::string::npos)
                field = SpeakerField::ToneMs;
            else if (text.find("Pause") != std::string::npos)
                field = SpeakerField::PauseMs;
            else if (text.find("Pegel") != std::string::npos)
                field = SpeakerField::LevelDb;
            *error = {field, *why};
        }
        return std::nullopt;
    }
    return s;
}

// An empty field gets its own message, because Fill leaves the field empty for an unknown level.
std::optional<double> SpeakerCalibrationForm::MicFullScale(SpeakerFieldError* error) const {
    if (Field(SpeakerField::MicFullScaleDb).empty()) {
        if (error != nullptr)
            *error = {SpeakerField::MicFullScaleDb,
                      Text(KMX_TR("SpeakerCalibration",
                                  "Der Pegel des Mikrofons ist nicht bekannt: erst den "
                                  "Kalibrator aufnehmen oder die Vollaussteuerung eingeben."))};
        return std::nullopt;
    }
    // If the text does not parse, Number has set the error and the nullopt is returned below
    // unchanged.
    auto v = Number(*this, SpeakerField::MicFullScaleDb, error);
    // 59.9 is refused and 200 is accepted, since both ends are inclusive.
    if (v && (*v < 60.0 || *v > 200.0)) {
        if (error != nullptr)
            *error = {SpeakerField::MicFullScaleDb,
                      Text(KMX_TR("SpeakerCalibration",
                                  "Die Vollaussteuerung des Mikrofons: 60 bis 200 dB SPL."))};
        return std::nullopt;
    }
    return v;
}

// Returns the level first, then the frequency. Only parsing happens here; MeasureCalibrator
// applies its own ranges.
std::optional<std::pair<double, double>> SpeakerCalibrationForm::Calibrator(
    SpeakerFieldError* error) const {
    if (Field(SpeakerField::MicPort).empty()) {
        if (error != nullptr)
            *error = {
                SpeakerField::MicPort,
                Text(KMX_TR("SpeakerCalibration", "Bitte den Eingang des Mikrofons wählen."))};
        return std::nullopt;
    }
    auto db = Number(*this, SpeakerField::CalibratorDb, error);
    if (!db) return std::nullopt;
    auto hz = Number(*this, SpeakerField::CalibratorHz, error);
    if (!hz) return std::nullopt;
    return std::pair{*db, *hz};
}

// A failed recording changes only the message and keeps any earlier full-scale entry.
void SpeakerCalibrationForm::CalibratorRecorded(const CalibratorResult& result) {
    if (!result.Ok) {
        CalibratorText = result.Message;
        return;
    }
    // Written with two decimals into the field, so MicFullScale reads it like a typed value.
    Field(SpeakerField::MicFullScaleDb) = FormatFixed(result.FullScaleDb, 2);
    CalibratorText = KMX_TR("SpeakerCalibration",
                            "Kalibrator bei %1 Hz: Vollaussteuerung des Mikrofons %2 dB SPL "
                            "(Signal über Rauschen %3 dB).")
                         .Arg(FormatFixed(result.FrequencyHz, 1))
                         .Arg(FormatFixed(result.FullScaleDb, 2))
                         .Arg(FormatFixed(result.SnrDb, 1));
}

// SampleRate must be positive, because it divides below. Sweep refuses to produce settings when it
// is not.
void SpeakerCalibrationForm::Begin(const SweepSettings& sweep, bool verifying) {
    IsRunning = true;
    IsVerifying = verifying;
    Current = sweep;
    Measured.clear();
    // A first estimate, so progress has a denominator before any point arrives. Add replaces it
    // with the sweep's own count.
    Total = SweepFrequencies(sweep.FromHz, SweepTo(sweep, SampleRate), sweep.PerOctave).size();
    const ToneTiming t = TimingOf(sweep, SampleRate);
    // One tone plus its pause. With RampMs 10, ToneMs 200 and PauseMs 100 at 48000 Hz, this is 480
    // + 8640 + 480 + 4800 = 14400 frames, or 0.3 s.
    ToneSeconds = static_cast<double>(t.Rise + t.Plateau + t.Fall + t.Pause) / SampleRate;
}

// The total comes from the sweep's per-point callback, which knows the real frequency count.
void SpeakerCalibrationForm::Add(const SweepPoint& point, std::size_t total) {
    Measured.push_back(point);
    Total = total;
}

double SpeakerCalibrationForm::Progress() const {
    // A Total of zero gives 0 instead of a division by zero.
    return Total == 0 ? 0.0 : static_cast<double>(Measured.size()) / static_cast<double>(Total);
}

double SpeakerCalibrationForm::SecondsLeft() const {
    // min stops the unsigned subtraction from wrapping when more points than Total are held. With
    // 40 of 50 done at 0.3 s each, 3 s are left.
    return static_cast<double>(Total - std::min(Total, Measured.size())) * ToneSeconds;
}

Text SpeakerCalibrationForm::ProgressText() const {
    return KMX_TR("SpeakerCalibration", "%1 von %2 Frequenzen, noch %3 s")
        .Arg(std::to_string(Measured.size()))
        .Arg(std::to_string(Total))
        .Arg(FormatFixed(SecondsLeft(), 0));
}

// Any end keeps the points the sweep got, even after a stop or a loss, so the plot still shows
// them. Only a Done result is evaluated further.
Text SpeakerCalibrationForm::End(const SweepResult& result) {
    IsRunning = false;
    Measured = result.Points;
    if (result.How != SweepResult::End::Done) return result.Message;
    if (IsVerifying) {
        // A marked point counts as off even when its level is within tolerance.
        const auto off = OffPoints(result.Points, Current.LevelDb, 1.0);
        if (off.empty()) return Text(KMX_TR("SpeakerCalibration", "Eben innerhalb ±1 dB."));
        std::string list;
        for (const SweepPoint& p : off)
            list += (list.empty() ? "" : ", ") + FormatFixed(p.FrequencyHz, 0);
        return KMX_TR("SpeakerCalibration", "Nicht eben innerhalb ±1 dB bei %1 Hz.").Arg(list);
    }
    // Replaces Built even when no table can be built, so a failed measuring sweep leaves Result
    // empty.
    Built = BuildCorrectionTable(result.Points, Current.LevelDb);
    if (!Built)
        return Text(KMX_TR("SpeakerCalibration",
                           "Kein Punkt hat genug Signal über dem Rauschen: keine Kalibrierung."));
    return MarkedPointsMessage(result.Points);
}

// The margins leave room for the dB labels on the left and the frequency labels below.
void SpeakerCalibrationForm::DrawSweepPlot(display::Canvas& canvas, int width, int height) const {
    const int left = 44, right = 10, top = 8, bottom = 22;
    canvas.SetPenColour(display::Black);
    canvas.SetFillColour(display::White);
    canvas.SetFontColour(display::Black);
    canvas.Rectangle(0, 0, width, height);
    const int plotW = width - left - right, plotH = height - top - bottom;
    // On a very small canvas, only the frame is drawn.
    if (plotW < 10 || plotH < 10) return;

    // Before any point arrives and with no start frequency, 1000 Hz serves as the lower edge, so
    // the logarithms stay defined.
    const double fLo = Measured.empty() && Current.FromHz <= 0 ? 1000.0 : Current.FromHz;
    double fHi = SampleRate > 0.0 ? SweepTo(Current, SampleRate) : 2.0 * fLo;
    // Keeps log(fHi / fLo) positive. Without a rate, or with a bad end, the axis spans one octave.
    if (!(fHi > fLo)) fHi = 2.0 * fLo;
    const double nominal = Current.LevelDb;
    double dLo = nominal, dHi = nominal;
    for (const SweepPoint& p : Measured) {
        // The mirrored level is included so the correction curve fits too. Nominal 80 with a
        // measured 74 widens the range to 74..86.
        dLo = std::min({dLo, p.MeasuredDb, 2 * nominal - p.MeasuredDb});
        dHi = std::max({dHi, p.MeasuredDb, 2 * nominal - p.MeasuredDb});
    }
    // Pads by 5 dB and rounds outward to tens, so 74..86 becomes 60..100. With no points and a
    // nominal of 80, the range is 70..90, so dHi − dLo is never zero.
    dLo = std::floor((dLo - 5.0) / 10.0) * 10.0;
    dHi = std::ceil((dHi + 5.0) / 10.0) * 10.0;
    // Keep pixels sane whatever the levels (a microphone unplugged reads -300 dB).
    dLo = std::max(dLo, nominal - 200.0);
    dHi = std::min(dHi, nominal + 200.0);

    auto x = [&](double f) {
        // Log-scale share of the width: 0 at fLo and 1 at fHi. With fLo 20 and fHi 20000, 632 Hz
        // sits at about 0.5. Clamping to −0.1..1.1 keeps stray points near the plot.
        const double share = std::log(std::max(f, 1e-9) / fLo) / std::log(fHi / fLo);
        return left + static_cast<int>(std::lround(std::clamp(share, -0.1, 1.1) * plotW));
    };
    auto y = [&](double db) {
        // The level is clamped into range, and the share is subtracted from the bottom because
        // pixel rows grow downward.
        const double share = (std::clamp(db, dLo, dHi) - dLo) / (dHi - dLo);
        return top + plotH - static_cast<int>(std::lround(share * plotH));
    };

    // Axes with their labels.
    canvas.MoveTo(left, top);
    canvas.LineTo(left, top + plotH);
    canvas.LineTo(left + plotW, top + plotH);
    const int textH = canvas.TextHeight("0");
    // The 1e-9 slack keeps the top tick at dHi despite rounding in the repeated additions.
    for (double d = dLo; d <= dHi + 1e-9; d += 10.0) {
        canvas.MoveTo(left - 3, y(d));
        canvas.LineTo(left, y(d));
        const std::string label = FormatFixed(d, 0);
        canvas.TextOut(left - 5 - canvas.TextWidth(label), y(d) - textH / 2, label);
    }
    canvas.TextOut(2, 0, "dB");
    int lastRight = -1000;
    // Ticks sit at octaves of 125 Hz (125, 250, 500, 1000, …) within fLo..fHi, with small
    // tolerances at both ends.
    for (double f = 125.0; f <= fHi * 1.0001; f *= 2.0) {
        if (f < fLo * 0.9999) continue;
        canvas.MoveTo(x(f), top + plotH);
        canvas.LineTo(x(f), top + plotH + 3);
        const std::string label =
            f >= 1000.0 ? FormatFixed(f / 1000.0, f < 1000.0 ? 1 : 0) + "k" : FormatFixed(f, 0);
        const int w = canvas.TextWidth(label);
        // A label is drawn only if it starts at least 4 pixels right of the previous one and fits
        // the width. Crowded octaves keep their ticks but lose labels.
        if (x(f) - w / 2 > lastRight + 4 && x(f) + w / 2 <= width) {
            canvas.TextOut(x(f) - w / 2, top + plotH + 5, label);
            lastRight = x(f) + w / 2;
        }
    }

    // The nominal level.
    canvas.SetPenColour(NominalColour);
    canvas.MoveTo(left + 1, y(nominal));
    canvas.LineTo(left + plotW, y(nominal));
    // With no points, only the axes and the nominal line are drawn.
    if (Measured.empty()) return;

    // The level the correction will ask: the measured level mirrored about the nominal.
    if (!IsVerifying) {
        // Drawn only for a measuring sweep, since a verifying sweep builds no correction.
        canvas.SetPenColour(CorrectionColour);
        for (std::size_t i = 0; i < Measured.size(); ++i) {
            const int px = x(Measured[i].FrequencyHz), py = y(2 * nominal - Measured[i].MeasuredDb);
            if (i == 0)
                canvas.MoveTo(px, py);
            else
                canvas.LineTo(px, py);
        }
    }
    // The level measured, each point a small square; marked ones red.
    canvas.SetPenColour(display::Black);
    for (std::size_t i = 0; i < Measured.size(); ++i) {
        const int px = x(Measured[i].FrequencyHz), py = y(Measured[i].MeasuredDb);
        if (i == 0)
            canvas.MoveTo(px, py);
        else
            canvas.LineTo(px, py);
    }
    // The squares are drawn after the connecting line, so they sit on top of it.
    for (const SweepPoint& p : Measured) {
        const int px = x(p.FrequencyHz), py = y(p.MeasuredDb);
        canvas.SetFillColour(p.Marked ? MarkedColour : display::Black);
        canvas.FillRect(px - 2, py - 2, px + 3, py + 3);
    }
    // Leaves the fill colour white, as it was set at the start.
    canvas.SetFillColour(display::White);
}

}  // namespace kmx::calibration
