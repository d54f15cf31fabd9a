#pragma once
// A PipeWire server of the test's own, serving the JACK API as most desktops do: inside
// `dbus-run-session`, with a private XDG_RUNTIME_DIR and a pipewire.conf.d drop-in under a
// private XDG_CONFIG_HOME that fixes the rate and the quantum, `pipewire`, then `wireplumber`.
// No sound card: PipeWire's dummy driver runs the graph. Programs are started through `pw-jack`
// (Command) and find the server through the XDG_RUNTIME_DIR this sets in the test's environment
// (SetAsDefault). Answers waits, with a deadline, until a JACK client connects; Missing says what
// the machine lacks when it cannot even start.

#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "support/child_process.h"

namespace kmx::testing {

class PipeWireServer {
public:
    PipeWireServer(int sampleRate, int quantum) : Rate(sampleRate), Period(quantum) {
        for (const char* tool : {"/usr/bin/pipewire", "/usr/bin/wireplumber", "/usr/bin/pw-jack",
                                 "/usr/bin/dbus-run-session", "/usr/bin/jack_lsp"})
            if (::access(tool, X_OK) != 0)
                Missing += std::string(Missing.empty() ? "" : ", ") + tool;
        if (!Missing.empty()) return;
        char pattern[] = "/tmp/kmx-pipewire-XXXXXX";
        if (::mkdtemp(pattern) == nullptr) {
            Missing = "a temporary folder";
            return;
        }
        Dir = pattern;
        RuntimeDir = Dir + "/run";
        const std::string dropIns = Dir + "/config/pipewire/pipewire.conf.d";
        std::filesystem::create_directories(dropIns);
        ::mkdir(RuntimeDir.c_str(), 0700);
        std::ofstream(dropIns + "/kmx-test.conf")
            << "context.properties = {\n"
            << "    default.clock.rate = " << Rate << "\n"
            << "    default.clock.allowed-rates = [ " << Rate << " ]\n"
            << "    default.clock.quantum = " << Period << "\n"
            << "    default.clock.min-quantum = " << Period << "\n"
            << "    default.clock.max-quantum = " << Period << "\n"
            << "}\n";
        // wireplumber once pipewire's socket is there; their ids written down so the end can
        // stop both, whatever dbus-run-session does with them.
        const std::string script =
            "pipewire >/dev/null 2>&1 & echo $! > '" + Dir + "/pids'; " +
            "while [ ! -S \"$XDG_RUNTIME_DIR/pipewire-0\" ]; do sleep 0.02; done; " +
            "wireplumber >/dev/null 2>&1 & echo $! >> '" + Dir + "/pids'; wait";
        Process = std::make_unique<ChildProcess>(
            "/usr/bin/env",
            std::vector<std::string>{"XDG_RUNTIME_DIR=" + RuntimeDir,
                                     "XDG_CONFIG_HOME=" + Dir + "/config",
                                     "/usr/bin/dbus-run-session", "--", "/bin/sh", "-c", script});
    }

    ~PipeWireServer() {
        if (!Dir.empty()) {
            std::ifstream pids(Dir + "/pids");
            for (pid_t pid = 0; pids >> pid;)
                if (pid > 0) ::kill(pid, SIGTERM);
        }
        // With both gone the script ends, and dbus-run-session then ends its bus itself; a
        // session that does not is ended, bus and all.
        if (Process && Process->Pid > 0) {
            const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
            int status = 0;
            while (::waitpid(Process->Pid, &status, WNOHANG) == 0 &&
                   std::chrono::steady_clock::now() < until)
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            if (::waitpid(Process->Pid, &status, WNOHANG) == 0) {
                ::kill(Process->Pid, SIGTERM);
                ::waitpid(Process->Pid, &status, 0);
            }
            Process->Pid = -1;
        }
        if (Saved && Saved->empty()) ::unsetenv("XDG_RUNTIME_DIR");
        if (Saved && !Saved->empty()) ::setenv("XDG_RUNTIME_DIR", Saved->c_str(), 1);
        if (!Dir.empty()) {
            std::error_code ignored;
            std::filesystem::remove_all(Dir, ignored);
        }
    }
    PipeWireServer(const PipeWireServer&) = delete;
    PipeWireServer& operator=(const PipeWireServer&) = delete;

    // Programs started from now on (through Command) use this server, until it ends.
    void SetAsDefault() {
        if (!Saved) {
            const char* old = ::getenv("XDG_RUNTIME_DIR");
            Saved = old != nullptr ? old : "";
        }
        ::setenv("XDG_RUNTIME_DIR", RuntimeDir.c_str(), 1);
        ::unsetenv("JACK_DEFAULT_SERVER");
    }

    // True once a JACK client connects through pw-jack, within the deadline.
    bool Answers(int deadlineMs = 20000) {
        if (!Missing.empty() || !Process) return false;
        SetAsDefault();
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(deadlineMs);
        while (std::chrono::steady_clock::now() < until && Process->Pid > 0) {
            ChildProcess probe("/usr/bin/pw-jack", {"/usr/bin/jack_lsp"}, true);
            probe.AllOutput(5000);
            if (probe.Wait() == 0) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return false;
    }

    // exe with its arguments, run through pw-jack.
    std::pair<std::string, std::vector<std::string>> Command(const std::string& exe,
                                                             std::vector<std::string> args) const {
        args.insert(args.begin(), exe);
        return {"/usr/bin/pw-jack", args};
    }

    double PeriodMs() const { return 1000.0 * Period / Rate; }

    std::string Missing;  // the tools this machine lacks; empty when all are there
    int Rate = 0;
    int Period = 0;

private:
    std::string Dir, RuntimeDir;
    std::optional<std::string> Saved;  // the test's own XDG_RUNTIME_DIR
    std::unique_ptr<ChildProcess> Process;
};

}  // namespace kmx::testing
