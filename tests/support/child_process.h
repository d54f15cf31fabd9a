#pragma once
// A program of the project started by a test, with its standard output (and, when asked, its
// standard error) on a pipe the test reads with a deadline.

#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

extern char** environ;

namespace kmx::testing {

class ChildProcess {
public:
    // realTime: scheduled first in, first out at the lowest real-time priority where the system
    // allows it (else as usual), so that other programs busy on the computer cannot delay it.
    ChildProcess(const std::string& exe, const std::vector<std::string>& args,
                 bool withStderr = false, bool realTime = false) {
        int out[2];
        if (::pipe(out) != 0) return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, out[1], 1);
        if (withStderr) posix_spawn_file_actions_adddup2(&actions, out[1], 2);
        posix_spawn_file_actions_addclose(&actions, out[0]);
        std::vector<std::string> all = {exe};
        all.insert(all.end(), args.begin(), args.end());
        std::vector<char*> argv;
        for (auto& a : all) argv.push_back(a.data());
        argv.push_back(nullptr);
        posix_spawnattr_t attr;
        posix_spawnattr_init(&attr);
        if (realTime) {
            sched_param param{};
            param.sched_priority = sched_get_priority_min(SCHED_FIFO);
            posix_spawnattr_setschedpolicy(&attr, SCHED_FIFO);
            posix_spawnattr_setschedparam(&attr, &param);
            posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSCHEDULER);
        }
        if (posix_spawn(&Pid, exe.c_str(), &actions, &attr, argv.data(), environ) != 0 &&
            (!realTime ||
             posix_spawn(&Pid, exe.c_str(), &actions, nullptr, argv.data(), environ) != 0))
            Pid = -1;
        posix_spawnattr_destroy(&attr);
        posix_spawn_file_actions_destroy(&actions);
        ::close(out[1]);
        Out = out[0];
    }
    ~ChildProcess() {
        if (Pid > 0) {
            ::kill(Pid, SIGKILL);
            ::waitpid(Pid, nullptr, 0);
        }
        if (Out >= 0) ::close(Out);
    }
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    // The output up to the next line end (or its end), within a deadline.
    std::string NextLine(int deadlineMs = 5000) { return ReadUntil(deadlineMs, true); }
    std::string AllOutput(int deadlineMs = 5000) { return ReadUntil(deadlineMs, false); }
    // Reads lines until one contains `text`; everything read so far is kept in Seen.
    bool WaitForLine(const std::string& text, int deadlineMs = 5000) {
        for (;;) {
            const std::string line = NextLine(deadlineMs);
            if (line.empty() && Ended) return false;
            Seen += line + "\n";
            if (line.find(text) != std::string::npos) return true;
        }
    }
    // Sends the signal and returns the exit status (-1 if it did not end normally).
    int End(int signal) {
        ::kill(Pid, signal);
        return Wait();
    }
    int Wait() {
        int status = 0;
        ::waitpid(Pid, &status, 0);
        Pid = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    pid_t Pid = -1;
    int Out = -1;
    bool Ended = false;  // the output reached its end or the deadline
    std::string Seen;

private:
    std::string ReadUntil(int deadlineMs, bool oneLine) {
        std::string text;
        char c = 0;
        pollfd pfd{Out, POLLIN, 0};
        for (;;) {
            if (::poll(&pfd, 1, deadlineMs) <= 0 || ::read(Out, &c, 1) != 1) {
                Ended = true;
                break;
            }
            if (oneLine && c == '\n') break;
            text += c;
        }
        return text;
    }
};

}  // namespace kmx::testing
