// The idle receiver on a real serial port (a pseudo-terminal against the emulated hardware):
// bytes are decoded when the port becomes readable, with no timer running.
#include <QCoreApplication>
#include <QtTest>
#include <memory>

#include "device/frame.h"
#include "engine/workspace.h"
#include "gui/port_receiver.h"
#include "platform/monotonic_clock.h"
#include "platform/posix_serial_port.h"
#include "support/device_on_pty.h"

using namespace kmx;

class PortReceiverTest : public QObject {
    Q_OBJECT
private slots:
    void decodesWhatArrivesWhileIdle() {
        testing::DeviceOnPty device;
        QVERIFY2(device.Ok(), device.Why().c_str());
        auto ws = std::make_unique<engine::Workspace>();
        platform::PosixSerialPort port;
        platform::MonotonicClock clock;
        device::DeviceLink link(port, clock, ws->Events);
        gui::PortReceiver receiver(port, link);

        receiver.Watch();  // closed port: nothing to watch
        QVERIFY(!receiver.Watching());
        QVERIFY(port.Open(device.Path()));
        port.SetBaudRate(38400);
        receiver.Watch();
        QVERIFY(receiver.Watching());

        link.SendCommand(device::ChannelIdentify, 0);
        link.SendCommand(device::ChannelStop, 0);
        QTRY_COMPARE_WITH_TIMEOUT(link.CountEvents(device::ChannelIdentifyAnswer), 1, 5000);
        QTRY_COMPARE_WITH_TIMEOUT(link.CountEvents(device::ChannelAck), 1, 5000);

        // The emulator goes away: the line is lost and the receiver lets go of it.
        device.Stop();
        QTRY_VERIFY_WITH_TIMEOUT(!receiver.Watching(), 5000);
    }
};

QTEST_GUILESS_MAIN(PortReceiverTest)
#include "port_receiver_test.moc"
