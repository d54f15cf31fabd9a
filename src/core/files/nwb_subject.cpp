/*
 * Checks and normalises the subject (animal) fields of an NWB export against the forms the DANDI
 * archive takes, and supplies the choice lists and messages for the form and the command line.
 * SubjectFormFault checks the fields in a fixed order (species, sex, age, age reference, date of
 * birth) and returns the message for the first one that fails. DandiMissing separately lists
 * required fields that are blank. Both trim blanks and tabs first, and sex and age are compared in
 * upper case, so " p90d " passes as P90D. Age checks rest on DurationDays, a small ISO 8601
 * duration parser.
 */
#include "files/nwb_subject.h"

#include <cmath>

#include "common/number_text.h"
#include "files/nwb_export.h"

namespace kmx::files {

namespace {

// ASCII-only tests that do not depend on the locale; letters outside a-z, such as accented ones,
// count as neither lower nor upper case.
bool Lower(char c) {
    return c >= 'a' && c <= 'z';
}
bool Upper(char c) {
    return c >= 'A' && c <= 'Z';
}
bool Digit(char c) {
    return c >= '0' && c <= '9';
}

// One ISO 8601 duration ("P1Y2M3W4DT5H6M7S", every part optional but one, each a number with
// an optional fraction) as a rough number of days, for comparing two; nothing when malformed.
std::optional<double> DurationDays(std::string_view text) {
    // At least "P", one digit and one unit letter are needed, so "P" or "PT" alone fails here or
    // below.
    if (text.size() < 3 || text[0] != 'P') return std::nullopt;
    static constexpr std::string_view DateUnits = "YMWD";
    static constexpr std::string_view TimeUnits = "HMS";
    // Days per unit, matched by index to the letters above: a year counts 365.25 days and a month
    // 30.44. The results serve only to order two durations; they are not exact lengths.
    static constexpr double DateDays[] = {365.25, 30.44, 7.0, 1.0};
    static constexpr double TimeDays[] = {1.0 / 24, 1.0 / 1440, 1.0 / 86400};
    double days = 0.0;
    std::size_t at = 1;
    std::size_t nextUnit = 0;  // units come in order, each at most once
    bool inTime = false;
    bool anyPart = false;
    while (at < text.size()) {
        // "T" may start the time part only once and must be followed by a digit, so "P1DT" and
        // "PTT1H" fail. Resetting nextUnit lets "M" mean minutes after "T" even when months came
        // before it.
        if (text[at] == 'T') {
            if (inTime || at + 1 >= text.size() || !Digit(text[at + 1])) return std::nullopt;
            inTime = true;
            nextUnit = 0;
            ++at;
            continue;
        }
        const std::size_t start = at;
        while (at < text.size() && Digit(text[at])) ++at;
        if (at == start) return std::nullopt;
        // A fraction needs at least one digit after the point, so "P2.D" fails; only ".", not ",",
        // is accepted.
        if (at < text.size() && text[at] == '.') {
            ++at;
            const std::size_t fraction = at;
            while (at < text.size() && Digit(text[at])) ++at;
            if (at == fraction) return std::nullopt;
        }
        // A number with no unit letter after it, as in "P90", fails.
        if (at >= text.size()) return std::nullopt;
        const std::string_view units = inTime ? TimeUnits : DateUnits;
        // Searching from nextUnit rejects a unit that repeats or comes out of order. In "P1D2Y",
        // "Y" is searched for only after "D" and is not found.
        const auto unit = units.find(text[at], nextUnit);
        if (unit == std::string_view::npos) return std::nullopt;
        const auto number = ParseDotDouble(text.substr(start, at - start));
        if (!number) return std::nullopt;
        // "P1Y6M" gives 365.25 + 6 × 30.44 = 547.89 days; "PT36H" gives 1.5.
        days += *number * (inTime ? TimeDays[unit] : DateDays[unit]);
        nextUnit = unit + 1;
        anyPart = true;
        ++at;
    }
    if (!anyPart) return std::nullopt;
    return days;
}

}  // namespace

// Compares with a default-constructed subject through the defaulted operator==, so a field holding
// only " " already makes the subject non-empty.
bool NwbSubject::Empty() const {
    return *this == NwbSubject{};
}

// Accepts the NCBI prefix followed by one or more digits and nothing else, or a genus made of one
// capital and then lower-case ASCII letters, one blank, and a lower-case species. "Mus musculus"
// passes. "Mus musculus domesticus" fails because its second blank is not a lower-case letter, and
// "mus musculus" fails on the capital. A one-letter genus such as "M musculus" passes.
bool IsSpeciesForm(std::string_view s) {
    static constexpr std::string_view Ncbi = "http://purl.obolibrary.org/obo/NCBITaxon_";
    if (s.substr(0, Ncbi.size()) == Ncbi) {
        const auto id = s.substr(Ncbi.size());
        if (id.empty()) return false;
        for (char c : id)
            if (!Digit(c)) return false;
        return true;
    }
    const auto blank = s.find(' ');
    if (blank == std::string_view::npos || blank == 0 || !Upper(s[0])) return false;
    for (std::size_t i = 1; i < blank; ++i)
        if (!Lower(s[i])) return false;
    const auto species = s.substr(blank + 1);
    if (species.empty()) return false;
    for (char c : species)
        if (!Lower(c)) return false;
    return true;
}

// Without a slash the age is a single duration. With a slash, the lower part must parse. An empty
// upper part means an open range ("P2Y/"); otherwise the upper part must parse and be strictly
// larger in rough days. So "P90D/P90D" fails, and "P1M/P30D" fails because 30.44 is not below 30.
bool IsIsoAge(std::string_view age) {
    const auto slash = age.find('/');
    if (slash == std::string_view::npos) return DurationDays(age).has_value();
    const auto lower = DurationDays(age.substr(0, slash));
    const auto upperText = age.substr(slash + 1);
    if (!lower) return false;
    if (upperText.empty()) return true;
    const auto upper = DurationDays(upperText);
    return upper && *lower < *upper;
}

// Removes only blanks and tabs, not newlines; text made only of those gives an empty string.
std::string TrimmedText(std::string_view text) {
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos) return {};
    const auto last = text.find_last_not_of(" \t");
    return std::string(text.substr(first, last - first + 1));
}

