#pragma once
// Drives the modal windows a command opens, one step per window in the order they appear: each
// active modal window not met before is handed to the next step (a window that becomes active
// again when a box over it closes is not handed on twice). Steps act through queued calls (a click
// queued with QTimer::singleShot), so a box that a step's click opens is met by the next step.
// Windows that appear after the last step (the stop box of a run) are left alone.

#include <QApplication>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QWidget>
#include <deque>
#include <functional>
#include <vector>

namespace kmx::testing {

class ModalScript {
public:
    using Step = std::function<void(QWidget*)>;

    ModalScript() {
        Poll.setInterval(5);
        QObject::connect(&Poll, &QTimer::timeout, [this] { Tick(); });
        Poll.start();
    }

    ModalScript& Then(Step step) {
        Steps.push_back(std::move(step));
        return *this;
    }
    // A message box with that caption and text, answered with the button.
    ModalScript& ThenBox(QString caption, QString text,
                         QMessageBox::StandardButton answer = QMessageBox::Ok) {
        return Then([caption, text, answer, this](QWidget* w) {
            auto* box = qobject_cast<QMessageBox*>(w);
            if (!box) {
                Failures += "expected a message box \"" + text + "\"; ";
                return;
            }
            if (box->windowTitle() != caption || box->text() != text)
                Failures += "box \"" + box->windowTitle() + ": " + box->text() + "\"; ";
            if (QAbstractButton* button = box->button(answer))
                QTimer::singleShot(0, button, &QAbstractButton::click);
        });
    }

    bool Done() const { return Steps.empty(); }
    // What did not match; empty when every window was the one expected.
    QString Failures;

private:
    void Tick() {
        QWidget* active = QApplication::activeModalWidget();
        if (!active || Steps.empty()) return;
        for (const auto& seen : Seen)
            if (seen == active) return;
        Seen.emplace_back(active);
        Step step = std::move(Steps.front());
        Steps.pop_front();
        step(active);
    }

    QTimer Poll;
    std::vector<QPointer<QWidget>> Seen;
    std::deque<Step> Steps;
};

}  // namespace kmx::testing
