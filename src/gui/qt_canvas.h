#pragma once
// The core Canvas on a QPainter: the screen's plot box and the off-screen pictures are drawn by
// the same code through it.

#include <QColor>
#include <QFont>
#include <QFontMetrics>
#include <QGlyphRun>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <array>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>

#include "display/canvas.h"

class QImage;
class QPainter;

namespace kmx::gui {

class CoverageBits;

class QtCanvas final : public display::Canvas {
public:
    // Draws with `painter` (aliased, as the pixels of the plot are exact); the font starts as
    // `font`, which must be sized in pixels. Pen and font colour start black, fill white. The
    // painter's device, clip, transforms and composition are taken as they stand now and must not
    // change while the canvas lives: on a plain image, drawn on unchanged, rectangles and texts
    // are written straight into its pixels.
    QtCanvas(QPainter& painter, const QFont& font);
    // Draws what is still held back (see TextOut).
    ~QtCanvas() override;
    QtCanvas(const QtCanvas&) = delete;
    QtCanvas& operator=(const QtCanvas&) = delete;

    void SetPenColour(display::Rgb colour) override;
    void SetFillColour(display::Rgb colour) override;
    void SetFontColour(display::Rgb colour) override;
    void MoveTo(int x, int y) override;
    void LineTo(int x, int y) override;
    void FillRect(int x1, int y1, int x2, int y2) override;
    void Rectangle(int x1, int y1, int x2, int y2) override;
    void SetPixel(int x, int y, display::Rgb colour) override;
    // A run of texts with nothing else drawn between them is held back and drawn at once when
    // something else is drawn or the canvas ends; a text that the opaque boxes of later texts of
    // the run cover completely is left out, which changes no pixel (the table of a large map
    // writes thousands of texts over each other).
    void TextOut(int x, int y, std::string_view text) override;
    int TextWidth(std::string_view text) override;
    int TextHeight(std::string_view text) override;
    int FontSize() const override { return Points; }
    void SetFontSize(int points) override;
    void SetFontBold(bool bold) override;

    // Points at 96 pixels per inch, rounded like the platform's MulDiv: 8 points are 11 pixels.
    static int PointsToPixels(int points);
    static int PixelsToPoints(int pixels);

    // For the tests: leaving out covered texts, and composing texts from letters drawn once, can
    // be switched off; texts left out are counted.
    void SetTextCulling(bool on) { Culling = on; }
    int CulledTexts() const { return Culled; }

    struct PlainLetters;  // advances and kernings of digits, "/" and "-" of one font
    struct HeldTexts;     // the texts held back, and room to sort them out

private:
    struct FontState {
        QFont Font;
        QFontMetrics Metrics;
        int Height;
        int Ascent;
        PlainLetters* Plain;
    };

    const FontState& Current();
    void UsePen(const QColor& colour);
    // The pixels from (left, top) up to but not including (right, bottom), cut to the device.
    void FillSpan(int left, int top, int right, int bottom, const QColor& colour);
    void DrawHeldTexts();
    // Leaves out the held texts, and letters, that later texts' boxes cover (Hidden, Keep).
    void CullHeldTexts();
    // Held text k, over its box or (clipped, for ink beyond the box) by itself.
    void DrawHeldText(std::size_t k, bool withBox);
    // The image the painter draws on unchanged, 32-bit pixels without alpha, as found when the
    // canvas was made; nothing otherwise. Spans of one opaque colour are written straight into
    // it, as the painter would fill them.
    static QImage* PlainImage(QPainter& painter);
    // Texts written straight into the image from letters drawn once (see LetterPatches): the
    // plain image, if not too large; the end of the run of held texts from `from` on that can be
    // composed, their patches drawn; and writing that run.
    QImage* ComposingImage();
    void HideCoveredTexts();
    std::size_t PlanComposed(std::size_t from);
    void WriteComposed(std::size_t from, std::size_t end);
    // Marks which letters of held text k show through somewhere in its reach.
    void KeepOpenLetters(std::size_t k, const QRect& reach, const CoverageBits& covered);

    QPainter& Painter;
    QImage* Image = nullptr;  // see PlainImage
    uchar* ImageBits = nullptr;
    qsizetype ImageStride = 0;
    QFont BaseFont;
    int Pixels = 0;
    int Points = 0;
    bool Bold = false;
    QColor Pen{Qt::black};
    QColor Fill{Qt::white};
    display::Rgb FillRgb = display::White;
    QRgb FontPixel = qRgb(0, 0, 0);  // the font and fill colours as texts keep them
    QRgb FillPixel = qRgb(255, 255, 255);
    // The last text measured in plain letters, so that writing it need not measure it again.
    struct Measurement {
        int Key = -1;  // the font's (see Current), -1 for none
        std::string Text;
        long long Width64 = 0;
    };
    Measurement Measured;
    QSize DeviceSize;
    std::optional<QRgb> PainterPen;  // what the painter holds, to set it only on a change
    int CurrentKey = -1;
    const FontState* CurrentFont = nullptr;
    std::array<const FontState*, 256> FontByKey{};  // the fonts of small keys, found directly
    QPoint Position;
    std::unordered_map<int, FontState> Fonts;  // by pixel size and weight
    HeldTexts* Held = nullptr;                 // shared between canvases, one at a time
    std::unique_ptr<HeldTexts> OwnHeld;        // when another canvas is using the shared one
    QGlyphRun Run;
    bool Culling = true;
    int Culled = 0;
};

}  // namespace kmx::gui
