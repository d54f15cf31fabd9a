/*
 * Shows one measured point's responses as a timing raster in a modal dialog, with a panel above it
 * for the X maximum, deletion, a recount and picture export. The rules and the drawing live in
 * display::TimingForm (Model). The widgets copy its strings back in after each action and call
 * RepaintRaster, and the raster widget draws the form on every paint. For a recorded run, the
 * threshold line can be dragged: RasterBox passes mouse positions to the form, and each accepted
 * move refreshes the threshold label and repaints. RasterPictures renders the same raster at a
 * chosen size for the clipboard or a file.
 */
#include "gui/timing_window.h"

#include <QClipboard>
#include <QFrame>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QStyle>
#include <QTimer>
#include <QVBoxLayout>

#include "gui/picture.h"
#include "gui/qt_canvas.h"
#include "gui/translation.h"

namespace kmx::gui {

namespace {

constexpr int kPanelHeight = 57;
// This is the whole gap around the raster. The frame's 1-pixel line takes one of these pixels, so
// the layout margin is kBorder - 1, which is 4.
constexpr int kBorder = 5;

// TimingBox: the raster on white, drawn by the form; a recorded run's threshold line follows
// the mouse.
class RasterBox final : public QWidget {
public:
    // The white comes from the palette instead of being painted. Mouse tracking delivers moves
    // with no button held, which the hover cursor needs.
    RasterBox(QWidget* parent, display::TimingForm& form, std::function<void()> painted,
              std::function<void()> dragged)
        : QWidget(parent), Form(form), Painted(std::move(painted)), Dragged(std::move(dragged)) {
        setAutoFillBackground(true);
        QPalette pal = palette();
        pal.setColor(QPalette::Window, Qt::white);
        setPalette(pal);
        setMouseTracking(true);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        {
            // Painter and canvas live in an inner scope, so both are gone before Painted runs.
            QPainter painter(this);
            QtCanvas canvas(painter, PictureFont());
            Form.Draw(canvas, width(), height());
        }
        Painted();
    }

    // A left press that hits the threshold line starts a drag in the form, and the vertical-resize
    // cursor marks it.
    void mousePressEvent(QMouseEvent* event) override {
        const QPoint at = event->position().toPoint();
        if (event->button() == Qt::LeftButton &&
            Form.PressThreshold(at.x(), at.y(), width(), height()))
            setCursor(Qt::SizeVerCursor);
    }
    // During a drag only y matters, and Dragged fires only when the form accepts the move.
    // Otherwise the cursor just shows whether the pointer is over the line.
    void mouseMoveEvent(QMouseEvent* event) override {
        const QPoint at = event->position().toPoint();
        if (Form.DraggingThreshold()) {
            if (Form.DragThreshold(at.y(), width(), height())) Dragged();
            return;
        }
        if (Form.OverThreshold(at.x(), at.y(), width(), height()))
            setCursor(Qt::SizeVerCursor);
        else
            unsetCursor();
    }
    // Ends any drag. The cursor stays as it is until the next move decides it.
    void mouseReleaseEvent(QMouseEvent*) override { Form.ReleaseThreshold(); }

private:
    display::TimingForm& Form;
    std::function<void()> Painted;
    std::function<void()> Dragged;
};

// With autoDefault off, a focused panel button never becomes the dialog's default, which Enter
// would otherwise press. The caption doubles as the accessible name.
QPushButton* Button(QWidget* parent, const QString& name, const QString& caption) {
    auto* button = new QPushButton(caption, parent);
    button->setObjectName(name);
    button->setAccessibleName(caption);
    button->setAutoDefault(false);
    return button;
}

}  // namespace

// Builds a two-row panel over the framed raster: the title with the point's label, then X maximum,
// threshold, recount and three buttons. The threshold label and the recount button start hidden,
// and Prepare shows them only for a recorded run.
TimingWindow::TimingWindow(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("Timing"));
    setWindowTitle(Tr(KMX_TR("TimingWindow", "Timing")));
    // The raster's title and time unit in the window's language (its pictures too).
    Model.Language = [](const Text& text) { return TrUtf8(text); };
    // Prepare resizes to the form's own height for each point shown.
    resize(display::TimingWindowWidth, display::TimingWindowHeight(1));

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto* panel = new QWidget(this);
    panel->setFixedHeight(kPanelHeight);
    auto* grid = new QGridLayout(panel);
    grid->setContentsMargins(8, 4, 8, 4);
    grid->setVerticalSpacing(2);
    auto* title = new QLabel(Tr(KMX_TR("TimingWindow", "Zeitliche Darstellung: ")), panel);
    FreqLabel = new QLabel(panel);
    FreqLabel->setObjectName(QStringLiteral("FreqLabel"));
    // The label is the value (the point shown): its text is its accessible name.
    FreqLabel->setAccessibleDescription(Tr(KMX_TR("TimingWindow", "Zeitliche Darstellung")));
    FreqLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
    title->setBuddy(FreqLabel);
    auto* titleRow = new QHBoxLayout;
    titleRow->addWidget(title);
    titleRow->addWidget(FreqLabel, 1);
    grid->addLayout(titleRow, 0, 0, 1, 8);

