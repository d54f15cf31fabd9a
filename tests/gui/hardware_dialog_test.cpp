// The hardware dialog as the user sees it, and the window's "Hardware" against the emulated
// hardware on a pseudo-terminal: found, measured with, and lost again.
#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>
#include <map>

#include "device/frame.h"
#include "engine/hardware_form.h"
#include "gui/app_font.h"
#include "gui/hardware_dialog.h"
#include "gui/main_window.h"
#include "support/device_on_pty.h"
#include "support/modal_script.h"

using kmx::engine::HardwareSelection;
using kmx::gui::HardwareDialog;
using kmx::testing::ModalScript;

namespace {

// A fixed folder listing: two entries under /dev, one under /dev/serial/by-id, nothing elsewhere.
// The dialog lists ttyUSB0 but not ttyS0 from /dev, as the expected port list below shows.
class OneAdapter final : public kmx::engine::DeviceFolder {
public:
    std::vector<std::string> Entries(const std::string& folder) const override {
        if (folder == "/dev") return {"ttyUSB0", "ttyS0"};
        if (folder == "/dev/serial/by-id") return {"usb-FTDI_A9X-if00-port0"};
        return {};
    }
};

// Returns the combo box's item texts in index order, without the edit text.
QStringList Items(const QComboBox* box) {
    QStringList items;
    for (int i = 0; i < box->count(); ++i) items << box->itemText(i);
    return items;
}

}  // namespace

class HardwareDialogTest : public QObject {
    Q_OBJECT
private slots:
    void hasItsControlsWithCaptionsAndNames() {
        HardwareDialog dialog(nullptr, std::make_unique<OneAdapter>());
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Hardware"));
        // Equal minimum and maximum sizes fix the dialog at 206 × 148, so it cannot be resized.
        QCOMPARE(dialog.minimumSize(), QSize(206, 148));
        QCOMPARE(dialog.maximumSize(), QSize(206, 148));
        QCOMPARE(dialog.GroupBox1->title(), QStringLiteral("Serielle Schnittstelle"));
        QVERIFY(dialog.GroupBox1->isAncestorOf(dialog.ComSelect));
        QCOMPARE(dialog.OKButton->text(), QStringLiteral("OK"));
        QVERIFY(dialog.HardSel->isEditable());
        QVERIFY(dialog.ComSelect->isEditable());
        for (QWidget* control :
             std::initializer_list<QWidget*>{dialog.HardSel, dialog.ComSelect, dialog.OKButton})
            QVERIFY2(!control->accessibleName().isEmpty(), qPrintable(control->objectName()));

        QStringList shownHard, shownPorts;
        QString shownPort;
        ModalScript script;
        // This step runs once the dialog is up. The OK click is posted with a zero timer, so it
        // happens from the dialog's loop after the step has returned.
        script.Then([&](QWidget*) {
            shownHard = Items(dialog.HardSel);
            shownPorts = Items(dialog.ComSelect);
            shownPort = dialog.ComSelect->currentText();
            QTimer::singleShot(0, dialog.OKButton, &QPushButton::click);
        });
        // Starts with item 1 and a port that is not in the list. The edit shows "COM12:" anyway,
        // and OK hands both back unchanged.
        const HardwareSelection chosen = dialog.ChooseHardware(1, "COM12:");
        QVERIFY(script.Done());
        QCOMPARE(shownHard, (QStringList{"Kalomedrix V1.0", "Simulation"}));
        QStringList ports;
        // COM1: to COM9: are always offered first, followed by the adapter's device paths.
        for (int n = 1; n <= 9; ++n) ports << QStringLiteral("COM%1:").arg(n);
        ports << "/dev/ttyUSB0"
              << "/dev/serial/by-id/usb-FTDI_A9X-if00-port0";
        QCOMPARE(shownPorts, ports);
        QCOMPARE(shownPort, QStringLiteral("COM12:"));
        QCOMPARE(chosen, (HardwareSelection{1, "COM12:"}));
    }

