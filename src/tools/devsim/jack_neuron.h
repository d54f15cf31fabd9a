#pragma once
// kmx-devsim --jack: the model neuron (SampleNeuron) as a JACK client with one input ("in", the
// stimulus) and one output ("out", the TTL pulses or, with --waveform, an amplifier's signal).
// With --speaker the stimulus goes through the speaker model first: the neuron hears the sound
// the speaker makes, and a third port ("mic") carries the measurement microphone. With
// --calibrator the client has only "mic", a sound calibrator's tone.

#include <jack/jack.h>

#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "hardware/signal_recorder.h"
#include "tools/devsim/devsim_options.h"
#include "tools/devsim/sample_neuron.h"
#include "tools/devsim/speaker_model.h"

namespace kmx::devsim {

class JackNeuron {
public:
    explicit JackNeuron(const DevsimCommandLine& line) : Line(line) {}
    JackNeuron(const JackNeuron&) = delete;
    JackNeuron& operator=(const JackNeuron&) = delete;
    ~JackNeuron() { Close(); }

    // Opens the client, registers the ports and starts listening. False with the reason.
    bool Open(std::string& why);
    // The client's name as JACK made it unique.
    std::string Name() const;
    // Waits until `stopFd` is readable or the server has gone; false when it went.
    bool Serve(int stopFd, std::string& why);
    long long Onsets() const { return Neuron ? Neuron->Onsets() : 0; }
    void Close();

private:
    static int OnProcess(jack_nframes_t frames, void* self);
    static void OnShutdown(jack_status_t code, const char* reason, void* self);

    DevsimCommandLine Line;
    jack_client_t* Client = nullptr;
    jack_port_t* In = nullptr;
    jack_port_t* Out = nullptr;
    jack_port_t* Mic = nullptr;
    std::unique_ptr<SampleNeuron> Neuron;
    std::unique_ptr<SpeakerModel> Speaker;
    std::vector<float> Heard;  // the speaker's sound, one block at a time
    // What it sent and heard, when asked to record them (on the server's frame clock).
    hardware::SignalRecorder OutputRecorder;
    hardware::SignalRecorder InputRecorder;
    bool Stalled = false;
    std::atomic<bool> Gone{false};
};

}  // namespace kmx::devsim
