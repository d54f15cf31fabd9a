// The texts of QtCanvas: held back while a run of texts lasts, those that later boxes cover left
// out, and the rest drawn by the painter or written straight into the image from letters drawn
// once.

#include <QPainter>
#include <QPointF>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "gui/qt_canvas.h"
#include "gui/qt_canvas_coverage.h"
#include "gui/qt_canvas_letters.h"

namespace kmx::gui {

namespace {

// Held texts are only sorted out on pictures up to this size (the coverage map takes a bit per
// pixel); larger ones draw every text.
constexpr qint64 kMaxCoveragePixels = qint64{1} << 24;

}  // namespace

void QtCanvas::TextOut(int x, int y, std::string_view text) {
    if (text.empty()) return;
    const FontState& font = Current();
    HeldTexts& held = *Held;
    HeldTexts::Text entry{&font, FontPixel, FillPixel, {}, 0, 0, 0, -1};
    const PlainLetters& plain = *font.Plain;
    const auto width64 = Measured.Key == CurrentKey && Measured.Text == text
                             ? std::optional<long long>(Measured.Width64)
                             : plain.Walk(text, [](int, long long) {});
    if (width64) {
        entry.First = held.Chars.size();
        entry.Length = text.size();
        held.Chars.append(text);
        entry.Width64 = *width64;
        entry.Box = QRect(x, y, PlainLetters::Round64(*width64), font.Height);
    } else {
        entry.Laid = static_cast<int>(held.LaidTexts.size());
        held.LaidTexts.push_back(ToQString(text));
        entry.Box = QRect(x, y, font.Metrics.horizontalAdvance(held.LaidTexts.back()), font.Height);
    }
    held.Texts.push_back(entry);
}

void QtCanvas::DrawHeldTexts() {
    HeldTexts& held = *Held;
    if (held.Texts.empty()) return;
    const std::size_t count = held.Texts.size();
    held.Keep.assign(held.Chars.size(), 1);
    if (Culling && ComposingImage()) {
        // Runs of texts that can be composed are written straight into the image; a text that
        // cannot (laid out by Qt, say) is drawn by the painter between them.
        HideCoveredTexts();
        std::size_t k = 0;
        while (k < count) {
            const std::size_t end = PlanComposed(k);
            if (end > k) WriteComposed(k, end);
            if (end < count) DrawHeldText(end, true);
            k = end + 1;
        }
    } else {
        CullHeldTexts();
        for (std::size_t k = 0; k < count; ++k)
            if (!held.Hidden[k]) DrawHeldText(k, true);
    }
    held.Texts.clear();
    held.LaidTexts.clear();
    held.Chars.clear();
}

void QtCanvas::CullHeldTexts() {
    HeldTexts& held = *Held;
    const std::size_t count = held.Texts.size();
    const int w = DeviceSize.width();
    const int h = DeviceSize.height();
    held.Hidden.assign(count, 0);
    if (!Culling || count < 2 || w <= 0 || h <= 0 || qint64{w} * h > kMaxCoveragePixels) return;
    // Backwards through the run: a text whose box and letters lie wholly on pixels that later
    // boxes paint over leaves no trace, nor does a letter of a text that is drawn. Letters laid
    // out by Qt have no known outline, so such texts are always drawn whole.
    CoverageBits covered(held.CoveredBits, w, h);
    const QRect device(0, 0, w, h);
    for (std::size_t k = count; k-- > 0;) {
        const HeldTexts::Text& text = held.Texts[k];
        const PlainLetters& plain = *text.Font->Plain;
        if (text.Laid < 0 && plain.PositiveSteps) {
            // Whole pixels around where the outlines can reach, with a pixel to spare for
            // smoothing.
            const int x = text.Box.left();
            const qreal baseline = text.Box.top() + text.Font->Ascent;
            const qreal penEnd = x + static_cast<qreal>(text.Width64) / 64.0;
            const QRect ink(QPoint(static_cast<int>(std::floor(x + plain.InkLeft)) - 1,
                                   static_cast<int>(std::floor(baseline + plain.InkTop)) - 1),
                            QPoint(static_cast<int>(std::ceil(penEnd + plain.InkRight)) + 1,
                                   static_cast<int>(std::ceil(baseline + plain.InkBottom)) + 1));
            const QRect reach = (text.Box | ink) & device;
            bool hidden = true;
            for (int row = reach.top(); hidden && row <= reach.bottom(); ++row)
                hidden = covered.All(row, reach.left(), reach.right() + 1);
            if (hidden) {
                held.Hidden[k] = 1;
                ++Culled;
                continue;
            }
            KeepOpenLetters(k, reach, covered);
        }
        const QRect box = text.Box & device;
        for (int row = box.top(); row <= box.bottom(); ++row)
            covered.Cover(row, box.left(), box.right() + 1);
    }
}

void QtCanvas::DrawHeldText(std::size_t k, bool withBox) {
    HeldTexts& held = *Held;
    const HeldTexts::Text& text = held.Texts[k];
    if (withBox)
        FillSpan(text.Box.left(), text.Box.top(), text.Box.left() + text.Box.width(),
                 text.Box.top() + text.Box.height(), QColor(text.Background));
    UsePen(QColor(text.Colour));
    const QPointF baseline(text.Box.left(), text.Box.top() + text.Font->Ascent);
    if (text.Laid >= 0) {
        Painter.setFont(text.Font->Font);
        Painter.drawText(baseline, held.LaidTexts[static_cast<std::size_t>(text.Laid)]);
        return;
    }
    const PlainLetters& plain = *text.Font->Plain;
    held.Glyphs.clear();
    held.Positions.clear();
    std::size_t at = text.First;
    plain.Walk(std::string_view(held.Chars).substr(text.First, text.Length),
               [&](int letter, long long pen64) {
                   if (held.Keep[at++]) {
                       held.Glyphs.push_back(plain.Glyph[static_cast<std::size_t>(letter)]);
                       held.Positions.emplace_back(static_cast<qreal>(pen64) / 64.0, 0.0);
                   }
               });
    if (held.Glyphs.empty()) return;
    Run.setRawFont(plain.Raw);
    Run.setRawData(held.Glyphs.data(), held.Positions.data(), static_cast<int>(held.Glyphs.size()));
    Painter.drawGlyphRun(baseline, Run);
}

QImage* QtCanvas::PlainImage(QPainter& painter) {
    // Only straight onto an image of 32-bit pixels that the painter draws on unchanged.
    QPaintDevice* device = painter.device();
    if (device == nullptr || device->devType() != QInternal::Image) return nullptr;
    auto* image = static_cast<QImage*>(device);
    const QRect whole = image->rect();
    const bool plain = image->format() == QImage::Format_RGB32 &&
                       image->devicePixelRatio() == 1.0 && painter.viewport() == whole &&
                       painter.window() == whole && painter.deviceTransform().isIdentity() &&
                       painter.worldTransform().isIdentity() && !painter.hasClipping() &&
                       painter.compositionMode() == QPainter::CompositionMode_SourceOver &&
                       painter.opacity() == 1.0 && !whole.isEmpty();
    return plain ? image : nullptr;
}

QImage* QtCanvas::ComposingImage() {
    if (Image == nullptr) return nullptr;
    return qint64{Image->width()} * Image->height() <= kMaxCoveragePixels ? Image : nullptr;
}

void QtCanvas::HideCoveredTexts() {
    // Backwards through the run: a text of plain letters whose box, and the columns its ink may
    // reach past it, later boxes cover wholly leaves no trace. Laid out texts are never hidden.
    // Coverage is kept for the area the run's texts reach.
    HeldTexts& held = *Held;
    const std::size_t count = held.Texts.size();
    held.Hidden.assign(count, 0);
    if (count < 2) return;
    const QPainter::RenderHints hints = Painter.renderHints();
    auto reachOf = [&](const HeldTexts::Text& text) {
        const LetterPatches* patches = text.Font->Plain->Patches.get();
        return text.Box.adjusted(0, 0, patches ? patches->Stride() : 0, 0);
    };
    // The area the run's texts reach, worked out on plain numbers: a run may hold many thousand.
    int left = DeviceSize.width(), top = DeviceSize.height(), right = 0, bottom = 0;
    for (const HeldTexts::Text& text : held.Texts) {
        const QRect reach = reachOf(text);
        if (reach.isEmpty()) continue;
        left = std::min(left, reach.left());
        top = std::min(top, reach.top());
        right = std::max(right, reach.left() + reach.width());
        bottom = std::max(bottom, reach.top() + reach.height());
    }
    const QRect area = QRect(
        QPoint(std::max(left, 0), std::max(top, 0)),
        QPoint(std::min(right, DeviceSize.width()) - 1, std::min(bottom, DeviceSize.height()) - 1));
    if (area.isEmpty()) return;
    CoverageBits covered(held.CoveredBits, area.width(), area.height());
    for (std::size_t k = count; k-- > 0;) {
        const HeldTexts::Text& text = held.Texts[k];
        LetterPatches* patches = text.Font->Plain->Patches.get();
        if (text.Laid < 0 && patches && patches->Composable(hints)) {
            const QRect reach = reachOf(text) & area;
            bool hidden = true;
            for (int row = reach.top(); hidden && row <= reach.bottom(); ++row)
                hidden = covered.All(row - area.top(), reach.left() - area.left(),
                                     reach.right() + 1 - area.left());
            if (hidden) {
                held.Hidden[k] = 1;
                ++Culled;
                continue;
            }
        }
        const QRect box = text.Box & area;
        for (int row = box.top(); row <= box.bottom(); ++row)
            covered.Cover(row - area.top(), box.left() - area.left(),
                          box.right() + 1 - area.left());
    }
}

std::size_t QtCanvas::PlanComposed(std::size_t from) {
    HeldTexts& held = *Held;
    const std::size_t count = held.Texts.size();
    const QPainter::RenderHints hints = Painter.renderHints();
    held.Slots.clear();
    held.Sets.resize(count);
    held.Reaches.resize(count);
    std::size_t end = from;
    for (; end < count; ++end) {
        if (held.Hidden[end]) continue;
        const HeldTexts::Text& text = held.Texts[end];
        if (text.Laid >= 0 || !text.Font->Plain->Patches) break;
        const PlainLetters& plain = *text.Font->Plain;
        held.Letters.clear();
        for (char c : std::string_view(held.Chars).substr(text.First, text.Length))
            held.Letters.push_back(
                static_cast<char>(plain.Index[static_cast<unsigned char>(c) & 0x7f]));
        held.Sets[end] = plain.Patches->Plan(held.Letters, text.Box.width(), text.Colour,
                                             text.Background, hints, held.Slots, held.Reaches[end]);
        if (!held.Sets[end]) break;
    }
    // Once for each font in turn (a run is mostly of one font).
    const LetterPatches* drawn = nullptr;
    for (std::size_t k = from; k < end; ++k) {
        LetterPatches* patches = held.Texts[k].Font->Plain->Patches.get();
        if (held.Hidden[k] || patches == drawn) continue;
        patches->DrawPlanned();
        drawn = patches;
    }
    return end;
}

void QtCanvas::WriteComposed(std::size_t from, std::size_t end) {
    // Last text first, each pixel of a box written once: by the last box that covers it. Coverage
    // is kept for the area the run's texts reach.
    HeldTexts& held = *Held;
    QImage& image = *ComposingImage();
    QRect area;
    for (std::size_t k = from; k < end; ++k) {
        if (held.Hidden[k]) continue;
        const QRect& box = held.Texts[k].Box;
        area |= QRect(box.left(), box.top(), held.Reaches[k], box.height());
    }
    area &= image.rect();
    if (area.isEmpty()) return;
    CoverageBits covered(held.CoveredBits, area.width(), area.height());
    auto pixelsOf = [&](int row) { return reinterpret_cast<QRgb*>(ImageBits + row * ImageStride); };
    held.Spills.clear();
    std::size_t slotEnd = held.Slots.size();
    for (std::size_t k = end; k-- > from;) {
        if (held.Hidden[k]) continue;
        const HeldTexts::Text& text = held.Texts[k];
        const std::size_t slotBegin = slotEnd - text.Length;
        const LetterPatches::Slot* firstSlot = held.Slots.data() + slotBegin;
        slotEnd = slotBegin;
        const QRect reach =
            QRect(text.Box.left(), text.Box.top(), held.Reaches[k], text.Box.height()) & area;
        if (reach.isEmpty()) continue;
        // Columns of the reach as those of the coverage.
        const int first = reach.left() - area.left();
        bool hidden = true;
        for (int row = reach.top(); hidden && row <= reach.bottom(); ++row)
            hidden = covered.All(row - area.top(), first, first + reach.width());
        if (hidden) {
            ++Culled;
            continue;
        }
        const LetterPatches& patches = *text.Font->Plain->Patches;
        const LetterPatches::PatchSet& set = *held.Sets[k];
        held.SlotPixels.clear();
        for (std::size_t s = 0; s < text.Length; ++s)
            held.SlotPixels.push_back(patches.SlotPixels(set, firstSlot[s]));
        const int stride = patches.Stride();
        // Column c of the reach is column c + shift of the text, which belongs to the last slot
        // that starts at or before it; along a row the columns only grow, so the slot is found
        // by moving on from the one before.
        const int shift = reach.left() - text.Box.left();
        const std::size_t lastSlot = text.Length - 1;
        auto slotEnd = [&](std::size_t s) {
            return s < lastSlot ? firstSlot[s + 1].Start - shift : reach.width();
        };
        auto slotAt = [&](int c, std::size_t& s) {
            while (s < lastSlot && firstSlot[s + 1].Start <= c + shift) ++s;
        };
        // The box's own columns, then those its ink reaches beyond it: those blend into what lies
        // beneath, known only once the texts before it are written.
        const int boxEnd = std::min(reach.width(), text.Box.right() + 1 - reach.left());
        for (int row = reach.top(); row <= reach.bottom(); ++row) {
            QRgb* pixels = pixelsOf(row) + reach.left();
            const int line = row - area.top();
            const int offset = (row - text.Box.top()) * stride;
            std::size_t s = 0;
            // Stretches already covered are skipped whole; an open one is copied a slot at a
            // time.
            for (int c = 0; c < boxEnd;) {
                c = covered.NextOpen(line, first + c, first + boxEnd) - first;
                if (c >= boxEnd) break;
                const int stretchEnd = covered.NextShut(line, first + c, first + boxEnd) - first;
                covered.Cover(line, first + c, first + stretchEnd);
                while (c < stretchEnd) {
                    slotAt(c, s);
                    const int end = std::min(stretchEnd, slotEnd(s));
                    const QRgb* source =
                        held.SlotPixels[s] + offset + (c + shift - firstSlot[s].Start);
                    for (; c < end; ++c) pixels[c] = *source++;
                }
            }
            for (int c = std::max(boxEnd, 0); c < reach.width(); ++c) {
                if (covered.Covered(line, first + c)) continue;
                slotAt(c, s);
                const QRgb* source = held.SlotPixels[s] + offset + (c + shift - firstSlot[s].Start);
                held.Spills.push_back({k, reach.left() + c, row, patches.Offset(set, source)});
            }
        }
    }

    // The ink beyond the boxes, first text first. On the box colour it is as the patch has it;
    // on anything else it is the painter's blend, cut to that pixel, drawn once and kept.
    for (std::size_t s = held.Spills.size(); s-- > 0;) {
        const HeldTexts::Spill& spill = held.Spills[s];
        const HeldTexts::Text& text = held.Texts[spill.Text];
        LetterPatches::PatchSet& set = *held.Sets[spill.Text];
        LetterPatches& patches = *text.Font->Plain->Patches;
        QRgb& pixel = pixelsOf(spill.Y)[spill.X];
        const QRgb beneath = pixel;
        if ((beneath & 0xffffff) == (text.Background & 0xffffff)) {
            pixel = patches.Pixel(set, spill.Source);
        } else if (const QRgb* blended = patches.Blended(set, spill.Source, beneath)) {
            pixel = *blended;
        } else {
            Painter.setClipRect(QRect(spill.X, spill.Y, 1, 1));
            DrawHeldText(spill.Text, false);
            Painter.setClipping(false);
            patches.KeepBlend(set, spill.Source, beneath, pixel);
        }
    }
}

void QtCanvas::KeepOpenLetters(std::size_t k, const QRect& reach, const CoverageBits& covered) {
    // A letter is kept when any column of its outline (a pixel to spare on each side) still shows
    // through in some row of the text's reach.
    HeldTexts& held = *Held;
    const HeldTexts::Text& text = held.Texts[k];
    // A column is shut when every row of the reach is covered there.
    held.Shut.assign(static_cast<std::size_t>(reach.width()), 1);
    unsigned char* shut = held.Shut.data();
    const int left = reach.left(), right = reach.right() + 1;
    for (int row = reach.top(); row <= reach.bottom(); ++row) {
        for (int c = covered.NextOpen(row, left, right); c < right;) {
            const int end = covered.NextShut(row, c, right);
            std::memset(shut + (c - left), 0, static_cast<std::size_t>(end - c));
            c = covered.NextOpen(row, end, right);
        }
    }
    const PlainLetters& plain = *text.Font->Plain;
    std::size_t at = text.First;
    plain.Walk(std::string_view(held.Chars).substr(text.First, text.Length), [&](int letter,
                                                                                 long long pen64) {
        const QRectF& b = plain.Bounds[static_cast<std::size_t>(letter)];
        const qreal penX = text.Box.left() + static_cast<qreal>(pen64) / 64.0;
        const int from = std::max(static_cast<int>(std::floor(penX + b.left())) - 1, reach.left());
        const int to = std::min(static_cast<int>(std::ceil(penX + b.right())) + 1, reach.right());
        bool open = false;
        for (int c = from; c <= to && !open; ++c) open = shut[c - reach.left()] == 0;
        held.Keep[at++] = open;
    });
}

}  // namespace kmx::gui
