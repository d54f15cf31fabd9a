// Any bytes from the line: the decoder stores at most 10000 events, the per-channel counts agree
// with the buffer, and collecting a response from whatever arrived ends (the stop comes after a
// while) with a SpikeList whose count is never negative.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "device/device_link.h"
#include "engine/measurement_run.h"
#include "engine/spike_list.h"
#include "fuzz_support.h"

using namespace kmx;

namespace {

// Delivers the fuzzer's bytes once; the line is silent afterwards.
class BytesPort final : public device::SerialPort {
public:
    BytesPort(const std::uint8_t* data, std::size_t size) : Data(data), Size(size) {}
    bool Open(const std::string&) override { return true; }
    bool IsOpen() const override { return true; }
    bool SetBaudRate(std::uint16_t) override { return true; }
    void WriteByte(std::uint8_t) override { ++Written; }
    bool ReadByte(std::uint8_t& byte) override {
        if (Pos == Size) return false;
        byte = Data[Pos++];
        return true;
    }
    bool WaitReadable(int) override { return Pos < Size; }
    void Close() override {}
    int Descriptor() const override { return -1; }
    std::size_t Written = 0;

private:
    const std::uint8_t* Data;
    std::size_t Size;
    std::size_t Pos = 0;
};

// Every reading is a millisecond later than the one before.
class SteppingClock final : public Clock {
public:
    double NowDays() override { return (Ms += 1.0) / 86400000.0; }
    double Ms = 0.0;
};

class NoHost final : public engine::RunHost {
public:
    void ShowStopBox() override {}
    void CloseStopBox() override {}
    void SetStatus(int, const kmx::Text&) override {}
    void SetDurationLabel(const kmx::Text&) override {}
    void RepaintPlot() override {}
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    auto ws = std::make_unique<engine::Workspace>();
    BytesPort port(data, size);
    SteppingClock clock;
    device::DeviceLink link(port, clock, ws->Events);

    link.SerTimerTimer();
    int total = 0;
    for (int channel = 0; channel < device::ChannelCount; ++channel)
        total += link.CountEvents(channel);
    fuzz::Require(total == ws->Events.Occupied(), "counts agree with the buffer");
    fuzz::Require(total <= device::EventSlots, "at most 10000 events");

    ws->HardwareChoice = engine::HardwareDevice;
    ws->Measuring.Set(true);
    ws->PointParams.MessWin1 = 15;
    ws->PointParams.MessWin2 = 15;
    int idle = 0;
    link.SetIdleHook([&] {
        if (++idle == 40) ws->Measuring.Set(false);
    });
    NoHost host;
    fuzz::SilentPrompts prompts;
    engine::RunContext run{*ws, host, prompts, link};
    const std::string response = engine::CollectResponse(run);
    fuzz::Require(engine::SpikeCount(response) >= 0, "a collected response counts spikes");
    return 0;
}
