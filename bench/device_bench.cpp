// The device link's speed goals: decoding far faster than the line delivers (1280 frames/s at
// 38400 baud), a short command round trip, next to no CPU while waiting, and counting and taking
// that do not walk the 10000 slots.
#include <benchmark/benchmark.h>
#include <time.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "device/device_link.h"
#include "platform/monotonic_clock.h"
#include "platform/posix_serial_port.h"
#include "tools/devsim/pty_server.h"

namespace {

using namespace kmx::device;

constexpr double LineFramesPerSecond = 38400.0 / 10.0 / 3.0;

// Plays a fixed byte stream, once per rewind.
class ReplayPort final : public SerialPort {
public:
    explicit ReplayPort(std::vector<std::uint8_t> bytes) : Bytes(std::move(bytes)) {}
    bool Open(const std::string&) override { return true; }
    bool IsOpen() const override { return true; }
    bool SetBaudRate(std::uint16_t) override { return true; }
    void WriteByte(std::uint8_t) override {}
    bool ReadByte(std::uint8_t& byte) override {
        if (Pos == Bytes.size()) return false;
        byte = Bytes[Pos++];
        return true;
    }
    bool WaitReadable(int) override { return Pos < Bytes.size(); }
    void Close() override {}
    int Descriptor() const override { return -1; }
    void Rewind() { Pos = 0; }

private:
    std::vector<std::uint8_t> Bytes;
    std::size_t Pos = 0;
};

void BM_DecodeFrames(benchmark::State& state) {
    // A response's worth of traffic: spikes with a time base now and then, then an end of window.
    std::vector<std::uint8_t> bytes;
    const int frames = 3000;
    for (int i = 0; i < frames; ++i) {
        const int channel = i % 50 == 49 ? ChannelTimeBase : (i == frames - 1 ? 7 : ChannelSpike);
        const Frame f = EncodeEvent(channel, static_cast<std::uint16_t>(i * 257));
        bytes.insert(bytes.end(), f.begin(), f.end());
    }
    ReplayPort port(bytes);
    kmx::platform::MonotonicClock clock;
    EventBuffer events;
    DeviceLink link(port, clock, events);
    for (auto _ : state) {
        port.Rewind();
        link.SerTimerTimer();
        benchmark::DoNotOptimize(events.Occupied());
        link.ClearEvents();
    }
    state.SetItemsProcessed(state.iterations() * frames);
    state.counters["x_line_rate"] =
        benchmark::Counter(static_cast<double>(frames) / LineFramesPerSecond,
                           benchmark::Counter::kIsIterationInvariantRate);
}

// Command + acknowledgement through the real termios port and the emulator on a
// pseudo-terminal; the emulator's pacing (38400 baud both ways) is the argument.
void BM_CommandRoundTripOnPty(benchmark::State& state) {
    kmx::hardware::DeviceOptions options;
    options.Pace = state.range(0) != 0;
    kmx::devsim::PtyDevice device(options);
    std::string error;
    if (!device.Start(error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    kmx::platform::PosixSerialPort port;
    if (!port.Open(device.Path()) || !port.SetBaudRate(38400)) {
        state.SkipWithError(port.LastError().c_str());
        return;
    }
    kmx::platform::MonotonicClock clock;
    EventBuffer events;
    DeviceLink link(port, clock, events);
    std::vector<double> micros;
    std::uint16_t value = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        link.SendCommand(16, ++value);
        while (!link.WaitForEvent(ChannelAck)) {
        }
        micros.push_back(
            std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start)
                .count());
    }
    std::sort(micros.begin(), micros.end());
    state.counters["median_us"] = micros[micros.size() / 2];
    state.counters["p99_us"] = micros[std::min(micros.size() - 1, micros.size() * 99 / 100)];
}

double ThreadCpuSeconds() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

double ProcessCpuSeconds() {
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

// Waiting 10 s for an acknowledgement that never comes, the way a stalled run does: the 0.1 s
// wait repeated, the idle hook called. Goal: under 1 % of one core.
void BM_CpuWhileWaiting10s(benchmark::State& state) {
    kmx::hardware::DeviceOptions options;
    options.Fault.Silent = true;
    kmx::devsim::PtyDevice device(options);
    std::string error;
    if (!device.Start(error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    kmx::platform::PosixSerialPort port;
    port.Open(device.Path());
    port.SetBaudRate(38400);
    kmx::platform::MonotonicClock clock;
    EventBuffer events;
    DeviceLink link(port, clock, events);
    long hooks = 0;
    link.SetIdleHook([&] { ++hooks; });
    for (auto _ : state) {
        const double cpu0 = ThreadCpuSeconds();
        const double process0 = ProcessCpuSeconds();
        const auto start = std::chrono::steady_clock::now();
        int waits = 0;
        while (std::chrono::steady_clock::now() - start < std::chrono::seconds(10)) {
            benchmark::DoNotOptimize(link.WaitForEvent(ChannelAck));
            ++waits;
        }
        const double wall =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        state.counters["cpu_percent"] = 100.0 * (ThreadCpuSeconds() - cpu0) / wall;
        state.counters["process_cpu_percent"] = 100.0 * (ProcessCpuSeconds() - process0) / wall;
        state.counters["waits"] = waits;
        state.counters["idle_hooks_per_s"] = static_cast<double>(hooks) / wall;
    }
}

// A full buffer, with the one event asked for in the last slot: the worst case of a scan.
struct FullBuffer {
    FullBuffer() : port({}), link(port, clock, events) {
        for (int i = 0; i < EventSlots - 1; ++i) link.StoreEvent(10, 0);
        link.StoreEvent(ChannelSpike, 1);
    }
    ReplayPort port;
    kmx::platform::MonotonicClock clock;
    EventBuffer events;
    DeviceLink link;
};

void BM_CountEventsFullBuffer(benchmark::State& state) {
    FullBuffer full;
    for (auto _ : state) benchmark::DoNotOptimize(full.link.CountEvents(ChannelSpike));
}

void BM_CountEventsUpToFullBuffer(benchmark::State& state) {
    FullBuffer full;
    const double limit = full.link.ClockNow() + 100.0;
    for (auto _ : state) benchmark::DoNotOptimize(full.link.CountEventsUpTo(ChannelSpike, limit));
}

void BM_TakeAndStoreFullBuffer(benchmark::State& state) {
    FullBuffer full;
    for (auto _ : state) {
        benchmark::DoNotOptimize(full.link.TakeEvent(ChannelSpike));
        full.link.StoreEvent(ChannelSpike, 1);  // back into the slot just freed
    }
}

// What the counting costs when every call walks the slots, for comparison.
void BM_CountByScanFullBuffer(benchmark::State& state) {
    FullBuffer full;
    for (auto _ : state) {
        int n = 0;
        for (int i = 0; i < EventSlots; ++i) {
            const TDeviceEvent& e = full.events.Slot(i);
            n += e.SlotState == SlotOccupied && e.Channel == ChannelSpike;
        }
        benchmark::DoNotOptimize(n);
    }
}

}  // namespace

BENCHMARK(BM_DecodeFrames)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CommandRoundTripOnPty)->Arg(0)->Iterations(3000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CommandRoundTripOnPty)->Arg(1)->Iterations(500)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CpuWhileWaiting10s)->Iterations(1)->UseRealTime()->Unit(benchmark::kSecond);
BENCHMARK(BM_CountEventsFullBuffer);
BENCHMARK(BM_CountEventsUpToFullBuffer);
BENCHMARK(BM_TakeAndStoreFullBuffer);
BENCHMARK(BM_CountByScanFullBuffer);
