#pragma once
// The stimulus hardware as the program sees it on the serial line, in memory: bytes in, bytes
// out, on a clock the caller drives (milliseconds, never going backwards). What playing a point
// means is a hook (PointPlayer): the emulator plays each point for a fixed play time and draws
// its spikes from a response model (kmx-devsim serves it on a pseudo-terminal; tests drive it
// directly); the device in software on an audio interface plays the point's cycle on the sample
// clock and reports the spikes it detected.
//
// Behaviour:
// - identify (channel 1): answered on channel 2.
// - a command on channels 16..30: stored as the loaded stimulus and acknowledged (channel 9).
// - start (3): acknowledged, then an end of window (7), then the points: for each, a ready (5)
//   at which the loaded stimulus is latched as the point to play; the player plays the point
//   and says when its window has ended; then its time bases (11) and spikes (6), in time order,
//   and an end of window (7). Commands received while a point plays load the next one.
// - stop (4): acknowledged; the device idles.
// The next point's ready waits until the program has loaded it: after the end of window, and
// when commands came since the last ready, until the line has been quiet for the settle time
// after the last acknowledgement; without any command, the player's repeat time (the emulator:
// one more play time, at least IdleReadyMs) is let pass. So even a play time of 0 never plays a
// half-loaded point and never floods the line. A player that plays points back to back is told
// of the next point as soon as it has settled while the one before still plays.
//
// Received frames are found by their header bit; bytes outside a frame are counted as stray.

#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "device/frame.h"
#include "hardware/response_model.h"

namespace kmx::hardware {

// One byte on a 38400-baud line with 8N1 framing (10 bits): 3 frames take 2.34 ms.
inline constexpr double ByteMs = 10.0 * 1000.0 / 38400.0;
inline constexpr std::uint16_t IdentifyAnswerValue = 0x0100;
inline constexpr int FloodChannel = 10;  // stored by the program, never taken

struct Faults {
    std::vector<int> NoAck;                       // numbers (1-based) of acks withheld
    std::vector<std::pair<int, double>> LateAck;  // ack number, delay in ms
    std::vector<long long> DropByte;              // numbers of bytes sent that are lost
    std::vector<long long> ExtraByte;             // a 0x00 is sent after these bytes
    std::vector<int> Channel12AfterFrame;         // an event on channel 12 after this frame
    int FloodAfterFrame = 0;                      // 0: no flood
    int FloodEvents = 10001;                      // one more than the program's buffer
    bool Silent = false;                          // reads and logs, never answers
    int IdentifyFrom = 1;                         // identify answered from this request on
};

struct DeviceOptions {
    double PlayMs = 1000.0;
    double SettleMs = 5.0;
    double IdleReadyMs = 100.0;
    bool Pace = false;  // bytes out at the line's rate, bytes in taken at the line's rate
    ResponseKind Response = ResponseKind::Random;
    std::uint64_t Seed = 1;
    NeuronParams Neuron;
    Faults Fault;
    bool KeepHistory = false;  // remember every played point (tests compare against it)
};

// What playing a point means.
class PointPlayer {
public:
    virtual ~PointPlayer() = default;
    // The point latched at a ready (sent at atMs) starts playing.
    virtual void Start(const LoadedStimulus& stimulus, double atMs) = 0;
    // When the window of the point playing has ended and its spikes are all known; none while
    // that is not known yet.
    virtual std::optional<double> WindowEndMs() const = 0;
    // The spikes of the window that has ended, in time order.
    virtual std::vector<SpikeBin> Response(const LoadedStimulus& stimulus) = 0;
    // The response window in whole ms: the time bases reach to it.
    virtual int WindowMs(const LoadedStimulus& stimulus) const {
        return hardware::WindowMs(stimulus);
    }
    // After a window, how long the device waits for commands before it plays the loaded point
    // again.
    virtual double RepeatAfterMs() const = 0;
    // True when the player is to be told of the next point once it has settled (Next).
    virtual bool PlaysBackToBack() const { return false; }
    // The next point, loaded and settled while one plays; Start follows with the stimulus
    // latched at its ready (the same one unless commands came in between).
    virtual void Next(const LoadedStimulus& stimulus, double atMs) {
        (void)stimulus;
        (void)atMs;
    }
    // The device was stopped and idles.
    virtual void Stop() {}
};

// The emulator's player: every point plays for the play time; its spikes come from the
// response model.
class EmulatedPlayer final : public PointPlayer {
public:
    explicit EmulatedPlayer(const DeviceOptions& options);
    void Start(const LoadedStimulus& stimulus, double atMs) override;
    std::optional<double> WindowEndMs() const override;
    std::vector<SpikeBin> Response(const LoadedStimulus& stimulus) override;
    double RepeatAfterMs() const override;

private:
    double PlayMs;
    double IdleReadyMs;
    ResponseKind Kind;
    NeuronParams Neuron;
    ResponseRng Rng;
    std::optional<double> EndMs;
};

// One played point: the stimulus latched at its ready and the spikes of its window.
struct PlayedPoint {
    LoadedStimulus Stimulus{};
    std::vector<SpikeBin> Spikes;
};

struct ReceivedFrame {
    double TimeMs = 0.0;  // when its last byte was received
    device::Frame Bytes{};
    int Channel = 0;
    std::uint16_t Value = 0;
};

class DeviceModel {
public:
    // The emulator: points played by an EmulatedPlayer.
    explicit DeviceModel(DeviceOptions options);
    // Points played by `player`, which must outlive the model. Of the options, the settle time,
    // the pacing, the faults and KeepHistory apply.
    DeviceModel(DeviceOptions options, PointPlayer& player);
    DeviceModel(const DeviceModel&) = delete;
    DeviceModel& operator=(const DeviceModel&) = delete;

