#pragma once
// An in-memory SerialPort: the test puts received bytes in (now, or at a time of the fake
// clock) and reads what was written. Waiting moves the fake clock instead of sleeping.

#include <cstdint>
#include <deque>
#include <map>
#include <string>
#include <vector>

#include "device/serial_port.h"
#include "fake_clock.h"

namespace kmx::testing {

class FakeSerialPort final : public device::SerialPort {
public:
    explicit FakeSerialPort(FakeClock& clock) : TheClock(clock) {}

    // Bytes readable from now on.
    void Receive(const std::vector<std::uint8_t>& bytes) {
        Incoming.insert(Incoming.end(), bytes.begin(), bytes.end());
    }
    // Bytes that arrive when the fake clock reaches atMs.
    void ReceiveAt(double atMs, const std::vector<std::uint8_t>& bytes) {
        auto& slot = Scheduled[atMs];
        slot.insert(slot.end(), bytes.begin(), bytes.end());
    }

    bool Open(const std::string& name) override {
        ++Opens;
        LastName = name;
        PortOpen = OpenSucceeds;
        return PortOpen;
    }
    bool IsOpen() const override { return PortOpen; }
    bool SetBaudRate(std::uint16_t baud) override {
        Baud = baud;
        return PortOpen;
    }
    void WriteByte(std::uint8_t byte) override {
        if (PortOpen) Written.push_back(byte);
    }
    bool ReadByte(std::uint8_t& byte) override {
        Deliver();
        if (!PortOpen || Incoming.empty()) return false;
        byte = Incoming.front();
        Incoming.pop_front();
        return true;
    }
    bool WaitReadable(int timeoutMs) override {
        ++Waits;
        WaitedMs.push_back(timeoutMs);
        WakeCountsAtWaits.push_back(WakeCount);
        Deliver();
        if (PortOpen && !Incoming.empty()) return true;
        const double deadline = TheClock.Ms + timeoutMs;
        if (PortOpen && !Scheduled.empty() && Scheduled.begin()->first <= deadline) {
            TheClock.Ms = std::max(TheClock.Ms, Scheduled.begin()->first);
            Deliver();
            return true;
        }
        if (AdvanceClockOnWait) TheClock.Ms = deadline;
        return false;
    }
    void SetWakeCount(int count) override { WakeCount = count; }
    void Close() override {
        if (PortOpen) ++Closes;
        PortOpen = false;
    }
    int Descriptor() const override { return PortOpen ? 42 : -1; }

    bool OpenSucceeds = true;
    bool AdvanceClockOnWait = true;  // false: the clock stands still while waiting
    std::vector<std::uint8_t> Written;
    std::deque<std::uint8_t> Incoming;
    std::map<double, std::vector<std::uint8_t>> Scheduled;
    std::vector<int> WaitedMs;
    int WakeCount = 1;  // as the link last set it
    std::vector<int> WakeCountsAtWaits;
    std::string LastName;
    std::uint16_t Baud = 0;
    int Opens = 0;
    int Closes = 0;
    int Waits = 0;

private:
    void Deliver() {
        while (!Scheduled.empty() && Scheduled.begin()->first <= TheClock.Ms) {
            const auto& bytes = Scheduled.begin()->second;
            Incoming.insert(Incoming.end(), bytes.begin(), bytes.end());
            Scheduled.erase(Scheduled.begin());
        }
    }

    FakeClock& TheClock;
    bool PortOpen = false;
};

}  // namespace kmx::testing
