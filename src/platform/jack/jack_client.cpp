#include "platform/jack/jack_client.h"

#include <cerrno>
#include <cstdlib>
#include <mutex>

namespace kmx::platform {

namespace {

extern "C" void SilentJackMessage(const char*) {}

std::string ServerName() {
    const char* name = std::getenv("JACK_DEFAULT_SERVER");
    return name != nullptr && *name != '\0' ? name : "default";
}

std::vector<std::string> PortNames(jack_client_t* client, unsigned long flags) {
    std::vector<std::string> names;
    const char** ports = jack_get_ports(client, nullptr, JACK_DEFAULT_AUDIO_TYPE, flags);
    if (ports == nullptr) return names;
    for (const char** p = ports; *p != nullptr; ++p) {
        jack_port_t* port = jack_port_by_name(client, *p);
        if (port != nullptr && jack_port_is_mine(client, port)) continue;
        names.emplace_back(*p);
    }
    jack_free(static_cast<void*>(ports));
    return names;
}

}  // namespace

jack_client_t* OpenJackClient(const std::string& name, Text& why) {
    static std::once_flag silenced;
    std::call_once(silenced, [] {
        jack_set_error_function(SilentJackMessage);
        jack_set_info_function(SilentJackMessage);
    });
    jack_status_t status{};
    jack_client_t* client = jack_client_open(name.c_str(), JackNoStartServer, &status);
    if (client == nullptr) {
        if ((status & JackServerFailed) != 0 || (status & JackServerError) != 0)
            why = JackNoServer.Arg(ServerName());
        else
            why = JackRefusedClient.Arg(std::to_string(status));
    }
    return client;
}

std::vector<std::string> JackAudioPorts(jack_client_t* client, bool inputs) {
    const unsigned long direction = inputs ? JackPortIsInput : JackPortIsOutput;
    std::vector<std::string> names = PortNames(client, direction | JackPortIsPhysical);
    for (std::string& name : PortNames(client, direction)) {
        bool known = false;
        for (const std::string& physical : names) known = known || physical == name;
        if (!known) names.push_back(std::move(name));
    }
    return names;
}

std::string FirstPhysicalCapturePort(jack_client_t* client) {
    std::string name;
    const char** ports = jack_get_ports(client, nullptr, JACK_DEFAULT_AUDIO_TYPE,
                                        JackPortIsPhysical | JackPortIsOutput);
    if (ports != nullptr && ports[0] != nullptr) name = ports[0];
    if (ports != nullptr) jack_free(static_cast<void*>(ports));
    return name;
}

bool ConnectJackPorts(jack_client_t* client, const std::string& from, const std::string& to,
                      Text& why) {
    for (const std::string* name : {&from, &to}) {
        if (jack_port_by_name(client, name->c_str()) == nullptr) {
            why = JackNoSuchPort.Arg(*name);
            return false;
        }
    }
    const int result = jack_connect(client, from.c_str(), to.c_str());
    if (result == 0 || result == EEXIST) return true;
    why = Text(JackCannotConnect).Arg(from).Arg(to);
    return false;
}

}  // namespace kmx::platform