    // A byte from the program, written at atMs.
    void Receive(std::uint8_t byte, double atMs);
    // Runs the device up to nowMs.
    void AdvanceTo(double nowMs);
    // The time of the next thing the device will do or send; nothing while it only waits for
    // the program.
    std::optional<double> NextDueMs() const;
    // Moves the bytes sent by nowMs (AdvanceTo first) to out; returns how many.
    std::size_t TakeOutput(double nowMs, std::vector<std::uint8_t>& out);

    const std::vector<ReceivedFrame>& Frames() const { return Received; }
    long long StrayBytes() const { return Stray; }
    const LoadedStimulus& Loaded() const { return Stimulus; }
    // The stimulus latched at the last ready, and the spikes reported for the last window.
    const LoadedStimulus& LastPlayed() const { return Playing; }
    const std::vector<SpikeBin>& LastResponse() const { return Response; }
    // Every played point in order, when DeviceOptions::KeepHistory is set.
    const std::vector<PlayedPoint>& History() const { return Played; }
    int PointsStarted() const { return Points; }
    bool Running() const { return State != Phase::Idle; }

private:
    enum class Phase { Idle, Playing, WaitingReady };
    struct Timer {
        double AtMs;
        int Channel;
        std::uint16_t Value;
    };

    std::optional<double> NextStepMs() const;
    double ReadyAtMs() const;
    void Step(double atMs);
    void HandleByte(std::uint8_t byte, double atMs);
    void HandleFrame(double atMs);
    void Acknowledge(double atMs);
    std::optional<double> NextHandOffMs() const;
    void StartPoint(double atMs);
    void EndWindow(double atMs);
    void Emit(int channel, std::uint16_t value, double atMs);
    void EmitByte(std::uint8_t byte, double atMs);

    DeviceOptions Options;
    std::unique_ptr<EmulatedPlayer> OwnPlayer;
    PointPlayer* Player;

    // Line in.
    std::deque<std::pair<double, std::uint8_t>> Input;
    double LastInputMs = 0.0;
    device::Frame Rx{};
    int RxCount = 0;
    std::vector<ReceivedFrame> Received;
    long long Stray = 0;

    // Line out.
    std::deque<std::pair<double, std::uint8_t>> Output;
    double LastOutputMs = 0.0;
    long long BytesSent = 0;
    std::vector<Timer> Timers;

    // The hardware.
    LoadedStimulus Stimulus{};
    LoadedStimulus Playing{};
    std::vector<SpikeBin> Response;
    std::vector<PlayedPoint> Played;
    Phase State = Phase::Idle;
    double WindowEndedMs = 0.0;
    int CommandsSinceReady = 0;
    bool NextHandedOff = false;
    double LastCommandDoneMs = 0.0;
    int Points = 0;
    int Identifies = 0;
    int Acks = 0;
};

}  // namespace kmx::hardware
