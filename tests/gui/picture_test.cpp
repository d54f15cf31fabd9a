// The Canvas on QPainter and the pictures: pixel rules of the drawing operations, a 1000 x 1000
// picture of a known small map checked where bars and cells must be, and the files written.
#include <QFile>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QtTest>
#include <algorithm>
#include <cstdint>
#include <functional>
#include <iterator>

#include "display/response_plot.h"
#include "display/timing_raster.h"
#include "gui/picture.h"
#include "gui/qt_canvas.h"
#include "platform/posix_file_ops.h"
#include "support/small_map.h"

using kmx::display::Rgb;
using kmx::gui::QtCanvas;

namespace {

// The boxes a command shows, as "Caption: text".
class RecordedPrompts final : public kmx::Prompts {
public:
    // Every box in the order it was shown. YesNo and Input also record the answer they give, "
    // (Nein)" or " (Abbrechen)", so a test can tell which question was declined.
    std::vector<std::string> Messages;
    void Message(const kmx::Text& caption, const kmx::Text& text) override {
        Messages.push_back(caption.German() + ": " + text.German());
    }
    bool YesNo(const kmx::Text& caption, const kmx::Text& text) override {
        Messages.push_back(caption.German() + ": " + text.German() + " (Nein)");
        // Always answers No.
        return false;
    }
    std::optional<std::string> Input(const kmx::Text& caption, const kmx::Text& prompt,
                                     const std::string&) override {
        Messages.push_back(caption.German() + ": " + prompt.German() + " (Abbrechen)");
        return std::nullopt;
    }
};

const QRgb kWhite = qRgb(255, 255, 255);
const QRgb kBlack = qRgb(0, 0, 0);

// A white RGB32 image, the background that the pixel checks compare against.
QImage Blank(int w, int h) {
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(Qt::white);
    return image;
}

// See support/small_map.h for where the points lie.
kmx::engine::Workspace SmallMap() {
    return kmx::testing::SmallMap(
        {{"5,2;", "", "1,5;", "", "", "9,4;"}, {"", "", "1,5;", "", "", "9,6;"}});
}

// Both edges are included: a QRect made from two QPoints contains both corners, and bottom() and
// right() name the last row and column. An empty area gives true.
bool AllPixels(const QImage& image, QRect area, QRgb colour) {
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (image.pixel(x, y) != colour) return false;
    return true;
}

}  // namespace

class PictureTest : public QObject {
    Q_OBJECT
private slots:
    // Each LineTo paints from the current point up to, but not including, its end point, which
    // then becomes the start of the next line. Corners are therefore painted once, by the
    // following line, and a line of no length paints nothing.
    void linesLeaveOutTheirEndPixelInEveryDirection() {
        QImage image = Blank(24, 24);
        {
            QPainter painter(&image);
            QtCanvas canvas(painter, kmx::gui::PaintBoxFont());
            canvas.MoveTo(2, 2);
            canvas.LineTo(10, 2);   // right
            canvas.LineTo(10, 12);  // down
            canvas.LineTo(4, 12);   // left
            canvas.LineTo(4, 5);    // up
            canvas.MoveTo(20, 20);
            canvas.LineTo(20, 20);  // no length: nothing
            canvas.SetPenColour({0, 0, 255});
            canvas.MoveTo(12, 14);
            canvas.LineTo(17, 19);  // diagonal down
            canvas.MoveTo(22, 10);
            canvas.LineTo(17, 5);  // diagonal up
        }
        // The rightward line from (2, 2) to (10, 2) covers x 2 to 9. Pixel (10, 2) is the start of
        // the downward line, which covers y 2 to 11.
        QVERIFY(AllPixels(image, QRect(QPoint(2, 2), QPoint(9, 2)), kBlack));
        QVERIFY(AllPixels(image, QRect(QPoint(10, 2), QPoint(10, 11)), kBlack));
        QVERIFY(AllPixels(image, QRect(QPoint(5, 12), QPoint(10, 12)), kBlack));
        QVERIFY(AllPixels(image, QRect(QPoint(4, 6), QPoint(4, 12)), kBlack));
        // These pixels stay white: (1, 2) lies before the first start, (4, 5) is the end of the
        // last black line, (20, 20) is the zero-length line, and (3, 12) lies past the leftward
        // line's end.
        for (QPoint p : {QPoint(1, 2), QPoint(4, 5), QPoint(20, 20), QPoint(3, 12)})
            QCOMPARE(image.pixel(p), kWhite);
        const QRgb blue = qRgb(0, 0, 255);
        // The diagonals follow the same rule: five pixels each, from (12, 14) to (16, 18) and from
        // (22, 10) to (18, 6), with the end pixels (17, 19) and (17, 5) left white.
        for (int k = 0; k < 5; ++k) {
            QCOMPARE(image.pixel(12 + k, 14 + k), blue);
            QCOMPARE(image.pixel(22 - k, 10 - k), blue);
        }
        QCOMPARE(image.pixel(17, 19), kWhite);
        QCOMPARE(image.pixel(17, 5), kWhite);
    }

