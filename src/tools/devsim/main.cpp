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
#include "tools/devsim/pty_server.h"

namespace {

int StopPipe[2] = {-1, -1};

extern "C" void OnSignal(int) {
    const int saved = errno;
    const char stop = 's';
    [[maybe_unused]] const ssize_t n = ::write(StopPipe[1], &stop, 1);
    errno = saved;
}

}  // namespace

int main(int argc, char** argv) {
    using namespace kmx::devsim;
    const DevsimCommandLine line = ParseDevsimArgs(std::vector<std::string>(argv + 1, argv + argc));
    if (line.Help) {
        std::fputs(DevsimHelp().c_str(), stdout);
        return 0;
    }
    if (line.Version && line.Error.empty()) {
        std::printf("kmx-devsim %s\n", kmx::PackageVersion);
        return 0;
    }
    if (!line.Error.empty()) {
        std::fprintf(stderr, "kmx-devsim: %s\n", line.Error.c_str());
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
    if (!line.PlayedPath.empty()) {
        if (std::FILE* played = std::fopen(line.PlayedPath.c_str(), "w")) {
            std::fprintf(played, "%d\n", server.PointsPlayed());
            std::fclose(played);
        } else {
            std::perror(line.PlayedPath.c_str());
            return 1;
        }
    }
    if (!ok) {
        std::fprintf(stderr, "kmx-devsim: %s\n", error.c_str());
        return 1;
    }
    return 0;
}
