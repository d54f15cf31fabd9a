#include "engine/hardware_test.h"

#include <string>

#include "device/frame.h"

namespace kmx::engine {

bool TestHardware(Workspace& ws, device::SerialPort& port, device::DeviceLink& link,
                  Prompts& prompts) {
    port.Close();
    if (ws.HardwareChoice != HardwareDevice) return false;

    bool found = false;
    for (int attempt = 0; attempt < HardwareTestAttempts && !found; ++attempt) {
        if (!port.Open(ws.ComPort)) {
            const Text why = port.OpenFailure();
            if (why.SourcePattern().empty())
                prompts.Message(PortBusyCaption, PortBusyMessage);
            else
                prompts.Message(HardwareTestCaption, why);
            break;
        }
        link.ResetDecoder();
        port.SetBaudRate(HardwareBaudRate);
        link.ClearEvents();
        link.SendCommand(device::ChannelIdentify, 0);
        if (link.WaitForEvent(device::ChannelIdentifyAnswer)) {
            link.SendCommand(device::ChannelStop, 0);
            prompts.Message(HardwareTestCaption, HardwareFoundMessage);
            if (const Text warning = port.OpenWarning(); !warning.SourcePattern().empty())
                prompts.Message(HardwareTestCaption, warning);
            // The acknowledgement of that stop must not be taken for the acknowledgement of the
            // first command of the next run: it is awaited (it has usually come in while the box
            // was up; without a box, as in kmx, it may still be on its way), then dropped.
            link.WaitForEvent(device::ChannelAck);
            link.ClearEvents();
            found = true;
        } else {
            port.Close();
        }
    }
    if (!found) {
        prompts.Message(HardwareTestCaption, HardwareMissingMessage);
        ws.HardwareChoice = SimulationMode;
    }
    return found;
}

}  // namespace kmx::engine
