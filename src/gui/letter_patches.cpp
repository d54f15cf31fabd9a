#include "gui/letter_patches.h"

#include <QGlyphRun>
#include <QImage>
#include <QPen>
#include <QPointF>
#include <algorithm>

namespace kmx::gui {

struct LetterPatches::PatchSet {
    QRgb Pen = 0;
    QRgb Background = 0;
    QPainter::RenderHints Hints;
    std::vector<std::int32_t> Index;  // by key: the patch's number, or kMissing or kPending
    std::vector<QRgb> Pixels;         // Width x BoxHeight per patch, row after row
    std::vector<int> Pending;         // keys planned and not yet drawn
    // Blends of ink past a box into what lay beneath: by pixel offset and colour beneath.
    std::unordered_map<std::uint64_t, QRgb> Blends;
};

namespace {

constexpr std::int32_t kMissing = -1;
constexpr std::int32_t kPending = -2;
constexpr std::size_t kMaxBlends = std::size_t{1} << 18;  // per set, some megabytes at most

std::uint64_t BlendKey(std::size_t source, QRgb beneath) {
    return (static_cast<std::uint64_t>(source) << 24) | (beneath & 0xffffffu);
}

// Draws `glyphs` at `positions` (relative to the image's origin) in `pen` on an image of
// `background`, with the painter settings of the picture they stand for.
QImage DrawGlyphs(const QRawFont& raw, QSize size, QRgb pen, QRgb background,
                  QPainter::RenderHints hints, const std::vector<quint32>& glyphs,
                  const std::vector<QPointF>& positions) {
    QImage image(size, QImage::Format_RGB32);
    image.fill(background);
    QPainter painter(&image);
    painter.setRenderHints(hints, true);
    painter.setRenderHints(~hints, false);
    QPen line{QColor(pen), 0};
    line.setCapStyle(Qt::FlatCap);
    painter.setPen(line);
    QGlyphRun run;
    run.setRawFont(raw);
    run.setRawData(glyphs.data(), positions.data(), static_cast<int>(glyphs.size()));
    painter.drawGlyphRun(QPointF(0, 0), run);
    return image;
}

}  // namespace

LetterPatches::LetterPatches(QRawFont raw, std::vector<quint32> glyphs, std::vector<int> steps,
                             int ascent, int height)
    : Raw(std::move(raw)),
      Glyphs(std::move(glyphs)),
      Steps(std::move(steps)),
      Count(static_cast<int>(Glyphs.size())),
      Ascent(ascent),
      BoxHeight(height) {
    int widest = 0;
    for (int step : Steps) widest = std::max(widest, step);
    MaxStep = (widest + 63) / 64;
    // A slot is at most a step wide; a letter's ink, as far as composing allows, two.
    Width = 2 * MaxStep + 2;
}

LetterPatches::~LetterPatches() = default;

const LetterPatches::Footprints& LetterPatches::FootprintsFor(QPainter::RenderHints hints) {
    // Every text asks: the last answer is found without the map.
    if (LastPrints != nullptr && LastHints == static_cast<int>(hints)) return *LastPrints;
    auto [it, added] = FootprintsByHints.try_emplace(static_cast<int>(hints));
    Footprints& prints = it->second;
    LastHints = static_cast<int>(hints);
    LastPrints = &prints;
    if (!added) return prints;
    prints.ByLetterPhase.assign(static_cast<std::size_t>(Count * kPhases), Footprint{});
    if (!Raw.isValid() || Count == 0 || BoxHeight < 1) return prints;

    // Every letter at every sub-pixel position in a cell of its own, with room all round to see
    // ink that strays from the box; drawn dark on light and light on dark, so that no pixel the
    // glyph's coverage reaches can blend back to the colour beneath in both.
    const int origin = 2 * MaxStep + 4;  // the pen's pixel column within a cell
    const int cellWidth = 2 * origin + 1;
    const int top = BoxHeight;  // the box's top row within a cell
    const int cellHeight = 3 * BoxHeight;
    std::vector<quint32> glyphs;
    std::vector<QPointF> positions;
    for (int letter = 0; letter < Count; ++letter)
        for (int phase = 0; phase < kPhases; ++phase) {
            glyphs.push_back(Glyphs[static_cast<std::size_t>(letter)]);
            positions.emplace_back(phase * cellWidth + origin + phase / 64.0,
                                   letter * cellHeight + top + Ascent);
        }
    const QSize size(kPhases * cellWidth, Count * cellHeight);
    const QRgb white = qRgb(255, 255, 255), black = qRgb(0, 0, 0);
    const QImage dark = DrawGlyphs(Raw, size, black, white, hints, glyphs, positions);
    const QImage light = DrawGlyphs(Raw, size, white, black, hints, glyphs, positions);
    if (dark.isNull() || light.isNull()) return prints;

    for (int letter = 0; letter < Count; ++letter)
        for (int phase = 0; phase < kPhases; ++phase) {
            Footprint& print =
                prints.ByLetterPhase[static_cast<std::size_t>(letter * kPhases + phase)];
            print.Left = cellWidth;
            print.Right = -cellWidth;
            for (int y = 0; y < cellHeight; ++y) {
                const int row = letter * cellHeight + y;
                const auto* d = reinterpret_cast<const QRgb*>(dark.constScanLine(row));
                const auto* l = reinterpret_cast<const QRgb*>(light.constScanLine(row));
                for (int x = 0; x < cellWidth; ++x) {
                    const int at = phase * cellWidth + x;
                    if ((d[at] & 0xffffff) == (white & 0xffffff) &&
                        (l[at] & 0xffffff) == (black & 0xffffff))
                        continue;
                    // Ink outside the box's rows, or left of the pen's pixel: not composable.
                    if (y < top || y >= top + BoxHeight || x < origin) return prints;
                    print.Left = std::min(print.Left, x - origin);
                    print.Right = std::max(print.Right, x - origin);
                }
            }
            if (print.Right < print.Left) print = Footprint{};  // no ink
            if (print.Right >= Width) return prints;
        }
    prints.Composable = true;
    return prints;
}

LetterPatches::PatchSet& LetterPatches::SetFor(QRgb pen, QRgb background,
                                               QPainter::RenderHints hints) {
    for (auto& set : Sets)
        if (set->Pen == pen && set->Background == background && set->Hints == hints) return *set;
    auto set = std::make_unique<PatchSet>();
    set->Pen = pen;
    set->Background = background;
    set->Hints = hints;
    set->Index.assign(static_cast<std::size_t>((Count + 1) * Count * kPhases), kMissing);
    Sets.push_back(std::move(set));
    return *Sets.back();
}

LetterPatches::PatchSet* LetterPatches::Plan(std::string_view letters, int width, QRgb pen,
                                             QRgb background, QPainter::RenderHints hints,
                                             std::vector<Slot>& planned, int& reach) {
    const Footprints& prints = FootprintsFor(hints);
    if (!prints.Composable || letters.empty()) return nullptr;
    PatchSet& set = SetFor(pen, background, hints);
    const std::size_t first = planned.size();
    long long pen64 = 0;
    int previous = -1;
    // The last column the letter one and two before reach, and any letter.
    int rightBefore = -1, rightTwoBefore = -1, rightmost = -1;
    for (char c : letters) {
        const int letter = static_cast<unsigned char>(c);
        if (letter >= Count) break;
        if (previous >= 0) pen64 += Step(previous, letter);
        const int start = static_cast<int>(pen64 >> 6);
        const int phase = static_cast<int>(pen64 & 63);
        const Footprint& print =
            prints.ByLetterPhase[static_cast<std::size_t>(letter * kPhases + phase)];
        // The letter two before must not reach into this slot, and no slot may be wider than a
        // patch.
        const bool fits = rightTwoBefore < start &&
                          (planned.size() == first || start - planned.back().Start <= Width);
        if (!fits) {
            planned.resize(first);
            return nullptr;
        }
        const int key = Key(previous, letter, phase);
        auto& index = set.Index[static_cast<std::size_t>(key)];
        if (index == kMissing) {
            index = kPending;
            set.Pending.push_back(key);
        }
        planned.push_back({start, key});
        rightTwoBefore = rightBefore;
        rightBefore = print.Right >= print.Left ? start + print.Right : start - 1;
        rightmost = std::max(rightmost, rightBefore);
        previous = letter;
    }
    // Every letter known, and the last slot, with the ink beyond the box's right edge, no wider
    // than a patch.
    reach = std::max(width, rightmost + 1);
    const bool inside =
        planned.size() - first == letters.size() && reach - planned.back().Start <= Width;
    if (!inside) {
        planned.resize(first);
        return nullptr;
    }
    return &set;
}

void LetterPatches::DrawPlanned() {
    for (auto& set : Sets)
        if (!set->Pending.empty()) Draw(*set);
}

void LetterPatches::Draw(PatchSet& set) {
    // Each patch in a cell of its own: the letter's pen pixel column at `origin`, the letter
    // before it (if any) to its left, as in the text.
    const int origin = MaxStep + 2;
    const int cellWidth = origin + Width + 2;
    const int cellHeight = BoxHeight + 2;
    constexpr int kAcross = 64;
    const int count = static_cast<int>(set.Pending.size());
    const int rows = (count + kAcross - 1) / kAcross;
    std::vector<quint32> glyphs;
    std::vector<QPointF> positions;
    for (int k = 0; k < count; ++k) {
        const int key = set.Pending[static_cast<std::size_t>(k)];
        const int phase = key % kPhases;
        const int letter = (key / kPhases) % Count;
        const int previous = key / kPhases / Count - 1;
        const double x = (k % kAcross) * cellWidth + origin;
        const double baseline = (k / kAcross) * cellHeight + 1 + Ascent;
        if (previous >= 0) {
            glyphs.push_back(Glyphs[static_cast<std::size_t>(previous)]);
            positions.emplace_back(x + (phase - Step(previous, letter)) / 64.0, baseline);
        }
        glyphs.push_back(Glyphs[static_cast<std::size_t>(letter)]);
        positions.emplace_back(x + phase / 64.0, baseline);
    }
    const QImage image = DrawGlyphs(Raw, QSize(kAcross * cellWidth, rows * cellHeight), set.Pen,
                                    set.Background, set.Hints, glyphs, positions);
    const std::size_t patchSize = static_cast<std::size_t>(Width) * BoxHeight;
    for (int k = 0; k < count; ++k) {
        const int key = set.Pending[static_cast<std::size_t>(k)];
        const auto number = static_cast<std::int32_t>(set.Pixels.size() / patchSize);
        const int left = (k % kAcross) * cellWidth + origin;
        for (int r = 0; r < BoxHeight; ++r) {
            const auto* line = reinterpret_cast<const QRgb*>(
                image.constScanLine((k / kAcross) * cellHeight + 1 + r));
            set.Pixels.insert(set.Pixels.end(), line + left, line + left + Width);
        }
        set.Index[static_cast<std::size_t>(key)] = number;
    }
    set.Pending.clear();
}

const QRgb* LetterPatches::SlotPixels(const PatchSet& set, const Slot& slot) const {
    const std::size_t patchSize = static_cast<std::size_t>(Width) * BoxHeight;
    return set.Pixels.data() +
           static_cast<std::size_t>(set.Index[static_cast<std::size_t>(slot.Key)]) * patchSize;
}

}  // namespace kmx::gui

namespace kmx::gui {

std::size_t LetterPatches::Offset(const PatchSet& set, const QRgb* source) const {
    return static_cast<std::size_t>(source - set.Pixels.data());
}

QRgb LetterPatches::Pixel(const PatchSet& set, std::size_t source) const {
    return set.Pixels[source];
}

const QRgb* LetterPatches::Blended(const PatchSet& set, std::size_t source, QRgb beneath) const {
    const auto it = set.Blends.find(BlendKey(source, beneath));
    return it == set.Blends.end() ? nullptr : &it->second;
}

void LetterPatches::KeepBlend(PatchSet& set, std::size_t source, QRgb beneath, QRgb result) {
    if (set.Blends.size() < kMaxBlends) set.Blends.emplace(BlendKey(source, beneath), result);
}

}  // namespace kmx::gui