// Trims first, then raises ASCII letters only.
std::string UpperCaseText(std::string_view text) {
    std::string out = TrimmedText(text);
    for (char& c : out)
        if (Lower(c)) c = static_cast<char>(c - 'a' + 'A');
    return out;
}

// Any 10-character text is treated as a bare date and completed with midnight in `zone` before
// NormalizedIsoDateTime checks it; longer text must carry its own time and zone. For example,
// "2024-01-15" with "+01:00" becomes "2024-01-15T00:00:00+01:00".
std::optional<std::string> NormalizedDateOfBirth(std::string_view text, std::string_view zone) {
    if (text.size() == 10)
        return NormalizedIsoDateTime(std::string(text) + "T00:00" + std::string(zone));
    return NormalizedIsoDateTime(text);
}

// Built once, on the first call, and kept for the rest of the run. Every Latin name listed passes
// IsSpeciesForm.
const std::vector<SpeciesChoice>& CommonSpecies() {
    static const std::vector<SpeciesChoice> species = {
        {"Mus musculus", KMX_TR("files", "Maus")},
        {"Rattus norvegicus", KMX_TR("files", "Ratte")},
        {"Meriones unguiculatus", KMX_TR("files", "Mongolische Rennmaus")},
        {"Cavia porcellus", KMX_TR("files", "Meerschweinchen")},
        {"Chinchilla lanigera", KMX_TR("files", "Chinchilla")},
        {"Felis catus", KMX_TR("files", "Katze")},
        {"Carollia perspicillata", KMX_TR("files", "Brillenblattnase (Fledermaus)")},
        {"Phyllostomus discolor", KMX_TR("files", "Kleine Lanzennase (Fledermaus)")},
        {"Eptesicus fuscus", KMX_TR("files", "Große Braune Fledermaus")},
        {"Rhinolophus ferrumequinum", KMX_TR("files", "Große Hufeisennase (Fledermaus)")},
        {"Tadarida brasiliensis", KMX_TR("files", "Mexikanische Bulldoggfledermaus")},
        {"Pteronotus parnellii", KMX_TR("files", "Schnurrbartfledermaus")},
        {"Taeniopygia guttata", KMX_TR("files", "Zebrafink")},
        {"Tyto alba", KMX_TR("files", "Schleiereule")},
        {"Gallus gallus", KMX_TR("files", "Huhn")},
    };
    return species;
}

