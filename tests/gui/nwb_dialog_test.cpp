// The form of "Export → NWB": its fields reach the form model both ways, OK and Cancel; a species
// from the list is its Latin name; the fields DANDI requires are marked while empty; the fields
// are remembered between sessions.
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

#include "gui/nwb_dialog.h"
#include "gui/nwb_form_store.h"
#include "support/modal_script.h"

using kmx::files::NwbForm;
using kmx::gui::NwbDialog;
using kmx::testing::ModalScript;

// Qt Test fixture whose private slots run as test cases under QTest::qExec in main. main first
// points QSettings at a temporary folder, so the save and load test writes no user settings.
class NwbDialogTest : public QObject {
    Q_OBJECT
private slots:
    // Opens the dialog modally twice on one NwbForm. The first run fills the fields and presses
    // OK, so the form must take the typed values. The second run edits a field and presses Cancel,
    // so the form must keep what OK left in it.
    void fieldsGoInAndOutAndCancelKeepsTheForm() {
        NwbDialog dialog;
        QCOMPARE(dialog.windowTitle(), QStringLiteral("NWB-Export"));
        NwbForm form;
        // Setting ProposedStart along with SessionStart is what makes StartHint show the
        // "Vorschlag: ..." text that is read back below.
        form.ProposedStart = form.SessionStart = "2024-03-01T09:30:00+00:00";
        form.Lab = "Hörlabor";
        form.Subject.Sex = "F";
        form.Subject.Species = "Tyto alba";
        QStringList shown;
        // The step given to Then must do all reading and clicking, because Edit does not return
        // until the dialog has closed.
        ModalScript script;
        script.Then([&](QWidget*) {
            // These values are read before any edit, so they show what Edit loaded. The sex code
            // "F" appears as "weiblich (F)", and a species that is not picked from the list
            // appears as it was typed.
            shown << dialog.SessionStartEdit->text() << dialog.LabEdit->text()
                  << dialog.StartHint->text() << dialog.SexBox->currentText()
                  << dialog.SpeciesBox->currentText();
            dialog.SubjectIdEdit->setText(QStringLiteral("R3"));
            dialog.ExperimenterEdit->setText(QStringLiteral("A. Schmidt"));
            dialog.InstitutionEdit->setText(QStringLiteral("Uni"));
            dialog.SessionStartEdit->setText(QStringLiteral("2024-03-01T10:00Z"));
            dialog.AgeEdit->setText(QStringLiteral("P90D"));
            // Index 1 of the age reference list ends up in the form as "gestational", as checked
            // after Edit returns.
            dialog.AgeReferenceBox->setCurrentIndex(1);
            dialog.WeightEdit->setText(QStringLiteral("0.06 kg"));
            // Chosen from the list: the Latin name.
            const int gerbil = dialog.SpeciesBox->findData(QStringLiteral("Meriones unguiculatus"));
            QVERIFY(gerbil > 0);
            QVERIFY(dialog.SpeciesBox->itemText(gerbil).startsWith("Meriones unguiculatus ("));
            dialog.SpeciesBox->setCurrentIndex(gerbil);
            // setCurrentIndex does not emit activated, which is the signal for a user's pick.
            // Emitting it here makes the dialog handle the change as a choice from the list.
            emit dialog.SpeciesBox->activated(gerbil);
            // The zero timer delays the click until this step has returned, so the dialog's own
            // modal loop processes the press.
            QTimer::singleShot(0, dialog.OKButton, &QPushButton::click);
        });
        QVERIFY(dialog.Edit(form));
        // The extra parentheses keep the braced list a single macro argument to QCOMPARE.
        QCOMPARE(shown, (QStringList{"2024-03-01T09:30:00+00:00", "Hörlabor",
                                     "Vorschlag: Änderungszeit der Parameterdatei", "weiblich (F)",
                                     "Tyto alba"}));
        QCOMPARE(form.SessionStart, std::string("2024-03-01T10:00Z"));
        QCOMPARE(form.Subject.SubjectId, std::string("R3"));
        QCOMPARE(form.Subject.Species, std::string("Meriones unguiculatus"));
        // Sex was left at its loaded value, and Lab was not touched, so both come back unchanged
        // through the round trip, umlaut included.
        QCOMPARE(form.Subject.Sex, std::string("F"));
        QCOMPARE(form.Subject.Age, std::string("P90D"));
        QCOMPARE(form.Subject.AgeReference, std::string("gestational"));
        QCOMPARE(form.Subject.Weight, std::string("0.06 kg"));
        QCOMPARE(form.Experimenter, std::string("A. Schmidt"));
        QCOMPARE(form.Lab, std::string("Hörlabor"));
        QCOMPARE(form.Institution, std::string("Uni"));
        // Every line edit placed directly on the dialog, or whose name ends in "Edit", must have
        // an accessible name. Each combo box must have one too. A failure prints the widget's
        // object name.
        for (QLineEdit* edit : dialog.findChildren<QLineEdit*>())
            if (edit->parent() == &dialog || edit->objectName().endsWith("Edit"))
                QVERIFY2(!edit->accessibleName().isEmpty(), qPrintable(edit->objectName()));
        for (QComboBox* box : dialog.findChildren<QComboBox*>())
            QVERIFY2(!box->accessibleName().isEmpty(), qPrintable(box->objectName()));

        // This is a fresh script for the second Edit call. The first script's Failures are checked
        // together with this one's at the end.
        ModalScript cancel;
        cancel.Then([&](QWidget*) {
            dialog.LabEdit->setText(QStringLiteral("anders"));
            QTimer::singleShot(0, dialog.CancelButton, &QPushButton::click);
        });
        // Edit returns false on Cancel, and form.Lab must not take "anders".
        QVERIFY(!dialog.Edit(form));
        QCOMPARE(form.Lab, std::string("Hörlabor"));
        // A failed check inside a lambda only returns from the lambda, so the scripts' Failures
        // lists must also be empty for the test to pass.
        QVERIFY(script.Failures.isEmpty() && cancel.Failures.isEmpty());
    }