    void typedTextsAreGivenBackAsTypedAndTheCloseBoxIsLikeOk() {
        struct Case {
            QString hardware;
            QString port;
            bool closeBox;
            HardwareSelection expected;
        };
        // Typed hardware text that equals an item gives that item's index (the first item → 0,
        // "Simulation" → 1). Any other text gives -1. The port comes back exactly as typed, even
        // as a fragment like "/dev/ttyUSB".
        const Case cases[] = {
            {"Kalomedrix V1.0", "/dev/ttyUSB1", false, {0, "/dev/ttyUSB1"}},
            {"Kalomedrix V9", "COM1:", true, {-1, "COM1:"}},
            {"Simulation", "/dev/ttyUSB", true, {1, "/dev/ttyUSB"}},
        };
        // One dialog is reused for every case, and each ChooseHardware call starts again from item
        // 1 and "COM1:".
        HardwareDialog dialog(nullptr, std::make_unique<OneAdapter>());
        for (const auto& c : cases) {
            ModalScript script;
            script.Then([&](QWidget*) {
                // The edit text is cleared first because keyClicks appends to whatever is already
                // there.
                dialog.HardSel->lineEdit()->clear();
                QTest::keyClicks(dialog.HardSel->lineEdit(), c.hardware);
                dialog.ComSelect->lineEdit()->clear();
                QTest::keyClicks(dialog.ComSelect->lineEdit(), c.port);
                if (c.closeBox)
                    QTimer::singleShot(0, &dialog, &QDialog::close);
                else
                    QTimer::singleShot(0, dialog.OKButton, &QPushButton::click);
            });
            QCOMPARE(dialog.ChooseHardware(1, "COM1:"), c.expected);
            QVERIFY(script.Done());
        }
    }

    void theWindowFindsTheEmulatedHardwareMeasuresAndFallsBackWhenTheLineGoes() {
        kmx::hardware::DeviceOptions options;
        options.PlayMs = 20;
        kmx::testing::DeviceOnPty device(options);
        // Why() holds the reason the pseudo-terminal device could not be set up.
        QVERIFY2(device.Ok(), device.Why().c_str());

        kmx::gui::MainWindow w;
        w.show();
        auto& ws = w.GetWorkspace();
        ModalScript script;
        script
            .Then([&](QWidget* dialog) {
                QCOMPARE(dialog, static_cast<QWidget*>(w.Hardware));
                // Index 0 picks the hardware device. The port is set to the pseudo-terminal's
                // path, which is not one of the listed items.
                w.Hardware->HardSel->setCurrentIndex(0);
                w.Hardware->ComSelect->setEditText(QString::fromStdString(device.Path()));
                QTimer::singleShot(0, w.Hardware->OKButton, &QPushButton::click);
            })
            .ThenBox("Hardware Test", "Kalomedrix Hardware gefunden");
        QVERIFY(w.Button3->isEnabled());
        // Button3 opens the hardware dialog. The script's first step checks that the modal widget
        // is w.Hardware.
        QTest::mouseClick(w.Button3, Qt::LeftButton);
        QVERIFY(script.Done());
        // Failures holds any mismatch the script found in the boxes it expected.
        QVERIFY2(script.Failures.isEmpty(), qPrintable(script.Failures));
        QCOMPARE(ws.HardwareChoice, kmx::engine::HardwareDevice);
        QCOMPARE(ws.ComPort, device.Path());

        // A run on the hardware: one row of three points.
        ws.XStart = 1000000;
        // X runs from 1000000 to 3000000 in steps of 1000000, giving 3 points. Start equals stop
        // for Y, giving one row, so the run has 3 points in all.
        ws.XStep = 1000000;
        ws.XStop = 3000000;
        ws.YStart = ws.YStop = 40000;
        // The run goes to its end synchronously, so the result lists can be checked right after.
        w.StartenButClick();
        QCOMPARE(ws.MAnzWieder, 1);
        QCOMPARE(ws.ErgList[1].size(), std::size_t{3});
        const auto channels = device.Channels();
        // The device must have received exactly one start frame for the whole 3-point run.
        QVERIFY(std::count(channels.begin(), channels.end(), kmx::device::ChannelStart) == 1);

        // The emulator ends: the window says so once and goes on in simulation mode.
        ModalScript lost;
        // The expected text is built from the byte view of LineLostMessage, so the test and the
        // window use the same message.
        lost.ThenBox("Achtung", QString::fromUtf8(kmx::engine::LineLostMessage.data(),
                                                  kmx::engine::LineLostMessage.size()));
        // Stopping the emulator closes the line, which the window has to notice without any user
        // action.
        device.Stop();
        QTRY_VERIFY_WITH_TIMEOUT(lost.Done(), 5000);
        // After the box, the window switches to simulation on its own. QTRY gives the event loop
        // up to 5 s to get there.
        QTRY_COMPARE_WITH_TIMEOUT(ws.HardwareChoice, kmx::engine::SimulationMode, 5000);
        QVERIFY2(lost.Failures.isEmpty(), qPrintable(lost.Failures));
    }
};

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    // The application font is applied before the test object makes any widget.
    kmx::gui::ApplyApplicationFont(app);
    HardwareDialogTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "hardware_dialog_test.moc"
