#include "platform/jack/jack_audio_host.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <thread>
#include <vector>

#include "hardware/audio_serial_port.h"
#include "platform/jack/jack_client.h"

namespace kmx::platform {

namespace {

jack_port_t* Register(jack_client_t* client, const char* name, unsigned long direction) {
    return jack_port_register(client, name, JACK_DEFAULT_AUDIO_TYPE, direction, 0);
}

}  // namespace

bool JackAudioHost::Start(hardware::AudioProcess& process, const engine::AudioSettings& settings,
                          Text& why) {
    Stop();
    Gone = false;
    ServerGone = false;
    LostWire = -1;
    Clocked = false;
    Latency = 0;
    Client = OpenJackClient(ClientName, why, true);
    if (Client == nullptr) return false;

    std::vector<std::string> outputs;
    for (const std::string& name : settings.OutputPorts) {
        // "A,B" names two ports unless a port has that very name.
        if (name.find(',') == std::string::npos ||
            jack_port_by_name(Client, name.c_str()) != nullptr) {
            outputs.push_back(name);
            continue;
        }
        std::string::size_type start = 0;
        for (;;) {
            const auto comma = name.find(',', start);
            outputs.push_back(name.substr(start, comma - start));
            if (comma == std::string::npos) break;
            start = comma + 1;
        }
    }
    if (outputs.empty()) {
        outputs = JackAudioPorts(Client, true);
        // Only physical ones are defaults: the first two, or the one there is.
        std::vector<std::string> physical;
        for (const std::string& name : outputs) {
            jack_port_t* port = jack_port_by_name(Client, name.c_str());
            if (port != nullptr && (jack_port_flags(port) & JackPortIsPhysical) != 0 &&
                physical.size() < 2)
                physical.push_back(name);
        }
        outputs = physical;
    }
    const std::string input =
        settings.InputPort.empty() ? FirstPhysicalCapturePort(Client) : settings.InputPort;
    if (outputs.empty() || outputs.size() > 2) {
        why = outputs.empty() ? Text(JackNoPlaybackPort) : Text(JackTooManyOutputs);
        Close();
        return false;
    }
    if (input.empty()) {
        why = JackNoCapturePort;
        Close();
        return false;
    }

    const bool mixed = outputs.size() == 1;
    Out1 = Register(Client, mixed ? "sines" : "sine1", JackPortIsOutput);
    Out2 = mixed ? nullptr : Register(Client, "sine2", JackPortIsOutput);
    In = Register(Client, "spikes", JackPortIsInput);
    Monitor =
        settings.MonitorPort.empty() ? nullptr : Register(Client, "monitor", JackPortIsOutput);
    if (Out1 == nullptr || (!mixed && Out2 == nullptr) || In == nullptr ||
        (!settings.MonitorPort.empty() && Monitor == nullptr)) {
        why = JackNoPorts;
        Close();
        return false;
    }

    Process = &process;
    Rate = jack_get_sample_rate(Client);
    Period = jack_get_buffer_size(Client);
    jack_set_process_callback(Client, OnProcess, this);
    jack_set_xrun_callback(Client, OnXrun, this);
    jack_on_info_shutdown(Client, OnShutdown, this);
    jack_set_port_connect_callback(Client, OnConnect, this);
    jack_set_latency_callback(Client, OnLatency, this);
    jack_set_buffer_size_callback(Client, OnBufferSize, this);
    jack_set_sample_rate_callback(Client, OnSampleRate, this);
    jack_set_freewheel_callback(Client, OnFreewheel, this);
    if (jack_activate(Client) != 0) {
        why = JackNotActivated;
        Close();
        return false;
    }
    engine::AudioSettings chosen = settings;
    chosen.OutputPorts = outputs;
    chosen.InputPort = input;
    const std::uint32_t calls = LatencyCalls.load();
    if (!Connect(chosen, why)) {
        Close();
        return false;
    }
    // The connections make JACK work out the latencies again and tell us in the latency
    // callback, once for capture and once for playback; only then do the figures mean
    // something (under PipeWire above all). A later change comes as an event.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(1);
    while (LatencyCalls.load() - calls < 2 && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    if (LatencyCalls.load() == calls) Latency = PortsLatency();
    TwoClocks = ClockWarning(chosen);
    Running = true;
    return true;
}

Text JackAudioHost::ClockWarning(const engine::AudioSettings& chosen) const {
    // Ports of one sound card belong to one client (jackd's "system", PipeWire's device name);
    // physical ports of two clients are two cards, each on its own clock.
    const auto device = [&](const std::string& name) -> std::string {
        jack_port_t* port = jack_port_by_name(Client, name.c_str());
        if (port == nullptr || (jack_port_flags(port) & JackPortIsPhysical) == 0) return {};
        return name.substr(0, name.find(':'));
    };
    const std::string in = device(chosen.InputPort);
    for (const std::string& output : chosen.OutputPorts) {
        const std::string out = device(output);
        if (!out.empty() && !in.empty() && out != in) return JackTwoClocks.Arg(out).Arg(in);
    }
    return {};
}

bool JackAudioHost::Wire(const std::string& from, const std::string& to, bool needed, Text& why) {
    if (!ConnectJackPorts(Client, from, to, why)) return false;
    Wires.push_back({from, to, needed});
    return true;
}

bool JackAudioHost::Connect(const engine::AudioSettings& settings, Text& why) {
    if (!Wire(jack_port_name(Out1), settings.OutputPorts[0], true, why)) return false;
    if (Out2 != nullptr && !Wire(jack_port_name(Out2), settings.OutputPorts[1], true, why))
        return false;
    if (!Wire(settings.InputPort, jack_port_name(In), true, why)) return false;
    // The monitor only lets the user listen: it may go without harm to the run.
    return Monitor == nullptr || Wire(jack_port_name(Monitor), settings.MonitorPort, false, why);
}

void JackAudioHost::Stop() {
    Running = false;
    Close();
}

void JackAudioHost::Close() {
    TwoClocks = Text();
    if (Client != nullptr) {
        // After a shutdown the server is gone; closing still frees the client's side.
        if (!ServerGone) jack_deactivate(Client);
        jack_client_close(Client);
    }
    Client = nullptr;
    Out1 = Out2 = In = Monitor = nullptr;
    Process = nullptr;
    Wires.clear();
}

double JackAudioHost::SampleRate() const {
    return Client != nullptr && !Gone ? static_cast<double>(Rate.load()) : 0.0;
}

std::uint32_t JackAudioHost::PortsLatency() const {
    jack_latency_range_t range{};
    std::uint32_t out = 0;
    for (jack_port_t* port : {Out1, Out2}) {
        if (port == nullptr) continue;
        jack_port_get_latency_range(port, JackPlaybackLatency, &range);
        out = std::max<std::uint32_t>(out, range.max);
    }
    jack_port_get_latency_range(In, JackCaptureLatency, &range);
    return out + range.max;
}

std::uint32_t JackAudioHost::LatencyFrames() const {
    return Client != nullptr && !Gone ? Latency.load() : 0;
}

Text JackAudioHost::LostReason() const {
    if (ServerGone) return hardware::AudioServerGone;
    const int wire = LostWire.load();
    if (wire >= 0 && static_cast<std::size_t>(wire) < Wires.size())
        return JackWireLost.Arg(Wires[static_cast<std::size_t>(wire)].From)
            .Arg(Wires[static_cast<std::size_t>(wire)].To);
    return {};
}

bool JackAudioHost::Alive() const {
    return Client != nullptr && !Gone;
}

std::string JackAudioHost::OutputPortName(int sine) const {
    jack_port_t* port = sine == 2 ? Out2 : Out1;
    return port != nullptr ? jack_port_name(port) : "";
}

std::string JackAudioHost::InputPortName() const {
    return In != nullptr ? jack_port_name(In) : "";
}

void JackAudioHost::Post(const hardware::HostEvent& event) {
    if (hardware::AudioProcess* process = Process.load()) process->Post(event);
}

int JackAudioHost::OnProcess(jack_nframes_t frames, void* self) {
    auto& host = *static_cast<JackAudioHost*>(self);
    // The card's clock, 64 bits wide from our first cycle: a lost period is a gap. A clock that
    // went back is passed as one that stood still, which the process takes as spoiling all.
    const jack_nframes_t first = jack_last_frame_time(host.Client);
    std::uint64_t ours = 0;
    if (host.Clocked) {
        const jack_nframes_t step = first - host.ClockJack.load(std::memory_order_relaxed);
        ours = host.ClockOurs.load(std::memory_order_relaxed);
        if (static_cast<std::int32_t>(step) >= 0) ours += step;
    }
    host.Clocked = true;
    host.ClockJack.store(first, std::memory_order_relaxed);
    host.ClockOurs.store(ours, std::memory_order_relaxed);

    const auto* in = static_cast<const float*>(jack_port_get_buffer(host.In, frames));
    auto* out1 = static_cast<float*>(jack_port_get_buffer(host.Out1, frames));
    auto* out2 = host.Out2 != nullptr ? static_cast<float*>(jack_port_get_buffer(host.Out2, frames))
                                      : nullptr;
    host.Process.load(std::memory_order_relaxed)->Process(in, out1, out2, frames, ours);
    if (host.Monitor != nullptr)
        std::memcpy(jack_port_get_buffer(host.Monitor, frames), in, frames * sizeof(float));
    return 0;
}

int JackAudioHost::OnXrun(void* self) {
    auto& host = *static_cast<JackAudioHost*>(self);
    if (!host.Clocked) return 0;
    // JACK says only that a cycle failed, on this thread, a little after: the periods just
    // before its frame time now are taken as lost.
    const jack_nframes_t now = jack_frame_time(host.Client);
    const std::uint64_t ours =
        host.ClockOurs.load(std::memory_order_relaxed) +
        static_cast<jack_nframes_t>(now - host.ClockJack.load(std::memory_order_relaxed));
    const std::uint64_t period = host.Period.load();
    const std::uint64_t back = host.LateEventPeriods() * period;
    host.Post({hardware::HostEvent::Kind::Xrun, ours - std::min(ours, back), ours + period, 0});
    return 0;
}

void JackAudioHost::OnShutdown(jack_status_t, const char*, void* self) {
    auto& host = *static_cast<JackAudioHost*>(self);
    host.ServerGone = true;
    host.Gone = true;
    host.Post({hardware::HostEvent::Kind::ServerGone, 0, 0, 0});
}

void JackAudioHost::OnConnect(jack_port_id_t a, jack_port_id_t b, int connected, void* self) {
    auto& host = *static_cast<JackAudioHost*>(self);
    if (connected != 0 || !host.Running) return;
    // A connection went: its other end was unregistered (a client or the sound card gone) or
    // someone took the wire off. When it is one this host made for the stimulus or the spikes,
    // they no longer reach where they should; any other wire is the user's.
    jack_port_t* one = jack_port_by_id(host.Client, a);
    jack_port_t* other = jack_port_by_id(host.Client, b);
    if (one == nullptr || other == nullptr) return;
    const std::string from = jack_port_name(one);
    const std::string to = jack_port_name(other);
    for (std::size_t k = 0; k < host.Wires.size(); ++k) {
        const Wired& wire = host.Wires[k];
        if (wire.Needed &&
            ((wire.From == from && wire.To == to) || (wire.From == to && wire.To == from))) {
            host.LostWire = static_cast<int>(k);
            host.Gone = true;
        }
    }
}

void JackAudioHost::OnLatency(jack_latency_callback_mode_t mode, void* self) {
    auto& host = *static_cast<JackAudioHost*>(self);
    // As JACK does for a client without this callback: the monitor passes the input on in the
    // same cycle; the tones are made here and carry no capture latency.
    jack_latency_range_t range{};
    if (mode == JackCaptureLatency) {
        jack_port_get_latency_range(host.In, JackCaptureLatency, &range);
        if (host.Monitor != nullptr) jack_port_set_latency_range(host.Monitor, mode, &range);
        jack_latency_range_t none{};
        for (jack_port_t* port : {host.Out1, host.Out2})
            if (port != nullptr) jack_port_set_latency_range(port, mode, &none);
    } else {
        if (host.Monitor != nullptr)
            jack_port_get_latency_range(host.Monitor, JackPlaybackLatency, &range);
        jack_port_set_latency_range(host.In, mode, &range);
    }
    const std::uint32_t latency = host.PortsLatency();
    if (host.Latency.exchange(latency) != latency)
        host.Post({hardware::HostEvent::Kind::LatencyChanged, 0, 0, latency});
    host.LatencyCalls.fetch_add(1);
}

int JackAudioHost::OnBufferSize(jack_nframes_t frames, void* self) {
    auto& host = *static_cast<JackAudioHost*>(self);
    if (host.Period.exchange(frames) != frames)
        host.Post({hardware::HostEvent::Kind::BufferSizeChanged, 0, 0, frames});
    return 0;
}

int JackAudioHost::OnSampleRate(jack_nframes_t rate, void* self) {
    auto& host = *static_cast<JackAudioHost*>(self);
    if (host.Rate.exchange(rate) != rate)
        host.Post({hardware::HostEvent::Kind::RateChanged, 0, 0, rate});
    return 0;
}

void JackAudioHost::OnFreewheel(int starting, void* self) {
    static_cast<JackAudioHost*>(self)->Post(
        {hardware::HostEvent::Kind::Freewheel, 0, 0, starting != 0 ? 1u : 0u});
}

}  // namespace kmx::platform
