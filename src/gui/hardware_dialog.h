#pragma once
#include <QDialog>
#include <memory>

#include "engine/hardware_form.h"
#include "gui/audio_interface_factory.h"

class QComboBox;
class QGroupBox;
class QPushButton;
class QToolButton;

namespace kmx::gui {

// THardware: the stimulus hardware or the simulation, and the serial port. Both combo boxes take
// typed text; closing the window by its close box (or Escape) is the same as "OK".
class HardwareDialog final : public QDialog, public engine::HardwareChooser {
    Q_OBJECT
public:
    // The port list is read from the given folders (this machine's /dev by default) at every
    // showing, so an adapter plugged in meanwhile is offered.
    explicit HardwareDialog(QWidget* parent = nullptr,
                            std::unique_ptr<engine::DeviceFolder> folder = nullptr);
    ~HardwareDialog() override;

    // ChooseHardware: shows the dialog modally and gives back the chosen entry's index (-1 for a
    // typed entry that is not in the list) and the port text as typed.
    engine::HardwareSelection ChooseHardware(std::int32_t hardwareChoice,
                                             const std::string& comPort) override;

    QComboBox* HardSel = nullptr;
    QGroupBox* GroupBox1 = nullptr;
    QComboBox* ComSelect = nullptr;
    // "…" beside the port box: the settings of the device in software, while the port is "JACK".
    QToolButton* AudioSettingsButton = nullptr;
    QPushButton* OKButton = nullptr;

    // The audio system is asked anew at every showing whether a JACK server answers.
    AudioInterfaceFactory AudioFactory = MakeAudioInterface;
    // The one asked for this showing (made now when there is none), for the settings dialog.
    engine::AudioInterface& Audio();

    static constexpr int ClientWidth = 206;
    static constexpr int ClientHeight = 148;

signals:
    void AudioSettingsClicked();

private:
    void ShowForm();
    void TakeForm();

    std::unique_ptr<engine::DeviceFolder> Folder;
    engine::HardwareForm Form;
    std::unique_ptr<engine::AudioInterface> AudioNow;
};

}  // namespace kmx::gui
