// kmx render and kmx raster: the pictures of the plot and of a point's spike raster, drawn
// without a display by the same code as the window.
#include <iostream>
#include <optional>

#include "cli_support.h"
#include "common/number_text.h"

#if KMX_CLI_PICTURES
#include "gui/picture.h"
#include "platform/posix_file_ops.h"
#endif

namespace kmx::cli {

namespace {

struct PictureArgs {
    std::vector<std::string> Operands;
    std::optional<std::string> Size;
    std::optional<std::string> Mode;
    std::string Error;
};

// Operands and the options "--size WxH" and "--mode NAME" (also written "--size=WxH").
PictureArgs ParsePictureArgs(const Args& args, bool modeAllowed) {
    PictureArgs parsed;
    for (std::size_t k = 0; k < args.size(); ++k) {
        const std::string& arg = args[k];
        if (arg.size() <= 2 || arg.rfind("--", 0) != 0) {
            parsed.Operands.push_back(arg);
            continue;
        }
        const auto equals = arg.find('=');
        const std::string name = arg.substr(0, equals);
        std::optional<std::string>* slot = nullptr;
        if (name == "--size") slot = &parsed.Size;
        if (name == "--mode" && modeAllowed) slot = &parsed.Mode;
        if (!slot) {
            parsed.Error = "unknown option " + name;
            return parsed;
        }
        if (equals != std::string::npos) {
            *slot = arg.substr(equals + 1);
        } else if (k + 1 < args.size()) {
            *slot = args[++k];
        } else {
            parsed.Error = name + " needs a value";
            return parsed;
        }
    }
    return parsed;
}

// "WxH", both whole numbers of at least 1.
std::optional<std::pair<int, int>> ReadSize(const std::string& text) {
    const auto x = text.find_first_of("xX");
    if (x == std::string::npos) return std::nullopt;
    const auto w = ParseInt32(std::string_view(text).substr(0, x));
    const auto h = ParseInt32(std::string_view(text).substr(x + 1));
    if (!w || !h || *w < 1 || *h < 1) return std::nullopt;
    return std::pair{*w, *h};
}

}  // namespace

int RenderCommand(const Args& args) {
    const PictureArgs parsed = ParsePictureArgs(args, true);
    if (!parsed.Error.empty()) return UsageError(parsed.Error);
    if (parsed.Operands.size() != 2)
        return UsageError("render takes a parameter file and a picture file");
    std::pair<int, int> size{700, 542};
    if (parsed.Size) {
        const auto read = ReadSize(*parsed.Size);
        if (!read) return UsageError("--size takes WIDTHxHEIGHT, for example 1000x1000");
        size = *read;
    }
    std::optional<engine::DisplayMode> mode;
    if (parsed.Mode) {
        if (*parsed.Mode == "bars")
            mode = engine::DisplayMode::Bars;
        else if (*parsed.Mode == "colours")
            mode = engine::DisplayMode::Colours;
        else if (*parsed.Mode == "table")
            mode = engine::DisplayMode::Table;
        else
            return UsageError("unknown mode " + *parsed.Mode + " (bars, colours or table)");
    }
#if KMX_CLI_PICTURES
    StderrPrompts prompts;
    engine::Workspace ws;
    if (!LoadSettings(ws, parsed.Operands[0], prompts)) return ExitFailed;
    if (!mode && ws.Display == engine::DisplayMode::None)
        std::cerr << "kmx: " << parsed.Operands[0]
                  << " names no display mode, so the plot stays blank (--mode chooses one)\n";
    gui::HeadlessGui gui;
    platform::PosixFileOps fileOps;
    return gui::RenderPlotToFile(ws, parsed.Operands[1], QSize(size.first, size.second), mode,
                                 fileOps, prompts)
               ? ExitOk
               : ExitFailed;
#else
    (void)mode;
    std::cerr << "kmx: this kmx was built without the window's drawing (KMX_BUILD_GUI=OFF)\n";
    return ExitFailed;
#endif
}

int RasterCommand(const Args& args) {
    const PictureArgs parsed = ParsePictureArgs(args, false);
    if (!parsed.Error.empty()) return UsageError(parsed.Error);
    if (parsed.Operands.size() != 3)
        return UsageError("raster takes a parameter file, a point index and a picture file");
    const auto index = ParseInt32(parsed.Operands[1]);
    if (!index || *index < 0) return UsageError("the point index counts MessList entries from 0");
    std::optional<std::pair<int, int>> size;
    if (parsed.Size) {
        size = ReadSize(*parsed.Size);
        if (!size) return UsageError("--size takes WIDTHxHEIGHT, for example 793x182");
    }
#if KMX_CLI_PICTURES
    StderrPrompts prompts;
    engine::Workspace ws;
    if (!LoadSettings(ws, parsed.Operands[0], prompts)) return ExitFailed;
    gui::HeadlessGui gui;
    platform::PosixFileOps fileOps;
    std::optional<QSize> pictureSize;
    if (size) pictureSize = QSize(size->first, size->second);
    return gui::RenderRasterToFile(ws, static_cast<std::size_t>(*index), parsed.Operands[2],
                                   pictureSize, fileOps, prompts)
               ? ExitOk
               : ExitFailed;
#else
    std::cerr << "kmx: this kmx was built without the window's drawing (KMX_BUILD_GUI=OFF)\n";
    return ExitFailed;
#endif
}

}  // namespace kmx::cli
