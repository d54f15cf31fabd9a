/*
 * Builds the parameter dialog: a sweep block with an X and a Y row, two columns of seven fields
 * for the two sines, and two preview strips. During ShowModal, Form points at the caller's
 * params::ParamForm. Each user edit writes its text into Form, a list change goes through
 * XBoxChange, and SyncToWidgets copies the model back into the widgets. Enter, check-box clicks,
 * resizes and the first showing redraw the preview through RedrawPreview, which validates and
 * keeps the old pictures when the check fails. reject stays open while FormCloseQuery reports
 * invalid entries, and each handler that touches the model first checks Form.
 */
#include "gui/param_dialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QTimer>
#include <QVBoxLayout>

#include "gui/picture.h"
#include "gui/qt_canvas.h"
#include "gui/translation.h"
#include "params/stimulus_preview.h"

namespace kmx::gui {

namespace {

// The explicit size means the view need not end in a null character.
QString Q(std::string_view s) {
    return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}

// Object names of the fourteen parameter fields, [sine][kind].
const char* const EditNames[2][7] = {
    {"PFrS1", "PAmS1", "PStS1", "PT1S1", "PT2S1", "PT3S1", "PT4S1"},
    {"PFrS2", "PAmplS2", "PStS2", "PT1S2", "PT2S2", "PT3S2", "PT4S2"}};
// Unit captions in the same [sine][kind] layout as EditNames. The first sine's start offset shows
// no range, matching its field being read-only.
const char* const UnitTexts[2][7] = {
    {"Hz (50-100k)", "dB (0-120)", "ms", "ms (0.25-12.8)", "ms (50-5000)", "ms (0.25-12.8)",
     "ms (0-10000)"},
    {"Hz (50-100k)", "dB (0-120)", "ms (0.2-10000)", "ms (0.25-12.8)", "ms (50-5000)",
     "ms (0.25-12.8)", "ms (0-10000)"}};
// Tooltips for the four phase fields T1 to T4 (kinds 3 to 6), [sine][phase].
const TextSource Hints[2][4] = {
    {KMX_TR("ParamDialog", "Dauer Startrampe"), KMX_TR("ParamDialog", "Dauer des Tons"),
     KMX_TR("ParamDialog", "Dauer der Schlußrampe"), KMX_TR("ParamDialog", "Pause nach dem Ton")},
    {KMX_TR("ParamDialog", "Dauer der Startrampe"), KMX_TR("ParamDialog", "Dauer des Tons"),
     KMX_TR("ParamDialog", "Dauer der Schlußrampe"), KMX_TR("ParamDialog", "Pause nach dem Ton")}};

// A white image of the strip's size, used to clear a strip and as a fresh surface to draw on.
QImage BlankStrip() {
    QImage image(params::PreviewWidth, params::PreviewHeight, QImage::Format_RGB32);
    image.fill(Qt::white);
    return image;
}

}  // namespace

// The fixed size equals the image size, so paintEvent draws the picture unscaled at 0,0.
PreviewStrip::PreviewStrip(QWidget* parent) : QWidget(parent), Picture(BlankStrip()) {
    setFixedSize(params::PreviewWidth, params::PreviewHeight);
}

void PreviewStrip::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.drawImage(0, 0, Picture);
}

// Everything is built before any form exists; each handler finds Form null until ShowModal sets
// it.
ParamDialog::ParamDialog(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("ParamForm"));
    setWindowTitle(Tr(KMX_TR("ParamDialog", "Parameter")));
    setModal(true);
    auto* column = new QVBoxLayout(this);
    column->addWidget(BuildSweepBlock());
    auto* sines = new QHBoxLayout;
    LeftPanel = BuildSineColumn(0);
    LeftPanel->setObjectName(QStringLiteral("LeftPanel"));
    RightPanel = BuildSineColumn(1);
    RightPanel->setObjectName(QStringLiteral("RightPanel"));
    sines->addWidget(LeftPanel);
    // Only the right panel stretches; resizeEvent keeps the left one at a fixed width.
    sines->addWidget(RightPanel, 1);
    column->addLayout(sines);
    column->addWidget(BuildPreviewPanel());
    // The dialog can't be shrunk below what its layout needs.
    column->setSizeConstraint(QLayout::SetMinimumSize);
}

