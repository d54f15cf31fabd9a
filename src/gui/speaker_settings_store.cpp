/*
 * Loads and saves the speaker-calibration choices through QSettings, each under its own key in the
 * "SpeakerCalibration/" group. Loading starts from a default-constructed settings object and
 * overwrites each numeric field only when its stored value converts to a finite number, so missing
 * or unreadable entries keep their defaults. Saving writes every field and syncs at once.
 */
#include "gui/speaker_settings_store.h"

#include <QSettings>
#include <cmath>

namespace kmx::gui {

namespace {

// Each call opens a new handle on the same organisation and application scope, so loading and
// saving always reach the same store.
QSettings Store() {
    return QSettings(QStringLiteral("Kalomedrix"), QStringLiteral("kalomedrix"));
}

QString Key(const char* name) {
    return QStringLiteral("SpeakerCalibration/") + QLatin1String(name);
}

// Falls back when the key is missing, the text does not convert, or the result is infinite or NaN;
// a stored "abc" gives ok false and returns the fallback.
double Number(const QSettings& store, const char* name, double fallback) {
    bool ok = false;
    const double v = store.value(Key(name)).toDouble(&ok);
    return ok && std::isfinite(v) ? v : fallback;
}

}  // namespace

calibration::SpeakerCalibrationSettings LoadSpeakerSettings() {
    const QSettings store = Store();
    calibration::SpeakerCalibrationSettings s;
    s.MicPort = store.value(Key("MicPort")).toString().toStdString();
    // Only a stored value that truncates to 2 stays 2; anything else, including no entry, becomes
    // 1. A stored 2.9 truncates to 2, while a stored 3 gives 1.
    s.Sine = static_cast<int>(Number(store, "Sine", s.Sine)) == 2 ? 2 : 1;
    // With no entry the calibrator is used.
    s.UseCalibrator = store.value(Key("UseCalibrator"), true).toBool();
    s.CalibratorDb = Number(store, "CalibratorDb", s.CalibratorDb);
    s.CalibratorHz = Number(store, "CalibratorHz", s.CalibratorHz);
    s.MicFullScaleDb = Number(store, "MicFullScaleDb", s.MicFullScaleDb);
    s.Sweep.FromHz = Number(store, "FromHz", s.Sweep.FromHz);
    s.Sweep.ToHz = Number(store, "ToHz", s.Sweep.ToHz);
    const double perOctave = Number(store, "PerOctave", s.Sweep.PerOctave);
    // A count below 1 or above MaxPerOctave keeps the default. A fractional count in range is
    // truncated, so 3.5 becomes 3.
    if (perOctave >= 1 && perOctave <= calibration::MaxPerOctave)
        s.Sweep.PerOctave = static_cast<int>(perOctave);
    s.Sweep.LevelDb = Number(store, "LevelDb", s.Sweep.LevelDb);
    s.Sweep.ToneMs = Number(store, "ToneMs", s.Sweep.ToneMs);
    s.Sweep.RampMs = Number(store, "RampMs", s.Sweep.RampMs);
    s.Sweep.PauseMs = Number(store, "PauseMs", s.Sweep.PauseMs);
    // The sweep has its own copy of the sine choice, which is kept equal to the value just read.
    s.Sweep.Sine = s.Sine;
    return s;
}

void SaveSpeakerSettings(const calibration::SpeakerCalibrationSettings& s) {
    QSettings store = Store();
    store.setValue(Key("MicPort"), QString::fromStdString(s.MicPort));
    store.setValue(Key("Sine"), s.Sine);
    store.setValue(Key("UseCalibrator"), s.UseCalibrator);
    store.setValue(Key("CalibratorDb"), s.CalibratorDb);
    store.setValue(Key("CalibratorHz"), s.CalibratorHz);
    store.setValue(Key("MicFullScaleDb"), s.MicFullScaleDb);
    store.setValue(Key("FromHz"), s.Sweep.FromHz);
    store.setValue(Key("ToHz"), s.Sweep.ToHz);
    store.setValue(Key("PerOctave"), s.Sweep.PerOctave);
    store.setValue(Key("LevelDb"), s.Sweep.LevelDb);
    store.setValue(Key("ToneMs"), s.Sweep.ToneMs);
    store.setValue(Key("RampMs"), s.Sweep.RampMs);
    store.setValue(Key("PauseMs"), s.Sweep.PauseMs);
    // sync writes to permanent storage now, instead of waiting for the handle to be destroyed.
    store.sync();
}

}  // namespace kmx::gui
