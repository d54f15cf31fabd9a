/*
 * Loads and saves the software device's settings in one QSettings store, one key per field under
 * the "AudioInterface/" group. Loading starts from a default-built AudioSettings, replaces each
 * field only where the store holds a readable value, and passes the result through
 * engine::SaneAudioSettings. Saving writes every field and syncs before returning.
 */
#include "gui/audio_settings_store.h"

#include <QSettings>
#include <QStringList>

#include "engine/audio_settings_form.h"

namespace kmx::gui {

namespace {

QSettings Store() {
    return QSettings(QStringLiteral("Kalomedrix"), QStringLiteral("kalomedrix"));
}

QString Key(const char* name) {
    return QStringLiteral("AudioInterface/") + QLatin1String(name);
}

// A missing key, or a stored text that QVariant cannot read as a double (such as "abc"), gives the
// fallback, so the default from the freshly built settings stays.
double Number(const QSettings& store, const QString& key, double fallback) {
    bool ok = false;
    const double v = store.value(key).toDouble(&ok);
    return ok ? v : fallback;
}

}  // namespace

engine::AudioSettings LoadAudioSettings() {
    const QSettings store = Store();
    engine::AudioSettings s;
    // With no stored key the list is empty and OutputPorts stays empty.
    for (const QString& port : store.value(Key("OutputPorts")).toStringList())
        s.OutputPorts.push_back(port.toStdString());
    s.InputPort = store.value(Key("InputPort")).toString().toStdString();
    s.SpikeThreshold = Number(store, Key("SpikeThreshold"), s.SpikeThreshold);
    s.DeadTimeMs = Number(store, Key("DeadTimeMs"), s.DeadTimeMs);
    s.ExtraDelayMs = Number(store, Key("ExtraDelayMs"), s.ExtraDelayMs);
    s.FullScaleDb = Number(store, Key("FullScaleDb"), s.FullScaleDb);
    s.MonitorPort = store.value(Key("MonitorPort")).toString().toStdString();
    // With no stored key the default RecordSignal comes back through QVariant's default value.
    s.RecordSignal = store.value(Key("RecordSignal"), s.RecordSignal).toBool();
    s.VoltsAtFullScale = Number(store, Key("VoltsAtFullScale"), s.VoltsAtFullScale);
    s.AmplifierGain = Number(store, Key("AmplifierGain"), s.AmplifierGain);
    return engine::SaneAudioSettings(std::move(s));
}

void SaveAudioSettings(const engine::AudioSettings& s) {
    QSettings store = Store();
    QStringList outputs;
    for (const std::string& port : s.OutputPorts) outputs << QString::fromStdString(port);
    store.setValue(Key("OutputPorts"), outputs);
    store.setValue(Key("InputPort"), QString::fromStdString(s.InputPort));
    store.setValue(Key("SpikeThreshold"), s.SpikeThreshold);
    store.setValue(Key("DeadTimeMs"), s.DeadTimeMs);
    store.setValue(Key("ExtraDelayMs"), s.ExtraDelayMs);
    store.setValue(Key("FullScaleDb"), s.FullScaleDb);
    store.setValue(Key("MonitorPort"), QString::fromStdString(s.MonitorPort));
    store.setValue(Key("RecordSignal"), s.RecordSignal);
    store.setValue(Key("VoltsAtFullScale"), s.VoltsAtFullScale);
    store.setValue(Key("AmplifierGain"), s.AmplifierGain);
    // sync writes the keys to permanent storage now, before the function returns.
    store.sync();
}

}  // namespace kmx::gui
