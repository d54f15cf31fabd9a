#include "gui/nwb_dialog.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "gui/translation.h"

namespace kmx::gui {

namespace {

QLineEdit* Field(QFormLayout* form, QWidget* parent, const char* name, TextSource label) {
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(QString::fromUtf8(name));
    edit->setMinimumWidth(260);
    auto* caption = new QLabel(Tr(label), parent);
    caption->setBuddy(edit);
    // The label says what the field holds; the field's text stays its value.
    edit->setAccessibleName(caption->text().chopped(caption->text().endsWith(':') ? 1 : 0));
    form->addRow(caption, edit);
    return edit;
}

}  // namespace

NwbDialog::NwbDialog(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("NwbExport"));
    setWindowTitle(Tr(files::NwbFormCaption));
    auto* column = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    column->addLayout(form);
    SessionStartEdit = Field(form, this, "SessionStartEdit", files::NwbSessionStartLabel);
    StartHint = new QLabel(this);
    StartHint->setObjectName(QStringLiteral("StartHint"));
    form->addRow(QString(), StartHint);
    SubjectIdEdit = Field(form, this, "SubjectIdEdit", files::NwbSubjectIdLabel);
    SpeciesEdit = Field(form, this, "SpeciesEdit", files::NwbSpeciesLabel);
    ExperimenterEdit = Field(form, this, "ExperimenterEdit", files::NwbExperimenterLabel);
    LabEdit = Field(form, this, "LabEdit", files::NwbLabLabel);
    InstitutionEdit = Field(form, this, "InstitutionEdit", files::NwbInstitutionLabel);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    OKButton = buttons->button(QDialogButtonBox::Ok);
    OKButton->setObjectName(QStringLiteral("OKButton"));
    CancelButton = buttons->button(QDialogButtonBox::Cancel);
    CancelButton->setObjectName(QStringLiteral("CancelButton"));
    column->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

bool NwbDialog::Edit(files::NwbForm& form) {
    const auto in = [](QLineEdit* edit, const std::string& text) {
        edit->setText(QString::fromStdString(text));
    };
    in(SessionStartEdit, form.SessionStart);
    StartHint->setText(Tr(form.StartHint()));
    in(SubjectIdEdit, form.SubjectId);
    in(SpeciesEdit, form.Species);
    in(ExperimenterEdit, form.Experimenter);
    in(LabEdit, form.Lab);
    in(InstitutionEdit, form.Institution);
    SessionStartEdit->setFocus();
    if (exec() != QDialog::Accepted) return false;
    const auto out = [](QLineEdit* edit) { return edit->text().toStdString(); };
    form.SessionStart = out(SessionStartEdit);
    form.SubjectId = out(SubjectIdEdit);
    form.Species = out(SpeciesEdit);
    form.Experimenter = out(ExperimenterEdit);
    form.Lab = out(LabEdit);
    form.Institution = out(InstitutionEdit);
    return true;
}

}  // namespace kmx::gui