// Row 0 holds the headings; columns are the axis label, parameter, sine, start, step and stop.
QWidget* ParamDialog::BuildSweepBlock() {
    auto* box = new QGroupBox(this);
    auto* grid = new QGridLayout(box);
    // StepLabel is kept as a member because SyncToWidgets replaces its text with the model's
    // StepLabel.
    StepLabel = new QLabel(Tr(params::StepCaption), box);
    StepLabel->setObjectName(QStringLiteral("StepLabel"));
    const QString heads[] = {Tr(KMX_TR("ParamDialog", "Parameter")),
                             Tr(KMX_TR("ParamDialog", "Sinus")),
                             Tr(KMX_TR("ParamDialog", "Start"))};
    for (int i = 0; i < 3; ++i) grid->addWidget(new QLabel(heads[i], box), 0, i + 1);
    grid->addWidget(StepLabel, 0, 4);
    grid->addWidget(new QLabel(Tr(KMX_TR("ParamDialog", "Stop")), box), 0, 5);

    // The reference parameters fill the member pointers for one axis, so the same code builds both
    // rows.
    auto makeRow = [&](int row, const char* axisName, TextSource axisText, QComboBox*& kind,
                       QComboBox*& sine, QLineEdit*& start, QLineEdit*& step, QLineEdit*& stop) {
        auto* label = new QLabel(Tr(axisText), box);
        grid->addWidget(label, row, 0);
        kind = new QComboBox(box);
        for (auto item : params::KindItems) kind->addItem(Q(item));
        sine = new QComboBox(box);
        for (auto item : params::SineItems) sine->addItem(Q(item));
        label->setBuddy(kind);
        const QString a = QString::fromUtf8(axisName);
        kind->setObjectName(a + QStringLiteral("Box"));
        kind->setAccessibleName(Tr(Text(KMX_TR("ParamDialog", "%1 Parameter")).Arg(axisText)));
        sine->setObjectName(a + QStringLiteral("Num"));
        sine->setAccessibleName(Tr(Text(KMX_TR("ParamDialog", "%1 Sinus")).Arg(axisText)));
        grid->addWidget(kind, row, 1);
        grid->addWidget(sine, row, 2);
        // activated fires only on a user's choice, not on the setCurrentIndex calls in
        // SyncToWidgets, so syncing never loops back into ListChanged.
        connect(kind, &QComboBox::activated, this, &ParamDialog::ListChanged);
        connect(sine, &QComboBox::activated, this, &ParamDialog::ListChanged);
        int col = 3;
        for (auto [edit, name] :
             {std::pair{&start, "Start"}, std::pair{&step, "Step"}, std::pair{&stop, "Stop"}}) {
            *edit = new QLineEdit(box);
            (*edit)->setObjectName(QString::fromUtf8(name) + a);
            (*edit)->setAccessibleName(QString::fromUtf8(name) + QStringLiteral(" ") + a);
            (*edit)->setProperty("Tag", 0);
            (*edit)->installEventFilter(this);
            // Each edit also goes through eventFilter, so Enter in it can trigger a redraw.
            grid->addWidget(*edit, row, col++);
            QLineEdit* e = *edit;
            // textEdited fires only for typing, not for setText, so SyncToWidgets does not write
            // back into the form.
            connect(e, &QLineEdit::textEdited, this, [this, e](const QString& text) {
                if (std::string* target = TextOf(e)) *target = text.toStdString();
            });
        }
    };
    makeRow(1, "X", KMX_TR("ParamDialog", "X-Achse"), XBox, XNum, StartX, StepX, StopX);
    makeRow(2, "Y", KMX_TR("ParamDialog", "Y-Achse"), YBox, YNum, StartY, StepY, StopY);
    return box;
}

