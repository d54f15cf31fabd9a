#include "display/timing_form.h"

#include "display/point_inspection.h"

namespace kmx::display {

void TimingForm::ShowPoint(std::string caption, std::vector<std::string> responses) {
    Deleted = false;
    Responses = std::move(responses);
    FreqLabel = std::move(caption);
    XMax = std::to_string(InitialXMaximum(Responses));
    WarnedFor.reset();
}

bool TimingForm::DelErgClick(Prompts& prompts) {
    if (!prompts.YesNo(DeleteSpikesCaption, DeleteSpikesQuestion)) return false;
    Deleted = true;
    for (auto& response : Responses) response.clear();
    XMax = std::to_string(InitialXMaximum(Responses));
    WarnedFor.reset();
    return true;
}

TimingRaster TimingForm::Raster() const {
    return {Responses, FreqLabel, ReadXMaximum(XMax).Value};
}

void TimingForm::Draw(Canvas& canvas, std::int32_t width, std::int32_t height) const {
    DrawTiming(Raster(), canvas, width, height, Language);
}

bool TimingForm::XMaximumWarningDue() const {
    return !Responses.empty() && !ReadXMaximum(XMax).Valid && WarnedFor != XMax;
}

void TimingForm::WarnXMaximum(Prompts& prompts) {
    if (!XMaximumWarningDue()) return;
    WarnedFor = XMax;
    prompts.Message(CautionCaption, XMaximumWarning);
}

bool PaintBoxMouseDown(engine::Workspace& ws, TimingViewer& timing, double x, double y,
                       std::int32_t width, std::int32_t height) {
    auto picked = PickPoint(ws, x, y, width, height);
    if (!picked) return false;
    if (!timing.ShowPoint(picked->Caption, std::move(picked->Responses))) return false;
    DeletePointSpikes(ws, picked->Index);
    return true;
}

}  // namespace kmx::display
