// kmx export: the Matlab, plain text and Spike 2 exports of a parameter file's data.
#include "cli_support.h"
#include "files/csv_export.h"
#include "files/exports.h"
#include "platform/posix_file_ops.h"

namespace kmx::cli {

int ExportCommand(const Args& args) {
    const ParsedArgs parsed = ParseArgs(args, {"--sum", "--sort"});
    if (!parsed.Error.empty()) return UsageError(parsed.Error);
    if (parsed.Operands.size() != 3)
        return UsageError("export takes a format, a parameter file and an output file");
    const std::string& format = parsed.Operands[0];
    const std::string& in = parsed.Operands[1];
    const std::string& out = parsed.Operands[2];
    if (format != "matlab" && format != "text" && format != "spike2" && format != "csv")
        return UsageError("unknown export format " + format + " (matlab, text, spike2 or csv)");
    if (format != "text" && (parsed.Has("--sum") || parsed.Has("--sort")))
        return UsageError("--sum and --sort belong to the text export");

    StderrPrompts prompts;
    // The two questions of the plain export, answered by the options.
    prompts.PresetAnswer("Datenmittelung durchführen?", parsed.Has("--sum"));
    prompts.PresetAnswer("Daten sortieren?", parsed.Has("--sort"));
    engine::Workspace ws;
    if (!LoadSettings(ws, in, prompts)) return ExitFailed;

    platform::PosixFileOps fileOps;
    bool written = false;
    if (format == "matlab")
        written = files::ExportMatlab(ws, out, prompts, fileOps, files::Overwrite::Always);
    else if (format == "text")
        written = files::ExportPlain(ws, out, prompts, fileOps, files::Overwrite::Always);
    else if (format == "csv")
        written = files::ExportCsv(ws, out, prompts, fileOps, files::Overwrite::Always);
    else
        written = files::ExportSpike2(ws, out, prompts, fileOps, files::Overwrite::Always);
    return written ? ExitOk : ExitFailed;
}

}  // namespace kmx::cli
