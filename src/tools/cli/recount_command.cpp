// kmx recount: the spikes of a recorded run counted again from its signal, with another threshold
// or dead time.
#include <iostream>
#include <memory>
#include <string>

#include "analysis/signal_recount.h"
#include "audio_options.h"
#include "cli_support.h"
#include "files/line_source.h"
#include "files/parameter_file.h"
#include "files/signal_index.h"
#include "platform/flac_signal.h"
#include "platform/posix_file_ops.h"

namespace kmx::cli {

int RecountCommand(const Args& args) {
    const ValueArgs parsed = ParseValueArgs(args, {"--spike-threshold", "--dead-time"});
    if (!parsed.Error.empty()) return UsageError(parsed.Error);
    if (parsed.Operands.size() != 2) return UsageError("recount takes DATA.KMX and OUT.KMX");
    const auto thresholdText = parsed.Value("--spike-threshold");
    if (!thresholdText) return UsageError("recount needs --spike-threshold X");
    engine::AudioSettings wanted;
    if (std::string error = SetAudioOption("--spike-threshold", *thresholdText, wanted);
        !error.empty())
        return UsageError(error);
    const auto deadText = parsed.Value("--dead-time");
    if (deadText) {
        if (std::string error = SetAudioOption("--dead-time", *deadText, wanted); !error.empty())
            return UsageError(error);
    }
    const std::string& dataPath = parsed.Operands[0];
    const std::string& outPath = parsed.Operands[1];

    StderrPrompts prompts;
    auto ws = std::make_unique<engine::Workspace>();
    if (!LoadSettings(*ws, dataPath, prompts)) return ExitFailed;

    const std::string signalPath = files::SignalPathFor(dataPath);
    const std::string indexPath = files::SignalIndexPathFor(signalPath);
    int error = 0;
    std::unique_ptr<files::SignalSource> signal = platform::OpenSignal(signalPath, error);
    const std::optional<files::SignalIndex> index =
        signal ? platform::ReadSignalIndexFile(indexPath, error) : std::nullopt;
    if (!signal || !index) {
        const std::string missing = signal ? indexPath : signalPath;
        prompts.Message(
            CautionCaption,
            Text(KMX_TR("kmx", "Zu %1 gibt es kein lesbares aufgezeichnetes Signal: %2 (%3)."))
                .Arg(dataPath)
                .Arg(missing)
                .Arg(error != 0 ? Text(files::ErrorText(error))
                                : Text(KMX_TR("kmx", "kein Signal dieses Programms"))));
        return ExitFailed;
    }

    analysis::RecountSettings settings;
    settings.SpikeThreshold = wanted.SpikeThreshold;
    // Without --dead-time, the run's own.
    // Without --dead-time, the one that gave the data's spikes (the run's, or a recount's).
    settings.DeadTimeMs = deadText ? wanted.DeadTimeMs : files::DataDetection(*index).DeadTimeMs;
    const analysis::RecountOutcome outcome =
        analysis::RecountSignal(*ws, *index, *signal, settings);
    if (outcome.Mismatch) {
        prompts.Message(CautionCaption, *outcome.Mismatch);
        return ExitFailed;
    }
    std::cerr << InMessageLanguage(analysis::RecountSummary(outcome)) << '\n';

    platform::PosixFileOps fileOps;
    if (!files::WriteParameterFile(*ws, outPath, prompts, fileOps)) return ExitFailed;
    // The new data keep their signal beside them, so they can be counted again in turn; its
    // index says which detector gave their spikes (rewritten in place when OUT is DATA).
    const std::string outSignal = files::SignalPathFor(outPath);
    if (!platform::CopySignal(
            signalPath, outSignal, error,
            files::SpikeDetection{settings.SpikeThreshold, settings.DeadTimeMs})) {
        prompts.Message(CautionCaption,
                        Text(KMX_TR("kmx", "Das Signal konnte nicht neben %1 gelegt werden (%2)."))
                            .Arg(outPath)
                            .Arg(files::ErrorText(error)));
        return ExitFailed;
    }
    return ExitOk;
}

}  // namespace kmx::cli
