#pragma once
// Pictures of the plot and of the spike raster: a new white image of the requested size, drawn by
// the same code as the screen, saved as a BMP file (or PNG when the name ends in ".png").

#include <QByteArray>
#include <QFont>
#include <QImage>
#include <QSize>
#include <QString>
#include <cstddef>
#include <memory>
#include <optional>
#include <string>

#include "common/prompts.h"
#include "display/timing_raster.h"
#include "engine/workspace.h"
#include "files/safe_write.h"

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
// The raster's own texts in `language` (German when none is given).
QImage MakeTimingBitmap(const display::TimingRaster& raster, QSize size,
                        const display::RasterLanguage& language = {});

// The bytes of the picture file: PNG when the file name ends in ".png" (any case), otherwise a
// BMP of 24 bits per pixel, which every reader opens.
QByteArray EncodePicture(const QImage& picture, const std::string& fileName);

// Writes the picture as every file of the program is written: an existing file is replaced only
// by a complete new one. A failure is shown (caption "Achtung") and gives false.
bool SavePicture(const QImage& picture, const std::string& fileName, files::FileOps& fileOps,
                 Prompts& prompts);

// "Ein Bild von W x H Pixeln ist nicht möglich." when no image of that size can be made.
Text PictureSizeMessage(QSize size);

// The size of the raster's drawing area in the timing window for that many repetitions: 793
// pixels wide, the window height less its 57-pixel panel and the 5-pixel border on both sides.
QSize TimingBoxSize(std::size_t repetitions);

// The picture commands of the command-line tool: the plot of the workspace in its own display
// mode or the one given, and the raster of MessList entry `index` (counted from 0) with the X
// maximum the timing window shows first, by default at the size of the window's raster. As in the
// window, a point without spikes gives the warning "Bitte X-Maximum überprüfen!" and is drawn
// all the same. False, with the reason shown, when no picture was written.
bool RenderPlotToFile(const engine::Workspace& ws, const std::string& fileName, QSize size,
                      std::optional<engine::DisplayMode> mode, files::FileOps& fileOps,
                      Prompts& prompts);
bool RenderRasterToFile(const engine::Workspace& ws, std::size_t index, const std::string& fileName,
                        std::optional<QSize> size, files::FileOps& fileOps, Prompts& prompts);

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
