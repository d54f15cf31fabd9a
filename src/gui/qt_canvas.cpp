#include "gui/qt_canvas.h"

#include <QPainter>
#include <QPen>
#include <QPolygon>
#include <algorithm>
#include <cstdlib>
#include <memory>

#include "gui/qt_canvas_letters.h"

namespace kmx::gui {

namespace {

QColor ToQColor(display::Rgb c) {
    return QColor(c.R, c.G, c.B);
}

// Rectangles far off the picture are cut to a margin around it, so that huge coordinates from
// odd data neither overflow Qt's integer rectangles nor cost anything.
int Clip(int v, int limit) {
    return std::clamp(v, -2, limit + 2);
}

}  // namespace

int QtCanvas::PointsToPixels(int points) {
    const long long scaled = static_cast<long long>(points) * 96;
    return static_cast<int>(scaled >= 0 ? (scaled + 36) / 72 : (scaled - 36) / 72);
}

int QtCanvas::PixelsToPoints(int pixels) {
    const long long scaled = static_cast<long long>(pixels) * 72;
    return static_cast<int>(scaled >= 0 ? (scaled + 48) / 96 : (scaled - 48) / 96);
}

QtCanvas::QtCanvas(QPainter& painter, const QFont& font) : Painter(painter), BaseFont(font) {
    Pixels = std::max(1, font.pixelSize());
    Points = PixelsToPoints(Pixels);
    Bold = font.bold();
    DeviceSize = Painter.viewport().size();
    Painter.setRenderHint(QPainter::Antialiasing, false);
    Painter.setBrush(Qt::NoBrush);
    Image = PlainImage(Painter);
    if (Image) {
        // The painter holds the image's pixels already; writing through the const pointer keeps
        // the image from being copied under it.
        ImageBits = const_cast<uchar*>(Image->constBits());
        ImageStride = Image->bytesPerLine();
    }
    HeldTexts& shared = SharedHeldTexts();
    if (!shared.InUse) {
        Held = &shared;
    } else {
        OwnHeld = std::make_unique<HeldTexts>();
        Held = OwnHeld.get();
    }
    Held->InUse = true;
}

QtCanvas::~QtCanvas() {
    DrawHeldTexts();
    Held->InUse = false;
}

const QtCanvas::FontState& QtCanvas::Current() {
    const int key = Pixels * 2 + (Bold ? 1 : 0);
    if (key == CurrentKey) return *CurrentFont;
    const bool small = key >= 0 && key < static_cast<int>(FontByKey.size());
    const FontState* font = small ? FontByKey[static_cast<std::size_t>(key)] : nullptr;
    if (!font) {
        auto it = Fonts.find(key);
        if (it == Fonts.end()) {
            QFont f = BaseFont;
            f.setPixelSize(Pixels);
            f.setBold(Bold);
            const QFontMetrics metrics(f);
            it = Fonts
                     .emplace(key, FontState{f, metrics, metrics.height(), metrics.ascent(),
                                             PlainLettersOf(f)})
                     .first;
        }
        font = &it->second;
        if (small) FontByKey[static_cast<std::size_t>(key)] = font;
    }
    CurrentKey = key;
    CurrentFont = font;
    return *font;
}

void QtCanvas::UsePen(const QColor& colour) {
    if (PainterPen == colour.rgb()) return;
    // A cosmetic one-pixel pen; lines are stepped here, so only points and text use it.
    QPen pen(colour, 0);
    pen.setCapStyle(Qt::FlatCap);
    Painter.setPen(pen);
    PainterPen = colour.rgb();
}

void QtCanvas::SetPenColour(display::Rgb colour) {
    Pen = ToQColor(colour);
}

void QtCanvas::SetFillColour(display::Rgb colour) {
    // Every bar sets its colour: keep the colour object when nothing changes.
    if (colour == FillRgb) return;
    FillRgb = colour;
    Fill = ToQColor(colour);
    FillPixel = qRgb(colour.R, colour.G, colour.B);
}

void QtCanvas::SetFontColour(display::Rgb colour) {
    FontPixel = qRgb(colour.R, colour.G, colour.B);
}

void QtCanvas::MoveTo(int x, int y) {
    Position = QPoint(x, y);
}

void QtCanvas::LineTo(int x, int y) {
    DrawHeldTexts();
    const QPoint start = Position;
    Position = QPoint(x, y);
    if (start == Position) return;
    // From the start pixel up to the end pixel, the end left out, in whichever direction the line
    // runs (the painter's own lines leave out the lower or right end instead). Horizontal and
    // vertical lines, nearly all there are, are spans; the rest are stepped like Bresenham's.
    if (start.y() == y) {
        const int from = x > start.x() ? start.x() : x + 1;
        const int to = x > start.x() ? x : start.x() + 1;
        FillSpan(from, y, to, y + 1, Pen);
        return;
    }
    if (start.x() == x) {
        const int from = y > start.y() ? start.y() : y + 1;
        const int to = y > start.y() ? y : start.y() + 1;
        FillSpan(x, from, x + 1, to, Pen);
        return;
    }
    const long long dx = std::llabs(static_cast<long long>(x) - start.x());
    const long long dy = -std::llabs(static_cast<long long>(y) - start.y());
    if (dx - dy > 100000) {  // far beyond any picture: let the painter clip it
        UsePen(Pen);
        Painter.drawLine(QLineF(start, Position));
        return;
    }
    const int sx = x > start.x() ? 1 : -1;
    const int sy = y > start.y() ? 1 : -1;
    QPolygon pixels;
    long long err = dx + dy;
    int px = start.x(), py = start.y();
    while (px != x || py != y) {
        pixels << QPoint(px, py);
        const long long e2 = 2 * err;
        if (e2 >= dy) {
            err += dy;
            px += sx;
        }
        if (e2 <= dx) {
            err += dx;
            py += sy;
        }
    }
    UsePen(Pen);
    Painter.drawPoints(pixels);
}

void QtCanvas::FillSpan(int left, int top, int right, int bottom, const QColor& colour) {
    const QRgb rgba = colour.rgba();
    if (Image && qAlpha(rgba) == 255) {
        // On a plain image the painter's fill of an opaque colour sets each pixel to it.
        left = std::clamp(left, 0, DeviceSize.width());
        right = std::clamp(right, 0, DeviceSize.width());
        top = std::clamp(top, 0, DeviceSize.height());
        bottom = std::clamp(bottom, 0, DeviceSize.height());
        for (int y = top; y < bottom; ++y) {
            auto* line = reinterpret_cast<QRgb*>(ImageBits + y * ImageStride);
            for (int x = left; x < right; ++x) line[x] = rgba;
        }
        return;
    }
    left = Clip(left, DeviceSize.width());
    right = Clip(right, DeviceSize.width());
    top = Clip(top, DeviceSize.height());
    bottom = Clip(bottom, DeviceSize.height());
    if (right > left && bottom > top)
        Painter.fillRect(left, top, right - left, bottom - top, colour);
}

void QtCanvas::FillRect(int x1, int y1, int x2, int y2) {
    DrawHeldTexts();
    FillSpan(std::min(x1, x2), std::min(y1, y2), std::max(x1, x2), std::max(y1, y2), Fill);
}

void QtCanvas::Rectangle(int x1, int y1, int x2, int y2) {
    FillRect(x1, y1, x2, y2);
    const int left = std::min(x1, x2);
    const int right = std::max(x1, x2);
    const int top = std::min(y1, y2);
    const int bottom = std::max(y1, y2);
    if (right - left < 1 || bottom - top < 1) return;
    FillSpan(left, top, right, top + 1, Pen);
    FillSpan(left, bottom - 1, right, bottom, Pen);
    FillSpan(left, top, left + 1, bottom, Pen);
    FillSpan(right - 1, top, right, bottom, Pen);
}

void QtCanvas::SetPixel(int x, int y, display::Rgb colour) {
    DrawHeldTexts();
    FillSpan(x, y, x + 1, y + 1, ToQColor(colour));
}

int QtCanvas::TextWidth(std::string_view text) {
    const FontState& font = Current();
    if (auto width64 = font.Plain->Walk(text, [](int, long long) {})) {
        // Texts are mostly measured right before they are written.
        Measured.Key = CurrentKey;
        Measured.Text.assign(text);
        Measured.Width64 = *width64;
        return PlainLetters::Round64(*width64);
    }
    return font.Metrics.horizontalAdvance(ToQString(text));
}

int QtCanvas::TextHeight(std::string_view) {
    return Current().Height;
}

void QtCanvas::SetFontSize(int points) {
    Points = points;
    Pixels = std::max(1, PointsToPixels(points));
}

void QtCanvas::SetFontBold(bool bold) {
    Bold = bold;
}

}  // namespace kmx::gui
