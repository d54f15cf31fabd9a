#pragma once
#include <QMainWindow>

#include "engine/workspace.h"
#include "gui/qt_prompts.h"

class QAction;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;
class QWidget;

namespace kmx::gui {

// TMainForm: the program's only top-level window and the owner of the Workspace. Handlers take
// the input, call core and repaint.
class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    explicit MainWindow(QWidget* parent = nullptr);

    engine::Workspace& GetWorkspace() { return Ws; }

    // The controls other parts of the program and the tests address by name.
    QLineEdit* WiederholEdit = nullptr;
    QLabel* Label24 = nullptr;  // duration estimate beside "ca. Dau.: "
    QCheckBox* OnlineShow = nullptr;
    QCheckBox* CalibUse = nullptr;
    QCheckBox* ZufallBox = nullptr;
    QCheckBox* LogStimulusBox = nullptr;
    QCheckBox* DateiBox = nullptr;
    QToolButton* DisBalk = nullptr;
    QToolButton* DisCol = nullptr;
    QToolButton* DisTab = nullptr;
    QLineEdit* KomEdit = nullptr;
    QWidget* Panel2 = nullptr;  // the comment strip below the plot
    QWidget* PaintBox = nullptr;
    QLabel* StatusPanel0 = nullptr;
    QLabel* StatusPanel1 = nullptr;

    void ResetToDefaults();
    void UpdateDurationEstimate();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void BuildMenus();
    void BuildToolBar();
    QWidget* BuildLeftPanel();
    QWidget* BuildPlotArea();
    void SyncControlsFromWorkspace();

    void WiederholEditChange(const QString& text);
    void DisColClick();
    void Panel2Resize();
    void Info1Click();

    engine::Workspace Ws;
    QtPrompts Prompter{this};
    bool Syncing = false;
};

}  // namespace kmx::gui
