// kmx-picture: kmx render and kmx raster. kmx starts it for those two commands with the same
// arguments ("kmx-picture [--lang de|en] render|raster ..."), so that kmx itself loads none of the
// window's drawing libraries; its exit status is the command's, and kmx adds the usage line.
#include <iostream>
#include <string_view>

#include "cli_support.h"
#include "picture_commands.h"

int main(int argc, char** argv) {
    using namespace kmx::cli;
    Args args(argv + 1, argv + argc);
    const kmx::LanguageOption language = kmx::TakeLanguageOption(args);
    if (!language.Error.empty()) return UsageError(language.Error);
    SetMessageLanguage(language.Chosen);
    if (args.empty()) return UsageError("kmx-picture runs kmx render and kmx raster for kmx");
    const Args rest(args.begin() + 1, args.end());
    if (args[0] == "render") return DrawRenderCommand(rest);
    if (args[0] == "raster") return DrawRasterCommand(rest);
    return UsageError("kmx-picture runs kmx render and kmx raster, not " + args[0]);
}
