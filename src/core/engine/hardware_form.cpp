/*
 * Fills the hardware dialog, reads its texts back, and handles the "Hardware" button and a lost
 * line. ComSelectItems lists fixed COM names, the numbered USB devices found in /dev, the by-id
 * names and, while a server answers, JACK. Fill loads the form from the workspace's choice and
 * port, and HardSelIndex maps the chosen text back to an index. Button3Click stores what the
 * dialog gives back, turns an unknown entry into the simulation, and otherwise hands over to
 * TestHardware.
 */
#include "engine/hardware_form.h"

#include <algorithm>
#include <cctype>

#include "engine/audio_settings.h"
#include "engine/hardware_test.h"

namespace kmx::engine {

namespace {

bool AllDigits(std::string_view text) {
    // The cast to unsigned char keeps isdigit defined for bytes above 127.
    return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) {
        return std::isdigit(static_cast<unsigned char>(c)) != 0;
    });
}

// The numbered devices of one kind ("ttyUSB0", "ttyUSB1", ...) in number order, so that
// ttyUSB10 comes after ttyUSB9.
std::vector<std::string> NumberedDevices(const std::vector<std::string>& entries,
                                         std::string_view prefix) {
    std::vector<std::string> names;
    for (const auto& entry : entries) {
        const std::string_view name = entry;
        if (name.size() > prefix.size() && name.substr(0, prefix.size()) == prefix &&
            AllDigits(name.substr(prefix.size())))
            names.push_back(entry);
    }
    // Shorter names come first, then text order; with a shared prefix this is number order, e.g.
    // "ttyUSB9" (7 characters) before "ttyUSB10" (8).
    std::sort(names.begin(), names.end(), [&](const std::string& a, const std::string& b) {
        return a.size() != b.size() ? a.size() < b.size() : a < b;
    });
    return names;
}

std::string_view Trimmed(std::string_view text) {
    // Only spaces and tabs count as blanks, so " simulation\t" still names "Simulation".
    const auto blank = [](char c) { return c == ' ' || c == '\t'; };
    while (!text.empty() && blank(text.front())) text.remove_prefix(1);
    while (!text.empty() && blank(text.back())) text.remove_suffix(1);
    return text;
}

bool EqualIgnoringAsciiCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

}  // namespace

std::vector<std::string> ComSelectItems(const DeviceFolder& folder, bool jackAnswers) {
    std::vector<std::string> items;
    // COM1: to COM9: are always listed first, whatever the folders hold.
    for (int n = 1; n <= 9; ++n) items.push_back("COM" + std::to_string(n) + ":");

    const auto dev = folder.Entries("/dev");
    // Every ttyUSB device comes before every ttyACM device.
    for (std::string_view prefix : {"ttyUSB", "ttyACM"})
        for (const auto& name : NumberedDevices(dev, prefix)) items.push_back("/dev/" + name);

    auto byId = folder.Entries("/dev/serial/by-id");
    // The by-id names are sorted as plain text; "." and ".." are skipped.
    std::sort(byId.begin(), byId.end());
    for (const auto& name : byId)
        if (!name.empty() && name != "." && name != "..")
            items.push_back("/dev/serial/by-id/" + name);
    if (jackAnswers) items.emplace_back(JackPortName);
    return items;
}

std::int32_t HardSelIndex(std::string_view text) {
    const std::string_view entry = Trimmed(text);
    // The first matching entry wins, e.g. " SIMULATION " gives 1.
    for (std::size_t i = 0; i < HardSelItems.size(); ++i)
        if (EqualIgnoringAsciiCase(entry, HardSelItems[i])) return static_cast<std::int32_t>(i);
    return -1;
}

void HardwareForm::Fill(std::int32_t hardwareChoice, const std::string& comPort,
                        const DeviceFolder& folder, bool jackAnswers) {
    // A choice outside the list (e.g. -1) shows an empty text, which HardSelIndex turns back into
    // -1.
    const bool listed =
        hardwareChoice >= 0 && static_cast<std::size_t>(hardwareChoice) < HardSelItems.size();
    HardSelText = listed ? std::string(HardSelItems[static_cast<std::size_t>(hardwareChoice)])
                         : std::string();
    ComSelect = ComSelectItems(folder, jackAnswers);
    ComSelectText = comPort;
}

bool HardwareForm::AudioSettingsEnabled() const {
    return IsJackPort(ComSelectText);
}

bool Button3Click(Workspace& ws, device::SerialPort& port, device::DeviceLink& link,
                  Prompts& prompts, HardwareChooser& chooser) {
    port.Close();
    HardwareSelection chosen = chooser.ChooseHardware(ws.HardwareChoice, ws.ComPort);
    ws.HardwareChoice = chosen.HardwareChoice;
    ws.ComPort = std::move(chosen.ComPort);
    // An index naming neither entry (e.g. -1) becomes the simulation without a test, and the port
    // stays closed.
    if (ws.HardwareChoice != HardwareDevice && ws.HardwareChoice != SimulationMode) {
        prompts.Message(HardwareTestCaption, UnknownHardwareMessage);
        ws.HardwareChoice = SimulationMode;
        return false;
    }
    return TestHardware(ws, port, link, prompts);
}

void HardwareLineLost(Workspace& ws, device::SerialPort& port, Prompts& prompts) {
    const Text why = port.LineLostReason();
    port.Close();
    // After the first call the choice is already the simulation, so a later call only closes the
    // port and says nothing.
    if (ws.HardwareChoice != HardwareDevice) return;
    ws.HardwareChoice = SimulationMode;
    prompts.Message(PortBusyCaption,
                    why.German().empty() ? Text(LineLostMessage) : LineLostBecauseMessage.Arg(why));
}

}  // namespace kmx::engine
