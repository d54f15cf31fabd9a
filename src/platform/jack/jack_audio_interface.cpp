/*
 * Answers the settings dialog's questions about the JACK server and runs a live look at the spike
 * input. The server check and the port lists reuse the monitor's client while it is open and not
 * shut down; otherwise each opens a short-lived "kalomedrix-ports" client and closes it again.
 * StartMonitor opens its own client, registers ports, builds a SpikeMonitor at the server's rate,
 * activates and only then connects, and every failure goes back through StopMonitor to the stopped
 * state. The real-time process callback feeds the SpikeMonitor and copies the input to the monitor
 * port, while the shutdown callback only sets Gone.
 */
#include "platform/jack/jack_audio_interface.h"

#include <cstring>

#include "platform/jack/jack_client.h"

namespace kmx::platform {

// A client the server has shut down (Gone) proves nothing, so a fresh one is tried instead.
bool JackAudioInterface::ServerAnswers() {
    if (Client != nullptr && !Gone) return true;
    Text why;
    jack_client_t* client = OpenJackClient("kalomedrix-ports", why);
    if (client == nullptr) return false;
    jack_client_close(client);
    return true;
}

std::vector<std::string> JackAudioInterface::Ports(bool inputs) {
    if (Client != nullptr && !Gone) return JackAudioPorts(Client, inputs);
    Text why;
    jack_client_t* client = OpenJackClient("kalomedrix-ports", why);
    if (client == nullptr) return {};
    std::vector<std::string> names = JackAudioPorts(client, inputs);
    jack_client_close(client);
    return names;
}

// Playback ports are JACK input ports (a signal is sent to them) and capture ports are JACK output
// ports, hence true here and false below.
std::vector<std::string> JackAudioInterface::PlaybackPorts() {
    return Ports(true);
}

std::vector<std::string> JackAudioInterface::CapturePorts() {
    return Ports(false);
}

bool JackAudioInterface::StartMonitor(const engine::AudioSettings& settings, Text& why) {
    // Threshold and dead time are followed live; other ports need the client anew.
    if (Client != nullptr && !Gone && settings.InputPort == Watched.InputPort &&
        settings.MonitorPort == Watched.MonitorPort) {
        // Only the detector settings changed, so the running SpikeMonitor takes them without the
        // input being interrupted.
        Watch->SetDetector(settings.SpikeThreshold, settings.DeadTimeMs);
        Watched = settings;
        return true;
    }
    // StopMonitor closes any earlier client first; Gone is cleared afterwards, or a shutdown of
    // the old client would mark this one dead.
    StopMonitor();
    Gone = false;
    Client = OpenJackClient("kalomedrix-monitor", why);
    if (Client == nullptr) return false;
    // May still be empty when the server has no physical capture port; that is checked once the
    // ports exist.
    const std::string input =
        settings.InputPort.empty() ? FirstPhysicalCapturePort(Client) : settings.InputPort;
    In = jack_port_register(Client, "spikes", JACK_DEFAULT_AUDIO_TYPE, JackPortIsInput, 0);
    if (!settings.MonitorPort.empty())
        Monitor =
            jack_port_register(Client, "monitor", JACK_DEFAULT_AUDIO_TYPE, JackPortIsOutput, 0);
    if (In == nullptr || (!settings.MonitorPort.empty() && Monitor == nullptr)) {
        why = JackNoPorts;
        StopMonitor();
        return false;
    }
    if (input.empty()) {
        why = JackNoCapturePort;
        StopMonitor();
        return false;
    }
    // Watch must exist before activation, since the process callback uses it without a null check.
    Watch = std::make_unique<SpikeMonitor>(jack_get_sample_rate(Client));
    Watch->SetDetector(settings.SpikeThreshold, settings.DeadTimeMs);
    jack_set_process_callback(Client, OnProcess, this);
    jack_on_info_shutdown(Client, OnShutdown, this);
    if (jack_activate(Client) != 0) {
        why = JackNotActivated;
        StopMonitor();
        return false;
    }
    // Connecting needs an active client; an already existing connection counts as success.
    if (!ConnectJackPorts(Client, input, jack_port_name(In), why) ||
        (Monitor != nullptr &&
         !ConnectJackPorts(Client, jack_port_name(Monitor), settings.MonitorPort, why))) {
        StopMonitor();
        return false;
    }
    // Recorded only on success: the quick path above compares the ports against it.
    Watched = settings;
    return true;
}

void JackAudioInterface::StopMonitor() {
    if (Client != nullptr) {
        // After a server shutdown, deactivation is skipped and closing only frees the client's
        // side.
        if (!Gone) jack_deactivate(Client);
        jack_client_close(Client);
    }
    Client = nullptr;
    In = Monitor = nullptr;
    Watch.reset();
    Watched = {};
}

// Zero when no monitor runs.
std::size_t JackAudioInterface::RecentInput(float* minMax, std::size_t count) {
    return Watch != nullptr ? Watch->Recent(minMax, count) : 0;
}

double JackAudioInterface::SpikesPerSecond() {
    return Watch != nullptr ? Watch->SpikesPerSecond() : 0.0;
}

// Runs on JACK's real-time thread; both buffers hold frames floats, so the copy fills the monitor
// output exactly.
int JackAudioInterface::OnProcess(jack_nframes_t frames, void* self) {
    auto& face = *static_cast<JackAudioInterface*>(self);
    const auto* in = static_cast<const float*>(jack_port_get_buffer(face.In, frames));
    face.Watch->Feed(in, frames);
    if (face.Monitor != nullptr)
        std::memcpy(jack_port_get_buffer(face.Monitor, frames), in, frames * sizeof(float));
    return 0;
}

// Only the flag: the client stays open until StopMonitor, which then skips jack_deactivate.
void JackAudioInterface::OnShutdown(jack_status_t, const char*, void* self) {
    static_cast<JackAudioInterface*>(self)->Gone = true;
}

}  // namespace kmx::platform
