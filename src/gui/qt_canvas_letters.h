#pragma once
// Behind the texts of QtCanvas: the letters of a font measured once (PlainLetters), and the run
// of texts held back until something else is drawn (HeldTexts). For the canvas's own files.

#include <QFont>
#include <QPointF>
#include <QRawFont>
#include <QRect>
#include <QRectF>
#include <QString>
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "gui/letter_patches.h"
#include "gui/qt_canvas.h"

namespace kmx::gui {

inline QString ToQString(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// Texts made only of digits, "/" and "-" (the counts of the table, most tick labels) are measured
// and drawn from advances and pair kernings read once per font, in the text layout's own units of
// 1/64 pixel, instead of being laid out anew for every text. Widths and pixels come out exactly as
// the layout gives them (a test holds them against it); every other text goes through the layout.
struct QtCanvas::PlainLetters {
    static constexpr char kLetters[] = "0123456789/-";
    static constexpr int kCount = sizeof(kLetters) - 1;

    explicit PlainLetters(const QFont& font);

    // Calls visit(letter, pen64) for every letter with its pen position in 1/64 pixel and gives
    // the width in 1/64 pixel, or nothing when the text holds anything but plain letters (the
    // letters before it may have been visited).
    template <typename Visit>
    std::optional<long long> Walk(std::string_view text, Visit&& visit) const {
        if (!Raw.isValid()) return std::nullopt;
        long long pen64 = 0;
        int previous = -1;
        for (char c : text) {
            const auto u = static_cast<unsigned char>(c);
            const int letter = u < Index.size() ? Index[u] : -1;
            if (letter < 0) return std::nullopt;
            if (previous >= 0)
                pen64 += Step[static_cast<std::size_t>(previous)][static_cast<std::size_t>(letter)];
            visit(letter, pen64);
            previous = letter;
        }
        if (previous >= 0) pen64 += Step[static_cast<std::size_t>(previous)][kCount];
        return pen64;
    }

    // The layout rounds its width to whole pixels with halves up.
    static int Round64(long long width64) {
        const long long shifted = width64 + 32;
        return static_cast<int>(shifted >= 0 ? shifted / 64 : -((-shifted + 63) / 64));
    }

    QRawFont Raw;
    std::array<signed char, 128> Index{};
    std::array<quint32, kCount> Glyph{};
    std::array<QRectF, kCount> Bounds{};  // outline of each letter about its pen position
    std::array<std::array<int, kCount + 1>, kCount> Step{};
    qreal InkLeft = 0, InkRight = 0, InkTop = 0, InkBottom = 0;
    bool PositiveSteps = true;  // false: the outlines' reach is not known, texts are always drawn
    std::unique_ptr<LetterPatches> Patches;  // nothing when texts are never composed
};

struct QtCanvas::HeldTexts {
    struct Text {
        const FontState* Font;
        QRgb Colour;
        QRgb Background;
        QRect Box;              // the opaque box of the fill colour
        long long Width64 = 0;  // plain texts: the width in 1/64 pixel
        std::size_t First = 0;  // plain texts: their letters in Chars
        std::size_t Length = 0;
        int Laid = -1;  // other texts: their text in LaidTexts
    };
    std::vector<Text> Texts;
    std::vector<QString> LaidTexts;
    std::string Chars;
    std::vector<quint32> Glyphs;
    std::vector<QPointF> Positions;
    std::vector<std::uint64_t> CoveredBits;  // a bit per pixel that later boxes cover
    std::vector<char> Hidden;
    std::vector<char> Keep;           // per letter in Chars: drawn or wholly covered later
    std::vector<unsigned char> Shut;  // per column of one text's reach: covered in every row
    // Composing: the letters of all texts as indexes, their slots, each text's patches.
    std::string Letters;
    std::vector<LetterPatches::Slot> Slots;
    std::vector<LetterPatches::PatchSet*> Sets;
    std::vector<int> Reaches;             // columns from each box's left edge that its ink reaches
    std::vector<const QRgb*> SlotPixels;  // of one text, by slot
    struct Spill {
        std::size_t Text;
        int X, Y;
        std::size_t Source;  // the patch pixel, as an offset (see LetterPatches::Offset)
    };
    std::vector<Spill> Spills;
    bool InUse = false;
};

// One table of plain letters per font, and one set of buffers, for the life of the process, so
// that a repaint neither measures the letters again nor allocates its buffers anew. Drawing
// happens on the user interface thread only.
QtCanvas::PlainLetters* PlainLettersOf(const QFont& font);
QtCanvas::HeldTexts& SharedHeldTexts();

}  // namespace kmx::gui