// Rows 0 to 2 have a text label; rows 3 to 6 have a check box in column 0 instead.
QWidget* ParamDialog::BuildSineColumn(int sine) {
    auto* box = new QGroupBox(Tr(sine == 0 ? KMX_TR("ParamDialog", "Parameter Sinus 1")
                                           : KMX_TR("ParamDialog", "Parameter Sinus 2")),
                              this);
    auto* grid = new QGridLayout(box);
    const QString rowLabels[3] = {Tr(KMX_TR("ParamDialog", "Frequenz")),
                                  Tr(KMX_TR("ParamDialog", "Amplitude")),
                                  Tr(sine == 0 ? KMX_TR("ParamDialog", "Start Offset")
                                               : KMX_TR("ParamDialog", "S1 zu S2\nOffset"))};
    for (int kind = 0; kind < params::KindCount; ++kind) {
        auto* edit = new QLineEdit(box);
        edit->setObjectName(QString::fromUtf8(EditNames[sine][kind]));
        // The sweep fields get Tag 0; these get the model's FieldTag for their sine and kind.
        edit->setProperty("Tag", params::FieldTag(sine, kind));
        edit->setAccessibleName(Tr(engine::ParamNames[engine::TableIndex(kind, sine)]));
        edit->installEventFilter(this);
        ParamEdits[sine][kind] = edit;
        // Typing goes straight into the model's field; no check runs until Enter, a click or a
        // redraw.
        connect(edit, &QLineEdit::textEdited, this, [this, sine, kind](const QString& text) {
            if (Form) Form->Fields[sine][kind] = text.toStdString();
        });
        if (kind < 3) {
            auto* label = new QLabel(rowLabels[kind], box);
            label->setBuddy(edit);
            grid->addWidget(label, kind, 0);
        } else {
            // Kinds 3 to 6 become phases 0 to 3. For example, kind 5 in sine 0 gives the check box
            // "T3" with object name "T3S1".
            const int phase = kind - 3;
            auto* check = new QCheckBox(QStringLiteral("T%1").arg(phase + 1), box);
            check->setObjectName(QStringLiteral("T%1S%2").arg(phase + 1).arg(sine + 1));
            const QString hint = Tr(Hints[sine][phase]);
            check->setToolTip(hint);
            check->setAccessibleName(Tr(Text(KMX_TR("ParamDialog", "T%1 Sinus %2 zählen"))
                                            .Arg(std::to_string(phase + 1))
                                            .Arg(std::to_string(sine + 1))));
            check->setAccessibleDescription(hint);
            edit->setToolTip(hint);
            TBoxes[sine][phase] = check;
            grid->addWidget(check, kind, 0);
            // clicked, like activated, fires only for user action. The preview is redrawn only
            // when T1S2Exit returns true, and it is told whether the dialog is showing.
            connect(check, &QCheckBox::clicked, this, [this, sine, phase](bool on) {
                if (!Form) return;
                Form->TBoxes[sine][phase] = on;
                if (Form->T1S2Exit(isVisible())) RedrawPreview();
            });
        }
        grid->addWidget(edit, kind, 1);
        auto* unit = new QLabel(QString::fromUtf8(UnitTexts[sine][kind]), box);
        // Only the second sine's amplitude row gets the extra "#=Aus" caption beside its unit.
        if (sine == 1 && kind == engine::Amplitude) {
            auto* units = new QHBoxLayout;
            units->addWidget(unit);
            units->addWidget(new QLabel(Tr(KMX_TR("ParamDialog", "#=Aus")), box));
            grid->addLayout(units, kind, 2);
        } else {
            grid->addWidget(unit, kind, 2);
        }
    }
    // The start offset of Sinus 1 is fixed: read-only on the grey of a scroll bar.
    QLineEdit* start = ParamEdits[0][engine::StartDelay];
    if (sine == 0) {
        start->setReadOnly(true);
        QPalette pal = start->palette();
        // The Base colour is swapped for the palette's Button colour.
        pal.setColor(QPalette::Base, pal.color(QPalette::Button));
        start->setPalette(pal);
    }
    return box;
}

QWidget* ParamDialog::BuildPreviewPanel() {
    auto* panel = new QWidget(this);
    auto* grid = new QGridLayout(panel);
    SinusBox1 = new PreviewStrip(panel);
    SinusBox1->setObjectName(QStringLiteral("SinusBox1"));
    SinusBox2 = new PreviewStrip(panel);
    SinusBox2->setObjectName(QStringLiteral("SinusBox2"));
    grid->addWidget(new QLabel(Tr(KMX_TR("ParamDialog", "Sinus 1")), panel), 0, 0);
    grid->addWidget(SinusBox1, 0, 1);
    grid->addWidget(new QLabel(Tr(KMX_TR("ParamDialog", "Sinus 2")), panel), 1, 0);
    grid->addWidget(SinusBox2, 1, 1);
    // The stretch in the empty third column keeps the fixed-size strips at the left.
    grid->setColumnStretch(2, 1);
    return panel;
}

// Only the six sweep fields map to a form string; any other edit, or no form, gives nullptr.
std::string* ParamDialog::TextOf(QLineEdit* edit) {
    if (!Form) return nullptr;
    if (edit == StartX) return &Form->StartX;
    if (edit == StepX) return &Form->StepX;
    if (edit == StopX) return &Form->StopX;
    if (edit == StartY) return &Form->StartY;
    if (edit == StepY) return &Form->StepY;
    if (edit == StopY) return &Form->StopY;
    return nullptr;
}

