/*
 * Drives the calibration-data dialog modally and checks what the user sees and gets back: its
 * captions, sizes, list lines in a fixed-pitch font and painted curve, points added and deleted
 * through its buttons with answers fed from a queue, and the dialog opened from the main window's
 * menu item. Each test arms WhileModal before the blocking EditCalibration call or action trigger,
 * because the zero-delay timer can only fire once the dialog's own modal loop is running. The
 * lambda inspects the open dialog and closes it. The table handed back is then compared, and it
 * comes back sorted by frequency.
 */
#include <QAction>
#include <QFontInfo>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>
#include <QtTest>
#include <deque>

#include "gui/app_font.h"
#include "gui/calibration_dialog.h"
#include "gui/main_window.h"
#include "support/calibration_tables.h"

using kmx::engine::CalibrationTable;
using kmx::gui::CalibrationDialog;

namespace {

// Answers input queries from a queue (nothing left: Cancel) and counts messages.
class QueuedPrompts final : public kmx::Prompts {
public:
    // Input answers from the front of this queue, one entry per call. Once it is empty, every
    // further query gets nullopt, which the dialog receives as Cancel.
    std::deque<std::optional<std::string>> Answers;
    // Collects, in call order, the German caption of every input query and the German text of
    // every message. No test in this file reads it.
    QStringList Asked;
    void Message(const kmx::Text&, const kmx::Text& text) override {
        Asked << QString::fromStdString(text.German());
    }
    // Every yes/no question is answered with no.
    bool YesNo(const kmx::Text&, const kmx::Text&) override { return false; }
    std::optional<std::string> Input(const kmx::Text& caption, const kmx::Text&,
                                     const std::string&) override {
        Asked << QString::fromStdString(caption.German());
        if (Answers.empty()) return std::nullopt;
        auto answer = Answers.front();
        Answers.pop_front();
        return answer;
    }
};

// Shorthand for the support helper that builds a CalibrationTable from brace lists of (frequency,
// dB) pairs, as in Table({{250, -1.25}}).
const auto Table = kmx::testing::CalibTable;

// Returns the row texts top to bottom, so a QCOMPARE against a whole QStringList also fails on an
// extra or a missing row.
QStringList Items(const QListWidget* list) {
    QStringList items;
    for (int i = 0; i < list->count(); ++i) items << list->item(i)->text();
    return items;
}

// Runs `whileOpen` once the modal dialog is up, then closes it through its close box.
void WhileModal(std::function<void(QWidget*)> whileOpen) {
    // A zero delay fires on the next pass of an event loop, which is the modal loop of the dialog
    // opened right after this call. By then activeModalWidget() is that dialog.
    QTimer::singleShot(0, [whileOpen] {
        QWidget* dialog = QApplication::activeModalWidget();
        QVERIFY(dialog != nullptr);
        whileOpen(dialog);
        dialog->close();
    });
}

}  // namespace

class CalibrationDialogTest : public QObject {
    Q_OBJECT
private slots:
    // The table goes in unsorted (12500, 250, 1000 Hz). The list shows it sorted, and it is also
    // handed back sorted.
    void showsItsPartsWithTheirCaptionsAndAlignedColumns() {
        QueuedPrompts prompts;
        CalibrationDialog dialog(nullptr, prompts);
        CalibrationTable table = Table({{12500, 12.5}, {250, -1.25}, {1000, 4.7}});
        WhileModal([&](QWidget* open) {
            QCOMPARE(open, &dialog);
            QCOMPARE(dialog.windowTitle(), QStringLiteral("Eichdaten Eingabe"));
            // The window size is checked exactly, so any change of layout or font shows up here.
            QCOMPARE(dialog.size(), QSize(490, 238));
            QCOMPARE(dialog.Button1->text(), QStringLiteral("Punkt hinzufügen"));
            QCOMPARE(dialog.Button2->text(), QStringLiteral("Punkt löschen"));
            QCOMPARE(dialog.EichPaint->size(), QSize(278, 226));
            for (QWidget* w :
                 {static_cast<QWidget*>(dialog.Button1), static_cast<QWidget*>(dialog.Button2),
                  static_cast<QWidget*>(dialog.EichListBox), dialog.EichPaint})
                QVERIFY(!w->accessibleName().isEmpty());
            // Each line is 21 characters: the frequency right-aligned in 7, then "Hz/", then the
            // dB value in 7 columns. A positive value puts '+' at a fixed column with its digits
            // padded to 5 (" + 4.70", " +12.50"). A negative value is right-aligned as a plain
            // number ("  -1.25").
            const QStringList lines = {QStringLiteral("    250 Hz/  -1.25 dB"),
                                       QStringLiteral("   1000 Hz/ + 4.70 dB"),
                                       QStringLiteral("  12500 Hz/ +12.50 dB")};
            QCOMPARE(Items(dialog.EichListBox), lines);
            // The columns align: every character is as wide as every other.
            const QFontInfo info(dialog.EichListBox->font());
            QVERIFY(info.fixedPitch());
            // The list's font must come out at 8 pixels as resolved, not merely as requested.
            QCOMPARE(info.pixelSize(), 8);
            const QFontMetrics metrics(dialog.EichListBox->font());
            // Each line must be exactly its length times the advance of '0'; for example, 21
            // characters give 21 × advance('0'). Any proportional glyph would break the equality.
            for (const QString& line : lines)
                QCOMPARE(metrics.horizontalAdvance(line),
                         metrics.horizontalAdvance(QLatin1Char('0')) * line.size());
            // The curve, with its red points where the model puts them.
            const QImage curve = dialog.EichPaint->grab().toImage();
            QCOMPARE(curve.pixelColor(0, 0), QColor(Qt::black));     // the frame
            QCOMPARE(curve.pixelColor(60, 100), QColor(Qt::black));  // the vertical axis
        });
        // This blocks in the dialog's modal loop. WhileModal's lambda runs inside that loop and
        // closes the dialog, and only then does this call return.
        dialog.EditCalibration(table);
        // The table handed back replaces the one passed in and is ordered by ascending frequency.
        QCOMPARE(table, Table({{250, -1.25}, {1000, 4.7}, {12500, 12.5}}));
    }

