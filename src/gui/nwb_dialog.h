#pragma once
#include <QDialog>

#include "files/nwb_form.h"

class QLabel;
class QLineEdit;
class QPushButton;

namespace kmx::gui {

// The form of "Export → NWB": the session start and who and what was measured. It copies the
// texts of files::NwbForm in and out; every rule is the form model's.
class NwbDialog final : public QDialog, public files::NwbFormHost {
    Q_OBJECT
public:
    explicit NwbDialog(QWidget* parent = nullptr);

    // Shows the form modally; true on OK.
    bool Edit(files::NwbForm& form) override;

    QLineEdit* SessionStartEdit = nullptr;
    QLabel* StartHint = nullptr;
    QLineEdit* SubjectIdEdit = nullptr;
    QLineEdit* SpeciesEdit = nullptr;
    QLineEdit* ExperimenterEdit = nullptr;
    QLineEdit* LabEdit = nullptr;
    QLineEdit* InstitutionEdit = nullptr;
    QPushButton* OKButton = nullptr;
    QPushButton* CancelButton = nullptr;
};

}  // namespace kmx::gui
