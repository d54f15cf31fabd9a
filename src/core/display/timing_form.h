#pragma once
// The timing window ("Timing"): the spike raster of the point clicked on the plot, its X maximum,
// "Löschen" for the point's spikes, and the picture buttons.

#include <cstdint>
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

// What the timing window shows, and its operations.
class TimingForm {
public:
    // ShowPoint up to the modal showing: the window takes the responses of the point, "Deleted"
    // starts false, "X-Maximum" shows 1.1 times the latest spike time.
    void ShowPoint(std::string caption, std::vector<std::string> responses);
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
    // The language the raster writes its own texts in (see TimingRaster); unset: German.
    RasterLanguage Language;

private:
    std::optional<std::string> WarnedFor;
};

// What a click hands over to the timing window: ShowPoint shows it modally and gives back
// whether the user deleted the point's spikes.
class TimingViewer {
public:
    virtual ~TimingViewer() = default;
    virtual bool ShowPoint(const std::string& caption, std::vector<std::string> responses) = 0;
};

// PaintBoxMouseDown: a press of any button at (x, y) on the plot of width x height pixels opens
// the timing window for the nearest measured point; when its spikes were deleted there, the
// point is cleared in every repetition and the maxima recomputed. True when the plot must be
// repainted.
bool PaintBoxMouseDown(engine::Workspace& ws, TimingViewer& timing, double x, double y,
                       std::int32_t width, std::int32_t height);

}  // namespace kmx::display
