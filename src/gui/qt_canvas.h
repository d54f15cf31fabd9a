#pragma once
// The core Canvas on a QPainter: the screen's plot box and the off-screen pictures are drawn by
// the same code through it.

#include <QColor>
#include <QFont>
#include <QFontMetrics>
#include <QPoint>
#include <optional>
#include <unordered_map>

#include "display/canvas.h"

class QPainter;

namespace kmx::gui {

class QtCanvas final : public display::Canvas {
public:
    // Draws with `painter` (aliased, as the pixels of the plot are exact); the font starts as
    // `font`, which must be sized in pixels. Pen and font colour start black, fill white.
    QtCanvas(QPainter& painter, const QFont& font);

    void SetPenColour(display::Rgb colour) override;
    void SetFillColour(display::Rgb colour) override;
    void SetFontColour(display::Rgb colour) override;
    void MoveTo(int x, int y) override;
    void LineTo(int x, int y) override;
    void FillRect(int x1, int y1, int x2, int y2) override;
    void Rectangle(int x1, int y1, int x2, int y2) override;
    void SetPixel(int x, int y, display::Rgb colour) override;
    void TextOut(int x, int y, std::string_view text) override;
    int TextWidth(std::string_view text) override;
    int TextHeight(std::string_view text) override;
    int FontSize() const override { return Points; }
    void SetFontSize(int points) override;
    void SetFontBold(bool bold) override;

    // Points at 96 pixels per inch, rounded like the platform's MulDiv: 8 points are 11 pixels.
    static int PointsToPixels(int points);
    static int PixelsToPoints(int pixels);

private:
    struct FontState {
        QFont Font;
        QFontMetrics Metrics;
    };
    const FontState& Current();
    void UsePen(const QColor& colour);
    // The pixels from (left, top) up to but not including (right, bottom), cut to the device.
    void FillSpan(int left, int top, int right, int bottom, const QColor& colour);

    QPainter& Painter;
    QFont BaseFont;
    int Pixels = 0;
    int Points = 0;
    bool Bold = false;
    QColor Pen{Qt::black};
    QColor Fill{Qt::white};
    QColor FontColour{Qt::black};
    std::optional<QColor> PainterPen;  // what the painter holds, to set it only on a change
    int PainterFontKey = -1;
    QPoint Position;
    std::unordered_map<int, FontState> Fonts;  // by pixel size and weight
};

}  // namespace kmx::gui