    void fillRectCoversFromTheSmallerUpToTheLargerEdge() {
        QImage image = Blank(20, 20);
        {
            QPainter painter(&image);
            QtCanvas canvas(painter, kmx::gui::PaintBoxFont());
            canvas.SetFillColour({10, 20, 30});
            // The rectangle runs from the smaller to the larger corner on each axis, without the
            // larger edge. (12, 8, 4, 3) fills x 4 to 11 and y 3 to 7, and x 12 and y 8 stay
            // white. With x1 equal to x2 it has no width.
            canvas.FillRect(12, 8, 4, 3);   // corners in either order
            canvas.FillRect(1, 15, 1, 19);  // no width: nothing
            canvas.SetPenColour({200, 0, 0});
            canvas.SetFillColour({0, 200, 0});
            // The outline in the pen colour covers x 14 to 18 and y 12 to 17, and the fill colour
            // covers the inside, x 15 to 17 and y 13 to 16. Column x 19 stays white.
            canvas.Rectangle(14, 12, 19, 18);
            canvas.SetPixel(0, 0, {1, 2, 3});
        }
        QVERIFY(AllPixels(image, QRect(QPoint(4, 3), QPoint(11, 7)), qRgb(10, 20, 30)));
        QCOMPARE(image.pixel(12, 5), kWhite);
        QCOMPARE(image.pixel(6, 8), kWhite);
        QCOMPARE(image.pixel(1, 16), kWhite);
        QVERIFY(AllPixels(image, QRect(QPoint(14, 12), QPoint(18, 12)), qRgb(200, 0, 0)));
        QVERIFY(AllPixels(image, QRect(QPoint(18, 12), QPoint(18, 17)), qRgb(200, 0, 0)));
        QVERIFY(AllPixels(image, QRect(QPoint(15, 13), QPoint(17, 16)), qRgb(0, 200, 0)));
        QCOMPARE(image.pixel(19, 14), kWhite);
        QCOMPARE(image.pixel(0, 0), qRgb(1, 2, 3));
    }

