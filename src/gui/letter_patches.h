#pragma once
// The pixels the painter makes of the plain letters of one font on an opaque text box, read back
// once and kept, so that texts of those letters can be written into an image by copying instead
// of being drawn glyph by glyph.
//
// The painter blends every glyph on its own, from the glyph's coverage at its sub-pixel position,
// the pen colour and the pixel beneath. On a box of one colour, the pixels of a text therefore
// follow from its letters and their positions alone. A letter's footprint (the pixels it changes)
// is found by drawing it at each of the 64 sub-pixel positions. Where every footprint starts at
// its pen's pixel column and lies within the box's rows, and no letter reaches past the next
// letter's slot, column c of a text is touched by at most two letters: the letter whose pen pixel
// column is the last one at or before c (its slot), and the letter before it. A patch is that pair
// drawn by the painter on the box colour; the text is its patches side by side. A text that breaks
// one of these conditions is not composed (Plan says so) and is drawn by the painter.

#include <QPainter>
#include <QRawFont>
#include <QRgb>
#include <cstdint>
#include <memory>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace kmx::gui {

class LetterPatches {
public:
    static constexpr int kPhases = 64;  // sub-pixel positions, the text layout's 1/64 pixel

    // `glyphs` are the font's glyphs of the letters; `steps[a * (count + 1) + b]` the pen advance
    // in 1/64 pixel after letter a when b follows (b == count: after a last letter); `ascent` and
    // `height` those of the text box.
    LetterPatches(QRawFont raw, std::vector<quint32> glyphs, std::vector<int> steps, int ascent,
                  int height);
    ~LetterPatches();
    LetterPatches(const LetterPatches&) = delete;
    LetterPatches& operator=(const LetterPatches&) = delete;

    struct PatchSet;  // the patches of one pen, background and set of painter hints
    struct Slot {
        int Start;  // the slot's first column, from the box's left edge
        int Key;    // its patch
    };

    // The slots of a text (its letters as indexes into the glyphs) on a box `width` pixels wide,
    // one per letter, appended to `planned`, with the patches it needs marked for drawing, and
    // how many columns from the box's left edge its ink reaches (past the box's right edge, the
    // last letters may blend into what lies beneath); nothing when the text cannot be composed
    // exactly.
    PatchSet* Plan(std::string_view letters, int width, QRgb pen, QRgb background,
                   QPainter::RenderHints hints, std::vector<Slot>& planned, int& reach);
    // Whether texts can be composed at all under these painter settings; if so, no letter's ink
    // leaves the box's rows, and a text's ink reaches at most Stride() columns past its box.
    bool Composable(QPainter::RenderHints hints) { return FootprintsFor(hints).Composable; }
    // Draws the patches planned and not yet drawn.
    void DrawPlanned();
    // The pixels of a planned slot on the box colour: row r of the slot's column c (counted from
    // its Start) is at [r * Stride() + c]. A text's column belongs to the last slot that starts
    // at or before it. Only after DrawPlanned.
    const QRgb* SlotPixels(const PatchSet& set, const Slot& slot) const;
    int Stride() const { return Width; }

    // Ink past the box's right edge blends into whatever lies beneath. The painter's result for
    // the patch pixel at `source` (an offset from the set's first pixel, as SlotPixels gives it)
    // over `beneath`, once known, is kept.
    std::size_t Offset(const PatchSet& set, const QRgb* source) const;
    QRgb Pixel(const PatchSet& set, std::size_t source) const;
    const QRgb* Blended(const PatchSet& set, std::size_t source, QRgb beneath) const;
    void KeepBlend(PatchSet& set, std::size_t source, QRgb beneath, QRgb result);

private:
    struct Footprint {
        int Left = 0, Right = -1;  // pixel columns from the pen's pixel column, inclusive
    };
    struct Footprints {
        bool Composable = false;
        std::vector<Footprint> ByLetterPhase;  // [letter * kPhases + phase]
    };

    int Step(int a, int b) const { return Steps[static_cast<std::size_t>(a * (Count + 1) + b)]; }
    int Key(int previous, int letter, int phase) const {
        return ((previous + 1) * Count + letter) * kPhases + phase;
    }
    const Footprints& FootprintsFor(QPainter::RenderHints hints);
    PatchSet& SetFor(QRgb pen, QRgb background, QPainter::RenderHints hints);
    void Draw(PatchSet& set);

    QRawFont Raw;
    std::vector<quint32> Glyphs;
    std::vector<int> Steps;
    int Count = 0;
    int Ascent = 0;
    int BoxHeight = 0;
    int MaxStep = 0;  // the widest step, in whole pixels rounded up
    int Width = 0;    // columns of a patch
    std::unordered_map<int, Footprints> FootprintsByHints;
    int LastHints = 0;  // the hints asked for last, and their footprints
    const Footprints* LastPrints = nullptr;
    std::vector<std::unique_ptr<PatchSet>> Sets;
};

}  // namespace kmx::gui
