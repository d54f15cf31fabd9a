#include "gui/qt_canvas.h"

#include <QPainter>
#include <QPen>
#include <QPointF>
#include <QPolygon>
#include <QRawFont>
#include <QString>
#include <algorithm>
#include <array>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "gui/letter_patches.h"

namespace kmx::gui {

namespace {

QColor ToQColor(display::Rgb c) {
    return QColor(c.R, c.G, c.B);
}

QString ToQString(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// Rectangles far off the picture are cut to a margin around it, so that huge coordinates from
// odd data neither overflow Qt's integer rectangles nor cost anything.
int Clip(int v, int limit) {
    return std::clamp(v, -2, limit + 2);
}

// Held texts are only sorted out on pictures up to this size (the coverage map takes a byte per
// pixel); larger ones draw every text.
constexpr qint64 kMaxCoveragePixels = qint64{1} << 24;

}  // namespace

// Texts made only of digits, "/" and "-" (the counts of the table, most tick labels) are measured
// and drawn from advances and pair kernings read once per font, in the text layout's own units of
// 1/64 pixel, instead of being laid out anew for every text. Widths and pixels come out exactly as
// the layout gives them (a test holds them against it); every other text goes through the layout.
struct QtCanvas::PlainLetters {
    static constexpr char kLetters[] = "0123456789/-";
    static constexpr int kCount = sizeof(kLetters) - 1;

