#pragma once
#include <QDialog>
#include <QElapsedTimer>

#include <array>

#include "common/prompts.h"
#include "engine/audio_settings_form.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTimer;

namespace kmx::gui {

class InputTrace;

// "Audio-Schnittstelle": the settings of the device in software on JACK. The port boxes offer
// the audio system's ports and take typed names; below the fields the spike input is drawn live
// with the threshold, and the spikes per second detected, while the dialog is open.
class AudioSettingsDialog final : public QDialog {
    Q_OBJECT
public:
    explicit AudioSettingsDialog(QWidget* parent = nullptr);

    // Shows the dialog modally. True when it was closed with OK (every field right, the settings
    // then hold the fields); any other close leaves the settings as they were.
    bool Edit(engine::AudioSettings& settings, engine::AudioInterface& audio, Prompts& prompts);
    // The showing without its modal loop: fields filled, the monitor and the live view started.
    // Edit does this; whoever calls it alone closes the dialog before the audio system goes.
    void Open(const engine::AudioSettings& settings, engine::AudioInterface& audio,
              Prompts& prompts);

    // OK checks the fields first (one message, the cursor to the wrong field, the dialog stays);
    // every close stops the monitor.
    void done(int result) override;

    QComboBox* Sine1Port = nullptr;
    QComboBox* Sine2Port = nullptr;
    QComboBox* InputPort = nullptr;
    QLineEdit* Threshold = nullptr;
    QLineEdit* DeadTime = nullptr;
    QLineEdit* ExtraDelay = nullptr;
    QLineEdit* FullScale = nullptr;
    QComboBox* MonitorPort = nullptr;
    QLineEdit* VoltsFullScale = nullptr;
    QLineEdit* AmplifierGain = nullptr;
    QCheckBox* RecordSignal = nullptr;  // "Signal aufzeichnen"
    InputTrace* Trace = nullptr;
    QLabel* SpikeRate = nullptr;     // "Spikes/s: 12"
    QLabel* MonitorState = nullptr;  // why there is no live view
    QPushButton* OKButton = nullptr;
    QPushButton* CancelButton = nullptr;

    engine::AudioSettingsForm Form;

    // The live view's refresh: about 20 times a second.
    static constexpr int RefreshMs = 50;
    QElapsedTimer Clock;

private:
    void ShowForm();
    void FieldEdited(engine::AudioField field, const QString& text);
    void Refresh();

    std::array<QWidget*, engine::AudioFieldCount> Fields{};
    engine::AudioInterface* Audio = nullptr;
    Prompts* Ask = nullptr;
    QTimer* Timer = nullptr;
    bool Syncing = false;
};

}  // namespace kmx::gui
