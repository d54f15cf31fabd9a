/*
 * Builds the NWB export form as one column: the session fields, a group box for the subject, and
 * OK and Cancel. Edit copies a files::NwbForm into the widgets, runs the dialog modally, and on OK
 * copies the texts back, reading the subject through ShownSubject. Each change to the subject ID,
 * species, sex, age or date of birth calls ShowDandiState. ShowDandiState asks the model which
 * DANDI fields are missing, marks those fields and sets the hint line. The species and sex lists
 * show translated lines but carry the stored value, the Latin name or the code, as item data.
 */
#include "gui/nwb_dialog.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <QPushButton>
#include <QVBoxLayout>

#include "gui/translation.h"

namespace kmx::gui {

namespace {

// The label says what the field holds; the field's text stays its value.
void Row(QFormLayout* form, QWidget* field, TextSource label) {
    // The caption takes the field's parent, so it lives and dies with the field's container.
    auto* caption = new QLabel(Tr(label), field->parentWidget());
    caption->setBuddy(field);
    const QString name = caption->text();
    // A caption ending in ':' gives the accessible name without that colon, so screen readers
    // don't read the punctuation.
    field->setAccessibleName(name.endsWith(':') ? name.chopped(1) : name);
    form->addRow(caption, field);
}

// Creates a line edit with the given object name and a minimum width of 260, and adds it as a
// labelled row of `form`.
QLineEdit* Field(QFormLayout* form, QWidget* parent, const char* name, TextSource label) {
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(QString::fromUtf8(name));
    edit->setMinimumWidth(260);
    Row(form, edit, label);
    return edit;
}

// Like Field, but for a combo box and without the minimum width.
QComboBox* Box(QFormLayout* form, QWidget* parent, const char* name, TextSource label) {
    auto* box = new QComboBox(parent);
    box->setObjectName(QString::fromUtf8(name));
    Row(form, box, label);
    return box;
}

QString Q(const std::string& text) {
    return QString::fromStdString(text);
}

// The item whose data is `value` (a code, a Latin name); -1 when none.
int ItemOf(const QComboBox* box, const std::string& value) {
    return box->findData(Q(value));
}

}  // namespace

// The rows appear in the order of the calls below, so moving a call moves its row in the form.
NwbDialog::NwbDialog(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("NwbExport"));
    setWindowTitle(Tr(files::NwbFormCaption));
    auto* column = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    column->addLayout(form);
    SessionStartEdit = Field(form, this, "SessionStartEdit", files::NwbSessionStartLabel);
    StartHint = new QLabel(this);
    StartHint->setObjectName(QStringLiteral("StartHint"));
    // The start hint sits on a row of its own with an empty caption, right under the session
    // start.
    form->addRow(QString(), StartHint);
    ExperimenterEdit = Field(form, this, "ExperimenterEdit", files::NwbExperimenterLabel);
    LabEdit = Field(form, this, "LabEdit", files::NwbLabLabel);
    InstitutionEdit = Field(form, this, "InstitutionEdit", files::NwbInstitutionLabel);

