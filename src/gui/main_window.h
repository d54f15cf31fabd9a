#pragma once
#include <QMainWindow>

#include <memory>

#include "device/device_link.h"
#include "engine/workspace.h"
#include "gui/port_receiver.h"
#include "gui/qt_prompts.h"
#include "platform/monotonic_clock.h"
#include "platform/posix_serial_port.h"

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
    QPushButton* StartenBut = nullptr;

    void ResetToDefaults();
    // "Starten": the whole measurement; returns when it has ended or was stopped.
    void StartenButClick();
    void UpdateDurationEstimate();
    // At start-up: offers the points of an unfinished run from its journal (main_window_journal).
    void OfferRunRecovery(const std::string& journalPath = "kalomedrix-messung.journal");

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
    // The device link: the port is closed (simulation) until the hardware test opens it.
    platform::PosixSerialPort Port;
    platform::MonotonicClock Clock;
    device::DeviceLink Link{Port, Clock, Ws.Events};
    // Decodes what the hardware sends while no run is under way (hooked after a successful
    // hardware test; a run does its own reading).
    PortReceiver Receiver{Port, Link};
    bool Syncing = false;
};

}  // namespace kmx::gui
