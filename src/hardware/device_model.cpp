/*
 * Emulates the stimulus hardware as a discrete-event loop over three timed queues: bytes arriving
 * from the program, timers for late acknowledgements, and bytes sent back. AdvanceTo repeatedly
 * takes the earliest due time from NextStepMs and lets Step handle one thing due then. Received
 * bytes are assembled into three-byte frames and dispatched by channel. Each answer goes out
 * through Emit and EmitByte, which apply pacing and byte faults before it lands in Output, and
 * TakeOutput drains that queue. The PointPlayer decides when a window ends, and the model frames
 * each window with readies, time bases, spikes and ends of window.
 */
#include "hardware/device_model.h"

#include <algorithm>

namespace kmx::hardware {

using namespace device;

namespace {

// Casts the value to the element type, so an int counter can be looked up in a long long list.
template <typename T, typename U>
bool Contains(const std::vector<T>& list, U value) {
    return std::find(list.begin(), list.end(), static_cast<T>(value)) != list.end();
}

}  // namespace

EmulatedPlayer::EmulatedPlayer(const DeviceOptions& options)
    : PlayMs(options.PlayMs),
      IdleReadyMs(options.IdleReadyMs),
      Kind(options.Response),
      Neuron(options.Neuron),
      Rng(options.Seed) {}

void EmulatedPlayer::Start(const LoadedStimulus& stimulus, double atMs) {
    (void)stimulus;
    // A negative play time counts as 0; then the window ends at atMs itself and the next step ends
    // it at once.
    EndMs = atMs + std::max(0.0, PlayMs);
}

std::optional<double> EmulatedPlayer::WindowEndMs() const {
    return EndMs;
}

std::vector<SpikeBin> EmulatedPlayer::Response(const LoadedStimulus& stimulus) {
    // With EndMs cleared, WindowEndMs reports nothing until the next Start, so Step cannot end the
    // same window twice.
    EndMs.reset();
    return Kind == ResponseKind::Neuron ? NeuronResponse(stimulus, Neuron, Rng)
                                        : RandomResponse(stimulus, Rng);
}

double EmulatedPlayer::RepeatAfterMs() const {
    // With PlayMs 1000 and IdleReadyMs 100, the point repeats after 1000 ms; with PlayMs 0 the 100
    // ms floor keeps unchanged points from repeating back to back.
    return std::max(PlayMs, IdleReadyMs);
}

// Options is declared before OwnPlayer, so it is built before the EmulatedPlayer constructor reads
// it.
DeviceModel::DeviceModel(DeviceOptions options)
    : Options(std::move(options)),
      OwnPlayer(std::make_unique<EmulatedPlayer>(Options)),
      Player(OwnPlayer.get()) {}

DeviceModel::DeviceModel(DeviceOptions options, PointPlayer& player)
    : Options(std::move(options)), Player(&player) {}

void DeviceModel::Receive(std::uint8_t byte, double atMs) {
    // Runs everything due before this byte arrives. The second call handles the byte itself when
    // it is due at once (unpaced: inMs equals atMs).
    AdvanceTo(atMs);
    // Paced, a byte is in only once its ten bits have come down the line.
    const double inMs = Options.Pace ? std::max(atMs, LastInputMs) + ByteMs : atMs;
    LastInputMs = inMs;
    Input.emplace_back(inMs, byte);
    AdvanceTo(atMs);
}

double DeviceModel::ReadyAtMs() const {
    // Example with commands: the window ended at 1000 ms, the last ack left at 998 ms and the
    // settle time is 5 ms, so the ready comes at 1003 ms.
    if (CommandsSinceReady > 0)
        return std::max(WindowEndedMs, LastCommandDoneMs + Options.SettleMs);
    return WindowEndedMs + Player->RepeatAfterMs();
}

std::optional<double> DeviceModel::NextHandOffMs() const {
    // The next point is handed off at most once per run of commands. A new command clears
    // NextHandedOff, so a changed stimulus is handed off again.
    if (State != Phase::Playing || CommandsSinceReady == 0 || NextHandedOff ||
        !Player->PlaysBackToBack())
        return std::nullopt;
    return LastCommandDoneMs + Options.SettleMs;
}

// Output bytes are left out because they only wait to be taken and never change the device's
// state; NextDueMs adds them.
std::optional<double> DeviceModel::NextStepMs() const {
    std::optional<double> next;
    auto consider = [&](double t) {
        if (!next || t < *next) next = t;
    };
    if (!Input.empty()) consider(Input.front().first);
    for (const Timer& timer : Timers) consider(timer.AtMs);
    if (State == Phase::Playing) {
        if (const std::optional<double> end = Player->WindowEndMs()) consider(*end);
        if (const std::optional<double> handOff = NextHandOffMs()) consider(*handOff);
    }
    if (State == Phase::WaitingReady) consider(ReadyAtMs());
    return next;
}

std::optional<double> DeviceModel::NextDueMs() const {
    std::optional<double> next = NextStepMs();
    if (!Output.empty() && (!next || Output.front().first < *next)) next = Output.front().first;
    return next;
}

void DeviceModel::AdvanceTo(double nowMs) {
    for (;;) {
        const std::optional<double> next = NextStepMs();
        // The earliest time is recomputed after each step, so things scheduled by a step (a late
        // ack, a window of 0 ms) still run in time order before nowMs.
        if (!next || *next > nowMs) break;
        Step(*next);
    }
}

void DeviceModel::Step(double atMs) {
    // Whatever is due at this moment, in a fixed order: line input, timers, the point cycle.
    if (!Input.empty() && Input.front().first <= atMs) {
        const std::uint8_t byte = Input.front().second;
        Input.pop_front();
        HandleByte(byte, atMs);
        // One item per step, so the next step sees state that has been updated.
        return;
    }
    for (auto it = Timers.begin(); it != Timers.end(); ++it) {
        if (it->AtMs <= atMs) {
            // Copied before the erase, which invalidates the iterator.
            const Timer timer = *it;
            Timers.erase(it);
            Emit(timer.Channel, timer.Value, atMs);
            return;
        }
    }
    if (State == Phase::Playing) {
        const std::optional<double> end = Player->WindowEndMs();
        if (end && *end <= atMs) {
            EndWindow(atMs);
            return;
        }
        const std::optional<double> handOff = NextHandOffMs();
        if (handOff && *handOff <= atMs) {
            NextHandedOff = true;
            Player->Next(Stimulus, atMs);
            return;
        }
    }
    if (State == Phase::WaitingReady && ReadyAtMs() <= atMs) StartPoint(atMs);
}

void DeviceModel::HandleByte(std::uint8_t byte, double atMs) {
    // A byte with its top bit set starts a frame. Bytes of an unfinished frame count as stray: a
    // header, one data byte and then a new header add 2.
    if (byte & 0x80) {
        Stray += RxCount;  // an unfinished frame
        Rx[0] = byte;
        RxCount = 1;
        return;
    }
    if (RxCount == 0) {
        ++Stray;
        return;
    }
    Rx[static_cast<std::size_t>(RxCount++)] = byte;
    if (RxCount == 3) {
        RxCount = 0;
        HandleFrame(atMs);
    }
}

void DeviceModel::HandleFrame(double atMs) {
    const FrameContent command = DecodeCommand(Rx[0], Rx[1], Rx[2]);
    // frameNumber is 1-based and counts every frame, including those on unhandled channels; the
    // fault options refer to it.
    Received.push_back({atMs, Rx, command.Channel, command.Value});
    const int frameNumber = static_cast<int>(Received.size());

    const int channel = command.Channel;
    if (channel == ChannelIdentify) {
        // With IdentifyFrom 3, the first two identify requests go unanswered.
        if (++Identifies >= Options.Fault.IdentifyFrom)
            Emit(ChannelIdentifyAnswer, IdentifyAnswerValue, atMs);
    } else if (channel == ChannelStart) {
        Acknowledge(atMs);
        Emit(ChannelWindowEnd, 0, atMs);
        StartPoint(atMs);
    } else if (channel == ChannelStop) {
        Acknowledge(atMs);
        // The player is told to stop only if a point was running.
        if (State != Phase::Idle) Player->Stop();
        State = Phase::Idle;
    } else if (channel >= FirstSine1Channel && channel <= 30) {
        Stimulus[static_cast<std::size_t>(channel)] = command.Value;
        Acknowledge(atMs);
        ++CommandsSinceReady;
        NextHandedOff = false;
    }

    if (Contains(Options.Fault.Channel12AfterFrame, frameNumber)) Emit(12, 0, atMs);
    if (Options.Fault.FloodAfterFrame == frameNumber)
        for (int i = 0; i < Options.Fault.FloodEvents; ++i)
            Emit(FloodChannel, static_cast<std::uint16_t>(i), atMs);
}

// Acks are numbered from 1. A withheld ack leaves the done time at atMs. A late ack is sent by a
// timer and is done at atMs plus the delay. Otherwise it is done when its last byte leaves, which
// is LastOutputMs after pacing. The settle time before the next ready counts from the latest of
// these.
void DeviceModel::Acknowledge(double atMs) {
    ++Acks;
    double doneMs = atMs;
    if (!Contains(Options.Fault.NoAck, Acks)) {
        const auto late = std::find_if(Options.Fault.LateAck.begin(), Options.Fault.LateAck.end(),
                                       [&](const auto& entry) { return entry.first == Acks; });
        if (late != Options.Fault.LateAck.end()) {
            doneMs = atMs + late->second;
            Timers.push_back({doneMs, ChannelAck, 0});
        } else {
            Emit(ChannelAck, 0, atMs);
            doneMs = std::max(atMs, LastOutputMs);
        }
    }
    LastCommandDoneMs = std::max(LastCommandDoneMs, doneMs);
}

void DeviceModel::StartPoint(double atMs) {
    Emit(ChannelReady, 0, atMs);
    // Commands arriving from now on change Stimulus but not the point being played.
    Playing = Stimulus;
    State = Phase::Playing;
    CommandsSinceReady = 0;
    NextHandedOff = false;
    Player->Start(Playing, atMs);
    ++Points;
}

void DeviceModel::EndWindow(double atMs) {
    Response = Player->Response(Playing);
    if (Options.KeepHistory) Played.push_back({Playing, Response});
    const std::vector<SpikeBin>& spikes = Response;
    // A time base before the spikes of each further 256 ms: the program adds its value * 256 to
    // the low 8 bits of the spike times that follow it.
    const int window = Player->WindowMs(Playing);
    auto spike = spikes.begin();
    for (int base = 0; base * 256 < window; ++base) {
        if (base > 0) Emit(ChannelTimeBase, static_cast<std::uint16_t>(base), atMs);
        // This relies on the spikes coming in time order.
        for (; spike != spikes.end() && spike->TimeMs < (base + 1) * 256; ++spike)
            Emit(ChannelSpike,
                 static_cast<std::uint16_t>(((spike->TimeMs & 255) << 8) | spike->Count), atMs);
    }
    Emit(ChannelWindowEnd, 0, atMs);
    State = Phase::WaitingReady;
    WindowEndedMs = atMs;
}

void DeviceModel::Emit(int channel, std::uint16_t value, double atMs) {
    // A silent device sends nothing, not even acks, while it still counts frames and advances its
    // state.
    if (Options.Fault.Silent) return;
    for (std::uint8_t byte : EncodeEvent(channel, value)) EmitByte(byte, atMs);
}

void DeviceModel::EmitByte(std::uint8_t byte, double atMs) {
    ++BytesSent;
    // Bytes are numbered from 1, dropped ones included; the inserted 0x00 bytes are not counted.
    const bool extra = Contains(Options.Fault.ExtraByte, BytesSent);
    if (!Contains(Options.Fault.DropByte, BytesSent)) {
        // A byte never leaves before the one before it. Paced, each byte takes one ByteMs more.
        const double outMs =
            Options.Pace ? std::max(atMs, LastOutputMs) + ByteMs : std::max(atMs, LastOutputMs);
        LastOutputMs = outMs;
        Output.emplace_back(outMs, byte);
    }
    if (extra) {
        const double outMs =
            Options.Pace ? std::max(atMs, LastOutputMs) + ByteMs : std::max(atMs, LastOutputMs);
        LastOutputMs = outMs;
        Output.emplace_back(outMs, std::uint8_t{0x00});
    }
}

std::size_t DeviceModel::TakeOutput(double nowMs, std::vector<std::uint8_t>& out) {
    // Advancing first lets answers to bytes received before nowMs be included.
    AdvanceTo(nowMs);
    std::size_t count = 0;
    while (!Output.empty() && Output.front().first <= nowMs) {
        out.push_back(Output.front().second);
        Output.pop_front();
        ++count;
    }
    return count;
}

}  // namespace kmx::hardware
