#pragma once
class QApplication;

namespace kmx::gui {

// The program's face is Arial (Liberation Sans, its metric twin, through fontconfig on Linux),
// set by pixel size and without hinting so that text measures the same on every machine.
void ApplyApplicationFont(QApplication& app);

}  // namespace kmx::gui