    void fillsMatchThePaintersOnAPlainImageAndUnderAClipOrTransform() {
        // On a plain image the canvas writes its spans straight into the pixels; with a clip or
        // a transform on the painter it leaves them to the painter. Either way the pixels must be
        // those of QPainter::fillRect: rectangles cut by every edge, wholly off, empty, of one
        // pixel; lines and single pixels likewise.
        struct Fill {
            int X1, Y1, X2, Y2;
        };
        // The list holds rectangles cut by each edge, wholly off the 16 x 12 picture, of zero
        // width or height, of a single pixel, with reversed corners such as (9, 9, 4, 6), and one
        // covering everything.
        const Fill fills[] = {
            {3, 2, 9, 7},     {-5, 4, 2, 6},  {14, 1, 25, 3}, {6, -4, 8, 1}, {1, 10, 4, 30},
            {-9, -9, 30, 30}, {5, 5, 5, 9},   {2, 6, 8, 6},   {7, 8, 8, 9},  {0, 0, 1, 1},
            {15, 11, 16, 12}, {16, 3, 20, 5}, {-3, -3, 0, 0}, {9, 9, 4, 6},  {12, 0, 16, 12},
        };
        const QSize size(16, 12);
        // Cuts a coordinate to the range from -2 to limit + 2. For example, -9 becomes -2, and 30
        // on the 16-wide picture becomes 18.
        auto clamp = [](int v, int limit) { return std::clamp(v, -2, limit + 2); };
        // A distinct colour for each fill index, so an area painted by the wrong rectangle shows
        // up as a pixel difference.
        auto colourOf = [](int k) {
            return Rgb{static_cast<std::uint8_t>(17 * k), 90, static_cast<std::uint8_t>(250 - k)};
        };
        // Three painter states: plain, clipped, and translated. Per the note above, the first
        // takes the canvas's direct path and the other two go through the painter.
        const std::function<void(QPainter&)> settings[] = {
            [](QPainter&) {},
            [](QPainter& painter) { painter.setClipRect(QRect(2, 1, 9, 8)); },
            [](QPainter& painter) { painter.translate(3, 2); },
        };
        for (const auto& set : settings) {
            QImage canvasImage = Blank(size.width(), size.height());
            QImage painterImage = canvasImage;
            {
                QPainter painter(&canvasImage);
                set(painter);
                QtCanvas canvas(painter, kmx::gui::PaintBoxFont());
                for (int k = 0; k < static_cast<int>(std::size(fills)); ++k) {
                    canvas.SetFillColour(colourOf(k));
                    canvas.FillRect(fills[k].X1, fills[k].Y1, fills[k].X2, fills[k].Y2);
                }
                canvas.SetPenColour({1, 2, 3});
                canvas.MoveTo(-4, 10);
                canvas.LineTo(20, 10);  // across the picture
                canvas.MoveTo(13, -6);
                canvas.LineTo(13, 4);  // in from the top
                for (QPoint p : {QPoint(-1, 5), QPoint(16, 0), QPoint(4, 11), QPoint(0, 12)})
                    canvas.SetPixel(p.x(), p.y(), {200, 100, 50});
            }
            {
                // What the canvas asks the painter for: cut to a margin of 2 around the picture.
                QPainter painter(&painterImage);
                set(painter);
                // right and bottom are exclusive, and a rectangle that is empty after cutting is
                // skipped, as fillRect would get no area.
                auto fill = [&](int left, int top, int right, int bottom, QColor colour) {
                    left = clamp(left, size.width());
                    right = clamp(right, size.width());
                    top = clamp(top, size.height());
                    bottom = clamp(bottom, size.height());
                    if (right > left && bottom > top)
                        painter.fillRect(left, top, right - left, bottom - top, colour);
                };
                for (int k = 0; k < static_cast<int>(std::size(fills)); ++k) {
                    const Rgb c = colourOf(k);
                    const Fill& f = fills[k];
                    fill(std::min(f.X1, f.X2), std::min(f.Y1, f.Y2), std::max(f.X1, f.X2),
                         std::max(f.Y1, f.Y2), QColor(c.R, c.G, c.B));
                }
                // The line from (-4, 10) to (20, 10) is a one-pixel-high rectangle that stops
                // before x 20. The vertical line stops before y 4.
                fill(-4, 10, 20, 11, QColor(1, 2, 3));
                fill(13, -6, 14, 4, QColor(1, 2, 3));
                for (QPoint p : {QPoint(-1, 5), QPoint(16, 0), QPoint(4, 11), QPoint(0, 12)})
                    fill(p.x(), p.y(), p.x() + 1, p.y() + 1, QColor(200, 100, 50));
            }
            // Both images start from the same white copy, so any pixel that differs comes from the
            // two ways of filling.
            QCOMPARE(canvasImage, painterImage);
        }
    }

