#include "gui/qt_canvas_letters.h"

#include <QFontMetrics>
#include <QFontMetricsF>
#include <algorithm>
#include <unordered_map>
#include <utility>

namespace kmx::gui {

QtCanvas::PlainLetters::PlainLetters(const QFont& font) : Raw(QRawFont::fromFont(font)) {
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

}  // namespace kmx::gui
