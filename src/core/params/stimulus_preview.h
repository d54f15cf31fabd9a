#pragma once
// The envelope preview in the bottom strip of the parameter dialog: one strip per sine, both to
// one time scale, the counted phases in red, a swept phase as a broken 50-pixel segment with its
// letter.

#include <array>
#include <cstdint>

#include "common/prompts.h"
#include "display/canvas.h"
#include "params/param_form.h"

namespace kmx::params {

// The size of each strip (SinusBox1, SinusBox2) in pixels.
inline constexpr int PreviewWidth = 424;
inline constexpr int PreviewHeight = 40;

// One drawn phase: its duration in ms, or the letter of the axis that sweeps it.
struct EnvelopePhase {
    double DurationMs = 0;
    char Swept = 0;  // 0, 'X' or 'Y'
};
// Start delay, T1 (rise), T2 (tone), T3 (fall), T4 (pause).
using SinePhases = std::array<EnvelopePhase, 5>;

// ReadSineEntries: the seven shown values of a sine with -1 for the X and -2 for the Y parameter.
std::array<double, KindCount> ReadSineEntries(const ParamForm& form, int sine);

// The five phases of a sine from the form. Sinus 2's start delay counts from the start of
// Sinus 1 (its own offset added to Sinus 1's), and is swept when Sinus 2's offset is.
SinePhases PhasesOf(const ParamForm& form, int sine);

// Pixels per ms: the smaller of (400 - 50 per swept phase) / (ms of the other phases) of both.
double PreviewScale(const SinePhases& sine1, const SinePhases& sine2);

// One strip, with the measurement-window bits (T1 = 1, T2 = 2, T3 = 4, T4 = 8).
void DrawEnvelope(display::Canvas& canvas, const SinePhases& phases, double scale,
                  std::int32_t bits);

// SinusBox1Paint: validates the form (with its rounding and messages); when valid draws both
// strips and returns true, otherwise draws nothing and returns false.
bool SinusBox1Paint(ParamForm& form, Prompts& ask, display::Canvas& box1, display::Canvas& box2);

// RightPanelResize: the left parameter column takes half the dialog's width, rounded down.
constexpr int LeftPanelWidth(int dialogWidth) {
    return dialogWidth / 2;
}

}  // namespace kmx::params