    explicit PlainLetters(const QFont& font) : Raw(QRawFont::fromFont(font)) {
        const QFontMetricsF metrics(font);
        auto fixed = [&](const QString& text) {
            return static_cast<int>(qRound64(metrics.horizontalAdvance(text) * 64.0));
        };
        Index.fill(-1);
        std::array<int, kCount> advance{};
        for (int a = 0; a < kCount; ++a) {
            const auto at = static_cast<std::size_t>(a);
            const QString letter(QChar::fromLatin1(kLetters[a]));
            Index[static_cast<unsigned char>(kLetters[a])] = static_cast<signed char>(a);
            advance[at] = fixed(letter);
            const auto glyphs = Raw.glyphIndexesForString(letter);
            Glyph[at] = glyphs.isEmpty() ? 0 : glyphs.front();
            Bounds[at] = Raw.isValid() ? Raw.boundingRect(Glyph[at]) : QRectF();
        }
        // Step[a][b]: the pen advance after a when b follows, the kerning of the pair included;
        // Step[a][kCount]: after a last letter.
        for (int a = 0; a < kCount; ++a) {
            const auto at = static_cast<std::size_t>(a);
            Step[at][kCount] = advance[at];
            for (int b = 0; b < kCount; ++b) {
                const QString pair =
                    QString(QChar::fromLatin1(kLetters[a])) + QChar::fromLatin1(kLetters[b]);
                Step[at][static_cast<std::size_t>(b)] =
                    fixed(pair) - advance[static_cast<std::size_t>(b)];
            }
        }
        // How far any text's outlines can reach beyond its pen range [0, width]: every step is
        // positive, so a letter's pen position lies in [0, width - its step].
        for (int a = 0; a < kCount; ++a) {
            const auto at = static_cast<std::size_t>(a);
            if (Bounds[at].isEmpty()) continue;
            InkLeft = std::min(InkLeft, Bounds[at].left());
            InkTop = std::min(InkTop, Bounds[at].top());
            InkBottom = std::max(InkBottom, Bounds[at].bottom());
            for (int b = 0; b <= kCount; ++b) {
                const qreal step = Step[at][static_cast<std::size_t>(b)] / 64.0;
                InkRight = std::max(InkRight, Bounds[at].right() - step);
                PositiveSteps = PositiveSteps && step > 0;
            }
        }
        if (Raw.isValid() && PositiveSteps) {
            std::vector<quint32> glyphs(Glyph.begin(), Glyph.end());
            std::vector<int> steps;
            for (const auto& row : Step) steps.insert(steps.end(), row.begin(), row.end());
            const QFontMetrics box(font);
            Patches = std::make_unique<LetterPatches>(Raw, std::move(glyphs), std::move(steps),
                                                      box.ascent(), box.height());
        }
    }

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
    std::vector<unsigned char> Covered;
    std::vector<char> Hidden;
    std::vector<char> Keep;           // per letter in Chars: drawn or wholly covered later
    std::vector<unsigned char> Shut;  // per column of one text's reach: covered in every row
    // Composing: the letters of all texts as indexes, their slots, each text's patches.
    std::string Letters;
    std::vector<LetterPatches::Slot> Slots;
    std::vector<LetterPatches::PatchSet*> Sets;
    std::vector<int> Reaches;  // columns from each box's left edge that its ink reaches
    std::vector<const QRgb*> Columns;
    struct Spill {
        std::size_t Text;
        int X, Y;
        std::size_t Source;  // the patch pixel, as an offset (see LetterPatches::Offset)
    };
    std::vector<Spill> Spills;
    bool InUse = false;
};

namespace {

// One table of plain letters per font, and one set of buffers, for the life of the process, so
// that a repaint neither measures the letters again nor allocates its buffers anew. Drawing
// happens on the user interface thread only.
QtCanvas::PlainLetters* PlainLettersOf(const QFont& font) {
    // Never destroyed: the font engines behind the tables must not be released after the
    // application object is gone, at the end of the program.
    static auto* tables = new std::unordered_map<QString, std::unique_ptr<QtCanvas::PlainLetters>>;
    const QString key = font.key() + QLatin1Char('/') + QString::number(font.hintingPreference());
    auto& table = (*tables)[key];
    if (!table) table = std::make_unique<QtCanvas::PlainLetters>(font);
    return table.get();
}

QtCanvas::HeldTexts& SharedHeldTexts() {
    static QtCanvas::HeldTexts shared;
    return shared;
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
}

void QtCanvas::SetFontColour(display::Rgb colour) {
    FontColour = ToQColor(colour);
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
    if (auto width64 = font.Plain->Walk(text, [](int, long long) {}))
        return PlainLetters::Round64(*width64);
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

void QtCanvas::TextOut(int x, int y, std::string_view text) {
    if (text.empty()) return;
    const FontState& font = Current();
    HeldTexts& held = *Held;
    HeldTexts::Text entry{&font, FontColour.rgb(), Fill.rgb(), {}, 0, 0, 0, -1};
    const PlainLetters& plain = *font.Plain;
    const auto width64 = plain.Walk(text, [](int, long long) {});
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
    held.Covered.assign(static_cast<std::size_t>(w) * static_cast<std::size_t>(h), 0);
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
            for (int row = reach.top(); hidden && row <= reach.bottom(); ++row) {
                const unsigned char* line =
                    held.Covered.data() + static_cast<std::size_t>(row) * w + reach.left();
                hidden = std::memchr(line, 0, static_cast<std::size_t>(reach.width())) == nullptr;
            }
            if (hidden) {
                held.Hidden[k] = 1;
                ++Culled;
                continue;
            }
            KeepOpenLetters(k, reach);
        }
        const QRect box = text.Box & device;
        for (int row = box.top(); row <= box.bottom(); ++row)
            std::memset(held.Covered.data() + static_cast<std::size_t>(row) * w + box.left(), 1,
                        static_cast<std::size_t>(box.width()));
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

QImage* QtCanvas::ComposingImage() {
    // Only straight onto an image of 32-bit pixels that the painter draws on unchanged.
    QPaintDevice* device = Painter.device();
    if (device == nullptr || device->devType() != QInternal::Image) return nullptr;
    auto* image = static_cast<QImage*>(device);
    const QRect whole = image->rect();
    const bool plain = image->format() == QImage::Format_RGB32 &&
                       image->devicePixelRatio() == 1.0 && Painter.viewport() == whole &&
                       Painter.window() == whole && Painter.deviceTransform().isIdentity() &&
                       Painter.worldTransform().isIdentity() && !Painter.hasClipping() &&
                       Painter.compositionMode() == QPainter::CompositionMode_SourceOver &&
                       Painter.opacity() == 1.0 && !whole.isEmpty() &&
                       qint64{whole.width()} * whole.height() <= kMaxCoveragePixels;
    return plain ? image : nullptr;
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
    QRect area;
    for (const HeldTexts::Text& text : held.Texts) area |= reachOf(text);
    area &= QRect(QPoint(0, 0), DeviceSize);
    if (area.isEmpty()) return;
    held.Covered.assign(static_cast<std::size_t>(area.width()) * area.height(), 0);
    auto coverage = [&](int row, int column) {
        return held.Covered.data() + static_cast<std::size_t>(row - area.top()) * area.width() +
               (column - area.left());
    };
    for (std::size_t k = count; k-- > 0;) {
        const HeldTexts::Text& text = held.Texts[k];
        LetterPatches* patches = text.Font->Plain->Patches.get();
        if (text.Laid < 0 && patches && patches->Composable(hints)) {
            const QRect reach = reachOf(text) & area;
            bool hidden = true;
            for (int row = reach.top(); hidden && row <= reach.bottom(); ++row)
                hidden = std::memchr(coverage(row, reach.left()), 0,
                                     static_cast<std::size_t>(reach.width())) == nullptr;
            if (hidden) {
                held.Hidden[k] = 1;
                ++Culled;
                continue;
            }
        }
        const QRect box = text.Box & area;
        for (int row = box.top(); row <= box.bottom(); ++row)
            std::memset(coverage(row, box.left()), 1, static_cast<std::size_t>(box.width()));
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
    const int w = area.width();
    held.Covered.assign(static_cast<std::size_t>(w) * static_cast<std::size_t>(area.height()), 0);
    auto coverage = [&](int row, int column) {
        return held.Covered.data() + static_cast<std::size_t>(row - area.top()) * w +
               (column - area.left());
    };
    auto pixelsOf = [&](int row) {
        // The painter holds the image's pixels already; writing through the const pointer keeps
        // the image from being copied under it.
        return reinterpret_cast<QRgb*>(const_cast<uchar*>(image.constScanLine(row)));
    };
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
        bool hidden = true;
        for (int row = reach.top(); hidden && row <= reach.bottom(); ++row)
            hidden = std::memchr(coverage(row, reach.left()), 0,
                                 static_cast<std::size_t>(reach.width())) == nullptr;
        if (hidden) {
            ++Culled;
            continue;
        }
        const LetterPatches& patches = *text.Font->Plain->Patches;
        patches.Columns(*held.Sets[k], firstSlot, text.Length, held.Reaches[k], held.Columns);
        const int stride = patches.Stride();
        const QRgb* const* columns = held.Columns.data() + (reach.left() - text.Box.left());
        // The box's own columns, then those its ink reaches beyond it: those blend into what lies
        // beneath, known only once the texts before it are written.
        const int boxEnd = std::min(reach.width(), text.Box.right() + 1 - reach.left());
        for (int row = reach.top(); row <= reach.bottom(); ++row) {
            QRgb* pixels = pixelsOf(row) + reach.left();
            unsigned char* covered = coverage(row, reach.left());
            const int offset = (row - text.Box.top()) * stride;
            // Stretches already covered are skipped whole.
            for (int c = 0; c < boxEnd;) {
                const void* open =
                    std::memchr(covered + c, 0, static_cast<std::size_t>(boxEnd - c));
                if (open == nullptr) break;
                c = static_cast<int>(static_cast<const unsigned char*>(open) - covered);
                for (; c < boxEnd && !covered[c]; ++c) {
                    covered[c] = 1;
                    pixels[c] = columns[c][offset];
                }
            }
            for (int c = std::max(boxEnd, 0); c < reach.width(); ++c)
                if (!covered[c])
                    held.Spills.push_back({k, reach.left() + c, row,
                                           patches.Offset(*held.Sets[k], columns[c] + offset)});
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

void QtCanvas::KeepOpenLetters(std::size_t k, const QRect& reach) {
    // A letter is kept when any column of its outline (a pixel to spare on each side) still shows
    // through in some row of the text's reach.
    HeldTexts& held = *Held;
    const HeldTexts::Text& text = held.Texts[k];
    const int w = DeviceSize.width();
    // A column is shut when every row of the reach is covered there.
    held.Shut.assign(static_cast<std::size_t>(reach.width()), 1);
    unsigned char* __restrict shut = held.Shut.data();
    for (int row = reach.top(); row <= reach.bottom(); ++row) {
        const unsigned char* __restrict line =
            held.Covered.data() + static_cast<std::size_t>(row) * w + reach.left();
        for (int c = 0; c < reach.width(); ++c) shut[c] &= line[c];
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
