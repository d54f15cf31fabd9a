/*
 * Links core's command-file tick to the window. A QTimer runs while the "Dateisteuerung" box is
 * ticked, and each timeout calls control::DateiTimerTimer with the workspace, prompts, this object
 * as host, the file system and the activity flag. The host callbacks send status texts, box
 * changes, window refreshes and starts back to the widgets and to the functions given at
 * construction.
 */
#include "gui/command_file_control.h"

#include <QCheckBox>
#include <QLabel>
#include <QTimer>

#include "gui/translation.h"

namespace kmx::gui {

CommandFileControl::CommandFileControl(QCheckBox* dateiBox, QLabel* status1, engine::Workspace& ws,
                                       Prompts& ask, control::Activity& busy,
                                       std::function<void()> starten,
                                       std::function<void()> showWorkspace, QObject* parent)
    : QObject(parent),
      DateiBox(dateiBox),
      Status1(status1),
      Ws(ws),
      Ask(ask),
      Busy(busy),
      RunStarten(std::move(starten)),
      SyncWindow(std::move(showWorkspace)),
      Timer(new QTimer(this)) {
    Timer->setObjectName(QStringLiteral("DateiTimer"));
    Timer->setInterval(control::DateiTimerIntervalMs);
    connect(Timer, &QTimer::timeout, this, &CommandFileControl::Tick);
    // DateiBoxClick, bound to the box's state: a tick unticks and reticks the box itself.
    connect(DateiBox, &QCheckBox::toggled, this, [this](bool on) {
        Ws.DateiBox = on;
        if (on)
            Timer->start();
        else
            Timer->stop();
    });
    // toggled fires only on a change, so a box that is already ticked at construction must start
    // the timer here.
    if (DateiBox->isChecked()) Timer->start();
}

control::TickOutcome CommandFileControl::Tick() {
    control::TickContext tick{Ws, Ask, *this, Files, Busy};
    return control::DateiTimerTimer(tick);
}

void CommandFileControl::ShowState(const Text& text) {
    Status1->setText(Tr(text));
    // repaint draws the text at once instead of waiting for the event loop, so it is visible while
    // the tick is still running.
    Status1->repaint();
}

void CommandFileControl::SetDateiBox(bool ticked) {
    DateiBox->setChecked(ticked);
}

void CommandFileControl::ShowWorkspace() {
    SyncWindow();
}

void CommandFileControl::Starten() {
    RunStarten();
}

}  // namespace kmx::gui
