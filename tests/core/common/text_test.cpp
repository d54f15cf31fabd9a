/*
 * Checks FillPattern, which fills the %1, %2 … places of a pattern with values in one pass, and
 * Text, which keeps its catalogue context, source pattern and argument values apart while German()
 * gives the filled form.
 */
#include "common/text.h"

#include <gtest/gtest.h>

namespace kmx {
namespace {

TEST(FillPattern, PutsEachValueAtItsPlaceInOnePass) {
    struct Case {
        const char* Pattern;
        std::vector<std::string> Values;
        const char* Expected;
    };
    // A place with no value (%3 with one value, %0) and a lone % stay as written; an empty value
    // just removes its place.
    const Case cases[] = {
        {"Konnte Datei %1 nicht finden!", {"a.KMX"}, "Konnte Datei a.KMX nicht finden!"},
        {"%2 vor %1", {"eins", "zwei"}, "zwei vor eins"},
        {"%1%1", {"x"}, "xx"},
        // A value that looks like a place is the user's text and stays.
        {"%1 und %2", {"%2", "b"}, "%2 und b"},
        {"100 %", {}, "100 %"},
        {"%3 fehlt", {"a"}, "%3 fehlt"},
        {"%", {"a"}, "%"},
        {"%0", {"a"}, "%0"},
        {"Ende %1", {""}, "Ende "},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FillPattern(c.Pattern, c.Values), c.Expected) << c.Pattern;
}

TEST(Text, KeepsContextPatternAndValuesApartAndShowsTheGermanForm) {
    const Text text = KMX_TR("files", "Kann %1 nicht speichern: %2")
                          .Arg("a.KMX")
                          .Arg(KMX_TR("files", "Schreiben fehlgeschlagen"));
    EXPECT_STREQ(text.CatalogueContext(), "files");
    EXPECT_EQ(text.SourcePattern(), "Kann %1 nicht speichern: %2");
    ASSERT_EQ(text.Values().size(), 2u);
    // A plain string passed to Arg carries no context, while a nested KMX_TR text keeps its own.
    EXPECT_EQ(text.Values()[0].CatalogueContext(), nullptr);
    EXPECT_STREQ(text.Values()[1].CatalogueContext(), "files");
    EXPECT_EQ(text.German(), "Kann a.KMX nicht speichern: Schreiben fehlgeschlagen");
    EXPECT_EQ(std::string(text), text.German());

    // Built from a std::string, the text has no context and, having no values, keeps %1 unfilled.
    const Text verbatim(std::string("Kommentar %1"));
    EXPECT_EQ(verbatim.CatalogueContext(), nullptr);
    EXPECT_EQ(verbatim.German(), "Kommentar %1");
}

}  // namespace
}  // namespace kmx
