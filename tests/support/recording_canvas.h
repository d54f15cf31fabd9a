#pragma once
// A Canvas that records what is drawn, with fixed text metrics: every letter is (size - 2) pixels
// wide and every text (size + 2) pixels tall, so 6 x 10 at the starting size of 8 points. Colour
// and font changes are not recorded themselves; each drawing records the state it was drawn with.

#include <algorithm>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "display/canvas.h"

namespace kmx::testing {

class RecordingCanvas final : public display::Canvas {
public:
    enum class Kind { Line, Fill, Rectangle, Pixel, Text };
    struct Op {
        Kind What = Kind::Line;
        int X1 = 0, Y1 = 0, X2 = 0, Y2 = 0;  // line ends, rectangle corners as given, text cell
        display::Rgb Colour;                 // pen, fill, pixel or font colour
        display::Rgb Background;             // fill colour behind a text
        std::string Text;
        int Size = 0;  // font size of a text
        bool Bold = false;
        friend bool operator==(const Op&, const Op&) = default;
    };

    std::vector<Op> Ops;

    static int Letters(std::string_view text) {
        return static_cast<int>(std::count_if(text.begin(), text.end(), [](char c) {
            return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
        }));
    }

    void SetPenColour(display::Rgb c) override { Pen = c; }
    void SetFillColour(display::Rgb c) override { Fill = c; }
    void SetFontColour(display::Rgb c) override { Font = c; }
    void MoveTo(int x, int y) override {
        PosX = x;
        PosY = y;
    }
    void LineTo(int x, int y) override {
        Ops.push_back({Kind::Line, PosX, PosY, x, y, Pen, {}, {}, 0, false});
        MoveTo(x, y);
    }
    void FillRect(int x1, int y1, int x2, int y2) override {
        Ops.push_back({Kind::Fill, x1, y1, x2, y2, Fill, {}, {}, 0, false});
    }
    void Rectangle(int x1, int y1, int x2, int y2) override {
        Ops.push_back({Kind::Rectangle, x1, y1, x2, y2, Fill, Pen, {}, 0, false});
    }
    void SetPixel(int x, int y, display::Rgb c) override {
        Ops.push_back({Kind::Pixel, x, y, x + 1, y + 1, c, {}, {}, 0, false});
    }
    void TextOut(int x, int y, std::string_view text) override {
        Ops.push_back({Kind::Text, x, y, x + TextWidth(text), y + TextHeight(text), Font, Fill,
                       std::string(text), Size, Bold});
    }
    int TextWidth(std::string_view text) override { return Letters(text) * (Size - 2); }
    int TextHeight(std::string_view) override { return Size + 2; }
    int FontSize() const override { return Size; }
    void SetFontSize(int points) override { Size = points; }
    void SetFontBold(bool bold) override { Bold = bold; }

    std::vector<Op> Of(Kind kind) const {
        std::vector<Op> out;
        for (const auto& op : Ops)
            if (op.What == kind) out.push_back(op);
        return out;
    }
    std::vector<Op> Lines() const { return Of(Kind::Line); }
    std::vector<Op> Fills() const { return Of(Kind::Fill); }
    std::vector<Op> Texts() const { return Of(Kind::Text); }
    std::vector<std::string> TextStrings() const {
        std::vector<std::string> out;
        for (const auto& op : Texts()) out.push_back(op.Text);
        return out;
    }
    // The first text op with exactly this text, or nullptr.
    const Op* FindText(std::string_view text) const {
        for (const auto& op : Ops)
            if (op.What == Kind::Text && op.Text == text) return &op;
        return nullptr;
    }

private:
    display::Rgb Pen = display::Black;
    display::Rgb Fill = display::White;
    display::Rgb Font = display::Black;
    int PosX = 0, PosY = 0;
    int Size = 8;
    bool Bold = false;
};

inline std::ostream& operator<<(std::ostream& os, const RecordingCanvas::Op& op) {
    static const char* names[] = {"Line", "Fill", "Rectangle", "Pixel", "Text"};
    os << names[static_cast<int>(op.What)] << "(" << op.X1 << "," << op.Y1 << " " << op.X2 << ","
       << op.Y2 << " rgb " << int(op.Colour.R) << "/" << int(op.Colour.G) << "/"
       << int(op.Colour.B);
    if (op.What == RecordingCanvas::Kind::Text)
        os << " \"" << op.Text << "\" size " << op.Size << (op.Bold ? " bold" : "");
    return os << ")";
}

}  // namespace kmx::testing