    // TextOut paints a box of TextWidth by TextHeight in the fill colour at the given top-left,
    // then the text on it. Inside the box no pixel stays white and some are dark, while the pixels
    // just past its right, bottom and left edges stay white.
    void textSitsOnABoxOfTheFillColourOfItsMeasuredSize() {
        QImage image = Blank(80, 30);
        int width = 0, height = 0;
        {
            QPainter painter(&image);
            QtCanvas canvas(painter, kmx::gui::PaintBoxFont());
            canvas.SetFillColour({255, 255, 0});
            width = canvas.TextWidth("Hz 40");
            height = canvas.TextHeight("Hz 40");
            canvas.TextOut(5, 6, "Hz 40");
            canvas.TextOut(40, 6, "");
        }
        QFontMetrics metrics(kmx::gui::PaintBoxFont());
        // The measured size equals QFontMetrics' horizontalAdvance and height for the same font.
        QCOMPARE(width, metrics.horizontalAdvance(QStringLiteral("Hz 40")));
        QCOMPARE(height, metrics.height());
        int white = 0, dark = 0;
        for (int y = 6; y < 6 + height; ++y)
            for (int x = 5; x < 5 + width; ++x) {
                white += image.pixel(x, y) == kWhite;
                dark += qGray(image.pixel(x, y)) < 100;
            }
        QCOMPARE(white, 0);
        QVERIFY(dark > 10);
        QCOMPARE(image.pixel(5 + width, 10), kWhite);
        QCOMPARE(image.pixel(10, 6 + height), kWhite);
        QCOMPARE(image.pixel(4, 10), kWhite);
    }

    void countsAreMeasuredAndDrawnAsTheTextLayoutDoesIt() {
        // Texts of digits, "/" and "-" take a quicker road than other texts; they must come out
        // the same: the widths exactly, the pixels as drawText sets them.
        QRandomGenerator rng(17);
        const QString letters = QStringLiteral("0123456789/-");
        // Pixel sizes 4 to 16, each regular and bold, with 60 random texts of 1 to 30 characters
        // per font.
        for (int pixels = 4; pixels <= 16; ++pixels) {
            for (bool bold : {false, true}) {
                QFont font = kmx::gui::PaintBoxFont();
                font.setPixelSize(pixels);
                font.setBold(bold);
                const QFontMetrics metrics(font);
                QImage scratch = Blank(4, 4);
                QPainter scratchPainter(&scratch);
                QtCanvas canvas(scratchPainter, font);
                for (int k = 0; k < 60; ++k) {
                    QString text;
                    const int length = 1 + rng.bounded(30);
                    for (int n = 0; n < length; ++n) text += letters[rng.bounded(letters.size())];
                    QCOMPARE(canvas.TextWidth(text.toStdString()), metrics.horizontalAdvance(text));
                }
                // A text with letters and a colon serves as the comparison for the other road.
                QCOMPARE(canvas.TextWidth("Maximum: 12"),
                         metrics.horizontalAdvance(QStringLiteral("Maximum: 12")));
            }
        }
        for (const char* text : {"10/-1/111/7", "1234567890", "11/11"}) {
            QImage quick = Blank(120, 30), layout = Blank(120, 30);
            {
                QPainter painter(&quick);
                QtCanvas canvas(painter, kmx::gui::PictureFont());
                canvas.TextOut(3, 4, text);
            }
            {
                QPainter painter(&layout);
                painter.setFont(kmx::gui::PictureFont());
                // drawText takes the baseline, so the ascent is added to put the text's top at y
                // 4, where TextOut places it.
                painter.drawText(QPoint(3, 4 + QFontMetrics(kmx::gui::PictureFont()).ascent()),
                                 QString::fromLatin1(text));
            }
            QCOMPARE(quick, layout);
        }
    }