    // With only a subject id set, DandiHint lists the missing fields and SexBox carries the
    // "needed" description. After sex, species and date of birth are filled in, the hint reads
    // ready and the description is gone.
    void theFieldsDandiRequiresAreMarkedWhileEmpty() {
        NwbDialog dialog;
        NwbForm form;
        form.Subject.SubjectId = "M1";
        QString before, after;
        QString sexDescription;
        ModalScript script;
        script.Then([&](QWidget*) {
            before = dialog.DandiHint->text();
            sexDescription = dialog.SexBox->accessibleDescription();
            dialog.SexBox->setCurrentIndex(dialog.SexBox->findData(QStringLiteral("M")));
            // setEditText types into the editable combo without choosing an item, and a species
            // entered this way still counts.
            dialog.SpeciesBox->setEditText(QStringLiteral("Mus musculus"));
            // A date of birth satisfies the "Alter oder Geburtsdatum" entry without any age being
            // given.
            dialog.DateOfBirthEdit->setText(QStringLiteral("2024-01-15"));
            after = dialog.DandiHint->text();
            QVERIFY(dialog.SexBox->accessibleDescription().isEmpty());
            QTimer::singleShot(0, dialog.CancelButton, &QPushButton::click);
        });
        QVERIFY(!dialog.Edit(form));
        // startsWith is used because more text may follow the list of missing fields.
        QVERIFY2(before.startsWith("Für das DANDI-Archiv fehlt noch: Geschlecht, Alter oder "
                                   "Geburtsdatum, Spezies."),
                 qPrintable(before));
        QCOMPARE(sexDescription, QStringLiteral("Für das DANDI-Archiv nötig"));
        QCOMPARE(after, QStringLiteral("Bereit für das DANDI-Archiv."));
        QVERIFY(script.Failures.isEmpty());
    }

    // Saves a form and loads it into a fresh NwbForm. The experimenter and the whole Subject come
    // back equal, while SessionStart is not kept and loads empty.
    void theFieldsAreRememberedBetweenSessions() {
        NwbForm saved;
        saved.Experimenter = "A. Schmidt";
        saved.Subject.Species = "Felis catus";
        saved.Subject.Age = "P2Y";
        saved.SessionStart = "2024-03-01T10:00Z";  // proposed afresh every time
        kmx::gui::SaveNwbForm(saved);
        NwbForm loaded;
        kmx::gui::LoadNwbForm(loaded);
        QCOMPARE(loaded.Experimenter, saved.Experimenter);
        QVERIFY(loaded.Subject == saved.Subject);
        QVERIFY(loaded.SessionStart.empty());
    }
};

// A hand-written main replaces QTEST_MAIN so that the settings path can be redirected before any
// test runs.
int main(int argc, char** argv) {
    QApplication app(argc, argv);
    // The settings go to a folder of the test's own, never the user's.
    QTemporaryDir config;
    // Without a usable temporary folder the settings would go to the user's real location, so the
    // run stops with exit code 2.
    if (!config.isValid()) return 2;
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, config.path());
    NwbDialogTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "nwb_dialog_test.moc"
