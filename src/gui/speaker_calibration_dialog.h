#pragma once
// "Lautsprecher einmessen": the speaker measured with a microphone on the audio interface. The
// rules are calibration::SpeakerCalibrationForm's; this view binds the widgets to it and runs the
// sweep on a thread of its own, so the window stays alive and the plot grows point by point.

#include <QDialog>
#include <atomic>
#include <functional>
#include <memory>
#include <thread>

#include "calibration/calibration_form.h"
#include "calibration/speaker_form.h"
#include "common/prompts.h"
#include "engine/audio_settings.h"
#include "engine/calibration_table.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QProgressBar;
class QPushButton;
class QRadioButton;

namespace kmx::gui {

class SpeakerCalibrationDialog : public QDialog {
    Q_OBJECT
public:
    // Makes the sweep's device on the audio settings given (null, with the reason, when it cannot
    // open): JACK in the program, a model in tests. Called on the sweep's thread.
    using DeviceFactory = std::function<std::unique_ptr<calibration::SweepDevice>(
        const engine::AudioSettings& settings, Text& why)>;
    // What the dialog offers for the microphone: the capture ports (physical first), how many
    // are physical, and the server's sample rate (0: none answers).
    struct Captures {
        std::vector<std::string> Ports;
        std::size_t Physical = 0;
        double SampleRate = 0.0;
    };

    SpeakerCalibrationDialog(QWidget* parent, Prompts& prompts, DeviceFactory factory);
    ~SpeakerCalibrationDialog() override;

    // Fills the dialog: the audio settings of the device (outputs, full scale, extra delay), the
    // microphone's candidates, what was chosen last time and the program's table (verified by
    // "Prüfen" until a sweep has built a new one).
    void Prepare(const engine::AudioSettings& audio, const Captures& captures,
                 const calibration::SpeakerCalibrationSettings& saved,
                 const engine::CalibrationTable& table);
    // Prepare, then modal; true on OK with a new table, which then replaces `table`.
    bool Edit(engine::CalibrationTable& table);
    // The choices to remember (the window saves them).
    calibration::SpeakerCalibrationSettings Choices() const;

    const calibration::SpeakerCalibrationForm& Form() const { return Model; }
    // Waits until the sweep's thread has ended (tests).
    void WaitForSweep();

    // "Eichdaten Speichern" is handed the table; the window saves it as any .CAL.
    std::function<void(const engine::CalibrationTable&)> SaveTable;

    QComboBox* MicPort = nullptr;
    QComboBox* SineBox = nullptr;
    QRadioButton* ByCalibrator = nullptr;
    QRadioButton* ByFullScale = nullptr;
    QPushButton* RecordButton = nullptr;
    QLabel* CalibratorSays = nullptr;
    QPushButton* MeasureButton = nullptr;
    QPushButton* VerifyButton = nullptr;
    QPushButton* StopButton = nullptr;
    QPushButton* SaveButton = nullptr;
    QPushButton* OkButton = nullptr;
    QPushButton* CancelButton = nullptr;
    QProgressBar* Progress = nullptr;
    QLabel* ProgressLabel = nullptr;
    QLabel* Message = nullptr;
    QWidget* Plot = nullptr;
    QListWidget* TableList = nullptr;
    std::array<QLineEdit*, calibration::SpeakerFieldCount> Edits{};

    void done(int result) override;

private:
    void CopyIn();
    void CopyOut();
    void ShowState();
    bool Check(const std::optional<calibration::SpeakerFieldError>& error);
    void Record();
    void Measure(bool verify);
    void Stop();
    // Runs `work` on the sweep's thread; its end comes back through the event loop.
    void RunInBackground(std::function<void()> work);

    Prompts& Prompter;
    DeviceFactory Factory;
    calibration::SpeakerCalibrationForm Model;
    calibration::SpeakerCalibrationSettings Saved;
    engine::AudioSettings Audio;
    engine::CalibrationTable Program;  // the program's table, for "Prüfen" before a sweep
    engine::CalibrationTable Verified;
    calibration::CalibrationForm TableView;  // the result as "Eichdaten Eingabe" lists it
    std::atomic<bool> StopFlag{false};
    std::thread Worker;
};

}  // namespace kmx::gui
