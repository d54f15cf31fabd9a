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
    KMX_TR("device", "JACK lehnt den Client ab: %1 (Status %2)");
inline constexpr TextSource JackNameTaken = KMX_TR(
    "device",
    "JACK hat schon einen Client \"%1\": läuft das Programm schon? Zwei Programme auf denselben "
    "Ports mischen ihre Reize am Lautsprecher");
// The words of JACK's status bits (jack_status_t), joined by JackStatusList.
inline constexpr TextSource JackStatusList = KMX_TR("device", "%1; %2");
inline constexpr TextSource JackStatusFailure = KMX_TR("device", "Vorgang fehlgeschlagen");
inline constexpr TextSource JackStatusInvalidOption = KMX_TR("device", "ungültige Option");
inline constexpr TextSource JackStatusNameNotUnique =
    KMX_TR("device", "der Client-Name ist schon vergeben");
inline constexpr TextSource JackStatusServerStarted = KMX_TR("device", "Server gestartet");
inline constexpr TextSource JackStatusServerFailed =
    KMX_TR("device", "keine Verbindung zum Server");
inline constexpr TextSource JackStatusServerError =
    KMX_TR("device", "Fehler im Austausch mit dem Server");
inline constexpr TextSource JackStatusNoSuchClient = KMX_TR("device", "den Client gibt es nicht");
inline constexpr TextSource JackStatusLoadFailure =
    KMX_TR("device", "der interne Client lässt sich nicht laden");
inline constexpr TextSource JackStatusInitFailure =
    KMX_TR("device", "der interne Client lässt sich nicht starten");
inline constexpr TextSource JackStatusShmFailure =
    KMX_TR("device", "kein Zugriff auf den gemeinsamen Speicher");
inline constexpr TextSource JackStatusVersionError =
    KMX_TR("device", "die Protokollversionen von Client und Server passen nicht zusammen");
inline constexpr TextSource JackStatusBackendError =
    KMX_TR("device", "Fehler im Treiber des Servers");
inline constexpr TextSource JackStatusClientZombie =
    KMX_TR("device", "der Server hat den Client abgehängt");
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
// Said after the hardware test when the tones and the spikes are on two devices.
inline constexpr TextSource JackTwoClocks =
    KMX_TR("device",
           "Die Töne spielen auf \"%1\", die Spikes kommen von \"%2\": zwei Geräte mit je eigenem "
           "Takt, deren Zeit gegeneinander driftet. Für genaue Spikezeiten Ausgänge und Eingang an "
           "einem Gerät wählen.");
// Why the device in software lost its line.
inline constexpr TextSource JackWireLost =
    KMX_TR("device", "die JACK-Verbindung von \"%1\" nach \"%2\" ist getrennt");

// JACK's status bits in words, in the order of the bits; "0" for none.
Text JackStatusText(unsigned status);

// Where libjack's own messages go (the program's log): standard error, each line marked
// "libjack: ", unless the program sets another sink. Set it before the first client opens.
using JackLogSink = void (*)(const char* message);
void SetJackLogSink(JackLogSink sink);

// A client of the given name, or null with the reason in `why`. Not `exact`: JACK makes the name
// unique (a second look at the ports beside the first); `exact`: a name already taken is refused
// (JackNameTaken), so that a second program never plays into the same ports unseen.
jack_client_t* OpenJackClient(const std::string& name, Text& why, bool exact = false);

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
