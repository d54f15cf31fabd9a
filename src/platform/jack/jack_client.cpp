/*
 * Shared JACK helpers: routing libjack's messages to a sink or standard error, opening clients
 * without ever starting a server, status bits in words, port lists and connecting ports. Message
 * routing is installed once, on the first OpenJackClient call, and reads the sink atomically, so
 * the sink can be set from another thread. OpenJackClient also tells a taken name apart from a
 * missing server by probing with a second client. JackAudioPorts merges two queries so physical
 * ports come first and each port appears once.
 */
#include "platform/jack/jack_client.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <optional>
#include <utility>

namespace kmx::platform {

namespace {

// Null selects standard error; read on whatever thread libjack reports from.
std::atomic<JackLogSink> LogSink{nullptr};

extern "C" void JackMessage(const char* message) {
    if (JackLogSink sink = LogSink.load()) {
        sink(message);
        return;
    }
    std::fprintf(stderr, "libjack: %s\n", message);
}

// An empty variable counts as unset; the name is only used in the JackNoServer reason.
std::string ServerName() {
    const char* name = std::getenv("JACK_DEFAULT_SERVER");
    return name != nullptr && *name != '\0' ? name : "default";
}

// Ports of the audio type with all the given flag bits, in the server's order, minus this client's
// own; a null list from jack_get_ports gives an empty vector, and the list is freed with
// jack_free.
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

Text JackStatusText(unsigned status) {
    static constexpr std::pair<unsigned, TextSource> Words[] = {
        {JackFailure, JackStatusFailure},
        {JackInvalidOption, JackStatusInvalidOption},
        {JackNameNotUnique, JackStatusNameNotUnique},
        {JackServerStarted, JackStatusServerStarted},
        {JackServerFailed, JackStatusServerFailed},
        {JackServerError, JackStatusServerError},
        {JackNoSuchClient, JackStatusNoSuchClient},
        {JackLoadFailure, JackStatusLoadFailure},
        {JackInitFailure, JackStatusInitFailure},
        {JackShmFailure, JackStatusShmFailure},
        {JackVersionError, JackStatusVersionError},
        {JackBackendError, JackStatusBackendError},
        {JackClientZombie, JackStatusClientZombie},
    };
    // Each set bit, in table order, appends its word: JackFailure plus JackServerFailed gives
    // "Vorgang fehlgeschlagen; keine Verbindung zum Server".
    std::optional<Text> said;
    for (const auto& [bit, word] : Words) {
        if ((status & bit) == 0) continue;
        said = said ? JackStatusList.Arg(*said).Arg(word) : Text(word);
    }
    // A status with no bit from the table, zero included, gives "0".
    return said ? *said : Text(std::string("0"));
}

void SetJackLogSink(JackLogSink sink) {
    LogSink = sink;
}

jack_client_t* OpenJackClient(const std::string& name, Text& why, bool exact) {
    static std::once_flag routed;
    // Done once per process and before the first jack_client_open, so messages printed while that
    // open fails already reach JackMessage.
    std::call_once(routed, [] {
        jack_set_error_function(JackMessage);
        jack_set_info_function(JackMessage);
    });
    jack_status_t status{};
    // A missing server is reported, never started; without exact, JACK may rename the client to
    // make it unique.
    const auto options = static_cast<jack_options_t>(JackNoStartServer |
                                                     (exact ? JackUseExactName : JackNullOption));
    jack_client_t* client = jack_client_open(name.c_str(), options, &status);
    if (client == nullptr && exact && (status & JackNameNotUnique) == 0) {
        // jackd refuses a name that is taken as if it had failed to connect: a look with a name
        // of JACK's choosing tells the two apart.
        jack_status_t probeStatus{};
        if (jack_client_t* probe =
                jack_client_open((name + "-probe").c_str(), JackNoStartServer, &probeStatus)) {
            // A uuid for the name means a client by that name exists, so the failure is reported
            // as a name clash.
            if (char* uuid = jack_get_uuid_for_client_name(probe, name.c_str())) {
                jack_free(uuid);
                status = static_cast<jack_status_t>(status | JackNameNotUnique);
            }
            jack_client_close(probe);
        }
    }
    if (client == nullptr) {
        // The clash is checked first, so a status with that bit and server-failure bits reads as a
        // taken name.
        if ((status & JackNameNotUnique) != 0)
            why = JackNameTaken.Arg(name);
        else if ((status & JackServerFailed) != 0 || (status & JackServerError) != 0)
            why = JackNoServer.Arg(ServerName());
        else
            why = JackRefusedClient.Arg(JackStatusText(status)).Arg(std::to_string(status));
    }
    return client;
}

// Example: physical "system:playback_1" and "system:playback_2" come first, then the second,
// unfiltered query adds only names not already listed, such as another client's inputs.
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
    // JACK's physical output ports are the ones a signal comes from, so this picks the first
    // capture port.
    const char** ports = jack_get_ports(client, nullptr, JACK_DEFAULT_AUDIO_TYPE,
                                        JackPortIsPhysical | JackPortIsOutput);
    if (ports != nullptr && ports[0] != nullptr) name = ports[0];
    if (ports != nullptr) jack_free(static_cast<void*>(ports));
    return name;
}

bool ConnectJackPorts(jack_client_t* client, const std::string& from, const std::string& to,
                      Text& why) {
    // Both names are checked before connecting so the reason names the missing port instead of a
    // bare refusal.
    for (const std::string* name : {&from, &to}) {
        if (jack_port_by_name(client, name->c_str()) == nullptr) {
            why = JackNoSuchPort.Arg(*name);
            return false;
        }
    }
    const int result = jack_connect(client, from.c_str(), to.c_str());
    // EEXIST means the two are already connected, which satisfies the caller just as well.
    if (result == 0 || result == EEXIST) return true;
    why = Text(JackCannotConnect).Arg(from).Arg(to);
    return false;
}

}  // namespace kmx::platform
