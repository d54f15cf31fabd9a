/*
 * Plans and runs a stepped-sine sweep of a loudspeaker measured by a microphone, and turns the
 * points into a correction table. SweepTo and SweepFrequencies choose the frequencies, and
 * TimingOf splits each tone into sample counts. CheckSweep refuses settings that would not fit the
 * table, the output or the analysis. RunSweep first records a silent take as the noise floor, then
 * plays the tones through a SweepDevice with the next one queued ahead. It analyses each take into
 * a SweepPoint and stops at the first clip, loss or stop. BuildCorrectionTable,
 * MarkedPointsMessage and OffPoints evaluate the points afterwards. MeasureCalibrator derives the
 * microphone's full-scale level from one take of a calibrator tone.
 */
#include "calibration/speaker_sweep.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "calibration/tone_analysis.h"
#include "common/number_text.h"

namespace kmx::calibration {

namespace {

// Milliseconds to frames, rounded to nearest, with negative durations counting as zero. 10 ms at
// 48000 Hz gives 480.
std::uint64_t Frames(double ms, double rate) {
    return static_cast<std::uint64_t>(std::llround(std::max(0.0, ms) * rate / 1000.0));
}

// Whole values show no decimals and others show one: 1000 gives "1000", 21600.5 gives "21600.5".
Text Hz(double v) {
    return Text(FormatFixed(v, v == std::round(v) ? 0 : 1));
}

// A zero or negative amplitude gives −400 dB, so log10 is never called on zero.
double Db(double amplitude) {
    return amplitude > 0.0 ? 20.0 * std::log10(amplitude) : -400.0;
}

}  // namespace

// A ToHz of 0 or below means 0.45 × rate, rounded down. 44100 Hz gives 19845.
double SweepTo(const SweepSettings& settings, double sampleRate) {
    return settings.ToHz > 0.0 ? settings.ToHz : std::floor(0.45 * sampleRate);
}

std::vector<double> SweepFrequencies(double fromHz, double toHz, int perOctave) {
    std::vector<double> freqs;
    // Returns an empty list for a non-positive or NaN start, an end below the start, or fewer than
    // one point per octave.
    if (!(fromHz > 0.0) || !(toHz >= fromHz) || perOctave < 1) return freqs;
    // From 20 to 20000 Hz at 3 per octave: log2(1000) × 3 ≈ 29.9, so whole is 29 and k runs from 0
    // to 29.
    const double steps = std::log2(toHz / fromHz) * perOctave;
    // The 1e-9 slack keeps an exact octave count that lands just below a whole number from losing
    // its last step.
    const auto whole = static_cast<long long>(std::floor(steps + 1e-9));
    // More than the table's room is refused by the caller; counting stops early here.
    for (long long k = 0; k <= whole && freqs.size() <= engine::MaxCalibPoints; ++k) {
        const double f = std::round(fromHz * std::exp2(static_cast<double>(k) / perOctave));
        // Rounding to whole Hz can make neighbouring low steps equal. At 20 Hz and 48 per octave,
        // 20.29 rounds to 20 and is skipped, so the list stays strictly increasing.
        if (freqs.empty() || f > freqs.back()) freqs.push_back(f);
    }
    // The end itself is appended when more than a quarter step remains. In the example above, 0.9
    // remains, so 20000 follows the last step near 16255.
    if (steps - static_cast<double>(whole) > 0.25 && std::round(toHz) > freqs.back())
        freqs.push_back(std::round(toHz));
    return freqs;
}

// Level relative to full scale as a linear amplitude, where 1.0 is full scale. 94 dB against 120
// dB gives 10^(−26/20) ≈ 0.05.
double ToneAmplitudeFor(double levelDb, double fullScaleDb) {
    return std::pow(10.0, (levelDb - fullScaleDb) / 20.0);
}

ToneTiming TimingOf(const SweepSettings& settings, double rate) {
    ToneTiming t;
    // Each moment rounded to its nearest sample, as the device does.
    const std::uint64_t riseEnd = Frames(settings.RampMs, rate);
    const std::uint64_t plateauEnd = Frames(settings.ToneMs - settings.RampMs, rate);
    const std::uint64_t fallEnd = Frames(settings.ToneMs, rate);
    t.Rise = riseEnd;
    // When the ramps overlap (ToneMs below 2 × RampMs), the plateau is zero. The min below keeps
    // Fall from wrapping.
    t.Plateau = plateauEnd > riseEnd ? plateauEnd - riseEnd : 0;
    t.Fall = fallEnd - std::min(fallEnd, plateauEnd);
    t.Pause = Frames(settings.PauseMs, rate);
    // The settle time is capped at the plateau. The analysis window is what remains after the
    // settle and the tail guard, or zero if they do not fit.
    t.Settle = std::min(t.Plateau, Frames(SettleMs, rate));
    const std::uint64_t tail = Frames(TailGuardMs, rate);
    t.Window = t.Plateau > t.Settle + tail ? t.Plateau - t.Settle - tail : 0;
    return t;
}

// Returns the first failing rule's message. SpeakerCalibrationForm::Sweep picks a field from the
// message's wording.
std::optional<Text> CheckSweep(const SweepSettings& s, double rate, double fullScaleDb) {
    const double to = SweepTo(s, rate);
    const double limit = 0.45 * rate;
    if (s.Sine != 1 && s.Sine != 2)
        return Text(KMX_TR("calibration", "Gemessen wird Sinus 1 oder Sinus 2."));
    if (!(s.FromHz > 0.0) || !std::isfinite(s.FromHz))
        return Text(KMX_TR("calibration", "Die Startfrequenz muss über 0 Hz liegen."));
    if (!std::isfinite(to) || to < s.FromHz)
        return KMX_TR("calibration", "Die Startfrequenz %1 Hz liegt über der Endfrequenz %2 Hz.")
            .Arg(Hz(s.FromHz))
            .Arg(Hz(to));
    if (to > limit)
        return KMX_TR("calibration",
                      "Die Endfrequenz %1 Hz liegt über der Grenze von %2 Hz (0.45 × "
                      "Abtastrate %3 Hz).")
            .Arg(Hz(to))
            .Arg(Hz(limit))
            .Arg(Hz(rate));
    if (s.PerOctave < 1 || s.PerOctave > MaxPerOctave)
        return KMX_TR("calibration", "Punkte pro Oktave: 1 bis %1.")
            .Arg(std::to_string(MaxPerOctave));
    // Relies on SweepFrequencies stopping just past the limit, so the count can exceed it without
    // building an unbounded list.
    const std::size_t count = SweepFrequencies(s.FromHz, to, s.PerOctave).size();
    if (count > static_cast<std::size_t>(engine::MaxCalibPoints))
        return Text(KMX_TR("calibration",
                           "Der Durchlauf hätte mehr als 501 Punkte; die Kalibrierung kann "
                           "höchstens 501 aufnehmen. Weniger Punkte pro Oktave oder ein "
                           "kleinerer Bereich."));
    // The tone must hold both ramps plus the settle time, the tail guard and the minimum plateau.
    if (!std::isfinite(s.ToneMs) || !std::isfinite(s.RampMs) || s.RampMs < 0.0 ||
        s.ToneMs > MaxToneMs || s.ToneMs - 2.0 * s.RampMs < SettleMs + TailGuardMs + MinPlateauMs)
        return KMX_TR("calibration",
                      "Die Tondauer muss die beiden Rampen und mindestens %1 ms Plateau fassen "
                      "(höchstens %2 ms).")
            .Arg(FormatFixed(SettleMs + TailGuardMs + MinPlateauMs, 0))
            .Arg(FormatFixed(MaxToneMs, 0));
    if (!std::isfinite(s.PauseMs) || s.PauseMs < 0.0 || s.PauseMs > MaxPauseMs)
        return KMX_TR("calibration", "Die Pause muss zwischen 0 und %1 ms liegen.")
            .Arg(FormatFixed(MaxPauseMs, 0));
    const ToneTiming timing = TimingOf(s, rate);
    // Periods of the start frequency that fit in the analysis window. Only FromHz is checked,
    // because higher frequencies give more cycles in the same window.
    const double cycles = static_cast<double>(timing.Window) * s.FromHz / rate;
    if (cycles < MinAnalysisCycles)
        return KMX_TR("calibration",
                      "Die Töne sind für %1 Hz zu kurz: das Plateau muss mindestens %2 "
                      "Schwingungen fassen.")
            .Arg(Hz(s.FromHz))
            .Arg(FormatFixed(MinAnalysisCycles, 0));
    // An amplitude above 1.0 means the requested level exceeds the output's full scale.
    if (!std::isfinite(s.LevelDb) || ToneAmplitudeFor(s.LevelDb, fullScaleDb) > 1.0)
        return KMX_TR("calibration",
                      "Der Pegel %1 dB liegt über der Vollaussteuerung des Ausgangs (%2 dB).")
            .Arg(FormatFixed(s.LevelDb, 1))
            .Arg(FormatFixed(fullScaleDb, 1));
    return std::nullopt;
}

// Counts one tone more than there are frequencies, matching the silent take RunSweep records
// before the tones.
double SweepSeconds(const SweepSettings& settings, double rate) {
    const double to = SweepTo(settings, rate);
    const ToneTiming t = TimingOf(settings, rate);
    const double tone = static_cast<double>(t.Rise + t.Plateau + t.Fall + t.Pause) / rate;
    return tone * static_cast<double>(
                      SweepFrequencies(settings.FromHz, to, settings.PerOctave).size() + 1);
}

SweepResult RunSweep(SweepDevice& device, const SweepSettings& settings,
                     const MicrophoneSettings& microphone, const engine::CalibrationTable* table,
                     const std::atomic<bool>& stop,
                     const std::function<void(const SweepPoint&, std::size_t total)>& onPoint) {
    SweepResult result;
    const double rate = device.SampleRate();
    const double fullScaleDb = device.FullScaleDb();
    // Checked against the device's own rate and full scale, not the form's.
    if (auto wrong = CheckSweep(settings, rate, fullScaleDb)) {
        result.How = SweepResult::End::Refused;
        result.Message = *wrong;
        return result;
    }
    const std::vector<double> freqs =
        SweepFrequencies(settings.FromHz, SweepTo(settings, rate), settings.PerOctave);
    const ToneTiming timing = TimingOf(settings, rate);

    // A stop maps to Stopped and any other failed outcome to Lost with the device's reason. The
    // points gathered so far stay in the result.
    auto lost = [&](SweepDevice::Outcome outcome, Text why) {
        result.How = outcome == SweepDevice::Outcome::Stopped ? SweepResult::End::Stopped
                                                              : SweepResult::End::Lost;
        result.Message = outcome == SweepDevice::Outcome::Stopped
                             ? Text(KMX_TR("calibration", "Die Messung wurde angehalten."))
                             : KMX_TR("calibration", "Die Messung endet: %1").Arg(std::move(why));
        return result;
    };

    // With a table, the requested level includes the table's correction at f.
    auto levelAt = [&](double f) {
        return settings.LevelDb +
               (table != nullptr ? engine::CalibCorrection(*table, true, f) : 0.0);
    };
    // Tone k + 1 queued while tone k is taken, unless it would clip (then the sweep ends there).
    auto queue = [&](std::size_t k) {
        // A tone that would clip is not queued. The main loop then meets the same tone and ends
        // with OutputClips.
        if (k >= freqs.size()) return;
        const double amplitude = ToneAmplitudeFor(levelAt(freqs[k]), fullScaleDb);
        if (amplitude <= 1.0) device.Next({freqs[k], amplitude, settings.Sine}, timing);
    };

    // The noise floor: the same take with the tone off.
    std::vector<float> silence, window;
    Text why;
    // Tone 0 is queued before the silent take, following the one-ahead pattern of the loop.
    queue(0);
    const auto quiet = device.Take({freqs.front(), 0.0, settings.Sine}, timing, stop, silence, why);
    if (quiet != SweepDevice::Outcome::Taken) return lost(quiet, why);

    for (std::size_t k = 0; k < freqs.size(); ++k) {
        const double f = freqs[k];
        // Stop is checked before each tone, in addition to whatever the device does with the flag
        // during a take.
        if (stop.load()) return lost(SweepDevice::Outcome::Stopped, {});
        SweepPoint point;
        point.FrequencyHz = f;
        point.LevelDb = levelAt(f);
        const double amplitude = ToneAmplitudeFor(point.LevelDb, fullScaleDb);
        if (amplitude > 1.0) {
            result.How = SweepResult::End::OutputClips;
            result.Message = KMX_TR("calibration",
                                    "Der Ton bei %1 Hz (%2 dB) würde den Ausgang übersteuern "
                                    "(Vollaussteuerung %3 dB); die Messung endet hier.")
                                 .Arg(Hz(f))
                                 .Arg(FormatFixed(point.LevelDb, 1))
                                 .Arg(FormatFixed(fullScaleDb, 1));
            return result;
        }
        queue(k + 1);
        const auto outcome = device.Take({f, amplitude, settings.Sine}, timing, stop, window, why);
        if (outcome != SweepDevice::Outcome::Taken) return lost(outcome, why);
        const ToneFigures figures = AnalyseTone(window, silence, rate, f);
        // The sweep ends at the first take whose peak reaches the clip level.
        if (figures.Peak >= InputClipLevel) {
            result.How = SweepResult::End::InputClips;
            result.Message = KMX_TR("calibration",
                                    "Das Mikrofon übersteuert den Eingang bei %1 Hz; die Messung "
                                    "endet hier. Einen kleineren Pegel wählen oder die "
                                    "Vorverstärkung verringern.")
                                 .Arg(Hz(f));
            return result;
        }
        // The amplitude is relative to input full scale, so adding the microphone's full-scale
        // level gives dB SPL. With a full scale of 130 and an amplitude of 0.01, the result is 90.
        point.MeasuredDb = microphone.FullScaleDb + Db(figures.Amplitude);
        point.NoiseDb = microphone.FullScaleDb + Db(figures.Noise);
        point.SnrDb = figures.SnrDb;
        point.ThdPct = figures.ThdPct;
        // A marked point is still kept. BuildCorrectionTable interpolates over it.
        point.Marked = figures.SnrDb < MinSnrDb || figures.ThdPct > MaxThdPct;
        result.Points.push_back(point);
        if (onPoint) onPoint(point, freqs.size());
    }
    return result;
}

std::optional<engine::CalibrationTable> BuildCorrectionTable(const std::vector<SweepPoint>& points,
                                                             double nominalDb) {
    // The table's arrays hold at most MaxCalibPoints entries.
    if (points.size() > static_cast<std::size_t>(engine::MaxCalibPoints)) return std::nullopt;
    std::vector<SweepPoint> sorted = points;
    // Stable sorting keeps points with equal frequency in their measured order.
    std::stable_sort(sorted.begin(), sorted.end(), [](const SweepPoint& a, const SweepPoint& b) {
        return a.FrequencyHz < b.FrequencyHz;
    });
    std::vector<std::size_t> trusted;
    for (std::size_t i = 0; i < sorted.size(); ++i)
        if (!sorted[i].Marked) trusted.push_back(i);
    if (trusted.empty()) return std::nullopt;

    // The correction is the gap to the nominal level. Nominal 80 with a measured 77 gives +3.
    auto correction = [&](std::size_t i) { return nominalDb - sorted[i].MeasuredDb; };
    engine::CalibrationTable table;
    table.CalibCount = static_cast<std::int32_t>(sorted.size());
    std::size_t next = 0;  // the first trusted point at or above i
    for (std::size_t i = 0; i < sorted.size(); ++i) {
        while (next < trusted.size() && trusted[next] < i) ++next;
        double delta = 0.0;
        if (!sorted[i].Marked) {
            delta = correction(i);
        } else if (next == 0) {
            delta = correction(trusted.front());
        } else if (next == trusted.size()) {
            delta = correction(trusted.back());
        } else {
            const std::size_t lo = trusted[next - 1], hi = trusted[next];
            // Interpolated on log frequency. Trusted points at 1000 Hz (+2) and 4000 Hz (+6) give
            // x = 0.5 and +4 for a marked point at 2000 Hz.
            const double x = std::log(sorted[i].FrequencyHz / sorted[lo].FrequencyHz) /
                             std::log(sorted[hi].FrequencyHz / sorted[lo].FrequencyHz);
            delta = correction(lo) + x * (correction(hi) - correction(lo));
        }
        table.CalibFreq[i] = sorted[i].FrequencyHz;
        table.CalibDelta[i] = delta;
    }
    return table;
}

Text MarkedPointsMessage(const std::vector<SweepPoint>& points) {
    std::string list;
    for (const SweepPoint& p : points) {
        if (!p.Marked) continue;
        if (!list.empty()) list += ", ";
        list += FormatFixed(p.FrequencyHz, 0);
    }
    // With no marked points, the Text is empty, and SpeakerCalibrationForm::End passes that on as
    // no message.
    if (list.empty()) return {};
    return KMX_TR("calibration",
                  "Zu wenig Signal über dem Rauschen (unter 20 dB) oder zu viel Verzerrung (über "
                  "3 %) bei %1 Hz: die Korrektur dort ist aus den Nachbarn interpoliert.")
        .Arg(list);
}

std::vector<SweepPoint> OffPoints(const std::vector<SweepPoint>& points, double nominalDb,
                                  double toleranceDb) {
    std::vector<SweepPoint> off;
    for (const SweepPoint& p : points)
        if (p.Marked || std::abs(p.MeasuredDb - nominalDb) > toleranceDb) off.push_back(p);
    return off;
}

CalibratorResult MeasureCalibrator(SweepDevice& device, double calibratorDb, double calibratorHz,
                                   double seconds, const std::atomic<bool>& stop) {
    CalibratorResult result;
    const double rate = device.SampleRate();
    // Written as a negated range so a NaN level fails too. The same applies to the frequency check
    // below.
    if (!(calibratorDb >= MinCalibratorDb && calibratorDb <= MaxCalibratorDb)) {
        result.Message = KMX_TR("calibration", "Der Pegel des Kalibrators: %1 bis %2 dB.")
                             .Arg(FormatFixed(MinCalibratorDb, 0))
                             .Arg(FormatFixed(MaxCalibratorDb, 0));
        return result;
    }
    if (!(calibratorHz >= 20.0 && calibratorHz <= 0.45 * rate)) {
        result.Message = KMX_TR("calibration",
                                "Die Frequenz des Kalibrators: 20 Hz bis %1 Hz (0.45 × "
                                "Abtastrate).")
                             .Arg(Hz(std::floor(0.45 * rate)));
        return result;
    }
    // One long take with nothing played; its first moments are left out as a tone's settling is.
    SweepSettings s;
    // No ramps and no pause, so the take is one plateau. TimingOf still drops the settle and
    // tail-guard parts from the window.
    s.RampMs = 0.0;
    s.ToneMs = 1000.0 * seconds;
    s.PauseMs = 0.0;
    ToneTiming timing = TimingOf(s, rate);
    std::vector<float> window;
    Text why;
    // Amplitude 0, so nothing is played and the calibrator alone is recorded.
    const auto outcome = device.Take({calibratorHz, 0.0, 1}, timing, stop, window, why);
    if (outcome != SweepDevice::Outcome::Taken) {
        result.Message = outcome == SweepDevice::Outcome::Stopped
                             ? Text(KMX_TR("calibration", "Die Messung wurde angehalten."))
                             : KMX_TR("calibration", "Die Messung endet: %1").Arg(why);
        return result;
    }
    double peak = 0.0;
    for (float v : window) peak = std::max(peak, static_cast<double>(std::abs(v)));
    const FoundTone found = FindTone(window, rate, calibratorHz);
    // The noise beside the tone, in the same take: bins well away from its main lobe.
    const std::size_t count = window.size();
    // Sixteen frequency bins away from the found tone. A window of 48000 samples at 48000 Hz has 1
    // Hz bins, which puts the offset at 16 Hz.
    const double apart = 16.0 * rate / static_cast<double>(count);
    // The root mean square of the amplitudes on either side of the tone.
    const double noise = std::sqrt(
        0.5 * (std::pow(ToneAmplitudeOver(window, count, rate, found.FrequencyHz - apart), 2) +
               std::pow(ToneAmplitudeOver(window, count, rate, found.FrequencyHz + apart), 2)));
    result.FrequencyHz = found.FrequencyHz;
    // With zero noise, the SNR is set to 200 dB instead of dividing by zero.
    result.SnrDb = noise > 0.0 ? Db(found.Amplitude / noise) : 200.0;
    // The frequency and SNR are filled in before this check, so a refused result still reports
    // them.
    if (peak >= InputClipLevel) {
        result.Message = Text(KMX_TR("calibration",
                                     "Der Kalibrator übersteuert den Eingang: die "
                                     "Vorverstärkung verringern."));
        return result;
    }
    if (found.Amplitude <= 0.0 || result.SnrDb < MinSnrDb) {
        result.Message = KMX_TR("calibration",
                                "Kein Kalibratorton bei %1 Hz am Mikrofon (Signal über Rauschen "
                                "%2 dB).")
                             .Arg(Hz(calibratorHz))
                             .Arg(FormatFixed(result.SnrDb, 1));
        return result;
    }
    result.Ok = true;
    // The full scale is the calibrator level minus the amplitude in dB. 94 dB at an amplitude of
    // 0.1 (−20 dB) gives 114 dB SPL.
    result.FullScaleDb = calibratorDb - Db(found.Amplitude);
    return result;
}

}  // namespace kmx::calibration
