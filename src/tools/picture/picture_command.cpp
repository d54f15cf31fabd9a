// kmx render and kmx raster: the pictures of the plot and of a point's spike raster, drawn
// without a display by the same code as the window. They run in kmx-picture, which kmx starts for
// them, so that every other command starts without the window's drawing libraries.
#include "picture_commands.h"

#include <iostream>
#include <optional>

#include "cli_support.h"
#include "common/number_text.h"
#include "gui/picture.h"
#include "platform/posix_file_ops.h"

namespace kmx::cli {

namespace {

// "WxH", both whole numbers of at least 1.
std::optional<std::pair<int, int>> ReadSize(const std::string& text) {
    // The text splits at the first x or X. Both sides must parse as integers of at least 1, so
    // "700" and "0x10" are refused.
    const auto x = text.find_first_of("xX");
    if (x == std::string::npos) return std::nullopt;
    const auto w = ParseInt32(std::string_view(text).substr(0, x));
    const auto h = ParseInt32(std::string_view(text).substr(x + 1));
    if (!w || !h || *w < 1 || *h < 1) return std::nullopt;
    return std::pair{*w, *h};
}

}  // namespace

int DrawRenderCommand(const Args& args) {
    // "--size WxH" and "--mode NAME" (also written "--size=WxH").
    const ValueArgs parsed = ParseValueArgs(args, {"--size", "--mode"});
    const auto sizeText = parsed.Value("--size");
    const auto modeText = parsed.Value("--mode");
    // The values were only looked up above. Nothing uses them until the parse has been found free
    // of errors.
    if (!parsed.Error.empty()) return UsageError(parsed.Error);
    if (parsed.Operands.size() != 2)
        return UsageError("render takes a parameter file and a picture file");
    // This size is used when --size is not given.
    std::pair<int, int> size{700, 542};
    if (sizeText) {
        const auto read = ReadSize(*sizeText);
        if (!read) return UsageError("--size takes WIDTHxHEIGHT, for example 1000x1000");
        size = *read;
    }
    std::optional<engine::DisplayMode> mode;
    if (modeText) {
        // Mode names match only exactly as written here.
        if (*modeText == "bars")
            mode = engine::DisplayMode::Bars;
        else if (*modeText == "colours")
            mode = engine::DisplayMode::Colours;
        else if (*modeText == "table")
            mode = engine::DisplayMode::Table;
        else
            return UsageError("unknown mode " + *modeText + " (bars, colours or table)");
    }
    StderrPrompts prompts;
    engine::Workspace ws;
    if (!LoadSettings(ws, parsed.Operands[0], prompts)) return ExitFailed;
    // This is only a warning: the picture is still drawn, and the exit status is unaffected.
    if (!mode && ws.Display == engine::DisplayMode::None)
        std::cerr << "kmx: " << parsed.Operands[0]
                  << " names no display mode, so the plot stays blank (--mode chooses one)\n";
    // gui and fileOps live until the command returns, so they span the render call.
    gui::HeadlessGui gui;
    platform::PosixFileOps fileOps;
    // The renderer's success or failure becomes the exit status, with no usage line.
    return gui::RenderPlotToFile(ws, parsed.Operands[1], QSize(size.first, size.second), mode,
                                 fileOps, prompts)
               ? ExitOk
               : ExitFailed;
}

int DrawRasterCommand(const Args& args) {
    const ValueArgs parsed = ParseValueArgs(args, {"--size"});
    const auto sizeText = parsed.Value("--size");
    if (!parsed.Error.empty()) return UsageError(parsed.Error);
    if (parsed.Operands.size() != 3)
        return UsageError("raster takes a parameter file, a point index and a picture file");
    // Only the sign is checked here. The index is not compared with the length of MessList.
    const auto index = ParseInt32(parsed.Operands[1]);
    if (!index || *index < 0) return UsageError("the point index counts MessList entries from 0");
    // Unlike render there is no default size: when --size is absent, an empty size is passed to
    // RenderRasterToFile.
    std::optional<std::pair<int, int>> size;
    if (sizeText) {
        size = ReadSize(*sizeText);
        if (!size) return UsageError("--size takes WIDTHxHEIGHT, for example 793x182");
    }
    StderrPrompts prompts;
    engine::Workspace ws;
    // A file that fails to load ends the command with ExitFailed rather than a usage error.
    if (!LoadSettings(ws, parsed.Operands[0], prompts)) return ExitFailed;
    gui::HeadlessGui gui;
    platform::PosixFileOps fileOps;
    std::optional<QSize> pictureSize;
    if (size) pictureSize = QSize(size->first, size->second);
    return gui::RenderRasterToFile(ws, static_cast<std::size_t>(*index), parsed.Operands[2],
                                   pictureSize, fileOps, prompts)
               ? ExitOk
               : ExitFailed;
}

}  // namespace kmx::cli