    void textsHiddenUnderLaterTextsAreLeftOutWithoutChangingAPixel() {
        // A 80 x 80 map measured in random order 10 times, in table mode on 700 x 542: the counts
        // are written at 4 points over each other, many of them under later ones.
        kmx::engine::Workspace ws;
        // Both axes run from 1000 to 80000 in steps of 1000, which gives 80 x 80 = 6400 points.
        ws.MXStart = ws.MXStep = 1000;
        ws.MXStop = 80000;
        ws.MYStart = ws.MYStep = 1000;
        ws.MYStop = 80000;
        QRandomGenerator rng(3);
        for (int j = 1; j <= 80; ++j)
            for (int i = 1; i <= 80; ++i)
                ws.MessList.push_back(std::to_string(i * 1000) + ";" + std::to_string(j * 1000));
        std::shuffle(ws.MessList.begin(), ws.MessList.end(), rng);
        // Each repetition gets one entry per point in list order. The second number is random from
        // 0 to 39, except at every seventh index, where bounded(1) always gives 0.
        for (int r = 1; r <= 10; ++r)
            for (std::size_t k = 0; k < ws.MessList.size(); ++k)
                ws.ErgList[r].push_back("1," + std::to_string(rng.bounded(k % 7 == 0 ? 1 : 40)) +
                                        ";");
        ws.MAnzWieder = 10;
        ws.Display = kmx::engine::DisplayMode::Table;
        kmx::engine::RecomputeMaxima(ws);

        // On a plain image the texts are written into its pixels; on any other the painter
        // draws them. Either way, culled or not, the pixels are the same.
        for (const QImage::Format format :
             {QImage::Format_RGB32, QImage::Format_ARGB32_Premultiplied}) {
            // Draws the plot with culling on or off, and reports through culled how many texts the
            // canvas left out.
            auto draw = [&](bool culling, int& culled) {
                QImage image(700, 542, format);
                image.fill(Qt::white);
                QPainter painter(&image);
                {
                    QtCanvas canvas(painter, kmx::gui::PaintBoxFont());
                    canvas.SetTextCulling(culling);
                    kmx::display::DrawPlot(ws, canvas, 700, 542);
                    canvas.SetPenColour({0, 0, 0});
                    canvas.MoveTo(0, 0);
                    // This happens before the canvas goes out of scope, so every held text is on
                    // the image before it is returned.
                    canvas.LineTo(1, 0);  // draws what is held back
                    culled = canvas.CulledTexts();
                }
                return image;
            };
            int culled = 0, none = 0;
            const QImage quick = draw(true, culled);
            const QImage every = draw(false, none);
            // Without culling nothing is left out. With culling more than 1000 texts are, yet the
            // two images must be identical.
            QCOMPARE(none, 0);
            QVERIFY2(culled > 1000, qPrintable(QString::number(culled)));
            QCOMPARE(quick, every);
        }
    }

    void textsWrittenFromLettersDrawnOnceMatchThePainter() {
        // Runs of overlapping texts in every table size, weight and colour, over a patchwork
        // background so that ink beyond a box lands on all kinds of pixels, some texts cut by the
        // picture's edges, a few laid out by Qt between them: the same pixels as the painter's.
        QRandomGenerator rng(29);
        const QString letters = QStringLiteral("0123456789/-");
        const Rgb inks[] = {{0, 0, 0}, {192, 192, 192}, {255, 0, 0}};
        const Rgb fills[] = {{255, 255, 255}, {255, 255, 0}, {0, 0, 128}};
        struct Step {
            int X, Y, Points;
            bool Bold;
            Rgb Ink, Fill;
            std::string Text;
            bool Line;  // a line drawn before the text ends the run of held texts
        };
        std::vector<Step> steps;
        for (int k = 0; k < 3000; ++k) {
            // X from -30 to 329 and Y from -10 to 129 reach past the 300 x 120 picture on every
            // side. Sizes run from 4 to 8 points, one text in four is bold, and one step in 200
            // draws a line first.
            Step step{rng.bounded(-30, 330),
                      rng.bounded(-10, 130),
                      rng.bounded(4, 9),
                      rng.bounded(4) == 0,
                      inks[rng.bounded(3)],
                      fills[rng.bounded(3)],
                      {},
                      rng.bounded(200) == 0};
            // About one text in a hundred contains letters, and those are the texts laid out by
            // Qt.
            if (rng.bounded(100) == 0) {
                step.Text = "Max " + std::to_string(k);
            } else {
                const int length = 1 + rng.bounded(20);
                for (int n = 0; n < length; ++n)
                    step.Text += letters[rng.bounded(letters.size())].toLatin1();
            }
            steps.push_back(step);
        }
        // The 11 x 7 patchwork takes its colours from rng, so both draws reseed rng with the same
        // seed to get the same background.
        auto draw = [&](bool quick) {
            QImage image = Blank(300, 120);
            QPainter painter(&image);
            for (int y = 0; y < 120; y += 7)
                for (int x = 0; x < 300; x += 11)
                    painter.fillRect(x, y, 11, 7, QColor::fromRgb(rng.generate() | 0xff000000));
            QtCanvas canvas(painter, kmx::gui::PaintBoxFont());
            canvas.SetTextCulling(quick);
            for (const Step& step : steps) {
                if (step.Line) {
                    canvas.MoveTo(step.X, step.Y);
                    canvas.LineTo(step.X + 40, step.Y + 9);
                }
                canvas.SetFontSize(step.Points);
                canvas.SetFontBold(step.Bold);
                canvas.SetFontColour(step.Ink);
                canvas.SetFillColour(step.Fill);
                canvas.TextOut(step.X, step.Y, step.Text);
            }
            return image;
        };
        const quint32 seed = rng.generate();
        rng.seed(seed);
        const QImage quick = draw(true);
        rng.seed(seed);
        const QImage every = draw(false);
        QCOMPARE(quick, every);
    }

