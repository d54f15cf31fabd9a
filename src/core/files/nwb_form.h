#pragma once
// The menu command "NWB" of "Export": the save dialog, the overwrite question, then a small form
// for what the parameter file does not hold (the session start and who and what was measured),
// then the file. The form is a model here; the window shows it through NwbFormHost.

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

#include "common/desktop.h"
#include "common/prompts.h"
#include "engine/workspace.h"
#include "files/hierarchical_data.h"
#include "files/nwb_export.h"
#include "files/safe_write.h"

namespace kmx::files {

inline constexpr TextSource NwbFormCaption = KMX_TR("files", "NWB-Export");
inline constexpr TextSource NwbSessionStartLabel = KMX_TR("files", "Sitzungsbeginn (ISO 8601):");
inline constexpr TextSource NwbSubjectIdLabel = KMX_TR("files", "Versuchstier-ID:");
inline constexpr TextSource NwbSpeciesLabel = KMX_TR("files", "Spezies:");
inline constexpr TextSource NwbExperimenterLabel = KMX_TR("files", "Experimentator:");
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
    std::string SubjectId;
    std::string Species;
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
    // The options the fields give; a session start that is no time with a zone shows
    // "Der Sitzungsbeginn ... ist kein Zeitpunkt ..." (caption "Achtung") and gives nothing.
    std::optional<NwbOptions> Options(Prompts& prompts) const;
};

// Shows the form; true on OK. The window's dialog, a script in tests.
class NwbFormHost {
public:
    virtual ~NwbFormHost() = default;
    virtual bool Edit(NwbForm& form) = 0;
};

// The menu command. sourceFile: the parameter file the data came from (empty when none);
// measuredWith: the device of a run of this session whose data are not saved yet. The form is
// shown again after a refused session start until it is valid or cancelled. True when the file
// was written.
bool NwbExportClick(const engine::Workspace& ws, const std::string& sourceFile,
                    std::optional<std::int32_t> measuredWith, NwbForm& form, Prompts& prompts,
                    Desktop& desktop, FileOps& fileOps, HierarchicalWriter& writer,
                    NwbFormHost& host);

}  // namespace kmx::files
