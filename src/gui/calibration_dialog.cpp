/*
 * A fixed-size modal dialog for calibration points: two buttons and the point list on the left,
 * the painted curve on the right. All rules live in calibration::CalibrationForm (Model). The
 * dialog forwards clicks and list selection to it, then rebuilds the list from Model.Lines() and
 * Model.Selected() and repaints the curve. EditCalibration passes the table and the model to
 * calibration::EditCalibration, with a callback that fills the list and runs the modal loop.
 */
#include "gui/calibration_dialog.h"

#include <QFontDatabase>
#include <QHBoxLayout>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

#include "gui/qt_canvas.h"
#include "gui/translation.h"

namespace kmx::gui {

namespace {

// The width is the left part plus the right part: 200 + 290 = 490.
constexpr int kClientWidth = 490;
constexpr int kClientHeight = 238;
constexpr int kLeftWidth = 200;
// The paint box inside the 290 pixels of the right part and its border.
constexpr int kCurveWidth = 278;
constexpr int kCurveHeight = 226;

// EichPaint: the curve, drawn by the model on every paint.
class CurveBox : public QWidget {
public:
    // Keeps only a reference to the form and no state of its own, so each paint shows the model as
    // it is at that moment.
    CurveBox(QWidget* parent, const calibration::CalibrationForm& form)
        : QWidget(parent), Form(form) {
        // The Window colour is set to CalibCurveBackground, so the box's background matches the
        // curve's wherever DrawCalibCurve leaves the area unpainted.
        setAutoFillBackground(true);
        QPalette pal = palette();
        const display::Rgb face = calibration::CalibCurveBackground;
        pal.setColor(QPalette::Window, QColor(face.R, face.G, face.B));
        setPalette(pal);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        QtCanvas canvas(painter, CalibrationDialog::ListFont());
        // The curve is drawn to the widget's current size, here fixed at 278 by 226.
        Form.DrawCalibCurve(canvas, width(), height());
    }

private:
    const calibration::CalibrationForm& Form;
};

}  // namespace

QFont CalibrationDialog::ListFont() {
    // The columns of the list align only in a fixed-pitch font.
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    // The named families are preferred where they are installed; the monospace style hint and
    // fixed pitch keep a fixed-pitch fallback otherwise.
    font.setFamilies({QStringLiteral("DejaVu Sans Mono"), QStringLiteral("Liberation Mono")});
    font.setStyleHint(QFont::Monospace);
    font.setFixedPitch(true);
    font.setPixelSize(8);
    font.setHintingPreference(QFont::PreferFullHinting);
    return font;
}

CalibrationDialog::CalibrationDialog(QWidget* parent, Prompts& prompts)
    : QDialog(parent), Prompter(prompts) {
    setObjectName(QStringLiteral("EichForm"));
    setWindowTitle(Tr(KMX_TR("CalibrationDialog", "Eichdaten Eingabe")));
    // CustomizeWindowHint drops the default decorations, so only the title and the close button
    // are shown.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);
    setModal(true);
    setFixedSize(kClientWidth, kClientHeight);

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);

    auto* left = new QWidget(this);
    left->setFixedWidth(kLeftWidth);
    auto* column = new QVBoxLayout(left);
    column->setContentsMargins(6, 6, 6, 6);
    Button1 = new QPushButton(Tr(KMX_TR("CalibrationDialog", "Punkt hinzufügen")), left);
    Button1->setObjectName(QStringLiteral("Button1"));
    Button1->setAccessibleName(Button1->text());
    Button2 = new QPushButton(Tr(KMX_TR("CalibrationDialog", "Punkt löschen")), left);
    Button2->setObjectName(QStringLiteral("Button2"));
    Button2->setAccessibleName(Button2->text());
    EichListBox = new QListWidget(left);
    EichListBox->setObjectName(QStringLiteral("EichListBox"));
    EichListBox->setAccessibleName(Tr(KMX_TR("CalibrationDialog", "Eichpunkte")));
    EichListBox->setFont(ListFont());
    EichListBox->setSelectionMode(QAbstractItemView::SingleSelection);
    EichListBox->setFixedSize(188, 160);
    column->addWidget(Button1);
    column->addWidget(Button2);
    column->addWidget(EichListBox);
    column->addStretch(1);
    row->addWidget(left);

    auto* right = new QWidget(this);
    auto* border = new QVBoxLayout(right);
    border->setContentsMargins(6, 6, 6, 6);
    EichPaint = new CurveBox(right, Model);
    EichPaint->setFixedSize(kCurveWidth, kCurveHeight);
    EichPaint->setObjectName(QStringLiteral("EichPaint"));
    EichPaint->setAccessibleName(Tr(KMX_TR("CalibrationDialog", "Eichkurve")));
    border->addWidget(EichPaint);
    row->addWidget(right, 1);

    connect(Button1, &QPushButton::clicked, this, &CalibrationDialog::Button1Click);
    connect(Button2, &QPushButton::clicked, this, &CalibrationDialog::Button2Click);
    connect(EichListBox, &QListWidget::itemSelectionChanged, this, [this] {
        const auto selected = EichListBox->selectedItems();
        // The row index of the selected item, or -1 when nothing is selected.
        Model.Select(selected.isEmpty() ? -1 : EichListBox->row(selected.front()));
    });
}

void CalibrationDialog::EditCalibration(engine::CalibrationTable& table) {
    // The callback performs the showing; calibration::EditCalibration decides what happens to the
    // table around it.
    calibration::EditCalibration(table, Model, [this] {
        ShowLines();
        exec();
    });
}

void CalibrationDialog::Button1Click() {
    // The list and the curve are refreshed only when Model.Button1Click returns true. Prompter is
    // passed in for the questions it asks.
    if (Model.Button1Click(Prompter)) {
        ShowLines();
        EichPaint->update();
    }
}

void CalibrationDialog::Button2Click() {
    Model.Button2Click();
    ShowLines();
    EichPaint->update();
}

void CalibrationDialog::ShowLines() {
    // Without the blocker, clear() and setCurrentRow would fire itemSelectionChanged. The list's
    // passing state (no selection right after clear) would then go back into Model.Select and
    // overwrite the model's selection.
    const QSignalBlocker quiet(EichListBox);
    EichListBox->clear();
    for (const std::string& line : Model.Lines())
        EichListBox->addItem(QString::fromStdString(line));
    if (Model.Selected() >= 0) {
        EichListBox->setCurrentRow(Model.Selected());
    } else {
        // Row -1 leaves no current row when the model has nothing selected.
        EichListBox->setCurrentRow(-1);
    }
    EichPaint->update();
}

}  // namespace kmx::gui
