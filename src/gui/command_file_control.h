#pragma once
// Command-file control in the window: "Dateisteuerung" runs DateiTimer (100 ms) exactly while it
// is ticked, whoever ticks it (the user, a loaded file, or a tick itself); each timer event runs
// one tick of core's DateiTimerTimer with the tick's texts in status panel 1.

#include <QObject>
#include <functional>

#include "control/activity.h"
#include "control/command_file.h"
#include "engine/workspace.h"
#include "platform/posix_command_file.h"

class QCheckBox;
class QLabel;
class QTimer;

namespace kmx::gui {

class CommandFileControl final : public QObject, private control::CommandFileHost {
    Q_OBJECT
public:
    // starten runs "Starten" as the button does (the tick calls it for "STARTMESSUNG");
    // showWorkspace brings the window's controls, duration label and plot up to the workspace.
    CommandFileControl(QCheckBox* dateiBox, QLabel* status1, engine::Workspace& ws, Prompts& ask,
                       control::Activity& busy, std::function<void()> starten,
                       std::function<void()> showWorkspace, QObject* parent = nullptr);

    QTimer* DateiTimer() const { return Timer; }
    // DateiTimerTimer: one tick (nothing while a tick or a run is under way).
    control::TickOutcome Tick();

private:
    void ShowState(const Text& text) override;
    void SetDateiBox(bool ticked) override;
    void ShowWorkspace() override;
    void Starten() override;

    QCheckBox* DateiBox;
    QLabel* Status1;
    engine::Workspace& Ws;
    Prompts& Ask;
    control::Activity& Busy;
    std::function<void()> RunStarten;
    std::function<void()> SyncWindow;
    platform::PosixCommandFileSystem Files;
    QTimer* Timer;
};

}  // namespace kmx::gui
