// kmx resave: reads a parameter file and writes it again.
#include "cli_support.h"
#include "files/parameter_file.h"
#include "platform/posix_file_ops.h"

namespace kmx::cli {

// Loads the settings of the first operand and writes them to the second. It returns ExitOk only
// when both the load and the write succeed.
int ResaveCommand(const Args& args) {
    const ParsedArgs parsed = ParseArgs(args, {});
    if (!parsed.Error.empty()) return UsageError(parsed.Error);
    if (parsed.Operands.size() != 2) return UsageError("resave takes an input and an output file");

    StderrPrompts prompts;
    // The workspace holds the loaded settings until they are written again.
    engine::Workspace ws;
    if (!LoadSettings(ws, parsed.Operands[0], prompts)) return ExitFailed;
    platform::PosixFileOps fileOps;
    return files::WriteParameterFile(ws, parsed.Operands[1], prompts, fileOps) ? ExitOk
                                                                               : ExitFailed;
}

}  // namespace kmx::cli
