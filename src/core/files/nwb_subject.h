#pragma once
// The animal a measurement was made on, as NWB's Subject holds it, and the forms the DANDI archive
// takes: species as a Latin binomial ("Mus musculus") or an NCBI taxonomy link, age as an ISO 8601
// duration ("P90D"), sex as M, F, U or O. The DANDI archive refuses a file without subject id,
// sex, species and age (or date of birth).

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/text.h"

namespace kmx::files {

struct NwbSubject {
    std::string SubjectId;
    std::string Species;       // a Latin binomial or an NCBI taxonomy link
    std::string Sex;           // "M", "F", "U" (unknown), "O" (other) or empty
    std::string Age;           // an ISO 8601 duration ("P90D") or a range of two ("P90D/P120D")
    std::string AgeReference;  // "birth" (also when empty) or "gestational"
    std::string DateOfBirth;   // "YYYY-MM-DD", or a date and time with its zone
    std::string Description;
    std::string Strain;
    std::string Genotype;
    std::string Weight;  // with its unit, as typed ("0.025 kg")

    bool Empty() const;
    friend bool operator==(const NwbSubject&, const NwbSubject&) = default;
};

// A Latin binomial (a capitalised genus, a blank, the species in lower case: "Mus musculus") or
// an NCBI taxonomy link ("http://purl.obolibrary.org/obo/NCBITaxon_10090"): the forms DANDI takes.
bool IsSpeciesForm(std::string_view species);

// An ISO 8601 duration ("P90D", "P1Y6M", "P12W", "PT36H", "P2.5D") or a range of two separated
// by "/" whose second part may be empty ("P90D/P120D", "P2Y/"), the lower below the upper.
bool IsIsoAge(std::string_view age);

// The text as the file stores it: blanks around it removed; for sex and age the letters in
// upper case ("p90d" is "P90D").
std::string TrimmedText(std::string_view text);
std::string UpperCaseText(std::string_view text);

// The date of birth as the file stores it (a date and time with its zone): "YYYY-MM-DD" becomes
// midnight in `zone` ("+01:00"); a date and time with a zone is normalised. Nothing for any other
// text.
std::optional<std::string> NormalizedDateOfBirth(std::string_view text, std::string_view zone);

// The species the form offers: those of auditory research, Latin with the common name.
struct SpeciesChoice {
    const char* Latin;
    TextSource Common;
};
const std::vector<SpeciesChoice>& CommonSpecies();

// The sexes NWB names, with their words for the form.
struct SexChoice {
    const char* Code;
    TextSource Name;
};
const std::vector<SexChoice>& SexChoices();

// The names of the fields, as the form labels them and messages list them.
inline constexpr TextSource NwbSubjectIdName = KMX_TR("files", "Versuchstier-ID");
inline constexpr TextSource NwbSexName = KMX_TR("files", "Geschlecht");
inline constexpr TextSource NwbAgeOrBirthName = KMX_TR("files", "Alter oder Geburtsdatum");
inline constexpr TextSource NwbSpeciesName = KMX_TR("files", "Spezies");

// The fields DANDI requires that are empty, in the form's order; none: ready for DANDI.
std::vector<TextSource> DandiMissing(const NwbSubject& subject);
// "ID, Geschlecht und Spezies" as one text.
Text NamesList(const std::vector<TextSource>& names);
// kmx export nwb --dandi with fields missing (caption "Achtung").
Text DandiRefusalMessage(const std::vector<TextSource>& missing);

// The first text of the subject in a form the file cannot take, as its message (caption
// "Achtung"); nothing when every given field has its form. Empty fields are no fault.
std::optional<Text> SubjectFormFault(const NwbSubject& subject);

}  // namespace kmx::files
