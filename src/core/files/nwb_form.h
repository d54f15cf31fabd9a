#pragma once
// The menu command "NWB" of "Export": the save dialog, the overwrite question, then a small form
// for what the parameter file does not hold (the session start and who and what was measured),
// then the file. The form is a model here; the window shows it through NwbFormHost.

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "common/desktop.h"
#include "common/prompts.h"
#include "engine/workspace.h"
#include "files/hierarchical_data.h"
#include "files/nwb_export.h"
#include "files/nwb_subject.h"
#include "files/safe_write.h"

namespace kmx::files {

inline constexpr TextSource NwbFormCaption = KMX_TR("files", "NWB-Export");
inline constexpr TextSource NwbSessionStartLabel = KMX_TR("files", "Sitzungsbeginn (ISO 8601):");
inline constexpr TextSource NwbSubjectIdLabel = KMX_TR("files", "Versuchstier-ID:");
inline constexpr TextSource NwbSpeciesLabel = KMX_TR("files", "Spezies:");
inline constexpr TextSource NwbSexLabel = KMX_TR("files", "Geschlecht:");
inline constexpr TextSource NwbAgeLabel = KMX_TR("files", "Alter (ISO 8601, z. B. P90D):");
inline constexpr TextSource NwbAgeReferenceLabel = KMX_TR("files", "Alter gezählt ab:");
inline constexpr TextSource NwbAgeFromBirth = KMX_TR("files", "Geburt");
inline constexpr TextSource NwbAgeGestational = KMX_TR("files", "Befruchtung (gestational)");
inline constexpr TextSource NwbDateOfBirthLabel =
    KMX_TR("files", "oder Geburtsdatum (JJJJ-MM-TT):");
inline constexpr TextSource NwbStrainLabel = KMX_TR("files", "Stamm:");
inline constexpr TextSource NwbGenotypeLabel = KMX_TR("files", "Genotyp:");
inline constexpr TextSource NwbWeightLabel = KMX_TR("files", "Gewicht (mit Einheit):");
inline constexpr TextSource NwbSubjectDescriptionLabel = KMX_TR("files", "Beschreibung:");
inline constexpr TextSource NwbSubjectCaption = KMX_TR("files", "Versuchstier");
inline constexpr TextSource NwbExperimenterLabel =
    KMX_TR("files", "Experimentator (Nachname, Vorname):");
inline constexpr TextSource NwbLabLabel = KMX_TR("files", "Labor:");
inline constexpr TextSource NwbInstitutionLabel = KMX_TR("files", "Institution:");
// Below the session start: where its proposal comes from.
inline constexpr TextSource NwbFileTimeHint =
    KMX_TR("files", "Vorschlag: Änderungszeit der Parameterdatei");
inline constexpr TextSource NwbExportTimeHint =
    KMX_TR("files", "Vorschlag: jetzt (keine gespeicherte Parameterdatei)");

// What the form shows: one text per field.
struct NwbForm {
    std::string SessionStart;
    NwbSubject Subject;
    std::string Experimenter;
    std::string Lab;
    std::string Institution;
    // The proposal for the session start and where it came from; a start left as proposed is
    // the default the file's notes name.
    std::string ProposedStart;
    NwbSession::Origin ProposedOrigin = NwbSession::Origin::FileTime;

    // Fills the form for a new export: the session start proposed from the session's default,
    // the other fields kept from the last time (the window keeps the form between exports).
    void Fill(const NwbSession& defaults);
    // The hint below the session start.
    TextSource StartHint() const;
    // The fields the DANDI archive requires that are empty (the form marks them), and the line
    // that says so: what is missing and why, or that the file is ready for DANDI.
    std::vector<TextSource> DandiMissing() const;
    Text DandiHint() const;
    // The options the fields give; a session start that is no time with a zone shows
    // "Der Sitzungsbeginn ... ist kein Zeitpunkt ..." (caption "Achtung") and gives nothing, and
    // so does a subject's field in a form the file cannot take (SubjectFormFault). Missing DANDI
    // fields are no refusal: the file says in its notes that it is not ready for DANDI.
    std::optional<NwbOptions> Options(Prompts& prompts) const;
};

// The lines of the form's lists: a species with its common name ("Mus musculus – Maus"), a sex
// with its code ("männlich (M)").
inline constexpr TextSource NwbSpeciesChoiceLine = KMX_TR("files", "%1 – %2");
inline constexpr TextSource NwbSexChoiceLine = KMX_TR("files", "%1 (%2)");

// Shows the form; true on OK. The window's dialog, a script in tests.
class NwbFormHost {
public:
    virtual ~NwbFormHost() = default;
    virtual bool Edit(NwbForm& form) = 0;
};

// The menu command. sourceFile: the parameter file the data came from (empty when none);
// recordedSignal: the data's recorded signal, which goes into acquisition.
// measuredWith: the device of a run of this session whose data are not saved yet. The form is
// shown again after a refused session start until it is valid or cancelled. True when the file
// was written.
bool NwbExportClick(const engine::Workspace& ws, const std::string& sourceFile,
                    std::optional<std::int32_t> measuredWith, NwbForm& form, Prompts& prompts,
                    Desktop& desktop, FileOps& fileOps, HierarchicalWriter& writer,
                    NwbFormHost& host, const NwbOptions::Signal* recordedSignal = nullptr);

}  // namespace kmx::files
