/*
 * Holds the timing window's state for one picked point: its response texts, the X maximum text,
 * the optional signal and the threshold dragged over it. ShowPoint comes first for each point and
 * resets the delete, recount, drag and warning state. A drag is PressThreshold followed by
 * DragThreshold on each move, at the scale fixed by the press. RecountAllClick hands the current
 * threshold to the signal's recount and takes the responses it returns. PaintBoxMouseDown links a
 * click on the plot to the viewer and deletes the point's spikes when the viewer's ShowPoint
 * returns true.
 */
#include "display/timing_form.h"

#include "common/number_text.h"
#include "display/point_inspection.h"
#include "display/signal_raster.h"

namespace kmx::display {

void TimingForm::ShowPoint(std::string caption, std::vector<std::string> responses,
                           PointSignalView signal) {
    Deleted = false;
    Recounted = false;
    Responses = std::move(responses);
    Signal = std::move(signal);
    // A signal that does not give every row its own is not shown.
    if (Signal.Signal && Signal.Signal->Rows.size() != Responses.size()) Signal = {};
    // Without a signal, the threshold left from the point shown before stays as it was.
    if (Signal.Signal) Threshold = Signal.Signal->SpikeThreshold;
    Dragging.reset();
    FreqLabel = std::move(caption);
    XMax = std::to_string(InitialXMaximum(Responses));
    WarnedFor.reset();
}

bool TimingForm::DelErgClick(Prompts& prompts) {
    if (!prompts.YesNo(DeleteSpikesCaption, DeleteSpikesQuestion)) return false;
    Deleted = true;
    // The responses are emptied, not removed, so their number still matches the signal's rows.
    for (auto& response : Responses) response.clear();
    XMax = std::to_string(InitialXMaximum(Responses));
    WarnedFor.reset();
    return true;
}

TimingRaster TimingForm::Raster() const {
    return {Responses, FreqLabel, ReadXMaximum(XMax).Value, Signal.Signal, Threshold};
}

bool TimingForm::PressThreshold(int x, int y, std::int32_t width, std::int32_t height) {
    // A press that misses every line also ends any drag in progress.
    Dragging.reset();
    if (!Signal.Signal) return false;
    Dragging = ThresholdHit(*Signal.Signal, Threshold, x, y, width, height);
    // The threshold is part of SignalPeak, so the peak is taken once here. Otherwise, moving the
    // line would rescale the band under the mouse.
    DragPeak = SignalPeak(*Signal.Signal, Threshold);
    return Dragging.has_value();
}

bool TimingForm::OverThreshold(int x, int y, std::int32_t width, std::int32_t height) const {
    return Signal.Signal && ThresholdHit(*Signal.Signal, Threshold, x, y, width, height);
}

bool TimingForm::DragThreshold(int y, std::int32_t width, std::int32_t height) {
    if (!Signal.Signal || !Dragging) return false;
    // The scale stays the one the press saw, so the line follows the mouse exactly.
    const SignalBand band =
        SignalRowBand(*Dragging, Signal.Signal->Rows.size(), width, height, DragPeak);
    const double value = ThresholdAtRow(band, y);
    // Returns true only when the threshold actually changed, so an unchanged row costs the caller
    // nothing.
    if (value == Threshold) return false;
    Threshold = value;
    return true;
}

Text TimingForm::ThresholdText() const {
    const std::string value = FormatFixed(Threshold, 3);
    // Positive values get an explicit "+", making the side of zero plain.
    return KMX_TR("display", "Schwelle: %1").Arg(Threshold > 0.0 ? "+" + value : value);
}

bool TimingForm::RecountAllClick() {
    if (!Signal.Signal || !Signal.RecountAll) return false;
    auto responses = Signal.RecountAll(Threshold);
    // A recount that yields nothing leaves the responses and the X maximum as they were.
    if (!responses) return false;
    Recounted = true;
    Responses = std::move(*responses);
    XMax = std::to_string(InitialXMaximum(Responses));
    WarnedFor.reset();
    return true;
}

void TimingForm::Draw(Canvas& canvas, std::int32_t width, std::int32_t height) const {
    DrawTiming(Raster(), canvas, width, height, Language);
}

bool TimingForm::XMaximumWarningDue() const {
    // WarnedFor holds the invalid text already warned about. The same text is not warned about
    // twice, but each new invalid text is.
    return !Responses.empty() && !ReadXMaximum(XMax).Valid && WarnedFor != XMax;
}

void TimingForm::WarnXMaximum(Prompts& prompts) {
    if (!XMaximumWarningDue()) return;
    WarnedFor = XMax;
    prompts.Message(CautionCaption, XMaximumWarning);
}

bool PaintBoxMouseDown(engine::Workspace& ws, TimingViewer& timing, double x, double y,
                       std::int32_t width, std::int32_t height, const PointSignalSource& signalOf) {
    auto picked = PickPoint(ws, x, y, width, height);
    if (!picked) return false;
    PointSignalView signal = signalOf ? signalOf(picked->Index) : PointSignalView{};
    // The window may keep the view after it closed: the flag is shared, not borrowed.
    const auto recounted = std::make_shared<bool>(false);
    // The wrapper records a successful recount in the shared flag, which the caller reads when no
    // deletion follows.
    if (signal.RecountAll)
        signal.RecountAll = [recount = std::move(signal.RecountAll), recounted](double threshold) {
            auto responses = recount(threshold);
            if (responses) *recounted = true;
            return responses;
        };
    if (!timing.ShowPoint(picked->Caption, std::move(picked->Responses), std::move(signal)))
        return *recounted;
    DeletePointSpikes(ws, picked->Index);
    return true;
}

}  // namespace kmx::display
