// kmx export: the Matlab, plain text, Spike 2, CSV and NWB exports of a parameter file's data.
#include <algorithm>
#include <cmath>

#include "calibration/calibration_file.h"
#include "cli_support.h"
#include "files/csv_export.h"
#include "files/exports.h"
#include "files/line_source.h"
#include "files/nwb_export.h"
#include "files/signal_index.h"
#include "platform/flac_signal.h"
#include "platform/hdf5_writer.h"
#include "platform/posix_file_ops.h"

namespace kmx::cli {

namespace {

// kmx export nwb: the options fill what the window's form asks.
int ExportNwbCommand(Args args) {
    // --dandi is the one option without a value.
    const auto dandi = std::remove(args.begin(), args.end(), std::string("--dandi"));
    // std::remove moves every "--dandi" to the end, and erase drops them all. ParseValueArgs would
    // otherwise report "--dandi" as an unknown option, because it is not among the names.
    const bool forDandi = dandi != args.end();
    args.erase(dandi, args.end());
    const ValueArgs parsed = ParseValueArgs(
        args, {"--session-start", "--subject-id", "--species", "--sex", "--age", "--age-reference",
               "--date-of-birth", "--subject-description", "--strain", "--genotype", "--weight",
               "--experimenter", "--lab", "--institution", "--calibration"});
    if (!parsed.Error.empty()) return UsageError(parsed.Error);
    // Operands[0] is "nwb" itself, so the files are the second and third operands.
    if (parsed.Operands.size() != 3)
        return UsageError("export takes a format, a parameter file and an output file");
    const std::string& in = parsed.Operands[1];
    const std::string& out = parsed.Operands[2];

    files::NwbOptions options;
    options.Dandi = forDandi;
    options.SessionStart = parsed.Value("--session-start");
    // An option that is not given becomes an empty string, which the subject form treats as a
    // field left blank.
    auto text = [&](const char* name) { return parsed.Value(name).value_or(""); };
    options.Subject.SubjectId = text("--subject-id");
    options.Subject.Species = text("--species");
    options.Subject.Sex = text("--sex");
    options.Subject.Age = text("--age");
    options.Subject.AgeReference = text("--age-reference");
    options.Subject.DateOfBirth = text("--date-of-birth");
    options.Subject.Description = text("--subject-description");
    options.Subject.Strain = text("--strain");
    options.Subject.Genotype = text("--genotype");
    options.Subject.Weight = text("--weight");
    options.Experimenter = text("--experimenter");
    options.Lab = text("--lab");
    options.Institution = text("--institution");
    // The session start is checked only when it was given; unset, it stays nullopt. Both this
    // check and the subject check refuse with exit 2 before any file is read.
    if (options.SessionStart && !files::NormalizedIsoDateTime(*options.SessionStart))
        return UsageError(InMessageLanguage(files::NwbSessionStartMessage(*options.SessionStart)));
    if (const auto fault = files::SubjectFormFault(options.Subject))
        return UsageError(InMessageLanguage(*fault));

    StderrPrompts prompts;
    engine::Workspace ws;
    if (!LoadSettings(ws, in, prompts)) return ExitFailed;
    const auto calibrationFile = parsed.Value("--calibration");
    // CalibrationKnown is set as soon as --calibration names a file. A table that then fails to
    // load ends the command with ExitFailed before anything is written.
    options.CalibrationKnown = calibrationFile.has_value();
    // The table goes into the workspace only after LoadSettings, which starts from
    // ResetToDefaults.
    if (calibrationFile &&
        calibration::LoadCalibration(ws.Calibration, *calibrationFile, prompts) !=
            calibration::LoadOutcome::Loaded)
        return ExitFailed;

    // A run through the audio interface: its recorded signal beside the file goes in too.
    files::NwbOptions::Signal signal;
    // With no signal beside the parameter file, the export goes on without one and RecordedSignal
    // stays unset.
    const std::string signalPath = files::SignalPathFor(in);
    if (platform::SignalExists(signalPath)) {
        // error stays 0 when opening or indexing fails without a code, and the message then says
        // the file is no signal of this program.
        int error = 0;
        auto source = platform::OpenSignal(signalPath, error);
        // The index is read only when the signal opened; a failed open leaves index at nullopt, so
        // both failures reach the same message.
        const auto index =
            source ? platform::ReadSignalIndexFile(files::SignalIndexPathFor(signalPath), error)
                   : std::nullopt;
        if (!source || !index) {
            prompts.Message(
                CautionCaption,
                Text(KMX_TR("kmx", "Das Signal %1 kann nicht gelesen werden (%2)."))
                    .Arg(signalPath)
                    .Arg(error != 0 ? Text(files::ErrorText(error))
                                    : Text(KMX_TR("kmx", "kein Signal dieses Programms"))));
            return ExitFailed;
        }
        signal.Index = *index;
        signal.FileRate = source->SampleRate();
        // Blocks of 65536 floats are read until Read returns 0, and the whole signal is kept in
        // memory. Each sample is scaled by SignalFullScale and rounded to the nearest integer by
        // lrint, so 0.5 becomes half of SignalFullScale.
        std::vector<float> block(1 << 16);
        for (std::size_t n; (n = source->Read(block.data(), block.size())) > 0;)
            for (std::size_t i = 0; i < n; ++i)
                signal.Samples.push_back(
                    static_cast<std::int32_t>(std::lrint(block[i] * platform::SignalFullScale)));
        // options holds the address of this local, which stays valid because ExportNwb is called
        // before the function returns.
        options.RecordedSignal = &signal;
    }

    platform::PosixFileOps fileOps;
    platform::Hdf5Writer writer;
    // Overwrite::Always replaces the output file without asking, as the help text says.
    return files::ExportNwb(ws, in, out, options, prompts, fileOps, writer,
                            files::Overwrite::Always)
               ? ExitOk
               : ExitFailed;
}

}  // namespace

int ExportCommand(const Args& args) {
    // The format is the first word that is no option.
    const auto first = std::find_if(args.begin(), args.end(),
                                    [](const std::string& a) { return a.rfind("--", 0) != 0; });
    // Only the first word that does not start with "--" decides. "nwb" passes the untouched
    // arguments on, because ExportNwbCommand parses its own value options.
    if (first != args.end() && *first == "nwb") return ExportNwbCommand(args);
    // For the other formats only --sum and --sort are known, so any NWB option here is an "unknown
    // option" (exit 2).
    const ParsedArgs parsed = ParseArgs(args, {"--sum", "--sort"});
    if (!parsed.Error.empty()) return UsageError(parsed.Error);
    if (parsed.Operands.size() != 3)
        return UsageError("export takes a format, a parameter file and an output file");
    const std::string& format = parsed.Operands[0];
    const std::string& in = parsed.Operands[1];
    const std::string& out = parsed.Operands[2];
    if (format != "matlab" && format != "text" && format != "spike2" && format != "csv")
        return UsageError("unknown export format " + format +
                          " (matlab, text, spike2, csv or nwb)");
    // The format is checked first, so "kmx export foo IN OUT --sum" reports the unknown format
    // rather than the misplaced option.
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
    // The format was checked above, so the final else branch can only be spike2.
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