    auto* subjectBox = new QGroupBox(Tr(files::NwbSubjectCaption), this);
    subjectBox->setObjectName(QStringLiteral("SubjectBox"));
    auto* subject = new QFormLayout(subjectBox);
    SubjectIdEdit = Field(subject, subjectBox, "SubjectIdEdit", files::NwbSubjectIdLabel);
    SpeciesBox = Box(subject, subjectBox, "SpeciesBox", files::NwbSpeciesLabel);
    // The species box is editable so a species outside the list can be typed; NoInsert keeps typed
    // text from becoming a new list item.
    SpeciesBox->setEditable(true);
    SpeciesBox->setInsertPolicy(QComboBox::NoInsert);
    SpeciesBox->setMinimumWidth(260);
    // The blank first item has empty data and stands for "nothing chosen"; ShownSubject and Edit
    // test `listed > 0` to skip it.
    SpeciesBox->addItem(QString(), QString());
    // Each line shows the Latin and the common name through one translated pattern, while the item
    // data holds only the Latin name.
    for (const auto& choice : files::CommonSpecies())
        SpeciesBox->addItem(Tr(Text(files::NwbSpeciesChoiceLine)
                                   .Arg(std::string(choice.Latin))
                                   .Arg(Text(choice.Common))),
                            QString::fromUtf8(choice.Latin));
    // A species chosen from the list is its Latin name in the field.
    connect(SpeciesBox, &QComboBox::activated, this,
            [this](int index) { SpeciesBox->setEditText(SpeciesBox->itemData(index).toString()); });
    // Sex is a fixed list with no typing allowed, and its data is the code.
    SexBox = Box(subject, subjectBox, "SexBox", files::NwbSexLabel);
    // This blank first item is what Edit falls back to when a stored code is not in the list.
    SexBox->addItem(QString(), QString());
    for (const auto& sex : files::SexChoices())
        SexBox->addItem(
            Tr(Text(files::NwbSpeciesChoiceLine).Arg(Text(sex.Name)).Arg(std::string(sex.Code))),
            QString::fromUtf8(sex.Code));
    // Age and date of birth are plain texts here; the model alone judges them.
    AgeEdit = Field(subject, subjectBox, "AgeEdit", files::NwbAgeLabel);
    AgeReferenceBox = Box(subject, subjectBox, "AgeReferenceBox", files::NwbAgeReferenceLabel);
    // The data strings "birth" and "gestational" are what ShownSubject stores; Edit maps them back
    // to indices 0 and 1.
    AgeReferenceBox->addItem(Tr(files::NwbAgeFromBirth), QStringLiteral("birth"));
    AgeReferenceBox->addItem(Tr(files::NwbAgeGestational), QStringLiteral("gestational"));
    DateOfBirthEdit = Field(subject, subjectBox, "DateOfBirthEdit", files::NwbDateOfBirthLabel);
    StrainEdit = Field(subject, subjectBox, "StrainEdit", files::NwbStrainLabel);
    GenotypeEdit = Field(subject, subjectBox, "GenotypeEdit", files::NwbGenotypeLabel);
    WeightEdit = Field(subject, subjectBox, "WeightEdit", files::NwbWeightLabel);
    SubjectDescriptionEdit =
        Field(subject, subjectBox, "SubjectDescriptionEdit", files::NwbSubjectDescriptionLabel);
    DandiHint = new QLabel(subjectBox);
    DandiHint->setObjectName(QStringLiteral("DandiHint"));
    DandiHint->setWordWrap(true);
    subject->addRow(DandiHint);
    column->addWidget(subjectBox);

    // Only the fields the DANDI check looks at re-run it; editing strain, weight and the like
    // leaves the marks alone.
    for (QLineEdit* edit : {SubjectIdEdit, AgeEdit, DateOfBirthEdit})
        connect(edit, &QLineEdit::textChanged, this, &NwbDialog::ShowDandiState);
    // editTextChanged fires for typing and for setEditText, so choosing from the list and loading
    // in Edit also update the marks.
    connect(SpeciesBox, &QComboBox::editTextChanged, this, &NwbDialog::ShowDandiState);
    connect(SexBox, &QComboBox::currentIndexChanged, this, &NwbDialog::ShowDandiState);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    OKButton = buttons->button(QDialogButtonBox::Ok);
    OKButton->setObjectName(QStringLiteral("OKButton"));
    CancelButton = buttons->button(QDialogButtonBox::Cancel);
    CancelButton->setObjectName(QStringLiteral("CancelButton"));
    column->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // Marks the empty form at once, so the required fields are pale before Edit fills anything in.
    ShowDandiState();
}

// The values are read straight from the widgets, so the result matches what is on screen even
// before OK.
files::NwbSubject NwbDialog::ShownSubject() const {
    files::NwbSubject s;
    const auto text = [](const QLineEdit* edit) { return edit->text().toStdString(); };
    s.SubjectId = text(SubjectIdEdit);
    // A line of the list typed or left as it is shown stands for its Latin name.
    const int listed = SpeciesBox->findText(SpeciesBox->currentText());
    s.Species = (listed > 0 ? SpeciesBox->itemData(listed).toString() : SpeciesBox->currentText())
                    .toStdString();
    // The blank item gives an empty code.
    s.Sex = SexBox->currentData().toString().toStdString();
    s.Age = text(AgeEdit);
    s.AgeReference = AgeReferenceBox->currentData().toString().toStdString();
    s.DateOfBirth = text(DateOfBirthEdit);
    s.Strain = text(StrainEdit);
    s.Genotype = text(GenotypeEdit);
    s.Weight = text(WeightEdit);
    s.Description = text(SubjectDescriptionEdit);
    return s;
}