    // Points become pixels at 96 per inch, rounded to the nearest whole number. For example, 4
    // points give 5.33, which rounds to 5, and 8 points give 10.67, which rounds to 11.
    void fontSizesArePointsAt96PixelsPerInch() {
        const int points[] = {4, 5, 6, 7, 8, 10, 12};
        const int pixels[] = {5, 7, 8, 9, 11, 13, 16};
        for (int k = 0; k < 7; ++k) QCOMPARE(QtCanvas::PointsToPixels(points[k]), pixels[k]);
        // The reverse works the same way: 10 pixels give 7.5 points, which rounds to 8.
        QCOMPARE(QtCanvas::PixelsToPoints(10), 8);  // the paint box font, 7.5 points

        QImage image = Blank(10, 10);
        QPainter painter(&image);
        QtCanvas canvas(painter, kmx::gui::PaintBoxFont());
        QCOMPARE(canvas.FontSize(), 8);
        // Four points means 5 pixels. The height then matches a 5-pixel PaintBoxFont, and the
        // width falls below that of the default size.
        canvas.SetFontSize(4);
        QFont small = kmx::gui::PaintBoxFont();
        small.setPixelSize(5);
        QCOMPARE(canvas.TextHeight("1/2"), QFontMetrics(small).height());
        QVERIFY(
            canvas.TextWidth("10/10/10") <
            QFontMetrics(kmx::gui::PaintBoxFont()).horizontalAdvance(QStringLiteral("10/10/10")));
    }

    void barsStandWhereTheMapPutsThem() {
        const QImage image = kmx::gui::MakePlotBitmap(SmallMap(), QSize(1000, 1000));
        QCOMPARE(image.size(), QSize(1000, 1000));
        // Two repetitions, e = 192: bars 2 * 192 / 9 = 42.7 pixels wide, centres 48 left and
        // right of the point; MaxSpikeCount 6 gives h = 250 at count 6.
        // Point 3000/20000 (738, 337): repetition 1 count 4, repetition 2 count 6.
        const QRect rep1(QPoint(669, 254), QPoint(710, 419));
        const QRect rep2(QPoint(765, 212), QPoint(806, 461));
        // The bars are 42 pixels wide. Repetition 1 rises 166 rows, from 254 to 419, which is 250
        // x 4 / 6. Repetition 2 rises the full 250 rows, from 212 to 461.
        QVERIFY(AllPixels(image, rep1, kBlack));
        QVERIFY(AllPixels(image, rep2, kBlack));
        // One pixel past each edge of either bar stays white, and so does the point itself at
        // (738, 337), between the two bars.
        for (QPoint outside : {QPoint(668, 300), QPoint(711, 300), QPoint(690, 253),
                               QPoint(690, 420), QPoint(764, 300), QPoint(807, 300),
                               QPoint(785, 211), QPoint(785, 462), QPoint(738, 337)})
            QCOMPARE(image.pixel(outside), kWhite);
        // Point 2000/10000 has no spikes: its bars have no height.
        QVERIFY(AllPixels(image, QRect(QPoint(470, 560), QPoint(580, 690)), kWhite));
    }

