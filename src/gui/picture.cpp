#include "gui/picture.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QImageWriter>
#include <QPainter>
#include <cstdio>

#include "analysis/tuning_overlay.h"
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
    {  // the canvas draws what it holds back, and the painter ends, before the image is handed on
        QPainter painter(&image);
        QtCanvas canvas(painter, PictureFont());
        display::DrawPlot(ws, mode.value_or(ws.Display), canvas, size.width(), size.height(),
                          nullptr, analysis::TuningPlotOverlay);
    }
    return image;
}

QImage MakeTimingBitmap(const display::TimingRaster& raster, QSize size,
                        const display::RasterLanguage& language) {
    QImage image = WhiteImage(size);
    if (image.isNull()) return image;
    {
        QPainter painter(&image);
        QtCanvas canvas(painter, PictureFont());
        display::DrawTiming(raster, canvas, size.width(), size.height(), language);
    }
    return image;
}

QByteArray EncodePicture(const QImage& picture, const std::string& fileName) {
    const bool png =
        QString::fromStdString(fileName).endsWith(QStringLiteral(".png"), Qt::CaseInsensitive);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, png ? "PNG" : "BMP");
    // RGB32 carries no alpha, so the BMP writer stores 24 bits per pixel.
    if (!writer.write(picture.convertToFormat(QImage::Format_RGB32))) return {};
    return bytes;
}

bool SavePicture(const QImage& picture, const std::string& fileName, files::FileOps& fileOps,
                 Prompts& prompts) {
    const QByteArray bytes = EncodePicture(picture, fileName);
    if (bytes.isEmpty()) {
        prompts.Message(CautionCaption,
                        KMX_TR("picture", "Konnte das Bild für %1 nicht erzeugen!").Arg(fileName));
        return false;
    }
    return files::SafeWriteFile(
        fileName, std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())),
        fileOps, prompts);
}

Text PictureSizeMessage(QSize size) {
    return KMX_TR("picture", "Ein Bild von %1 x %2 Pixeln ist nicht möglich.")
        .Arg(std::to_string(size.width()))
        .Arg(std::to_string(size.height()));
}

QSize TimingBoxSize(std::size_t repetitions) {
    return {793, display::TimingWindowHeight(repetitions) - 57 - 10};
}

bool RenderPlotToFile(const engine::Workspace& ws, const std::string& fileName, QSize size,
                      std::optional<engine::DisplayMode> mode, files::FileOps& fileOps,
                      Prompts& prompts) {
    const QImage image = MakePlotBitmap(ws, size, mode);
    if (image.isNull()) {
        prompts.Message(CautionCaption, PictureSizeMessage(size));
        return false;
    }
    return SavePicture(image, fileName, fileOps, prompts);
}

bool RenderRasterToFile(const engine::Workspace& ws, std::size_t index, const std::string& fileName,
                        std::optional<QSize> size, files::FileOps& fileOps, Prompts& prompts) {
    if (index >= ws.MessList.size()) {
        prompts.Message(CautionCaption,
                        KMX_TR("picture", "Punkt %1 gibt es nicht (%2 Punkte gemessen).")
                            .Arg(std::to_string(index))
                            .Arg(std::to_string(ws.MessList.size())));
        return false;
    }
    display::TimingRaster raster;
    raster.Responses = display::PointResponses(ws, index);
    raster.Caption = display::PointCaption(ws, index);
    raster.XMaximum = display::InitialXMaximum(raster.Responses);
    if (raster.XMaximum < 1) prompts.Message(CautionCaption, display::XMaximumWarning);
    const QSize pictureSize = size.value_or(TimingBoxSize(raster.Responses.size()));
    const QImage image = MakeTimingBitmap(raster, pictureSize);
    if (image.isNull()) {
        prompts.Message(CautionCaption, PictureSizeMessage(pictureSize));
        return false;
    }
    return SavePicture(image, fileName, fileOps, prompts);
}

HeadlessGui::HeadlessGui() {
    if (QCoreApplication::instance()) return;
    // Qt's own notes about its set-up (no runtime folder, no display) mean nothing to the user of
    // a command; real failures still come through.
    qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& message) {
        if (type == QtCriticalMsg || type == QtFatalMsg)
            fprintf(stderr, "%s\n", qPrintable(message));
    });
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static char name[] = "kmx";
    static char* argv[] = {name, nullptr};
    App = std::make_unique<QGuiApplication>(argc, argv);
}

HeadlessGui::~HeadlessGui() = default;

}  // namespace kmx::gui
