// The form of "Export → NWB": its fields reach the form model both ways, OK and Cancel.
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

#include "gui/nwb_dialog.h"
#include "support/modal_script.h"

using kmx::files::NwbForm;
using kmx::gui::NwbDialog;
using kmx::testing::ModalScript;

class NwbDialogTest : public QObject {
    Q_OBJECT
private slots:
    void fieldsGoInAndOutAndCancelKeepsTheForm() {
        NwbDialog dialog;
        QCOMPARE(dialog.windowTitle(), QStringLiteral("NWB-Export"));
        NwbForm form;
        form.ProposedStart = form.SessionStart = "2024-03-01T09:30:00+00:00";
        form.Lab = "Hörlabor";
        QStringList shown;
        ModalScript script;
        script.Then([&](QWidget*) {
            shown << dialog.SessionStartEdit->text() << dialog.LabEdit->text()
                  << dialog.StartHint->text();
            dialog.SubjectIdEdit->setText(QStringLiteral("R3"));
            dialog.SpeciesEdit->setText(QStringLiteral("Meriones unguiculatus"));
            dialog.ExperimenterEdit->setText(QStringLiteral("A. Schmidt"));
            dialog.InstitutionEdit->setText(QStringLiteral("Uni"));
            dialog.SessionStartEdit->setText(QStringLiteral("2024-03-01T10:00Z"));
            QTimer::singleShot(0, dialog.OKButton, &QPushButton::click);
        });
        QVERIFY(dialog.Edit(form));
        QCOMPARE(shown, (QStringList{"2024-03-01T09:30:00+00:00", "Hörlabor",
                                     "Vorschlag: Änderungszeit der Parameterdatei"}));
        QCOMPARE(form.SessionStart, std::string("2024-03-01T10:00Z"));
        QCOMPARE(form.SubjectId, std::string("R3"));
        QCOMPARE(form.Species, std::string("Meriones unguiculatus"));
        QCOMPARE(form.Experimenter, std::string("A. Schmidt"));
        QCOMPARE(form.Lab, std::string("Hörlabor"));
        QCOMPARE(form.Institution, std::string("Uni"));
        for (QLineEdit* edit : dialog.findChildren<QLineEdit*>())
            QVERIFY2(!edit->accessibleName().isEmpty(), qPrintable(edit->objectName()));

        ModalScript cancel;
        cancel.Then([&](QWidget*) {
            dialog.LabEdit->setText(QStringLiteral("anders"));
            QTimer::singleShot(0, dialog.CancelButton, &QPushButton::click);
        });
        QVERIFY(!dialog.Edit(form));
        QCOMPARE(form.Lab, std::string("Hörlabor"));
        QVERIFY(script.Failures.isEmpty() && cancel.Failures.isEmpty());
    }
};

QTEST_MAIN(NwbDialogTest)
#include "nwb_dialog_test.moc"