    void cellsMeetHalfwayBetweenThePoints() {
        auto ws = SmallMap();
        ws.Display = kmx::engine::DisplayMode::Colours;
        const QImage image = kmx::gui::MakePlotBitmap(ws, QSize(1000, 1000));
        // MaxSpikeSum 10: the points at 3000 (10 each) are red, 1000/10000 (2) is (51, 0, 102),
        // the empty points are dark blue. Columns meet at 419 and 631, rows at 480.
        const QRgb low = qRgb(51, 0, 102), none = qRgb(0, 0, 128), red = qRgb(255, 0, 0);
        QVERIFY(AllPixels(image, QRect(QPoint(206, 480), QPoint(418, 766)), low));
        QVERIFY(AllPixels(image, QRect(QPoint(419, 480), QPoint(630, 766)), none));
        QVERIFY(AllPixels(image, QRect(QPoint(631, 480), QPoint(843, 766)), red));
        QVERIFY(AllPixels(image, QRect(QPoint(206, 193), QPoint(630, 479)), none));
        QVERIFY(AllPixels(image, QRect(QPoint(631, 193), QPoint(843, 479)), red));
        // One pixel past each outer edge of the cells stays white. The cells span x 206 to 843 and
        // y 193 to 766.
        QCOMPARE(image.pixel(205, 600), kWhite);
        QCOMPARE(image.pixel(844, 600), kWhite);
        QCOMPARE(image.pixel(500, 192), kWhite);
        QCOMPARE(image.pixel(500, 767), kWhite);
        // The frame is still there: the X axis and its ticks below the cells.
        QCOMPARE(image.pixel(500, 910), kBlack);
    }

    void tableWritesCountsAtThePoints() {
        auto ws = SmallMap();
        const QImage image =
            kmx::gui::MakePlotBitmap(ws, QSize(1000, 1000), kmx::engine::DisplayMode::Table);
        // Counts the dark pixels in a 61 x 17 window around a point.
        auto darkAround = [&](int cx, int cy) {
            int dark = 0;
            for (int y = cy - 8; y <= cy + 8; ++y)
                for (int x = cx - 30; x <= cx + 30; ++x) dark += qGray(image.pixel(x, y)) < 100;
            return dark;
        };
        QVERIFY(darkAround(738, 623) > 10);  // "5/5" in black
        // Light grey lies above the gray level of 100, so a count drawn in it adds no dark pixels.
        QCOMPARE(darkAround(525, 623), 0);   // "0/0" in light grey
    }

    void emptyMapGivesAWhitePictureOfTheRequestedSize() {
        kmx::engine::Workspace ws;
        const QImage image = kmx::gui::MakePlotBitmap(ws, QSize(321, 123));
        QCOMPARE(image.size(), QSize(321, 123));
        QVERIFY(AllPixels(image, image.rect(), kWhite));
        // A zero width gives a null image, and so do a width of 40000 and a size of 30000 x 30000.
        QVERIFY(kmx::gui::MakePlotBitmap(ws, QSize(0, 10)).isNull());
        QVERIFY(kmx::gui::MakePlotBitmap(ws, QSize(40000, 10)).isNull());
        QVERIFY(kmx::gui::MakePlotBitmap(ws, QSize(30000, 30000)).isNull());
    }

    void rasterPictureDrawsTheSpikesInRed() {
        const kmx::display::TimingRaster raster{{"52,1;104,4;"}, "2/0 (Hz/dB)", 104};
        const QImage image = kmx::gui::MakeTimingBitmap(raster, QSize(500, 230));
        // Time 52 of 104 at x = 220, from the axis at 164 up to 139 (left out).
        QVERIFY(AllPixels(image, QRect(QPoint(220, 140), QPoint(220, 164)), qRgb(255, 0, 0)));
        QVERIFY(image.pixel(220, 139) != qRgb(255, 0, 0));
        // The spike at time 104 stands at x 390 and reaches from row 163 up to row 66.
        QVERIFY(AllPixels(image, QRect(QPoint(390, 66), QPoint(390, 163)), qRgb(255, 0, 0)));
    }

