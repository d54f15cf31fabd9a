#pragma once
// Pictures of the plot and of the spike raster: a new white image of the requested size, drawn by
// the same code as the screen, saved as a BMP file (or PNG when the name ends in ".png").

#include <QFont>
#include <QImage>
#include <QSize>
#include <QString>
#include <cstddef>
#include <memory>
#include <optional>
#include <string>

#include "display/timing_raster.h"
#include "engine/workspace.h"

class QGuiApplication;

namespace kmx::gui {

// The plot box's font: Arial 10 pixels high.
QFont PaintBoxFont();
// The font a new picture starts with: Arial at 8 points (11 pixels).
QFont PictureFont();

// The plot drawn into a new white image of the given size, in the window's display mode or the one
// given; a null image when no image of that size can be made: below 1 x 1, above 32767 pixels a
// side or 2^28 pixels in all, or when the memory is not there.
QImage MakePlotBitmap(const engine::Workspace& ws, QSize size,
                      std::optional<engine::DisplayMode> mode = std::nullopt);
// The raster likewise.
QImage MakeTimingBitmap(const display::TimingRaster& raster, QSize size);

// Writes the picture: PNG when the file name ends in ".png" (any case), otherwise a 24-bit BMP.
// False when the file cannot be written.
bool SavePicture(const QImage& picture, const QString& path);

// The size of the raster's drawing area in the timing window for that many repetitions: 793
// pixels wide, the window height less its 57-pixel panel and the 5-pixel border on both sides.
QSize TimingBoxSize(std::size_t repetitions);

// What the picture commands of the command-line tool do. Each gives an empty text on success,
// otherwise the message to show.
std::string RenderPlotToFile(const engine::Workspace& ws, const std::string& path, QSize size,
                             std::optional<engine::DisplayMode> mode = std::nullopt);
// The raster of MessList entry `index` (counted from 0), drawn with the X maximum the timing window
// would show first. `warning` receives "Bitte X-Maximum überprüfen!" when that maximum is below 1
// (a point without spikes); the picture is drawn all the same.
std::string RenderRasterToFile(const engine::Workspace& ws, std::size_t index,
                               const std::string& path, std::optional<QSize> size,
                               std::string* warning = nullptr);

// A QGuiApplication on the offscreen platform for drawing without a display (fonts need one),
// unless the program already has an application object.
class HeadlessGui {
public:
    HeadlessGui();
    ~HeadlessGui();
    HeadlessGui(const HeadlessGui&) = delete;
    HeadlessGui& operator=(const HeadlessGui&) = delete;

private:
    std::unique_ptr<QGuiApplication> App;
};

}  // namespace kmx::gui
