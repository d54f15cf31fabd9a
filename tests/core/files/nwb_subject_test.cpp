/*
 * Checks the validation of NWB subject fields. IsSpeciesForm decides which species spellings pass,
 * and IsIsoAge which ages count as ISO 8601 durations or ranges. SubjectFormFault returns a German
 * message when one field is malformed, and DandiMissing lists the items the DANDI archive requires
 * that are still empty. NormalizedDateOfBirth rejects impossible dates and rewrites accepted ones
 * with seconds and an offset.
 */
#include "files/nwb_subject.h"

#include <gtest/gtest.h>

namespace kmx::files {
namespace {

TEST(NwbSubject, SpeciesInTheFormsDandiTakes) {
    // Accepted forms are a capitalised genus and a lower-case species separated by exactly one
    // blank, or the http taxon URL ending in digits. Case variants, a third word, a double blank,
    // https and trailing characters all fail.
    const std::pair<const char*, bool> cases[] = {
        {"Mus musculus", true},
        {"Meriones unguiculatus", true},
        {"http://purl.obolibrary.org/obo/NCBITaxon_10090", true},
        {"Maus", false},
        {"mus musculus", false},
        {"Mus Musculus", false},
        {"Mus musculus domesticus", false},  // DANDI takes two words
        {"Mus  musculus", false},
        {"https://purl.obolibrary.org/obo/NCBITaxon_10090", false},
        {"http://purl.obolibrary.org/obo/NCBITaxon_", false},
        {"http://purl.obolibrary.org/obo/NCBITaxon_10090x", false},
        {"", false},
    };
    for (const auto& [species, ok] : cases) EXPECT_EQ(IsSpeciesForm(species), ok) << species;
    // Every choice offered by CommonSpecies must pass the same check the form applies to typed
    // text.
    for (const auto& choice : CommonSpecies()) EXPECT_TRUE(IsSpeciesForm(choice.Latin));
}

TEST(NwbSubject, AgesAsIso8601Durations) {
    // Designators must appear in order and at most once, a fraction needs a leading digit, and "P"
    // or a trailing "T" with no part after it fails. A range needs a start. "P2Y/" with an open
    // end passes, while P120D/P90D and P1M/P30D are refused.
    const std::pair<const char*, bool> cases[] = {
        {"P90D", true},       {"P1Y6M", true},       {"P12W", true},
        {"PT36H", true},      {"P2.5D", true},       {"P1Y2M3W4DT5H6M7S", true},
        {"P90D/P120D", true}, {"P2Y/", true},        {"P", false},
        {"PT", false},        {"P1DT", false},       {"90D", false},
        {"P90", false},       {"P1M1Y", false},      {"P1D1D", false},
        {"P.5D", false},      {"P120D/P90D", false}, {"P1M/P30D", false},
        {"/P3D", false},      {"90 Tage", false},    {"", false},
    };
    for (const auto& [age, ok] : cases) EXPECT_EQ(IsIsoAge(age), ok) << age;
}

TEST(NwbSubject, FormFaultsAndWhatDandiMisses) {
    NwbSubject s;
    // Empty fields are no fault, since nothing malformed was typed, yet all four DANDI items count
    // as missing.
    EXPECT_FALSE(SubjectFormFault(s));
    EXPECT_EQ(DandiMissing(s).size(), 4u);
    s.SubjectId = "M7";
    // Sex "u" passes in lower case, matching the U listed in the sex message below.
    s.Sex = "u";
    s.Age = " p90d ";  // blanks and lower case are taken
    s.Species = "Mus musculus";
    EXPECT_FALSE(SubjectFormFault(s));
    EXPECT_TRUE(DandiMissing(s).empty());
    s.Age.clear();
    // A date of birth replaces the age in DANDI's "age or date of birth" item, so nothing is
    // missing after the age is cleared.
    s.DateOfBirth = "2024-01-15";
    EXPECT_TRUE(DandiMissing(s).empty());
    // NamesList joins the German names with a comma and a blank.
    EXPECT_EQ(NamesList({NwbSexName, NwbSpeciesName}).German(), "Geschlecht, Spezies");

    struct Fault {
        // A pointer to member lets each row set one field on a fresh subject, so each message is
        // checked with no other field set.
        std::string NwbSubject::*Field;
        const char* Value;
        const char* Message;
    };
    const Fault faults[] = {
        {&NwbSubject::Sex, "W",
         "Das Geschlecht W ist keins von M (männlich), F (weiblich), U (unbekannt) und O "
         "(anderes)!"},
        {&NwbSubject::Age, "90 Tage",
         "Das Alter 90 Tage ist keine Dauer nach ISO 8601, wie P90D (90 Tage), P12W (12 Wochen) "
         "oder P1Y6M (1 Jahr, 6 Monate)!"},
        {&NwbSubject::AgeReference, "Geburt",
         "Der Bezug des Alters Geburt ist weder birth (ab der Geburt) noch gestational (ab der "
         "Befruchtung)!"},
        {&NwbSubject::DateOfBirth, "15.01.2024",
         "Das Geburtsdatum 15.01.2024 ist kein Datum wie 2024-01-15 (Jahr-Monat-Tag)!"},
    };
    for (const Fault& f : faults) {
        NwbSubject subject;
        subject.*f.Field = f.Value;
        const auto fault = SubjectFormFault(subject);
        ASSERT_TRUE(fault) << f.Message;
        EXPECT_EQ(fault->German(), f.Message);
    }
    // February 30 is not a calendar date and yields nullopt rather than a rolled-over date.
    EXPECT_EQ(NormalizedDateOfBirth("2024-02-30", "+00:00"), std::nullopt);
    // The explicit Z is kept as +00:00 over the +01:00 passed in, and seconds are added.
    EXPECT_EQ(NormalizedDateOfBirth("2024-01-15T08:00Z", "+01:00"), "2024-01-15T08:00:00+00:00");
}

}  // namespace
}  // namespace kmx::files
