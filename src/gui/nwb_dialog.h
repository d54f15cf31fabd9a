#pragma once
#include <QDialog>

#include "files/nwb_form.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QWidget;

namespace kmx::gui {

// The form of "Export → NWB": the session start, the people and the subject. It copies the texts
// of files::NwbForm in and out; every rule is the form model's. The fields the DANDI archive
// requires are marked while they are empty, and the line below the subject says which and why.
class NwbDialog final : public QDialog, public files::NwbFormHost {
    Q_OBJECT
public:
    explicit NwbDialog(QWidget* parent = nullptr);

    // Shows the form modally; true on OK.
    bool Edit(files::NwbForm& form) override;

    QLineEdit* SessionStartEdit = nullptr;
    QLabel* StartHint = nullptr;
    QLineEdit* ExperimenterEdit = nullptr;
    QLineEdit* LabEdit = nullptr;
    QLineEdit* InstitutionEdit = nullptr;
    QLineEdit* SubjectIdEdit = nullptr;
    QComboBox* SpeciesBox = nullptr;  // the common species of the field, or any typed
    QComboBox* SexBox = nullptr;
    QLineEdit* AgeEdit = nullptr;
    QComboBox* AgeReferenceBox = nullptr;
    QLineEdit* DateOfBirthEdit = nullptr;
    QLineEdit* StrainEdit = nullptr;
    QLineEdit* GenotypeEdit = nullptr;
    QLineEdit* WeightEdit = nullptr;
    QLineEdit* SubjectDescriptionEdit = nullptr;
    QLabel* DandiHint = nullptr;
    QPushButton* OKButton = nullptr;
    QPushButton* CancelButton = nullptr;

    // The subject as the fields show it now.
    files::NwbSubject ShownSubject() const;

private:
    // The marks and the line of the DANDI archive's required fields, after every change.
    void ShowDandiState();
    void Mark(QWidget* field, bool missing);
};

}  // namespace kmx::gui
