// kmx-devsim: the stimulus hardware on a pseudo-terminal. See --help.
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string>
#include <vector>

#include "kmx_version.h"
#include "tools/devsim/devsim_options.h"
#include "tools/devsim/jack_neuron.h"
#include "tools/devsim/pty_server.h"

namespace {

// The pipe that lets the signal handler wake the serving loop; the loop waits on the read end and
// the handler writes one byte to the write end.
int StopPipe[2] = {-1, -1};

// Does only an async-signal-safe write and restores errno, so the code the signal interrupted does
// not see a changed errno.
extern "C" void OnSignal(int) {
    const int saved = errno;
    const char stop = 's';
    [[maybe_unused]] const ssize_t n = ::write(StopPipe[1], &stop, 1);
    errno = saved;
}

// An empty path means nothing is written and counts as success. A file that cannot be opened is
// reported on stderr.
bool WritePlayed(const std::string& path, long long count) {
    if (path.empty()) return true;
    std::FILE* played = std::fopen(path.c_str(), "w");
    if (played == nullptr) {
        std::perror(path.c_str());
        return false;
    }
    std::fprintf(played, "%lld\n", count);
    std::fclose(played);
    return true;
}

// The model neuron on JACK until it is ended or the server goes.
int ServeOnJack(const kmx::devsim::DevsimCommandLine& line) {
    kmx::devsim::JackNeuron neuron(line);
    std::string error;
    if (!neuron.Open(error)) {
        std::fprintf(stderr, "kmx-devsim: %s\n", error.c_str());
        return 1;
    }
    // The client's name is flushed at once, so a process reading stdout gets it before serving
    // begins.
    std::printf("%s\n", neuron.Name().c_str());
    std::fflush(stdout);
    const bool ok = neuron.Serve(StopPipe[0], error);
    neuron.Close();
    // The onset count is written even when the server went away. Close has already run, so no
    // callback changes the count while it is read.
    if (!WritePlayed(line.PlayedPath, neuron.Onsets())) return 1;
    if (!ok) {
        std::fprintf(stderr, "kmx-devsim: %s\n", error.c_str());
        return 1;
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    using namespace kmx::devsim;
    const DevsimCommandLine line = ParseDevsimArgs(std::vector<std::string>(argv + 1, argv + argc));
    if (line.Help) {
        std::fputs(DevsimHelp().c_str(), stdout);
        return 0;
    }
    // --version is honoured only when every argument parsed; --help is honoured regardless.
    if (line.Version && line.Error.empty()) {
        std::printf("kmx-devsim %s\n", kmx::PackageVersion);
        return 0;
    }
    if (!line.Error.empty()) {
        std::fprintf(stderr, "kmx-devsim: %s\n", line.Error.c_str());
        // Argument errors exit with 2; runtime failures exit with 1.
        return 2;
    }

    std::FILE* log = nullptr;
    if (!line.LogPath.empty()) {
        log = std::fopen(line.LogPath.c_str(), "w");
        if (!log) {
            std::perror(line.LogPath.c_str());
            return 1;
        }
    }

    // The pipe exists before the handlers are installed, so a signal always finds a valid
    // descriptor to write to.
    if (::pipe2(StopPipe, O_CLOEXEC) != 0) {
        std::perror("pipe");
        return 1;
    }
    struct sigaction action {};
    action.sa_handler = OnSignal;
    sigemptyset(&action.sa_mask);
    ::sigaction(SIGTERM, &action, nullptr);
    ::sigaction(SIGINT, &action, nullptr);
    ::signal(SIGPIPE, SIG_IGN);

    // The log file is handed only to the pseudo-terminal server below.
    if (line.Jack) return ServeOnJack(line);

    PtyServer server(line.Device);
    std::string error;
    if (!server.Open(error)) {
        std::fprintf(stderr, "kmx-devsim: %s\n", error.c_str());
        return 1;
    }
    server.SetLog(log);
    std::printf("%s\n", server.Path().c_str());
    std::fflush(stdout);

    const bool ok = server.Serve(StopPipe[0], error);
    if (log) std::fclose(log);
    // The played count is written before the serve error is reported, so it is there even on
    // failure.
    if (!WritePlayed(line.PlayedPath, server.PointsPlayed())) return 1;
    if (!ok) {
        std::fprintf(stderr, "kmx-devsim: %s\n", error.c_str());
        return 1;
    }
    return 0;
}