// Sets or clears the pale mark and the accessible reason on one field.
void NwbDialog::Mark(QWidget* field, bool missing) {
    // A pale field marks it; the line below the subject says why, in words.
    QWidget* painted = field;
    // For an editable combo the line edit is what shows the text, so the colour goes there.
    if (auto* box = qobject_cast<QComboBox*>(field); box && box->isEditable())
        painted = box->lineEdit();
    if (missing) {
        QPalette palette = painted->palette();
        // Setting both Base and Button covers line edits, which fill with Base, and non-editable
        // combos, which fill with Button.
        const QColor marked(255, 243, 196);
        palette.setColor(QPalette::Base, marked);
        palette.setColor(QPalette::Button, marked);
        painted->setPalette(palette);
    } else {
        painted->setPalette(QPalette());  // the inherited one again
    }
    // Screen readers get the reason through the accessible description; it is cleared once the
    // field is filled.
    field->setAccessibleDescription(missing ? Tr(KMX_TR("files", "Für das DANDI-Archiv nötig"))
                                            : QString());
}

void NwbDialog::ShowDandiState() {
    // A scratch form with only the subject filled is enough for the model's DANDI check.
    files::NwbForm shown;
    shown.Subject = ShownSubject();
    const auto missing = shown.DandiMissing();
    // Entries are matched by the text of their source string, not by address, so a missing entry
    // counts even if it is a different TextSource object with the same text.
    const auto has = [&](TextSource name) {
        for (const auto& m : missing)
            if (std::string_view(m.Source) == std::string_view(name.Source)) return true;
        return false;
    };
    Mark(SubjectIdEdit, has(files::NwbSubjectIdName));
    Mark(SpeciesBox, has(files::NwbSpeciesName));
    Mark(SexBox, has(files::NwbSexName));
    // Age and date of birth share one entry, so both are marked until the model no longer reports
    // it.
    Mark(AgeEdit, has(files::NwbAgeOrBirthName));
    Mark(DateOfBirthEdit, has(files::NwbAgeOrBirthName));
    DandiHint->setText(Tr(shown.DandiHint()));
}

bool NwbDialog::Edit(files::NwbForm& form) {
    const auto in = [](QLineEdit* edit, const std::string& text) { edit->setText(Q(text)); };
    in(SessionStartEdit, form.SessionStart);
    // The start hint is set only here, from the form as passed in; editing the session start does
    // not change it.
    StartHint->setText(Tr(form.StartHint()));
    in(ExperimenterEdit, form.Experimenter);
    in(LabEdit, form.Lab);
    in(InstitutionEdit, form.Institution);
    const files::NwbSubject& s = form.Subject;
    in(SubjectIdEdit, s.SubjectId);
    // Picks the listed species when the Latin name matches an item, and the blank item otherwise.
    const int listed = ItemOf(SpeciesBox, s.Species);
    SpeciesBox->setCurrentIndex(listed > 0 ? listed : 0);
    // The edit text is set after the index, because changing the index replaces the edit text.
    // This way an unlisted species survives as stored.
    SpeciesBox->setEditText(Q(s.Species));
    // The code is upper-cased before the lookup, so a stored "m" finds the item for "M". When
    // nothing matches, -1 becomes the blank item 0.
    SexBox->setCurrentIndex(std::max(0, ItemOf(SexBox, files::UpperCaseText(s.Sex))));
    in(AgeEdit, s.Age);
    // Any value other than "gestational", including an empty one, selects "birth".
    AgeReferenceBox->setCurrentIndex(s.AgeReference == "gestational" ? 1 : 0);
    in(DateOfBirthEdit, s.DateOfBirth);
    in(StrainEdit, s.Strain);
    in(GenotypeEdit, s.Genotype);
    in(WeightEdit, s.Weight);
    in(SubjectDescriptionEdit, s.Description);
    ShowDandiState();
    SessionStartEdit->setFocus();
    // On Cancel or close, `form` is left exactly as it came in.
    if (exec() != QDialog::Accepted) return false;
    const auto out = [](QLineEdit* edit) { return edit->text().toStdString(); };
    // StartHint is never written back; only the texts the user can edit are.
    form.SessionStart = out(SessionStartEdit);
    form.Experimenter = out(ExperimenterEdit);
    form.Lab = out(LabEdit);
    form.Institution = out(InstitutionEdit);
    form.Subject = ShownSubject();
    return true;
}

}  // namespace kmx::gui
