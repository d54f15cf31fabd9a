/*
 * Runs the model neuron, and optionally the speaker and microphone model, as a JACK client. Open
 * creates the client and ports, builds the models and optional FLAC recorders, then activates the
 * client. After that, OnProcess runs on JACK's thread once per period. Serve runs on the caller's
 * thread and only waits: it polls the stop descriptor and the Gone flag, which OnShutdown sets
 * from JACK's side. That atomic flag is the only state the two threads hand over. Call Open first,
 * then Name and Serve, then Close; the destructor also closes.
 */
#include "tools/devsim/jack_neuron.h"

#include <poll.h>

#include <algorithm>
#include <chrono>

#include "platform/flac_signal.h"

namespace kmx::devsim {

namespace {

// Installed as JACK's error and info handlers, so the library prints nothing on its own.
extern "C" void Silent(const char*) {}

// The speaker's sound is handed to the neuron in blocks of this many frames.
constexpr std::uint32_t HeardBlock = 1024;

}  // namespace

// With JackNoStartServer, a missing server makes jack_client_open fail instead of starting one. In
// calibrator mode no "in" or "out" port exists, so In and Out stay null.
bool JackNeuron::Open(std::string& why) {
    jack_set_error_function(Silent);
    jack_set_info_function(Silent);
    jack_status_t status{};
    int options = JackNoStartServer;
    if (!Line.Server.empty()) options |= JackServerName;
    Client = jack_client_open("kmx-devsim", static_cast<jack_options_t>(options), &status,
                              Line.Server.c_str());
    if (Client == nullptr) {
        why = "no JACK server answers";
        return false;
    }
    const bool calibrator = Line.Speaker && Line.SpeakerModel.Calibrator;
    if (!calibrator) {
        In = jack_port_register(Client, "in", JACK_DEFAULT_AUDIO_TYPE, JackPortIsInput, 0);
        Out = jack_port_register(Client, "out", JACK_DEFAULT_AUDIO_TYPE, JackPortIsOutput, 0);
    }
    if (Line.Speaker) {
        Mic = jack_port_register(Client, "mic", JACK_DEFAULT_AUDIO_TYPE, JackPortIsOutput, 0);
        Speaker = std::make_unique<SpeakerModel>(Line.SpeakerModel, jack_get_sample_rate(Client));
        Heard.assign(HeardBlock, 0.0f);
    }
    if ((!calibrator && (In == nullptr || Out == nullptr)) || (Line.Speaker && Mic == nullptr)) {
        why = "JACK gives no ports";
        return false;
    }
    const double rate = jack_get_sample_rate(Client);
    Neuron = std::make_unique<SampleNeuron>(Line.Device.Neuron, rate, Line.FullScaleDb,
                                            Line.Device.Seed, Line.Waveform);
    // Each non-empty path gets a signal writer at JACK's sample rate. The first one that cannot be
    // created ends Open with that path in the reason.
    for (auto [path, recorder] : {std::pair{Line.RecordOutputPath, &OutputRecorder},
                                  std::pair{Line.RecordInputPath, &InputRecorder}}) {
        if (path.empty()) continue;
        files::SignalIndex header;
        header.SampleRate = rate;
        int error = 0;
        auto writer = platform::CreateSignalFiles(path, header, error);
        if (!writer) {
            why = "cannot write " + path;
            return false;
        }
        recorder->Start(std::move(writer), header);
    }
    // The callbacks are set before jack_activate, because processing may start as soon as
    // activation succeeds.
    jack_set_process_callback(Client, OnProcess, this);
    jack_on_info_shutdown(Client, OnShutdown, this);
    if (jack_activate(Client) != 0) {
        why = "JACK does not start the client";
        return false;
    }
    return true;
}

std::string JackNeuron::Name() const {
    return Client != nullptr ? jack_get_client_name(Client) : "";
}

// Polls in 50 ms slices, so a server shutdown is noticed within about 50 ms even when no stop byte
// arrives.
bool JackNeuron::Serve(int stopFd, std::string& why) {
    pollfd wait{stopFd, POLLIN, 0};
    while (!Gone) {
        if (::poll(&wait, 1, 50) > 0) return true;
    }
    why = "the JACK server has gone";
    return false;
}

void JackNeuron::Close() {
    if (Client != nullptr) {
        // jack_deactivate is skipped once the server has gone; the client is still closed. The
        // recorders stop only after the client is closed, so no further callback can record into
        // them.
        if (!Gone) jack_deactivate(Client);
        jack_client_close(Client);
    }
    Client = nullptr;
    OutputRecorder.Stop();
    InputRecorder.Stop();
}

// In speaker mode the period is cut into blocks of at most HeardBlock frames, because Heard holds
// only that many. For example, 2048 frames make two passes of 1024, and 256 frames make one pass
// of 256. That path returns before recording and before the stall fault.
int JackNeuron::OnProcess(jack_nframes_t frames, void* self) {
    auto& me = *static_cast<JackNeuron*>(self);
    const auto* in =
        me.In != nullptr ? static_cast<const float*>(jack_port_get_buffer(me.In, frames)) : nullptr;
    auto* out =
        me.Out != nullptr ? static_cast<float*>(jack_port_get_buffer(me.Out, frames)) : nullptr;
    if (me.Speaker) {
        auto* mic = static_cast<float*>(jack_port_get_buffer(me.Mic, frames));
        for (std::uint32_t done = 0; done < frames;) {
            const std::uint32_t n = std::min(HeardBlock, frames - done);
            me.Speaker->Process(in != nullptr ? in + done : nullptr, mic + done, me.Heard.data(),
                                n);
            if (out != nullptr) me.Neuron->Process(me.Heard.data(), out + done, n);
            done += n;
        }
        return 0;
    }
    me.Neuron->Process(in, out, frames);
    const jack_nframes_t first = jack_last_frame_time(me.Client);
    me.OutputRecorder.Record(out, first, frames);
    me.InputRecorder.Record(in, first, frames);
    // The stall fires at most once, at the first period in which the neuron has counted
    // StallAtOnset onsets. It busy-waits three periods of wall time, for example 3 × 256 / 48000
    // s, about 16 ms.
    if (me.Line.StallAtOnset > 0 && !me.Stalled && me.Neuron->Onsets() >= me.Line.StallAtOnset) {
        // The fault asked for: this client misses the server's deadline.
        me.Stalled = true;
        const auto period = std::chrono::duration<double>(static_cast<double>(frames) /
                                                          jack_get_sample_rate(me.Client));
        const auto until = std::chrono::steady_clock::now() + 3 * period;
        while (std::chrono::steady_clock::now() < until) {
        }
    }
    return 0;
}

// Called by JACK when the server shuts down; it only sets the flag that Serve is polling.
void JackNeuron::OnShutdown(jack_status_t, const char*, void* self) {
    static_cast<JackNeuron*>(self)->Gone = true;
}

}  // namespace kmx::devsim
