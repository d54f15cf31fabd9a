/*
 * Carries out the picture commands for the main window's plot: the screen size is the paint box's,
 * and each picture is drawn anew at the asked size, then placed on the clipboard or written to a
 * file.
 */
#include "gui/plot_picture_output.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QWidget>

#include "gui/picture.h"

namespace kmx::gui {

display::PictureSize PlotPictureOutput::ScreenSize() const {
    return {PaintBox.width(), PaintBox.height()};
}

void PlotPictureOutput::ToClipboard(display::PictureSize size) {
    const QSize pixels(size.Width, size.Height);
    // In the workspace's own display mode; a null image means that no image of this size can be
    // made, which is shown like the file command shows it.
    const QImage image = MakePlotBitmap(Ws, pixels);
    if (image.isNull()) {
        Ask.Message(CautionCaption, PictureSizeMessage(pixels));
        return;
    }
    QGuiApplication::clipboard()->setImage(image);
}

bool PlotPictureOutput::ToFile(const std::string& fileName, display::PictureSize size) {
    return RenderPlotToFile(Ws, fileName, QSize(size.Width, size.Height), std::nullopt, FileOps,
                            Ask);
}

}  // namespace kmx::gui
