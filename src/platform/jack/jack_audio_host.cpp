#include "platform/jack/jack_audio_host.h"

#include <cstring>
#include <vector>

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
    Client = OpenJackClient(ClientName, why);
    if (Client == nullptr) return false;

    std::vector<std::string> outputs = settings.OutputPorts;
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
    jack_set_process_callback(Client, OnProcess, this);
    jack_set_xrun_callback(Client, OnXrun, this);
    jack_on_info_shutdown(Client, OnShutdown, this);
    jack_set_port_connect_callback(Client, OnConnect, this);
    if (jack_activate(Client) != 0) {
        why = JackNotActivated;
        Close();
        return false;
    }
    engine::AudioSettings chosen = settings;
    chosen.OutputPorts = outputs;
    chosen.InputPort = input;
    if (!Connect(chosen, why)) {
        Close();
        return false;
    }
    Running = true;
    return true;
}

bool JackAudioHost::Connect(const engine::AudioSettings& settings, Text& why) {
    const char* own1 = jack_port_name(Out1);
    if (!ConnectJackPorts(Client, own1, settings.OutputPorts[0], why)) return false;
    if (Out2 != nullptr &&
        !ConnectJackPorts(Client, jack_port_name(Out2), settings.OutputPorts[1], why))
        return false;
    if (!ConnectJackPorts(Client, settings.InputPort, jack_port_name(In), why)) return false;
    return Monitor == nullptr ||
           ConnectJackPorts(Client, jack_port_name(Monitor), settings.MonitorPort, why);
}

void JackAudioHost::Stop() {
    Running = false;
    Close();
}

void JackAudioHost::Close() {
    if (Client != nullptr) {
        // After a shutdown the server is gone; closing still frees the client's side.
        if (!Gone) jack_deactivate(Client);
        jack_client_close(Client);
    }
    Client = nullptr;
    Out1 = Out2 = In = Monitor = nullptr;
    Process = nullptr;
}

double JackAudioHost::SampleRate() const {
    return Client != nullptr && !Gone ? jack_get_sample_rate(Client) : 0.0;
}

std::uint32_t JackAudioHost::LatencyFrames() const {
    if (Client == nullptr || Gone) return 0;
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

int JackAudioHost::OnProcess(jack_nframes_t frames, void* self) {
    auto& host = *static_cast<JackAudioHost*>(self);
    const auto* in = static_cast<const float*>(jack_port_get_buffer(host.In, frames));
    auto* out1 = static_cast<float*>(jack_port_get_buffer(host.Out1, frames));
    auto* out2 = host.Out2 != nullptr ? static_cast<float*>(jack_port_get_buffer(host.Out2, frames))
                                      : nullptr;
    host.Process->Process(in, out1, out2, frames);
    if (host.Monitor != nullptr)
        std::memcpy(jack_port_get_buffer(host.Monitor, frames), in, frames * sizeof(float));
    return 0;
}

int JackAudioHost::OnXrun(void* self) {
    auto& host = *static_cast<JackAudioHost*>(self);
    if (host.Process != nullptr) host.Process->Xrun();
    return 0;
}

void JackAudioHost::OnShutdown(jack_status_t, const char*, void* self) {
    static_cast<JackAudioHost*>(self)->Gone = true;
}

void JackAudioHost::OnConnect(jack_port_id_t a, jack_port_id_t b, int connected, void* self) {
    auto& host = *static_cast<JackAudioHost*>(self);
    if (connected != 0 || !host.Running) return;
    // A connection of one of our ports went: its other end was unregistered (a client or the
    // sound card gone) or someone took the wire off. Either way the stimulus or the spikes no
    // longer reach where they should.
    for (jack_port_id_t id : {a, b}) {
        jack_port_t* port = jack_port_by_id(host.Client, id);
        if (port != nullptr && jack_port_is_mine(host.Client, port)) host.Gone = true;
    }
}

}  // namespace kmx::platform
