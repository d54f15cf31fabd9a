#pragma once
// A JACK server of the test's own: `jackd --no-realtime -n kmx-test-N -d dummy`, no sound card.
// The dummy driver keeps time with a timer, and reports an xrun whenever that wakes late: with
// periods of 1024 frames or more that is rare even on a busy machine. Started on construction;
// Answers waits, with a deadline, until a client can connect. Programs the test starts find it
// through JACK_DEFAULT_SERVER (SetAsDefault) or kmx-devsim's --server.

#include <jack/jack.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>

#include "support/child_process.h"

namespace kmx::testing {

class JackServer {
public:
    // A suite of its own that may run beside the others gives its servers a name of its own.
    explicit JackServer(int sampleRate, int periodFrames = 1024,
                        const std::string& prefix = "kmx-test-") {
        // JACK keeps a machine-wide table of at most 8 servers, and gives the entry of a server
        // that died without leaving (as the test that kills one does) only to a new server of the
        // same name: the names repeat from run to run, one per server alive at a time.
        static int started = 0;
        Name = prefix + std::to_string(++started % 4);
        Rate = sampleRate;
        Period = periodFrames;
        // Its output goes nowhere: a pipe nobody reads could fill with its xrun messages and
        // stop the server.
        Process = std::make_unique<ChildProcess>(
            "/bin/sh", std::vector<std::string>{
                           "-c", "exec /usr/bin/jackd --no-realtime -n " + Name + " -d dummy -r " +
                                     std::to_string(sampleRate) + " -p " +
                                     std::to_string(periodFrames) + " >/dev/null 2>&1"});
    }

    ~JackServer() {
        if (Process->Pid > 0) Process->End(SIGTERM);
    }
    JackServer(const JackServer&) = delete;
    JackServer& operator=(const JackServer&) = delete;

    // True once a client connects, within the deadline.
    bool Answers(int deadlineMs = 10000) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(deadlineMs);
        jack_set_error_function(Silent);
        jack_set_info_function(Silent);
        while (std::chrono::steady_clock::now() < until && Process->Pid > 0) {
            jack_status_t status{};
            jack_client_t* client = jack_client_open(
                "kmx-test-probe", static_cast<jack_options_t>(JackNoStartServer | JackServerName),
                &status, Name.c_str());
            if (client != nullptr) {
                jack_client_close(client);
                return true;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return false;
    }

    // Programs started from now on use this server.
    void SetAsDefault() const { ::setenv("JACK_DEFAULT_SERVER", Name.c_str(), 1); }

    // The server gone at once, as when it crashes.
    void Kill() {
        if (Process->Pid > 0) Process->End(SIGKILL);
    }

    // The time of one period in ms.
    double PeriodMs() const { return 1000.0 * Period / Rate; }

    std::string Name;
    int Rate = 0;
    int Period = 0;

private:
    static void Silent(const char*) {}
    std::unique_ptr<ChildProcess> Process;
};

}  // namespace kmx::testing
