#pragma once
// The hardware dialog ("Hardware") and the main window's "Hardware" button: the user picks the
// stimulus hardware or the simulation and the serial port; choosing the hardware tests it.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "common/prompts.h"
#include "device/device_link.h"
#include "device/serial_port.h"
#include "engine/workspace.h"

namespace kmx::engine {

// The entries of HardSel, in the order of HardwareChoice.
inline constexpr std::array<std::string_view, 2> HardSelItems = {"Kalomedrix V1.0", "Simulation"};

// Shown when the hardware entry names neither list entry: such a choice would record empty
// responses as if they had been measured, so the program goes on with the simulation instead.
inline constexpr TextSource UnknownHardwareMessage =
    KMX_TR("device", "Unbekannte Hardware, es wird die Simulation benutzt!");
// Shown when the line of the found hardware goes away (a USB adapter pulled out).
inline constexpr TextSource LineLostMessage = KMX_TR(
    "device", "Verbindung zur Kalomedrix Hardware verloren, es wird die Simulation benutzt!");
// The same, with the port's reason.
inline constexpr TextSource LineLostBecauseMessage = KMX_TR(
    "device", "Verbindung zur Kalomedrix Hardware verloren (%1), es wird die Simulation benutzt!");

// Said at a run's end when the device in software played points again after an xrun (a period
// the audio system missed), so the user knows the run took longer and why.
inline constexpr TextSource ReplayedPointsMessage =
    KMX_TR("device", "JACK: %1 Punkte nach einem Aussetzer (xrun) wiederholt");

// The names in a device folder of this machine (file names only, no path); empty when the folder
// is missing. Tests fake the listing.
class DeviceFolder {
public:
    virtual ~DeviceFolder() = default;
    virtual std::vector<std::string> Entries(const std::string& folder) const = 0;
};

// The port names ComSelect offers: "COM1:" to "COM9:" (the first serial ports of the machine),
// then the USB serial adapters this machine has now: /dev/ttyUSB* and /dev/ttyACM* in number
// order, and their stable names under /dev/serial/by-id/, which stay the same whatever order the
// adapters were plugged in; last "JACK", the device in software on an audio interface, while a
// JACK server answers.
std::vector<std::string> ComSelectItems(const DeviceFolder& folder, bool jackAnswers = false);

// The index of a HardSel text: the list entry it names (case and surrounding blanks do not
// matter), -1 for a text that names none.
std::int32_t HardSelIndex(std::string_view text);

// What the dialog shows: both combo boxes as texts (both accept typed text) and the port list.
struct HardwareForm {
    std::string HardSelText;
    std::string ComSelectText;
    std::vector<std::string> ComSelect;

    // Fills the dialog from the window's HardwareChoice and ComPort; the port name is shown as
    // it is, whether in the list or not.
    void Fill(std::int32_t hardwareChoice, const std::string& comPort, const DeviceFolder& folder,
              bool jackAnswers = false);
    // The settings of the device in software ("Audio-Schnittstelle") belong to the port "JACK"
    // alone: the button beside the port box opens them while that port is chosen or typed.
    bool AudioSettingsEnabled() const;
    // What closing the dialog (OK or the close box alike) gives back.
    std::int32_t ChosenHardware() const { return HardSelIndex(HardSelText); }
    const std::string& ChosenPort() const { return ComSelectText; }
};

struct HardwareSelection {
    std::int32_t HardwareChoice = SimulationMode;
    std::string ComPort;
    friend bool operator==(const HardwareSelection&, const HardwareSelection&) = default;
};

// ChooseHardware: shows the dialog modally with the given choice and port, gives back the index
// of the hardware entry and the port text when it has been closed.
class HardwareChooser {
public:
    virtual ~HardwareChooser() = default;
    virtual HardwareSelection ChooseHardware(std::int32_t hardwareChoice,
                                             const std::string& comPort) = 0;
};

// The "Hardware" button: closes the port, shows the dialog and stores what it gives back; an
// unknown hardware entry is reported and becomes the simulation; the hardware chosen is tested
// (up to ten attempts, TestHardware). True when the hardware was found and the port is open.
// The window takes its receiver off the port before and hooks it on again afterwards.
bool Button3Click(Workspace& ws, device::SerialPort& port, device::DeviceLink& link,
                  Prompts& prompts, HardwareChooser& chooser);

// The line of the open port has gone: the port is closed and the program goes on in simulation
// mode; the user is told when the hardware had been in use. Nothing on a later call.
void HardwareLineLost(Workspace& ws, device::SerialPort& port, Prompts& prompts);

}  // namespace kmx::engine
