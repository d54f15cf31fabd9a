/*
 * Builds the timing window's view of one entry's recorded signal, plus a recount callback bound to
 * the same signal file. The file is opened and its index read once to build the view. The callback
 * opens and reads them again on each call, so it counts the file as it is then. A recount that
 * fits stores its threshold in MainState, where later views take their starting threshold line.
 */
#include "app/point_signal_view.h"

#include <memory>

#include "analysis/signal_recount.h"
#include "display/point_inspection.h"
#include "files/line_source.h"
#include "files/point_signal.h"

namespace kmx::app {

display::PointSignalView PointSignalFor(engine::Workspace& ws, MainState& state,
                                        files::SignalFiles& signalFiles, Prompts& prompts,
                                        std::size_t k) {
    const std::string path = state.SignalFileName;
    // With no file name, or a file that is gone, the view is empty and the window shows spikes
    // only.
    if (path.empty() || !signalFiles.Exists(path)) return {};
    int error = 0;
    auto source = signalFiles.Open(path, error);
    auto index = source ? signalFiles.ReadIndex(path, error) : std::nullopt;
    if (!source || !index) return {};
    auto signal = files::ReadPointSignal(ws, k, *index, *source);
    if (!signal) return {};
    // A threshold from an earlier "Alle neu zählen" replaces the one the signal carries.
    if (state.CountedThreshold) signal->SpikeThreshold = *state.CountedThreshold;

    display::PointSignalView view;
    view.Signal = std::make_shared<const files::PointSignal>(std::move(*signal));
    // The path and k are captured by value and the rest by reference. The dead time is copied from
    // the signal, so every recount uses the run's own dead time.
    view.RecountAll = [&ws, &state, &signalFiles, &prompts, path, k,
                       deadTimeMs = view.Signal->DeadTimeMs](
                          double threshold) -> std::optional<std::vector<std::string>> {
        const TextSource caption = display::RecountAllCaption;
        int error = 0;
        auto source = signalFiles.Open(path, error);
        auto index = source ? signalFiles.ReadIndex(path, error) : std::nullopt;
        if (!source || !index) {
            prompts.Message(
                caption,
                KMX_TR("app", "Das Signal %1 kann nicht gelesen werden (%2).")
                    .Arg(path)
                    .Arg(error != 0 ? Text(files::ErrorText(error))
                                    : Text(KMX_TR("app", "kein Signal dieses Programms"))));
            return std::nullopt;
        }
        const analysis::RecountOutcome outcome =
            analysis::RecountSignal(ws, *index, *source, {threshold, deadTimeMs});
        if (outcome.Mismatch) {
            prompts.Message(caption, *outcome.Mismatch);
            return std::nullopt;
        }
        // The threshold is remembered only after a recount that fitted; on a mismatch the earlier
        // one stays.
        state.CountedThreshold = threshold;
        prompts.Message(caption, analysis::RecountSummary(outcome));
        return display::PointResponses(ws, k);
    };
    return view;
}

}  // namespace kmx::app
