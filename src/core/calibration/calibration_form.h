#pragma once
// The calibration entry dialog "Eichdaten Eingabe" without its window: the sorted list of point
// lines as the dialog shows it, the add and delete commands, the table rebuilt from the list and
// the correction curve drawn through a Canvas. The Qt view binds its widgets to this and adds
// no rule of its own.

#include <functional>
#include <string>
#include <vector>

#include "common/prompts.h"
#include "display/canvas.h"
#include "engine/calibration_table.h"

namespace kmx::calibration {

// One list line: the frequency in Hz with no decimals right-aligned in 7 characters, " Hz/ ",
// a sign character ("+" for a correction of 0 or more, a blank before a negative one, whose own
// "-" follows), the correction with two decimals right-aligned in 5 characters and " dB". Halves
// are rounded away from zero. "   1000 Hz/ + 4.70 dB", "    250 Hz/  -1.25 dB". Because the
// frequency is right-aligned, the text order of the lines is the order of ascending frequency
// (0 to 9999999 Hz).
std::string FormatCalibPoint(double freqHz, double deltaDb);

// The background of the curve's paint box (the dialog's face colour).
inline constexpr display::Rgb CalibCurveBackground{240, 240, 240};

class CalibrationForm {
public:
    // The list as the dialog shows it: sorted by text; a line equal to one already there goes
    // after it, so lines of one frequency keep the order they came in.
    const std::vector<std::string>& Lines() const { return EichListBox; }
    // The selected line, or -1 (single selection).
    int Selected() const { return SelectedLine; }
    void Select(int line);

    // Steps 1 and 2 of EditCalibration: the list emptied and one line per point of the table.
    void Fill(const engine::CalibrationTable& table);

    // "Punkt hinzufügen": the prompts "Frequenz" and "Dämpfungsdelta" (an answer that is not a
    // number brings the prompt back empty; a cancel at the first ends at once, at the second adds
    // nothing). Returns true when the curve is to be redrawn (every case but a cancel at the
    // first prompt). The list holds at most MaxCalibPoints lines, the table's room: with the
    // list full the button only says so and asks nothing.
    bool Button1Click(Prompts& prompts);
    // "Punkt löschen": deletes the selected line, if any. The curve is redrawn afterwards.
    void Button2Click();

    // The table read back from the list lines, in list order: whole hertz, corrections to
    // 0.01 dB.
    engine::CalibrationTable ListToTable() const;

    // The correction curve on a paint box of width x height pixels: frame, axes with arrows,
    // one tick each, the labels fMin, fMax, dBottom and dTop, and the points in list order joined
    // by black lines, each marked with a red pixel. Nothing with fewer than two points. When every
    // point has the same frequency the points stand on the vertical axis.
    void DrawCalibCurve(display::Canvas& canvas, int width, int height) const;

    // Adds a line in its sorted place; false (nothing added) when the list is full.
    bool AddLine(const std::string& line);

private:
    std::vector<std::string> EichListBox;
    int SelectedLine = -1;
};

inline constexpr TextSource CalibListFullMessage =
    KMX_TR("calibration", "Die Kalibrierung kann höchstens 501 Punkte aufnehmen!");

// The dialog on the given table: the list filled from it, the dialog shown modally by
// `showModal` (which returns when the user closes it), then the table replaced whole by the
// one read back from the list. There is no cancel.
void EditCalibration(engine::CalibrationTable& table, CalibrationForm& form,
                     const std::function<void()>& showModal);

}  // namespace kmx::calibration
