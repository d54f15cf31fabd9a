/*
 * Keeps the people and subject fields of the NWB form in QSettings, one string per field under the
 * group "NwbExport/". Fields pairs each key with a pointer into a form, so loading and saving walk
 * the same list and can't disagree on keys. Loading overwrites only the keys that exist. Saving
 * writes every field, empty ones included, and flushes at once.
 */
#include "gui/nwb_form_store.h"

#include <QSettings>
#include <QString>

#include <string>
#include <utility>
#include <vector>

namespace kmx::gui {

namespace {

QSettings Store() {
    return QSettings(QStringLiteral("Kalomedrix"), QStringLiteral("kalomedrix"));
}

// Each remembered field with its key.
std::vector<std::pair<const char*, std::string*>> Fields(files::NwbForm& form) {
    files::NwbSubject& s = form.Subject;
    return {{"Experimenter", &form.Experimenter},
            {"Lab", &form.Lab},
            {"Institution", &form.Institution},
            {"SubjectId", &s.SubjectId},
            {"Species", &s.Species},
            {"Sex", &s.Sex},
            {"Age", &s.Age},
            {"AgeReference", &s.AgeReference},
            {"DateOfBirth", &s.DateOfBirth},
            {"SubjectDescription", &s.Description},
            {"Strain", &s.Strain},
            {"Genotype", &s.Genotype},
            {"Weight", &s.Weight}};
}

QString Key(const char* name) {
    return QStringLiteral("NwbExport/") + QLatin1String(name);
}

}  // namespace

void LoadNwbForm(files::NwbForm& form) {
    const QSettings store = Store();
    // A key that was never saved leaves the form's own value in place, for example a default set
    // before the load.
    for (auto [name, field] : Fields(form))
        if (store.contains(Key(name))) *field = store.value(Key(name)).toString().toStdString();
}

void SaveNwbForm(const files::NwbForm& form) {
    QSettings store = Store();
    // Fields needs a mutable form to hand out pointers, so the save walks a copy and leaves the
    // caller's const form untouched.
    files::NwbForm copy = form;
    for (auto [name, field] : Fields(copy))
        store.setValue(Key(name), QString::fromStdString(*field));
    // Writes to storage now instead of whenever the QSettings object chooses.
    store.sync();
}

}  // namespace kmx::gui
