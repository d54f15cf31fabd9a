#pragma once
// What the JACK clients of the program share: opening a client on the server JACK's own rules
// choose (JACK_DEFAULT_SERVER, else "default") without ever starting one, and the port lists.

#include <jack/jack.h>

#include <string>
#include <vector>

namespace kmx::platform {

// A client of the given name (JACK makes it unique), or null with the reason in `why`. libjack's
// own messages on standard error are silenced: the caller says what went wrong.
jack_client_t* OpenJackClient(const std::string& name, std::string& why);

// Audio ports of the server by direction: `inputs` true gives the ports a signal can be sent to
// (playback), false those a signal comes from (capture). Physical ports first, each group in the
// server's order; the ports of `self` are left out.
std::vector<std::string> JackAudioPorts(jack_client_t* client, bool inputs);

// Connects `from` (an output) to `to` (an input); true when they are connected afterwards.
bool ConnectJackPorts(jack_client_t* client, const std::string& from, const std::string& to,
                      std::string& why);

}  // namespace kmx::platform
