#pragma once
// The texts the user reads. The program's own texts are German source texts, each marked with a
// context by KMX_TR so that lupdate takes them into the catalogue (translations/); core never
// translates. A text that inserts values is a pattern with numbered places (%1, %2, ...) and its
// values beside it, so a translation can put each value where its language needs it. The
// window's seams translate a Text; everything else reads its German form.

#include <ostream>
#include <string>
#include <string_view>
#include <vector>

// A German source text with its context, as lupdate reads QT_TRANSLATE_NOOP: both must be string
// literals. The result is a TextSource (see below), usable in constant expressions.
#define KMX_TR(context, text) \
    ::kmx::TextSource {       \
        context, text         \
    }

namespace kmx {

class Text;

struct TextSource {
    const char* Context;
    const char* Source;
    constexpr operator std::string_view() const { return Source; }
    operator std::string() const { return Source; }
    constexpr const char* data() const { return Source; }
    constexpr std::size_t size() const { return std::string_view(Source).size(); }
    // The catalogued text with the value of its %1.
    Text Arg(Text value) const;
    friend constexpr bool operator==(TextSource a, std::string_view b) {
        return std::string_view(a.Source) == b;
    }
};

class Text {
public:
    Text() = default;
    // A catalogued text.
    Text(TextSource source) : Context(source.Context), Pattern(source.Source) {}
    // A text shown as it is in every language: the user's data, file names, numbers.
    Text(std::string verbatim) : Pattern(std::move(verbatim)) {}
    Text(const char* verbatim) : Pattern(verbatim) {}
    Text(std::string_view verbatim) : Pattern(verbatim) {}

    // The value of the next numbered place (%1 first). A value may itself be a catalogued text.
    Text Arg(Text value) const& {
        Text filled = *this;
        filled.Args.push_back(std::move(value));
        return filled;
    }
    Text Arg(Text value) && {
        Args.push_back(std::move(value));
        return std::move(*this);
    }

    // Null for a text shown as it is.
    const char* CatalogueContext() const { return Context; }
    const std::string& SourcePattern() const { return Pattern; }
    const std::vector<Text>& Values() const { return Args; }

    // The text as the German program shows it: the pattern with its values in place.
    std::string German() const;
    operator std::string() const { return German(); }
    friend bool operator==(const Text& a, const Text& b) { return a.German() == b.German(); }
    friend std::ostream& operator<<(std::ostream& out, const Text& text) {
        return out << text.German();
    }

private:
    const char* Context = nullptr;
    std::string Pattern;
    std::vector<Text> Args;
};

inline Text TextSource::Arg(Text value) const {
    return Text(*this).Arg(std::move(value));
}

// The pattern with %1..%9 replaced by the values in one pass (a value's own "%2" stays as it is);
// a place without a value and a "%" before anything else stay as written.
std::string FillPattern(std::string_view pattern, const std::vector<std::string>& values);

}  // namespace kmx
