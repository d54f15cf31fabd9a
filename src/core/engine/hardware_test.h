#pragma once
// The test behind the main window's "Hardware" button, after its dialog: when the stimulus
// hardware is chosen, open the port, ask the hardware to identify itself, and fall back to the
// simulation when it does not answer.

#include <cstdint>
#include <string_view>

#include "common/prompts.h"
#include "device/device_link.h"
#include "device/serial_port.h"
#include "engine/workspace.h"

namespace kmx::engine {

inline constexpr int HardwareTestAttempts = 10;
inline constexpr std::uint16_t HardwareBaudRate = 38400;

inline constexpr TextSource PortBusyCaption = CautionCaption;
inline constexpr TextSource PortBusyMessage =
    KMX_TR("device", "Serielle Schnittstelle belegt (evtl. Programm neustarten?)!");
inline constexpr TextSource HardwareTestCaption = KMX_TR("device", "Hardware Test");
inline constexpr TextSource HardwareFoundMessage = KMX_TR("device", "Kalomedrix Hardware gefunden");
// The port's own reason when the device in software (the port "JACK") does not open; %1 says
// what JACK answered.
inline constexpr TextSource AudioDeviceClosedMessage =
    KMX_TR("device", "Das Audiogerät (JACK) lässt sich nicht öffnen.");
inline constexpr TextSource AudioDeviceClosedBecauseMessage =
    KMX_TR("device", "Das Audiogerät (JACK) lässt sich nicht öffnen: %1");
inline constexpr TextSource HardwareMissingMessage =
    KMX_TR("device", "Konnte Kalomedrix Hardware nicht finden!");

// Closes the port; then, if ws.HardwareChoice is the hardware (0), makes up to 10 attempts: open
// ws.ComPort (a failed open shows the "belegt" box, or the port's own reason when it gives one,
// and ends the attempts), reset the decoder, set
// 38400 baud, empty the event buffer, send identify and wait once (0.1 s) for its answer. On an
// answer: send stop, show "gefunden", empty the buffer again; the port stays open. An attempt
// without an answer closes the port. Without an answer in any attempt: the "nicht finden" box
// and ws.HardwareChoice := simulation. Any other HardwareChoice makes no test.
//
// Returns true when the hardware was found (the port is then open). The window takes its watch
// off the port's descriptor before the call and hooks the new one afterwards.
bool TestHardware(Workspace& ws, device::SerialPort& port, device::DeviceLink& link,
                  Prompts& prompts);

}  // namespace kmx::engine
