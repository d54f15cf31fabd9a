#pragma once
// Canvas: the 2-D drawing surface the plot, the raster and the pictures are drawn on. The window
// puts a QPainter behind it (screen or image); the tests record the calls with fixed text metrics.

#include <cstdint>
#include <string_view>

namespace kmx::display {

struct Rgb {
    std::uint8_t R = 0;
    std::uint8_t G = 0;
    std::uint8_t B = 0;
    friend bool operator==(const Rgb&, const Rgb&) = default;
};

inline constexpr Rgb Black{0, 0, 0};
inline constexpr Rgb White{255, 255, 255};
inline constexpr Rgb Red{255, 0, 0};
inline constexpr Rgb LightGrey{220, 220, 220};

class Canvas {
public:
    virtual ~Canvas() = default;

    virtual void SetPenColour(Rgb colour) = 0;
    virtual void SetFillColour(Rgb colour) = 0;
    virtual void SetFontColour(Rgb colour) = 0;

    // A one-pixel line from the pen position to (x, y); the end pixel itself is not drawn, so
    // that a polyline sets every pixel once. The pen position moves to (x, y).
    virtual void MoveTo(int x, int y) = 0;
    virtual void LineTo(int x, int y) = 0;

    // The fill colour over the pixels from the smaller to the larger x (the larger one excluded)
    // and likewise in y, whichever corner comes first. Equal edges fill nothing.
    virtual void FillRect(int x1, int y1, int x2, int y2) = 0;
    // The same area filled, with a one-pixel outline in the pen colour along its edges.
    virtual void Rectangle(int x1, int y1, int x2, int y2) = 0;
    virtual void SetPixel(int x, int y, Rgb colour) = 0;

    // The text cell with its top-left corner at (x, y), on a background of the fill colour, the
    // letters in the font colour. The text is UTF-8.
    virtual void TextOut(int x, int y, std::string_view text) = 0;
    // Never negative.
    virtual int TextWidth(std::string_view text) = 0;
    virtual int TextHeight(std::string_view text) = 0;

    // Font size in points (at 96 pixels per inch: 8 points are 11 pixels) and weight.
    virtual int FontSize() const = 0;
    virtual void SetFontSize(int points) = 0;
    virtual void SetFontBold(bool bold) = 0;
};

}  // namespace kmx::display
