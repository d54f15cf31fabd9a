#pragma once
// What the JACK clients of the program share: opening a client on the server JACK's own rules
// choose (JACK_DEFAULT_SERVER, else "default") without ever starting one, and the port lists.

#include <jack/jack.h>

#include <string>
#include <vector>

#include "common/text.h"

namespace kmx::platform {

// Why the device in software or the settings dialog's look at the input cannot start; shown
// after "Das Audiogerät (JACK) lässt sich nicht öffnen:" or in the settings dialog.
inline constexpr TextSource JackNoServer =
    KMX_TR("device", "kein JACK-Server antwortet (Server \"%1\")");
inline constexpr TextSource JackRefusedClient =
    KMX_TR("device", "JACK lehnt den Client ab (Status %1)");
inline constexpr TextSource JackNoSuchPort = KMX_TR("device", "den JACK-Port \"%1\" gibt es nicht");
inline constexpr TextSource JackCannotConnect =
    KMX_TR("device", "JACK verbindet \"%1\" nicht mit \"%2\"");
inline constexpr TextSource JackNoPlaybackPort =
    KMX_TR("device", "der JACK-Server hat keinen Wiedergabe-Port");
inline constexpr TextSource JackTooManyOutputs =
    KMX_TR("device", "höchstens zwei Ausgänge (Sinus 1, Sinus 2)");
inline constexpr TextSource JackNoCapturePort =
    KMX_TR("device", "der JACK-Server hat keinen Aufnahme-Port für die Spikes");
inline constexpr TextSource JackNoPorts = KMX_TR("device", "JACK gibt dem Programm keine Ports");
inline constexpr TextSource JackNotActivated = KMX_TR("device", "JACK startet den Client nicht");

// A client of the given name (JACK makes it unique), or null with the reason in `why`. libjack's
// own messages on standard error are silenced: the caller says what went wrong.
jack_client_t* OpenJackClient(const std::string& name, Text& why);

// Audio ports of the server by direction: `inputs` true gives the ports a signal can be sent to
// (playback), false those a signal comes from (capture). Physical ports first, each group in the
// server's order; the ports of `self` are left out.
std::vector<std::string> JackAudioPorts(jack_client_t* client, bool inputs);

// The first physical port a signal comes from (the default spike input); empty when there is none.
std::string FirstPhysicalCapturePort(jack_client_t* client);

// Connects `from` (an output) to `to` (an input); true when they are connected afterwards.
bool ConnectJackPorts(jack_client_t* client, const std::string& from, const std::string& to,
                      Text& why);

}  // namespace kmx::platform
