/*
 * Asks a JACK server for its sample rate and audio ports through a client that is closed again
 * before returning.
 */
#include "platform/jack/jack_sweep_device.h"

#include <jack/jack.h>

#include "platform/jack/jack_client.h"

namespace kmx::platform {

JackCaptureView LookAtJackCaptures() {
    JackCaptureView view;
    Text why;
    jack_client_t* client = OpenJackClient("kalomedrix-ports", why);
    if (client == nullptr) return view;
    view.Answers = true;
    view.SampleRate = jack_get_sample_rate(client);
    view.Ports = JackAudioPorts(client, false);
    for (const std::string& name : view.Ports) {
        jack_port_t* port = jack_port_by_name(client, name.c_str());
        // Stops at the first missing or non-physical port, so Physical counts only the physical
        // run at the front of Ports.
        if (port == nullptr || (jack_port_flags(port) & JackPortIsPhysical) == 0) break;
        ++view.Physical;
    }
    jack_client_close(client);
    return view;
}

}  // namespace kmx::platform
