#pragma once
#include <QDialog>
#include <string>
#include <vector>

#include "display/picture_commands.h"
#include "display/timing_form.h"
#include "gui/qt_desktop.h"
#include "gui/qt_prompts.h"
#include "platform/posix_file_ops.h"

class QLabel;
class QLineEdit;
class QPushButton;

namespace kmx::gui {

// TTiming ("Timing"): the spike raster of one point, shown modally for each click on the plot.
class TimingWindow final : public QDialog, public display::TimingViewer {
    Q_OBJECT
public:
    explicit TimingWindow(QWidget* parent = nullptr);

    // ShowPoint: takes the point's caption and responses, shows the window modally and gives
    // back whether the user deleted the spikes ("Löschen").
    // A recorded run's signal is drawn behind the spikes, its threshold line dragged with the
    // mouse, and "Alle neu zählen" counts the whole run again with it.
    bool ShowPoint(const std::string& caption, std::vector<std::string> responses,
                   display::PointSignalView signal = {}) override;
    // ShowPoint without its modal loop: the controls and the raster take the point.
    void Prepare(const std::string& caption, std::vector<std::string> responses,
                 display::PointSignalView signal = {});

    const display::TimingForm& Form() const { return Model; }
    display::TimingForm& Form() { return Model; }

    QLabel* FreqLabel = nullptr;
    QLineEdit* XMax = nullptr;
    QPushButton* DelErg = nullptr;
    QPushButton* ToFile = nullptr;
    QPushButton* Button1 = nullptr;  // "To ClipBrd"
    // Shown for a recorded run only: the threshold the line stands at, and the recount.
    QLabel* ThresholdLabel = nullptr;
    QPushButton* NeuZaehlen = nullptr;  // "Alle neu zählen"
    QWidget* TimingBox = nullptr;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The raster's pictures: drawn anew at the size the user types.
    class RasterPictures final : public display::PictureOutput {
    public:
        explicit RasterPictures(TimingWindow& window) : Window(window) {}
        display::PictureSize ScreenSize() const override;
        void ToClipboard(display::PictureSize size) override;
        bool ToFile(const std::string& fileName, display::PictureSize size) override;

    private:
        TimingWindow& Window;
    };

    void DelErgClick();
    void RecountAllClick();
    void ShowThreshold();
    void RepaintRaster();
    void TimingBoxPainted();

    display::TimingForm Model;
    QtPrompts Prompter{this};
    QtDesktop Files{this};
    platform::PosixFileOps FileOps;
    RasterPictures Pictures{*this};
};

}  // namespace kmx::gui