    auto* xMaxLabel = new QLabel(QStringLiteral("X-&Maximum"), panel);
    XMax = new QLineEdit(panel);
    XMax->setObjectName(QStringLiteral("XMax"));
    XMax->setAccessibleName(QStringLiteral("X-Maximum"));
    XMax->setFixedWidth(80);
    xMaxLabel->setBuddy(XMax);
    // The filter catches Enter in this field; see eventFilter.
    XMax->installEventFilter(this);
    // Typing changes only the form's text; the raster is redrawn on Enter.
    connect(XMax, &QLineEdit::textEdited, this,
            [this](const QString& text) { Model.XMax = text.toStdString(); });
    DelErg = Button(panel, QStringLiteral("DelErg"), Tr(KMX_TR("TimingWindow", "Löschen")));
    ToFile = Button(panel, QStringLiteral("ToFile"), QStringLiteral("To File"));
    Button1 = Button(panel, QStringLiteral("Button1"), QStringLiteral("To ClipBrd"));
    ThresholdLabel = new QLabel(panel);
    ThresholdLabel->setObjectName(QStringLiteral("ThresholdLabel"));
    // A value: its text is its name.
    ThresholdLabel->setAccessibleDescription(
        Tr(KMX_TR("TimingWindow", "Schwelle der grünen Linie, mit der Maus zu ziehen")));
    NeuZaehlen = Button(panel, QStringLiteral("NeuZaehlen"), Tr(display::RecountAllCaption));
    // Room for the caption with the style's margins, whatever the language makes of it.
    NeuZaehlen->setMinimumWidth(
        NeuZaehlen->fontMetrics().horizontalAdvance(NeuZaehlen->text()) +
        2 * NeuZaehlen->style()->pixelMetric(QStyle::PM_ButtonMargin, nullptr, NeuZaehlen) + 8);
    NeuZaehlen->setToolTip(Tr(KMX_TR(
        "TimingWindow",
        "Zählt die Spikes aller Punkte der Messung mit dieser Schwelle neu aus dem Signal")));
    ThresholdLabel->hide();  // shown for a recorded run
    NeuZaehlen->hide();
    grid->addWidget(xMaxLabel, 1, 0);
    grid->addWidget(XMax, 1, 1);
    grid->addWidget(ThresholdLabel, 1, 2);
    grid->setColumnStretch(3, 1);
    grid->addWidget(NeuZaehlen, 1, 4);
    grid->addWidget(DelErg, 1, 5);
    grid->addWidget(ToFile, 1, 6);
    grid->addWidget(Button1, 1, 7);
    column->addWidget(panel);

    connect(DelErg, &QPushButton::clicked, this, &TimingWindow::DelErgClick);
    connect(NeuZaehlen, &QPushButton::clicked, this, &TimingWindow::RecountAllClick);
    connect(ToFile, &QPushButton::clicked, this,
            [this] { display::ToFileClick(Prompter, Files, Pictures); });  // ToFileClick
    connect(Button1, &QPushButton::clicked, this,
            [this] { display::CopyPicture(Prompter, Pictures); });  // Button1Click

    // The raster inside a lowered border 5 pixels wide.
    auto* frame = new QFrame(this);
    frame->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    frame->setLineWidth(1);
    auto* frameLayout = new QVBoxLayout(frame);
    frameLayout->setContentsMargins(kBorder - 1, kBorder - 1, kBorder - 1, kBorder - 1);
    // Painted lets the window act after each paint. Dragged updates the threshold text and redraws
    // while the line moves.
    TimingBox = new RasterBox(
        frame, Model, [this] { TimingBoxPainted(); },
        [this] {
            ShowThreshold();
            RepaintRaster();
        });
    TimingBox->setObjectName(QStringLiteral("TimingBox"));
    TimingBox->setAccessibleName(Tr(KMX_TR("TimingWindow", "Zeitliche Darstellung")));
    frameLayout->addWidget(TimingBox);
    column->addWidget(frame, 1);
}