// The codes are the four that SubjectFormFault accepts, in the order its message names them.
const std::vector<SexChoice>& SexChoices() {
    static const std::vector<SexChoice> sexes = {
        {"M", KMX_TR("files", "männlich")},
        {"F", KMX_TR("files", "weiblich")},
        {"U", KMX_TR("files", "unbekannt")},
        {"O", KMX_TR("files", "anderes")},
    };
    return sexes;
}

// Fields holding only blanks count as missing. Age and date of birth form one requirement, and
// either one filled meets it. Only emptiness is checked here; the forms are SubjectFormFault's
// job.
std::vector<TextSource> DandiMissing(const NwbSubject& subject) {
    std::vector<TextSource> missing;
    if (TrimmedText(subject.SubjectId).empty()) missing.push_back(NwbSubjectIdName);
    if (TrimmedText(subject.Sex).empty()) missing.push_back(NwbSexName);
    if (TrimmedText(subject.Age).empty() && TrimmedText(subject.DateOfBirth).empty())
        missing.push_back(NwbAgeOrBirthName);
    if (TrimmedText(subject.Species).empty()) missing.push_back(NwbSpeciesName);
    return missing;
}

// Folds the names left to right through the translatable "%1, %2" pattern, so the translation
// decides the separator. A single name is returned as it is, and no names give an empty Text.
Text NamesList(const std::vector<TextSource>& names) {
    if (names.empty()) return Text();
    Text list(names.front());
    for (std::size_t i = 1; i < names.size(); ++i)
        list = Text(KMX_TR("files", "%1, %2")).Arg(std::move(list)).Arg(Text(names[i]));
    return list;
}

Text DandiRefusalMessage(const std::vector<TextSource>& missing) {
    return Text(KMX_TR("files",
                       "Für das DANDI-Archiv fehlt vom Versuchstier: %1. Es wurde nichts "
                       "geschrieben!"))
        .Arg(NamesList(missing));
}

std::optional<Text> SubjectFormFault(const NwbSubject& subject) {
    const std::string species = TrimmedText(subject.Species);
    if (!species.empty() && !IsSpeciesForm(species))
        return Text(KMX_TR("files",
                           "Die Spezies %1 ist weder ein lateinischer Name aus Gattung und Art "
                           "(wie Mus musculus) noch ein Link in die NCBI-Taxonomie (wie "
                           "http://purl.obolibrary.org/obo/NCBITaxon_10090)!"))
            .Arg(species);
    // Sex is matched after upper-casing, so "m" is accepted, but the message quotes the trimmed
    // text as it was typed.
    const std::string sex = UpperCaseText(subject.Sex);
    if (!sex.empty() && sex != "M" && sex != "F" && sex != "U" && sex != "O")
        return Text(KMX_TR("files",
                           "Das Geschlecht %1 ist keins von M (männlich), F (weiblich), U "
                           "(unbekannt) und O (anderes)!"))
            .Arg(TrimmedText(subject.Sex));
    // Age is checked in upper case for the same reason, so "p12w" passes.
    const std::string age = UpperCaseText(subject.Age);
    if (!age.empty() && !IsIsoAge(age))
        return Text(KMX_TR("files",
                           "Das Alter %1 ist keine Dauer nach ISO 8601, wie P90D (90 Tage), P12W "
                           "(12 Wochen) oder P1Y6M (1 Jahr, 6 Monate)!"))
            .Arg(TrimmedText(subject.Age));
    // The reference is compared as typed, case included, so "Birth" fails.
    const std::string reference = TrimmedText(subject.AgeReference);
    if (!reference.empty() && reference != "birth" && reference != "gestational")
        return Text(KMX_TR("files",
                           "Der Bezug des Alters %1 ist weder birth (ab der Geburt) noch "
                           "gestational (ab der Befruchtung)!"))
            .Arg(reference);
    const std::string birth = TrimmedText(subject.DateOfBirth);
    // The zone here only lets a bare date be validated. The normalised text is discarded, and only
    // whether it exists matters.
    if (!birth.empty() && !NormalizedDateOfBirth(birth, "+00:00"))
        return Text(KMX_TR("files",
                           "Das Geburtsdatum %1 ist kein Datum wie 2024-01-15 (Jahr-Monat-Tag)!"))
            .Arg(birth);
    return std::nullopt;
}

}  // namespace kmx::files
