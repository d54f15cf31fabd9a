#include "gui/port_receiver.h"

namespace kmx::gui {

PortReceiver::PortReceiver(device::SerialPort& port, device::DeviceLink& link, QObject* parent)
    : QObject(parent), Port(port), Link(link) {}

void PortReceiver::Watch() {
    Unwatch();
    const int fd = Port.Descriptor();
    if (fd < 0) return;
    Notifier = std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Read);
    connect(Notifier.get(), &QSocketNotifier::activated, this, &PortReceiver::SerTimerTimer);
}

void PortReceiver::Unwatch() {
    if (!Notifier) return;
    // Unwatch may be called from the notifier's own signal: the notifier goes when that is done.
    Notifier->setEnabled(false);
    Notifier.release()->deleteLater();
}

void PortReceiver::SerTimerTimer() {
    Link.SerTimerTimer();
    // A line that went away (adapter pulled) stays readable for ever: stop watching it.
    if (Port.LineLost() || !Port.IsOpen()) {
        Unwatch();
        if (Port.LineLost()) emit LineLost();
    }
}

}  // namespace kmx::gui
