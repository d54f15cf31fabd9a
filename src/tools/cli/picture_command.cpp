// kmx render and kmx raster: drawn by kmx-picture (src/tools/picture), which links the window's
// drawing; kmx starts it with the same arguments and waits for it, so that every other command
// starts without those libraries. The program is looked for only where the build and the package
// put it, found from kmx's own place: beside kmx (the build folder), then the package's libexec
// folder (KMX_PICTURE_TOOL_DIR, relative to kmx's folder).
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <iostream>
#include <string>
#include <vector>

#include "cli_support.h"

extern char** environ;

namespace kmx::cli {

namespace {

#ifdef KMX_CLI_PICTURES
std::string OwnFolder() {
    std::string path(4096, '\0');
    const ssize_t n = ::readlink("/proc/self/exe", path.data(), path.size() - 1);
    if (n <= 0) return {};
    path.resize(static_cast<std::size_t>(n));
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? std::string{} : path.substr(0, slash);
}

std::string PictureTool() {
    const std::string folder = OwnFolder();
    if (folder.empty()) return {};
    for (const std::string& candidate :
         {folder + "/kmx-picture", folder + "/" KMX_PICTURE_TOOL_DIR "/kmx-picture"})
        if (::access(candidate.c_str(), X_OK) == 0) return candidate;
    return {};
}

int RunPictureTool(const char* command, const Args& args) {
    const std::string tool = PictureTool();
    if (tool.empty()) {
        std::cerr << "kmx: kmx-picture, which draws the pictures, is not installed beside kmx\n";
        return ExitFailed;
    }
    std::vector<std::string> words = {tool};
    if (const auto language = MessageLanguageOption()) {
        words.push_back("--lang");
        words.push_back(*language == Language::English ? "en" : "de");
    }
    words.push_back(command);
    words.insert(words.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (auto& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    std::cout.flush();
    pid_t pid = -1;
    if (::posix_spawn(&pid, tool.c_str(), nullptr, nullptr, argv.data(), environ) != 0) {
        std::cerr << "kmx: " << tool << " could not be started\n";
        return ExitFailed;
    }
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) return ExitFailed;
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : ExitFailed;
}

#else
int RunPictureTool(const char*, const Args&) {
    std::cerr << "kmx: this kmx was built without the window's drawing (KMX_BUILD_GUI=OFF)\n";
    return ExitFailed;
}
#endif

}  // namespace

int RenderCommand(const Args& args) {
    return RunPictureTool("render", args);
}

int RasterCommand(const Args& args) {
    return RunPictureTool("raster", args);
}

}  // namespace kmx::cli