    void addAndDeleteThroughTheButtonsAndHandTheTableBack() {
        QueuedPrompts prompts;
        // The answers are taken two per Button1 click, frequency then dB: the three clicks add
        // (2000, 5), (500, 2) and (1000, 3). Sorted, these are 500, 1000 and 2000 Hz, so row 1 is
        // the 1000 Hz point that Button2 later deletes.
        prompts.Answers = {"2000", "5", "500", "2", "1000", "3"};
        CalibrationDialog dialog(nullptr, prompts);
        CalibrationTable table;
        WhileModal([&](QWidget*) {
            for (int i = 0; i < 3; ++i) QTest::mouseClick(dialog.Button1, Qt::LeftButton);
            QCOMPARE(dialog.EichListBox->count(), 3);
            // Item rows are painted on the viewport, so the click goes to the viewport at the
            // centre of row 1's rectangle.
            QTest::mouseClick(
                dialog.EichListBox->viewport(), Qt::LeftButton, {},
                dialog.EichListBox->visualItemRect(dialog.EichListBox->item(1)).center());
            // The form's selection must follow the list click before Button2 deletes the selected
            // row.
            QCOMPARE(dialog.Form().Selected(), 1);
            QTest::mouseClick(dialog.Button2, Qt::LeftButton);
            QCOMPARE(Items(dialog.EichListBox),
                     QStringList({QStringLiteral("    500 Hz/ + 2.00 dB"),
                                  QStringLiteral("   2000 Hz/ + 5.00 dB")}));
            // The example curve: (500 Hz, 2 dB) at (60, 179), (2000 Hz, 5 dB) at (238, 97).
            const QImage curve = dialog.EichPaint->grab().toImage();
            // Only the two point pixels are checked, not the line drawn between them.
            QCOMPARE(curve.pixelColor(60, 179), QColor(Qt::red));
            QCOMPARE(curve.pixelColor(238, 97), QColor(Qt::red));
        });
        // The table starts empty and receives exactly the two points left after the delete.
        dialog.EditCalibration(table);
        QCOMPARE(table, Table({{500, 2}, {2000, 5}}));
    }

    void theMenuItemOpensTheDialogOnTheWindowsTable() {
        kmx::gui::MainWindow w;
        // The points are unsorted, and 3.333 has a third decimal.
        w.GetWorkspace().Calibration = Table({{2000, 5}, {500, 2}, {1000, 3.333}});
        // The menu item is found by its object name, so renaming it in the window breaks this
        // lookup.
        auto* item = w.findChild<QAction*>(QStringLiteral("DatenEingeben1"));
        QVERIFY(item != nullptr);
        QVERIFY(item->isEnabled());
        QCOMPARE(item->text(), QStringLiteral("Dateneingabe"));
        bool opened = false;
        WhileModal([&](QWidget* open) {
            // opened stays false unless the modal widget carries this exact title.
            opened = open->windowTitle() == QStringLiteral("Eichdaten Eingabe");
        });
        // trigger() runs the dialog synchronously and returns only after WhileModal has closed it.
        item->trigger();
        QVERIFY(opened);
        // The 3.333 comes back as 3.33, and the points are sorted, so the window's calibration is
        // replaced with the dialog's two-decimal values.
        QCOMPARE(w.GetWorkspace().Calibration, Table({{500, 2}, {1000, 3.33}, {2000, 5}}));
    }
};

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    // The application font is applied before any widget is made, so every dialog built by the
    // tests uses it.
    kmx::gui::ApplyApplicationFont(app);
    CalibrationDialogTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "calibration_dialog_test.moc"
