#pragma once
// Point inspection: a click on the plot picks the measured point nearest to it; its responses go
// to the timing window, and the window may delete them.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "engine/workspace.h"

namespace kmx::display {

// The click (clickX, clickY) on a plot box of boxWidth x boxHeight pixels, turned back into
// measured X and Y values.
struct ClickValue {
    double X = 0;
    double Y = 0;
};
std::optional<ClickValue> ClickToValue(const engine::Workspace& ws, double clickX, double clickY,
                                       std::int32_t boxWidth, std::int32_t boxHeight);

// The MessList entry nearest to the click: nothing before any run (MAnzWieder 0), on a box of no
// size, with a measured step of 0, or without a readable entry. Among equal distances the entry
// earlier in MessList wins.
std::optional<std::size_t> FindClickedPoint(const engine::Workspace& ws, double clickX,
                                            double clickY, std::int32_t boxWidth,
                                            std::int32_t boxHeight);

// "1000/60 (Frequenz / in Hz/Amplitude / in dB)": the point's own values as axis labels (the Y
// value less YAchsenDelta) and both axis captions.
std::string PointCaption(const engine::Workspace& ws, std::size_t index);

// Entry index of ErgList[1..MAnzWieder], of every list that has one, in repetition order.
std::vector<std::string> PointResponses(const engine::Workspace& ws, std::size_t index);

// What a click hands to the timing window.
struct PickedPoint {
    std::size_t Index = 0;
    std::string Caption;
    std::vector<std::string> Responses;
};
std::optional<PickedPoint> PickPoint(const engine::Workspace& ws, double clickX, double clickY,
                                     std::int32_t boxWidth, std::int32_t boxHeight);

// "Löschen" confirmed: the point's entries of ErgList[1..MAnzWieder] become empty (the point stays
// in MessList with no spikes) and both maxima are recomputed. The plot is then repainted.
void DeletePointSpikes(engine::Workspace& ws, std::size_t index);

}  // namespace kmx::display
