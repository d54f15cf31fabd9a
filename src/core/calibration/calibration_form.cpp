/*
 * Keeps the dialog's calibration points as formatted text lines and derives everything else from
 * that text. Fill and the add button insert lines in sorted text order, which the right-aligned
 * frequency makes ascending frequency; the delete button removes the selected line. ListToTable
 * parses the lines back into numbers. DrawCalibCurve and EditCalibration both work from that
 * parsed table, so the list text and the selection index are the only state.
 */
#include "calibration/calibration_form.h"

#include <algorithm>
#include <string_view>

#include "common/leading_dot_double.h"
#include "common/number_text.h"

namespace kmx::calibration {

namespace {

// Pads on the left only. A text as wide as width or wider is returned unchanged, e.g. an 8-digit
// frequency stays 8 characters.
std::string RightAligned(std::string text, std::size_t width) {
    if (text.size() < width) text.insert(0, width - text.size(), ' ');
    return text;
}

// Pixel coordinates far off the paint box are drawn clipped; keep them within what a painter
// takes without overflow (a correction of 1e300 dB is a number like any other here).
int Pixel(double v) {
    // 1 << 20 is 1048576, far inside int, so the clamped value converts without overflow.
    constexpr std::int64_t kLimit = 1 << 20;
    return static_cast<int>(std::clamp<std::int64_t>(RoundToInt(v), -kLimit, kLimit));
}

// An input prompt asked again (empty) until the answer is a number; nothing on Cancel.
std::optional<double> AskNumber(Prompts& prompts, const Text& caption, const Text& prompt) {
    for (;;) {
        // Each retry offers an empty field, not the rejected answer.
        std::optional<std::string> answer = prompts.Input(caption, prompt, "");
        if (!answer) return std::nullopt;
        if (std::optional<double> value = ParseDotDouble(*answer)) return value;
    }
}

}  // namespace

std::string FormatCalibPoint(double freqHz, double deltaDb) {
    return RightAligned(FormatFixed(freqHz, 0), 7) + " Hz/ " + (deltaDb >= 0 ? "+" : " ") +
           RightAligned(FormatFixed(deltaDb, 2), 5) + " dB";
}

void CalibrationForm::Select(int line) {
    // Any index outside the list, including -1, clears the selection.
    SelectedLine = line >= 0 && line < static_cast<int>(EichListBox.size()) ? line : -1;
}

bool CalibrationForm::AddLine(const std::string& line) {
    if (EichListBox.size() >= static_cast<std::size_t>(engine::MaxCalibPoints)) return false;
    // upper_bound puts a line after any equal ones, so duplicates keep their arrival order.
    EichListBox.insert(std::upper_bound(EichListBox.begin(), EichListBox.end(), line), line);
    return true;
}

void CalibrationForm::Fill(const engine::CalibrationTable& table) {
    EichListBox.clear();
    SelectedLine = -1;
    const int count = std::clamp(table.CalibCount, 0, engine::MaxCalibPoints);
    for (int i = 0; i < count; ++i) {
        const auto k = static_cast<std::size_t>(i);
        AddLine(FormatCalibPoint(table.CalibFreq[k], table.CalibDelta[k]));
    }
}

bool CalibrationForm::Button1Click(Prompts& prompts) {
    if (EichListBox.size() >= static_cast<std::size_t>(engine::MaxCalibPoints)) {
        prompts.Message(CautionCaption, CalibListFullMessage);
        return false;
    }
    const std::optional<double> freqHz =
        AskNumber(prompts, KMX_TR("calibration", "Frequenz"), KMX_TR("calibration", "in Hz: "));
    if (!freqHz) return false;
    const std::optional<double> deltaDb =
        AskNumber(prompts, KMX_TR("calibration", "Dämpfungsdelta"),
                  KMX_TR("calibration", "in dB, z.B. 4.7 wenn Soll=10 und Ist=5.3: "));
    // A cancel at the second prompt adds nothing but still returns true, so the curve is redrawn.
    if (deltaDb) {
        // A selection follows its line, as in a list box.
        const std::string selected =
            SelectedLine >= 0 ? EichListBox[static_cast<std::size_t>(SelectedLine)] : std::string();
        const std::string line = FormatCalibPoint(*freqHz, *deltaDb);
        const auto at = std::upper_bound(EichListBox.begin(), EichListBox.end(), line);
        const int index = static_cast<int>(at - EichListBox.begin());
        EichListBox.insert(at, line);
        if (SelectedLine >= index) ++SelectedLine;
    }
    return true;
}

void CalibrationForm::Button2Click() {
    if (SelectedLine >= 0 && SelectedLine < static_cast<int>(EichListBox.size()))
        EichListBox.erase(EichListBox.begin() + SelectedLine);
    // The selection is cleared even when nothing was selected or the index no longer fit the list.
    SelectedLine = -1;
}

engine::CalibrationTable CalibrationForm::ListToTable() const {
    engine::CalibrationTable table;
    int count = 0;
    for (const std::string& line : EichListBox) {
        // This guards the table's arrays; AddLine and Button1Click cap the list at the same count.
        if (count == engine::MaxCalibPoints) break;
        std::string_view text = line;
        text.remove_prefix(std::min(text.size(), text.find_first_not_of(' ')));
        const std::string_view freqText = text.substr(0, text.find(' '));
        std::string_view deltaText;
        // Trace of "    250 Hz/  -1.25 dB": the blanks are stripped, freqText is "250", "Hz/ " is
        // found at 4, the text from 9 is "-1.25 dB", and the cut at the blank leaves "-1.25". For
        // "+ 4.70" the sign is skipped and the blank after it is stripped.
        if (const auto unit = text.find("Hz/ "); unit != std::string_view::npos) {
            deltaText = text.substr(std::min(text.size(), unit + 5));  // past the sign character
            deltaText.remove_prefix(std::min(deltaText.size(), deltaText.find_first_not_of(' ')));
            deltaText = deltaText.substr(0, deltaText.find(' '));
        }
        const auto k = static_cast<std::size_t>(count++);
        table.CalibFreq[k] = LeadingDotDouble(freqText);
        table.CalibDelta[k] = LeadingDotDouble(deltaText);
    }
    table.CalibCount = count;
    return table;
}

void CalibrationForm::DrawCalibCurve(display::Canvas& canvas, int width, int height) const {
    const engine::CalibrationTable table = ListToTable();
    // With fewer than two points nothing is drawn, not even the frame.
    if (table.CalibCount < 2) return;
    const auto count = static_cast<std::size_t>(table.CalibCount);

    double fMax = 0, fMin = 1e10, dMax = 0, dMin = 1e10;
    for (std::size_t i = 0; i < count; ++i) {
        fMax = std::max(fMax, table.CalibFreq[i]);
        fMin = std::min(fMin, table.CalibFreq[i]);
        dMax = std::max(dMax, table.CalibDelta[i]);
        dMin = std::min(dMin, table.CalibDelta[i]);
    }
    // dMax starts at 0, so the top of the scale is at least 1 dB even when every correction
    // is negative.
    const double dTop = dMax + 1;
    // Example: corrections 4.7 and -1.25 give dTop 5.7 and dBottom -2.25, one dB of margin on each
    // side.
    const double dBottom = dMin - 1;
    const int w = width, h = height;

    canvas.SetPenColour(display::Black);
    canvas.SetFillColour(CalibCurveBackground);
    canvas.SetFontColour(display::Black);
    canvas.Rectangle(0, 0, w, h);

    auto line = [&](int x1, int y1, int x2, int y2) {
        canvas.MoveTo(x1, y1);
        canvas.LineTo(x2, y2);
    };
    // Vertical axis at x 60 with its arrow at the top, horizontal axis at y h-20 with its arrow at
    // the right; the ticks mark dTop at y 70 and fMax at x w-40.
    line(60, h - 17, 60, 15);
    line(65, 20, 60, 15);
    line(55, 20, 60, 15);
    line(57, h - 20, w - 20, h - 20);
    line(w - 20, h - 20, w - 25, h - 15);
    line(w - 20, h - 20, w - 25, h - 25);
    line(57, 70, 63, 70);
    line(w - 40, h - 23, w - 40, h - 17);

    auto label = [&](double value, auto place) {
        const std::string text = FormatFixed(value, 0);
        place(text, canvas.TextWidth(text), canvas.TextHeight(text));
    };
    label(fMin, [&](const std::string& t, int tw, int) { canvas.TextOut(60 - tw / 2, h - 15, t); });
    label(fMax,
          [&](const std::string& t, int tw, int) { canvas.TextOut(w - 40 - tw / 2, h - 15, t); });
    label(dBottom, [&](const std::string& t, int tw, int th) {
        canvas.TextOut(55 - tw, h - 20 - th / 2, t);
    });
    label(dTop,
          [&](const std::string& t, int tw, int th) { canvas.TextOut(55 - tw, 70 - th / 2, t); });

    // All points at one frequency have no horizontal scale: they stand on the vertical axis.
    const double fSpan = fMax - fMin;
    std::vector<std::pair<int, int>> points;
    for (std::size_t i = 0; i < count; ++i) {
        // Example with w 400, fMin 250, fMax 1000: the 1000 Hz point gives 750*300/750 + 60 = 360
        // = w-40, the fMax tick. A correction of dTop gives y (h-20)-(h-90) = 70, the dTop tick.
        const int x = fSpan == 0 ? 60 : Pixel((table.CalibFreq[i] - fMin) * (w - 100) / fSpan) + 60;
        const int y =
            (h - 20) - Pixel((table.CalibDelta[i] - dBottom) * (h - 90) / (dTop - dBottom));
        points.emplace_back(x, y);
    }
    // The line leaving a point starts on its pixel: the red marks go on after the whole curve,
    // so that the first point is marked as well as the others.
    canvas.MoveTo(points.front().first, points.front().second);
    for (std::size_t i = 1; i < count; ++i) canvas.LineTo(points[i].first, points[i].second);
    for (const auto& [x, y] : points) canvas.SetPixel(x, y, display::Red);
}

void EditCalibration(engine::CalibrationTable& table, CalibrationForm& form,
                     const std::function<void()>& showModal) {
    form.Fill(table);
    showModal();
    // After showModal returns, the table is rebuilt from the list text, so every value comes back
    // rounded to whole hertz and 0.01 dB.
    table = form.ListToTable();
}

}  // namespace kmx::calibration