void ParamDialog::SyncToWidgets() {
    if (!Form) return;
    for (int sine = 0; sine < params::SineCount; ++sine) {
        for (int kind = 0; kind < params::KindCount; ++kind) {
            QLineEdit* edit = ParamEdits[sine][kind];
            const QString text = QString::fromStdString(Form->Fields[sine][kind]);
            // Only changed texts are set, so an unchanged field keeps its cursor and selection.
            if (edit->text() != text) edit->setText(text);
            edit->setEnabled(Form->FieldEnabled[sine][kind]);
        }
        for (int phase = 0; phase < 4; ++phase)
            TBoxes[sine][phase]->setChecked(Form->TBoxes[sine][phase]);
    }
    for (QLineEdit* edit : {StartX, StepX, StopX, StartY, StepY, StopY}) {
        // Form was checked above and each of the six edits maps to a string, so the pointer is
        // never null here.
        const QString text = QString::fromStdString(*TextOf(edit));
        if (edit->text() != text) edit->setText(text);
    }
    // setCurrentIndex does not emit activated, so this does not re-enter ListChanged.
    XBox->setCurrentIndex(Form->XBox);
    XNum->setCurrentIndex(Form->XNum);
    YBox->setCurrentIndex(Form->YBox);
    YNum->setCurrentIndex(Form->YNum);
    StepLabel->setText(Tr(Form->StepLabel));
}

void ParamDialog::ListChanged() {
    if (!Form) return;
    // All four lists are read because XBoxChange may adjust any of them; SyncToWidgets then shows
    // what it kept.
    Form->XBox = XBox->currentIndex();
    Form->XNum = XNum->currentIndex();
    Form->YBox = YBox->currentIndex();
    Form->YNum = YNum->currentIndex();
    Form->XBoxChange(Prompter);
    SyncToWidgets();
}

void ParamDialog::ShowModal(params::ParamForm& form) {
    Form = &form;
    // Blanks the strips so a previous form's picture is not shown before the first redraw.
    SinusBox1->Picture = BlankStrip();
    SinusBox2->Picture = BlankStrip();
    SyncToWidgets();
    ParamEdits[1][engine::Frequency]->setFocus();
    // The first picture once the dialog is up (the checks may show messages over it).
    ScheduleRedraw();
    exec();
    // After exec returns the pointer is dropped, so any later signal leaves the caller's form
    // alone.
    Form = nullptr;
}

void ParamDialog::RedrawPreview() {
    // Cleared first, so a redraw asked for during this one is scheduled again instead of being
    // dropped.
    RedrawPending = false;
    if (!Form) return;
    QImage one = BlankStrip(), two = BlankStrip();
    bool drawn = false;
    {
        QPainter p1(&one), p2(&two);
        QtCanvas c1(p1, PaintBoxFont()), c2(p2, PaintBoxFont());
        drawn = params::SinusBox1Paint(*Form, Prompter, c1, c2);
    }
    SyncToWidgets();     // the check has rounded the fields
    if (!drawn) return;  // the strips keep their last picture
    SinusBox1->Picture = one;
    SinusBox2->Picture = two;
    SinusBox1->update();
    SinusBox2->update();
}

void ParamDialog::reject() {
    if (Form) {
        // The check may round or reset fields, so the widgets are synced whether or not the dialog
        // closes.
        const bool valid = Form->FormCloseQuery(Prompter);
        SyncToWidgets();
        if (!valid) return;
    }
    QDialog::reject();
}

bool ParamDialog::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress && Form) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        // Only Return and Enter become character 13; any other key goes on unchanged.
        char typed = (key == Qt::Key_Return || key == Qt::Key_Enter) ? 13 : 0;
        if (typed == 13 && Form->StartXKeyPress(typed)) {
            // The field's text reaches the model on every edit; Enter only redraws.
            RedrawPreview();
            // Returning true consumes the key, so neither the field nor the dialog's default
            // handling sees this Enter.
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void ParamDialog::resizeEvent(QResizeEvent* event) {
    QDialog::resizeEvent(event);
    // RightPanelResize: the two parameter columns stay equal.
    LeftPanel->setFixedWidth(params::LeftPanelWidth(width()) - layout()->contentsMargins().left());
    if (Form && isVisible()) ScheduleRedraw();
}

void ParamDialog::ScheduleRedraw() {
    // Once for a burst of resizes; never from inside a paint, as the check may show messages.
    if (RedrawPending) return;
    RedrawPending = true;
    // The zero-delay timer runs after the current events; if the dialog was hidden by then,
    // nothing is drawn.
    QTimer::singleShot(0, this, [this] {
        if (RedrawPending && isVisible()) RedrawPreview();
        RedrawPending = false;
    });
}

}  // namespace kmx::gui
