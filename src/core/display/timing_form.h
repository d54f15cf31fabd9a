#pragma once
// The timing window ("Timing"): the spike raster of the point clicked on the plot, its X maximum,
// "Löschen" for the point's spikes, and the picture buttons.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/prompts.h"
#include "display/canvas.h"
#include "display/timing_raster.h"
#include "engine/workspace.h"

namespace kmx::display {

inline constexpr std::int32_t TimingWindowWidth = 803;
inline constexpr TextSource DeleteSpikesCaption = KMX_TR("display", "Alle Spikes löschen?");
inline constexpr TextSource DeleteSpikesQuestion = KMX_TR("display", "Sind Sie sicher?");

inline constexpr TextSource RecountAllCaption = KMX_TR("display", "Alle neu zählen");

// What a recorded run gives the timing window besides the spikes: the point's signal and the
// recount of the whole run.
struct PointSignalView {
    // Null: the data have no recorded signal (or none that fits them).
    std::shared_ptr<const files::PointSignal> Signal;
    // "Alle neu zählen": counts the spikes of every point of the run again from the signal with
    // this threshold (the run's dead time), and gives back the shown point's new responses;
    // nothing when nothing was changed (the reason was told).
    std::function<std::optional<std::vector<std::string>>(double threshold)> RecountAll;
};

// What the timing window shows, and its operations.
class TimingForm {
public:
    // ShowPoint up to the modal showing: the window takes the responses of the point, "Deleted"
    // starts false, "X-Maximum" shows 1.1 times the latest spike time. With a recorded signal
    // the threshold line starts at the run's threshold.
    void ShowPoint(std::string caption, std::vector<std::string> responses,
                   PointSignalView signal = {});

    // The threshold line of a recorded run, dragged with the mouse on the raster of width x
    // height pixels: a press on a row's line takes hold of it (true), a move sets the threshold
    // to the row under the mouse (true when it changed: the raster is redrawn), a release lets
    // go. Every row shows the same threshold.
    bool SignalShown() const { return Signal.Signal != nullptr; }
    bool PressThreshold(int x, int y, std::int32_t width, std::int32_t height);
    bool DragThreshold(int y, std::int32_t width, std::int32_t height);
    void ReleaseThreshold() { Dragging.reset(); }
    bool DraggingThreshold() const { return Dragging.has_value(); }
    // The threshold over the line: "Schwelle: +0.42" (three decimals, its sign the polarity).
    Text ThresholdText() const;
    // True when a press at (x, y) would take hold of the line (the window's cursor shows it).
    bool OverThreshold(int x, int y, std::int32_t width, std::int32_t height) const;

    // "Alle neu zählen": the whole run counted again with the threshold shown; the point's
    // responses and the X maximum follow. True when the lists changed (the caller's plot and
    // its unsaved mark follow once the window has closed).
    bool RecountAllClick();
    // 200 pixels per repetition plus 49, at most 600.
    std::int32_t WindowHeight() const { return TimingWindowHeight(Responses.size()); }

    // XMaxKeyPress: true for Enter (character 13), which redraws the raster with the edited
    // maximum and is consumed; every other key goes to the field.
    static bool XMaxKeyPress(char key) { return key == '\r'; }

    // DelErgClick: after Yes to "Sind Sie sicher?", every response of the point becomes empty and
    // the X maximum 0; the window's caller clears the point in the lists when it has closed.
    // True when the spikes were deleted (the raster is then redrawn).
    bool DelErgClick(Prompts& prompts);

    // The raster as it is drawn now: the X maximum read from "X-Maximum".
    TimingRaster Raster() const;
    void Draw(Canvas& canvas, std::int32_t width, std::int32_t height) const;

    // The X maximum holds no whole number of at least 1 and the user has not been told about
    // this text yet. The warning is raised outside the drawing (a message box closing repaints
    // the raster), once for each text, and again for each showing and after "Löschen".
    bool XMaximumWarningDue() const;
    void WarnXMaximum(Prompts& prompts);

    std::string FreqLabel;  // the point's caption
    std::string XMax;       // the text of "X-Maximum"
    std::vector<std::string> Responses;
    bool Deleted = false;
    // The run was counted again while the window was shown.
    bool Recounted = false;
    double Threshold = 0.5;
    // The language the raster writes its own texts in (see TimingRaster); unset: German.
    RasterLanguage Language;

private:
    std::optional<std::string> WarnedFor;
    PointSignalView Signal;
    std::optional<std::size_t> Dragging;
    double DragPeak = 1.0;  // the scale the press saw
};

// What a click hands over to the timing window: ShowPoint shows it modally and gives back
// whether the user deleted the point's spikes.
class TimingViewer {
public:
    virtual ~TimingViewer() = default;
    virtual bool ShowPoint(const std::string& caption, std::vector<std::string> responses,
                           PointSignalView signal) = 0;
};

// The recorded signal of entry k of MessList for the timing window (a view without a signal
// when there is none).
using PointSignalSource = std::function<PointSignalView(std::size_t k)>;

// PaintBoxMouseDown: a press of any button at (x, y) on the plot of width x height pixels opens
// the timing window for the nearest measured point; when its spikes were deleted there, the
// point is cleared in every repetition and the maxima recomputed. True when the plot must be
// repainted: the spikes were deleted, or the run was counted again.
bool PaintBoxMouseDown(engine::Workspace& ws, TimingViewer& timing, double x, double y,
                       std::int32_t width, std::int32_t height,
                       const PointSignalSource& signalOf = {});

}  // namespace kmx::display
