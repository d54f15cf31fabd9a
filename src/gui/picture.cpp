#include "gui/picture.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QImageWriter>
#include <QPainter>

#include "display/point_inspection.h"
#include "display/response_plot.h"
#include "gui/qt_canvas.h"

namespace kmx::gui {

namespace {

QFont Arial(int pixels) {
    QFont font(QStringLiteral("Arial"));
    font.setStyleHint(QFont::SansSerif);
    font.setPixelSize(pixels);
    // No hinting: text measures the same on every machine and at every size.
    font.setHintingPreference(QFont::PreferNoHinting);
    return font;
}

// The largest picture made: 32767 pixels a side (the reach of the painter's coordinates) and
// 2^28 pixels in all (1 GiB), so that a mistyped size gives a message instead of taking the
// memory of a program that may hold a measurement not yet saved.
constexpr int kMaxPictureSide = 32767;
constexpr qint64 kMaxPicturePixels = qint64{1} << 28;

QImage WhiteImage(QSize size) {
    if (size.width() < 1 || size.height() < 1) return {};
    if (size.width() > kMaxPictureSide || size.height() > kMaxPictureSide) return {};
    if (qint64{size.width()} * size.height() > kMaxPicturePixels) return {};
    QImage image(size, QImage::Format_RGB32);
    if (image.isNull()) return {};
    image.fill(Qt::white);
    return image;
}

std::string SizeText(QSize size) {
    return std::to_string(size.width()) + " x " + std::to_string(size.height());
}

}  // namespace

QFont PaintBoxFont() {
    return Arial(10);
}
QFont PictureFont() {
    return Arial(QtCanvas::PointsToPixels(8));
}

QImage MakePlotBitmap(const engine::Workspace& ws, QSize size,
                      std::optional<engine::DisplayMode> mode) {
    QImage image = WhiteImage(size);
    if (image.isNull()) return image;
    QPainter painter(&image);
    QtCanvas canvas(painter, PictureFont());
    display::DrawPlot(ws, mode.value_or(ws.Display), canvas, size.width(), size.height());
    return image;
}

QImage MakeTimingBitmap(const display::TimingRaster& raster, QSize size) {
    QImage image = WhiteImage(size);
    if (image.isNull()) return image;
    QPainter painter(&image);
    QtCanvas canvas(painter, PictureFont());
    display::DrawTiming(raster, canvas, size.width(), size.height());
    return image;
}

bool SavePicture(const QImage& picture, const QString& path) {
    const bool png = path.endsWith(QStringLiteral(".png"), Qt::CaseInsensitive);
    QImageWriter writer(path, png ? "PNG" : "BMP");
    // RGB32 carries no alpha, so the BMP writer stores 24 bits per pixel, which every reader
    // opens.
    return writer.write(picture.convertToFormat(QImage::Format_RGB32));
}

QSize TimingBoxSize(std::size_t repetitions) {
    return {793, display::TimingWindowHeight(repetitions) - 57 - 10};
}

std::string RenderPlotToFile(const engine::Workspace& ws, const std::string& path, QSize size,
                             std::optional<engine::DisplayMode> mode) {
    const QImage image = MakePlotBitmap(ws, size, mode);
    if (image.isNull()) return "Ein Bild von " + SizeText(size) + " Pixeln ist nicht möglich.";
    if (!SavePicture(image, QString::fromStdString(path)))
        return "Konnte Datei " + path + " nicht schreiben!";
    return {};
}

std::string RenderRasterToFile(const engine::Workspace& ws, std::size_t index,
                               const std::string& path, std::optional<QSize> size,
                               std::string* warning) {
    if (index >= ws.MessList.size())
        return "Punkt " + std::to_string(index) + " gibt es nicht (" +
               std::to_string(ws.MessList.size()) + " Punkte gemessen).";
    display::TimingRaster raster;
    raster.Responses = display::PointResponses(ws, index);
    raster.Caption = display::PointCaption(ws, index);
    raster.XMaximum = display::InitialXMaximum(raster.Responses);
    if (warning) *warning = raster.XMaximum < 1 ? std::string(display::XMaximumWarning) : "";
    const QSize pictureSize = size.value_or(TimingBoxSize(raster.Responses.size()));
    const QImage image = MakeTimingBitmap(raster, pictureSize);
    if (image.isNull())
        return "Ein Bild von " + SizeText(pictureSize) + " Pixeln ist nicht möglich.";
    if (!SavePicture(image, QString::fromStdString(path)))
        return "Konnte Datei " + path + " nicht schreiben!";
    return {};
}

HeadlessGui::HeadlessGui() {
    if (QCoreApplication::instance()) return;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static char name[] = "kmx";
    static char* argv[] = {name, nullptr};
    App = std::make_unique<QGuiApplication>(argc, argv);
}

HeadlessGui::~HeadlessGui() = default;

}  // namespace kmx::gui
