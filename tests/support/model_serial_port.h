#pragma once
// A SerialPort wired in memory to the device model, on a fake clock: what the program writes
// reaches the model at the clock's time, waiting moves the clock to the model's next output.
// Runs against the emulated hardware without a pseudo-terminal and without real time passing.

#include <algorithm>
#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "device/serial_port.h"
#include "fake_clock.h"
#include "hardware/device_model.h"

namespace kmx::testing {

class ModelSerialPort final : public device::SerialPort {
public:
    ModelSerialPort(hardware::DeviceModel& model, FakeClock& clock)
        : Model(model), TheClock(clock) {}

    bool Open(const std::string& name) override {
        ++Opens;
        LastName = name;
        if (!CanOpen(name)) return false;
        PortOpen = true;
        // A freshly opened port holds nothing the device sent before.
        Pull();
        Incoming.clear();
        return true;
    }
    bool IsOpen() const override { return PortOpen; }
    bool SetBaudRate(std::uint16_t baud) override {
        Baud = baud;
        return PortOpen;
    }
    void WriteByte(std::uint8_t byte) override {
        if (PortOpen) Model.Receive(byte, TheClock.Ms);
    }
    bool ReadByte(std::uint8_t& byte) override {
        if (!PortOpen) return false;
        Pull();
        if (Incoming.empty()) return false;
        byte = Incoming.front();
        Incoming.pop_front();
        return true;
    }
    bool WaitReadable(int timeoutMs) override {
        const double deadline = TheClock.Ms + timeoutMs;
        if (!PortOpen) {
            TheClock.Ms = deadline;
            return false;
        }
        for (;;) {
            Pull();
            if (!Incoming.empty()) return true;
            const auto next = Model.NextDueMs();
            if (!next || *next > deadline) {
                TheClock.Ms = deadline;
                return false;
            }
            TheClock.Ms = std::max(TheClock.Ms, *next);
        }
    }
    void Close() override {
        if (PortOpen) ++Closes;
        PortOpen = false;
    }
    int Descriptor() const override { return PortOpen ? 42 : -1; }

    // Names that open; every name by default.
    std::function<bool(const std::string&)> CanOpen = [](const std::string&) { return true; };
    std::string LastName;
    std::uint16_t Baud = 0;
    int Opens = 0;
    int Closes = 0;

private:
    void Pull() {
        std::vector<std::uint8_t> bytes;
        Model.TakeOutput(TheClock.Ms, bytes);
        Incoming.insert(Incoming.end(), bytes.begin(), bytes.end());
    }

    hardware::DeviceModel& Model;
    FakeClock& TheClock;
    bool PortOpen = false;
    std::deque<std::uint8_t> Incoming;
};

}  // namespace kmx::testing