    // "Bild.BMP" and the bare name "Bild" are both written as BMP. Each must start with "BM", have
    // 24 bits per pixel in header byte 28, and read back equal to the image. "bild.PNG" is written
    // as PNG.
    void picturesAreBmpFilesUnlessTheNameEndsInPng() {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        kmx::platform::PosixFileOps fileOps;
        RecordedPrompts prompts;
        const QImage image = kmx::gui::MakePlotBitmap(SmallMap(), QSize(700, 542));
        for (const char* name : {"Bild.BMP", "Bild"}) {
            const QString path = dir.filePath(QString::fromLatin1(name));
            QVERIFY(kmx::gui::SavePicture(image, path.toStdString(), fileOps, prompts));
            QFile file(path);
            QVERIFY(file.open(QIODevice::ReadOnly));
            const QByteArray head = file.read(30);
            QCOMPARE(head.left(2), QByteArray("BM"));
            QCOMPARE(int(uchar(head[28])), 24);  // bits per pixel
            QImage back(path, "BMP");
            // A 24-bit BMP has no alpha, so the image read back is converted to RGB32 before
            // comparing it with the RGB32 source.
            QCOMPARE(back.convertToFormat(QImage::Format_RGB32), image);
        }
        const QString png = dir.filePath(QStringLiteral("bild.PNG"));
        QVERIFY(kmx::gui::SavePicture(image, png.toStdString(), fileOps, prompts));
        QFile file(png);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.read(4), QByteArray("\x89PNG"));
        QCOMPARE(QImage(png).convertToFormat(QImage::Format_RGB32), image);
        QVERIFY(prompts.Messages.empty());

        // A folder that does not exist: the safe write says so, nothing is written.
        const std::string nowhere = dir.filePath(QStringLiteral("no/such/x.bmp")).toStdString();
        QVERIFY(!kmx::gui::SavePicture(image, nowhere, fileOps, prompts));
        QCOMPARE(prompts.Messages.size(), std::size_t(1));
        // Exactly one message is shown for the failed write, with the "Achtung" caption.
        QVERIFY(prompts.Messages[0].rfind("Achtung: ", 0) == 0);
    }

    // Covers the render commands: each writes its file or shows why not. With 6 points measured,
    // points 1 and 5 are valid and 6 is out of range, so points are counted from 0. A point
    // without spikes still writes its raster but shows a warning.
    void renderCommandsWriteTheFileOrSayWhy() {
        QTemporaryDir dir;
        kmx::platform::PosixFileOps fileOps;
        RecordedPrompts prompts;
        const std::string plot = dir.filePath(QStringLiteral("map.png")).toStdString();
        QVERIFY(kmx::gui::RenderPlotToFile(SmallMap(), plot, QSize(1000, 1000),
                                           kmx::engine::DisplayMode::Colours, fileOps, prompts));
        QCOMPARE(QImage(QString::fromStdString(plot)).pixel(700, 600), qRgb(255, 0, 0));

        const std::string raster = dir.filePath(QStringLiteral("raster.bmp")).toStdString();
        QVERIFY(
            kmx::gui::RenderRasterToFile(SmallMap(), 5, raster, std::nullopt, fileOps, prompts));
        // With no size given the raster is written at 793 x 382. A size that is given is used as
        // it stands.
        QCOMPARE(QImage(QString::fromStdString(raster)).size(), QSize(793, 382));
        QVERIFY(prompts.Messages.empty());

        // A point without spikes: the window's warning, and the raster all the same.
        QVERIFY(
            kmx::gui::RenderRasterToFile(SmallMap(), 1, raster, QSize(300, 200), fileOps, prompts));
        QCOMPARE(QImage(QString::fromStdString(raster)).size(), QSize(300, 200));
        QCOMPARE(prompts.Messages,
                 std::vector<std::string>{"Achtung: Bitte X-Maximum überprüfen!"});

        prompts.Messages.clear();
        QVERIFY(
            !kmx::gui::RenderRasterToFile(SmallMap(), 6, raster, std::nullopt, fileOps, prompts));
        // A picture of 40000 x 10 is refused with a message, and nothing is written over the
        // earlier map.png.
        QVERIFY(!kmx::gui::RenderPlotToFile(SmallMap(), plot, QSize(40000, 10), std::nullopt,
                                            fileOps, prompts));
        QCOMPARE(prompts.Messages,
                 (std::vector<std::string>{
                     "Achtung: Punkt 6 gibt es nicht (6 Punkte gemessen).",
                     "Achtung: Ein Bild von 40000 x 10 Pixeln ist nicht möglich."}));
        // The earlier picture is still there.
        QCOMPARE(QImage(QString::fromStdString(plot)).size(), QSize(1000, 1000));
    }
};

// QTEST_MAIN supplies main together with the application object the painting needs.
QTEST_MAIN(PictureTest)
#include "picture_test.moc"