// Blocks in exec until the dialog closes. The result is whether the form marked the point deleted
// meanwhile.
bool TimingWindow::ShowPoint(const std::string& caption, std::vector<std::string> responses,
                             display::PointSignalView signal) {
    Prepare(caption, std::move(responses), std::move(signal));
    exec();
    return Model.Deleted;
}

// The form must take the point first, because visibility, threshold text, label, X maximum and
// height are all read from it afterwards.
void TimingWindow::Prepare(const std::string& caption, std::vector<std::string> responses,
                           display::PointSignalView signal) {
    Model.ShowPoint(caption, std::move(responses), std::move(signal));
    ThresholdLabel->setVisible(Model.SignalShown());
    NeuZaehlen->setVisible(Model.SignalShown());
    ShowThreshold();
    FreqLabel->setText(QString::fromStdString(Model.FreqLabel));
    XMax->setText(QString::fromStdString(Model.XMax));
    resize(display::TimingWindowWidth, Model.WindowHeight());
    RepaintRaster();
    XMax->setFocus();
}

bool TimingWindow::eventFilter(QObject* watched, QEvent* event) {
    // XMaxKeyPress: Enter redraws the raster with the edited maximum and goes no further (it
    // would otherwise close the window as its default key).
    if (watched == XMax && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        // The form is asked with a carriage return, so it still decides whether Enter is consumed
        // here.
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) &&
            display::TimingForm::XMaxKeyPress('\r')) {
            // The field's current text is taken, so the form matches what is on screen before the
            // redraw.
            Model.XMax = XMax->text().toStdString();
            RepaintRaster();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

// When the form declines, nothing on screen changes. Otherwise the field is refreshed from the
// form, because the action can change its X maximum.
void TimingWindow::DelErgClick() {
    if (!Model.DelErgClick(Prompter)) return;
    XMax->setText(QString::fromStdString(Model.XMax));
    RepaintRaster();
}

// Same pattern as DelErgClick: the form recounts every point with the current threshold, and the
// window only mirrors the result.
void TimingWindow::RecountAllClick() {
    if (!Model.RecountAllClick()) return;
    XMax->setText(QString::fromStdString(Model.XMax));
    RepaintRaster();
}

// The text is empty when no recorded signal is shown, so the hidden label keeps no stale value.
void TimingWindow::ShowThreshold() {
    ThresholdLabel->setText(Model.SignalShown() ? Tr(Model.ThresholdText()) : QString());
}

// update queues a paint instead of drawing now, so several calls in one event collapse into a
// single paint.
void TimingWindow::RepaintRaster() {
    TimingBox->update();
}

void TimingWindow::TimingBoxPainted() {
    // The warning about the X maximum is raised after the paint, not inside it: its box closing
    // repaints the raster, and the form shows it once for each text.
    if (Model.XMaximumWarningDue())
        QTimer::singleShot(0, this, [this] { Model.WarnXMaximum(Prompter); });
}

// The default picture size is the raster's current size on screen.
display::PictureSize TimingWindow::RasterPictures::ScreenSize() const {
    return {Window.TimingBox->width(), Window.TimingBox->height()};
}

// The raster is rebuilt at the requested size. A null image leaves the clipboard untouched and
// tells the user the size failed.
void TimingWindow::RasterPictures::ToClipboard(display::PictureSize size) {
    const QSize pictureSize(size.Width, size.Height);
    const QImage picture =
        MakeTimingBitmap(Window.Model.Raster(), pictureSize, Window.Model.Language);
    if (picture.isNull()) {
        Window.Prompter.Message(CautionCaption, PictureSizeMessage(pictureSize));
        return;
    }
    QGuiApplication::clipboard()->setImage(picture);
}

// Returns false without writing when the image is null; otherwise it returns whatever SavePicture
// reports.
bool TimingWindow::RasterPictures::ToFile(const std::string& fileName, display::PictureSize size) {
    const QSize pictureSize(size.Width, size.Height);
    const QImage picture =
        MakeTimingBitmap(Window.Model.Raster(), pictureSize, Window.Model.Language);
    if (picture.isNull()) {
        Window.Prompter.Message(CautionCaption, PictureSizeMessage(pictureSize));
        return false;
    }
    return SavePicture(picture, fileName, Window.FileOps, Window.Prompter);
}

}  // namespace kmx::gui
