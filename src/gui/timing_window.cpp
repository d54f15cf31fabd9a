#include "gui/timing_window.h"

#include <QClipboard>
#include <QFrame>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include "gui/picture.h"
#include "gui/qt_canvas.h"
#include "gui/translation.h"

namespace kmx::gui {

namespace {

constexpr int kPanelHeight = 57;
constexpr int kBorder = 5;

// TimingBox: the raster on white, drawn by the form.
class RasterBox final : public QWidget {
public:
    RasterBox(QWidget* parent, const display::TimingForm& form, std::function<void()> painted)
        : QWidget(parent), Form(form), Painted(std::move(painted)) {
        setAutoFillBackground(true);
        QPalette pal = palette();
        pal.setColor(QPalette::Window, Qt::white);
        setPalette(pal);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        {
            QPainter painter(this);
            QtCanvas canvas(painter, PictureFont());
            Form.Draw(canvas, width(), height());
        }
        Painted();
    }

private:
    const display::TimingForm& Form;
    std::function<void()> Painted;
};

QPushButton* Button(QWidget* parent, const QString& name, const QString& caption) {
    auto* button = new QPushButton(caption, parent);
    button->setObjectName(name);
    button->setAccessibleName(caption);
    button->setAutoDefault(false);
    return button;
}

}  // namespace

TimingWindow::TimingWindow(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("Timing"));
    setWindowTitle(Tr(KMX_TR("TimingWindow", "Timing")));
    // The raster's title and time unit in the window's language (its pictures too).
    Model.Language = [](const Text& text) { return TrUtf8(text); };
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
    grid->addLayout(titleRow, 0, 0, 1, 6);

    auto* xMaxLabel = new QLabel(QStringLiteral("X-&Maximum"), panel);
    XMax = new QLineEdit(panel);
    XMax->setObjectName(QStringLiteral("XMax"));
    XMax->setAccessibleName(QStringLiteral("X-Maximum"));
    XMax->setFixedWidth(80);
    xMaxLabel->setBuddy(XMax);
    XMax->installEventFilter(this);
    connect(XMax, &QLineEdit::textEdited, this,
            [this](const QString& text) { Model.XMax = text.toStdString(); });
    DelErg = Button(panel, QStringLiteral("DelErg"), Tr(KMX_TR("TimingWindow", "Löschen")));
    ToFile = Button(panel, QStringLiteral("ToFile"), QStringLiteral("To File"));
    Button1 = Button(panel, QStringLiteral("Button1"), QStringLiteral("To ClipBrd"));
    grid->addWidget(xMaxLabel, 1, 0);
    grid->addWidget(XMax, 1, 1);
    grid->setColumnStretch(2, 1);
    grid->addWidget(DelErg, 1, 3);
    grid->addWidget(ToFile, 1, 4);
    grid->addWidget(Button1, 1, 5);
    column->addWidget(panel);

    connect(DelErg, &QPushButton::clicked, this, &TimingWindow::DelErgClick);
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
    TimingBox = new RasterBox(frame, Model, [this] { TimingBoxPainted(); });
    TimingBox->setObjectName(QStringLiteral("TimingBox"));
    TimingBox->setAccessibleName(Tr(KMX_TR("TimingWindow", "Zeitliche Darstellung")));
    frameLayout->addWidget(TimingBox);
    column->addWidget(frame, 1);
}

bool TimingWindow::ShowPoint(const std::string& caption, std::vector<std::string> responses) {
    Model.ShowPoint(caption, std::move(responses));
    FreqLabel->setText(QString::fromStdString(Model.FreqLabel));
    XMax->setText(QString::fromStdString(Model.XMax));
    resize(display::TimingWindowWidth, Model.WindowHeight());
    RepaintRaster();
    XMax->setFocus();
    exec();
    return Model.Deleted;
}

bool TimingWindow::eventFilter(QObject* watched, QEvent* event) {
    // XMaxKeyPress: Enter redraws the raster with the edited maximum and goes no further (it
    // would otherwise close the window as its default key).
    if (watched == XMax && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) &&
            display::TimingForm::XMaxKeyPress('\r')) {
            Model.XMax = XMax->text().toStdString();
            RepaintRaster();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TimingWindow::DelErgClick() {
    if (!Model.DelErgClick(Prompter)) return;
    XMax->setText(QString::fromStdString(Model.XMax));
    RepaintRaster();
}

void TimingWindow::RepaintRaster() {
    TimingBox->update();
}

void TimingWindow::TimingBoxPainted() {
    // The warning about the X maximum is raised after the paint, not inside it: its box closing
    // repaints the raster, and the form shows it once for each text.
    if (Model.XMaximumWarningDue())
        QTimer::singleShot(0, this, [this] { Model.WarnXMaximum(Prompter); });
}

display::PictureSize TimingWindow::RasterPictures::ScreenSize() const {
    return {Window.TimingBox->width(), Window.TimingBox->height()};
}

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
