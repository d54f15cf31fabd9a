#pragma once
// The idle program's receiver: whatever the hardware sends between runs is decoded into the event
// buffer as soon as the port becomes readable, instead of by a 1 ms timer, so an idle program
// uses no CPU. The descriptor changes with every open of the port: Watch() again after the
// hardware test, Unwatch() before it.

#include <QObject>
#include <QSocketNotifier>
#include <memory>

#include "device/device_link.h"
#include "device/serial_port.h"

namespace kmx::gui {

class PortReceiver : public QObject {
    Q_OBJECT
public:
    PortReceiver(device::SerialPort& port, device::DeviceLink& link, QObject* parent = nullptr);

    // Hooks the port's present descriptor into the event loop (nothing while the port is closed).
    void Watch();
    void Unwatch();
    bool Watching() const { return Notifier != nullptr; }

signals:
    // The line of the watched port has gone (adapter pulled out, device ended); the receiver has
    // let go of it. Raised once per loss.
    void LineLost();

private:
    void SerTimerTimer();

    device::SerialPort& Port;
    device::DeviceLink& Link;
    std::unique_ptr<QSocketNotifier> Notifier;
};

}  // namespace kmx::gui
