// The texts of an NWB file: identifiers, times as ISO 8601, the parameter file's 8-bit texts as
// UTF-8.
#include <chrono>
#include <random>

#include "files/nwb_export.h"

namespace kmx::files {

namespace {

// Strict UTF-8 check. The lead byte gives the length (1 to 4), and each following byte must have
// the form 10xxxxxx. The decoded value must not be overlong, above U+10FFFF or a surrogate. For
// example, bytes C0 80 decode to 0, below the 0x80 least value for two bytes, so the check fails.
bool ValidUtf8(std::string_view s) {
    std::size_t i = 0;
    while (i < s.size()) {
        const auto c = static_cast<unsigned char>(s[i]);
        std::size_t len = c < 0x80           ? 1
                          : (c >> 5) == 0x6  ? 2
                          : (c >> 4) == 0xE  ? 3
                          : (c >> 3) == 0x1E ? 4
                                             : 0;
        if (len == 0 || i + len > s.size()) return false;
        // 0x7F >> len keeps the lead byte's payload bits: 5 for two bytes, 4 for three and 3 for
        // four.
        std::uint32_t cp = len == 1 ? c : c & (0x7F >> len);
        for (std::size_t k = 1; k < len; ++k) {
            const auto cc = static_cast<unsigned char>(s[i + k]);
            if ((cc & 0xC0) != 0x80) return false;
            cp = (cp << 6) | (cc & 0x3F);
        }
        const std::uint32_t least[] = {0, 0, 0x80, 0x800, 0x10000};
        if (cp < least[len] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
        i += len;
    }
    return true;
}

// Writes one to three bytes, so it encodes values below 0x10000. That covers every byte value and
// every table entry EightBitTextToUtf8 passes in.
void AppendUtf8(std::string& out, std::uint32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

// Windows-1252 at 0x80..0x9F; the five unassigned bytes keep their C1 control code.
constexpr std::uint16_t Cp1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

// Reads exactly n ASCII digits starting at `at` into value. It returns false when the text is too
// short or a character is not a digit, and value may then hold a partial number.
bool Digits(std::string_view s, std::size_t at, std::size_t n, int& value) {
    if (at + n > s.size()) return false;
    value = 0;
    for (std::size_t k = at; k < at + n; ++k) {
        if (s[k] < '0' || s[k] > '9') return false;
        value = value * 10 + (s[k] - '0');
    }
    return true;
}

// Expects 0..99; 7 gives "07".
std::string TwoDigits(int v) {
    return std::string(1, static_cast<char>('0' + v / 10)) + static_cast<char>('0' + v % 10);
}

}  // namespace

// Sixteen bytes from std::random_device, with the version and variant bits forced, printed as
// lower-case hex in 8-4-4-4-12 groups; the dashes go before bytes 4, 6, 8 and 10.
std::string RandomUuid4() {
    std::random_device device;
    std::uniform_int_distribution<int> byte(0, 255);
    unsigned char b[16];
    for (auto& x : b) x = static_cast<unsigned char>(byte(device));
    b[6] = static_cast<unsigned char>((b[6] & 0x0F) | 0x40);  // version 4
    b[8] = static_cast<unsigned char>((b[8] & 0x3F) | 0x80);  // RFC 4122 variant
    static const char hex[] = "0123456789abcdef";
    std::string text;
    for (int i = 0; i < 16; ++i) {
        if (i == 4 || i == 6 || i == 8 || i == 10) text += '-';
        text += hex[b[i] >> 4];
        text += hex[b[i] & 15];
    }
    return text;
}

// Truncates to whole seconds and writes UTC with an explicit +00:00 zone. Years are padded to four
// digits, and a negative year gets a leading minus, so year 987 prints as "0987".
std::string IsoDateTime(std::chrono::system_clock::time_point time) {
    using namespace std::chrono;
    const auto secs = floor<seconds>(time);
    const auto day = floor<days>(secs);
    const year_month_day ymd{day};
    const hh_mm_ss hms{secs - day};
    const int y = static_cast<int>(ymd.year());
    std::string yText = std::to_string(y < 0 ? -y : y);
    yText.insert(0, yText.size() < 4 ? 4 - yText.size() : 0, '0');
    return (y < 0 ? "-" : "") + yText + "-" + TwoDigits(static_cast<int>(unsigned(ymd.month()))) +
           "-" + TwoDigits(static_cast<int>(unsigned(ymd.day()))) + "T" +
           TwoDigits(static_cast<int>(hms.hours().count())) + ":" +
           TwoDigits(static_cast<int>(hms.minutes().count())) + ":" +
           TwoDigits(static_cast<int>(hms.seconds().count())) + "+00:00";
}

// Accepts YYYY-MM-DD, then "T", "t" or a blank, then hh:mm, an optional ":ss", an optional
// fraction after "." or ",", and a required zone. The output always uses "T", includes seconds,
// writes the fraction after "." and gives the zone as ±hh:mm. For example, "2024-01-15 08:30,5z"
// becomes "2024-01-15T08:30:00.5+00:00".
std::optional<std::string> NormalizedIsoDateTime(std::string_view text) {
    int y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0;
    // The year is read through Digits, which checks the length itself. The size check then comes
    // before positions 4 to 15 are indexed, so short text is refused without reading past its end.
    if (!Digits(text, 0, 4, y) || text.size() < 16 || text[4] != '-' || !Digits(text, 5, 2, mo) ||
        text[7] != '-' || !Digits(text, 8, 2, d) ||
        (text[10] != 'T' && text[10] != 't' && text[10] != ' ') || !Digits(text, 11, 2, h) ||
        text[13] != ':' || !Digits(text, 14, 2, mi))
        return std::nullopt;
    using namespace std::chrono;
    // The calendar check refuses dates such as February 30 and months 0 or 13; hour 24 and minute
    // 60 are refused as well.
    if (!year_month_day{year{y}, month{static_cast<unsigned>(mo)}, day{static_cast<unsigned>(d)}}
             .ok() ||
        h > 23 || mi > 59)
        return std::nullopt;
    std::size_t at = 16;
    if (at < text.size() && text[at] == ':') {
        // Seconds above 59 are refused, so a leap second ":60" fails.
        if (!Digits(text, at + 1, 2, s) || s > 59) return std::nullopt;
        at += 3;
    }
    std::string fraction;
    if (at < text.size() && (text[at] == '.' || text[at] == ',')) {
        std::size_t end = at + 1;
        while (end < text.size() && text[end] >= '0' && text[end] <= '9') ++end;
        if (end == at + 1) return std::nullopt;
        fraction = "." + std::string(text.substr(at + 1, end - at - 1));
        at = end;
    }
    std::string zone;
    const std::string_view rest = text.substr(at);
    int zh = 0, zm = 0;
    // Text without a zone yields nothing. "+hh", "+hhmm" and "+hh:mm" are accepted and written as
    // ±hh:mm, so "-0530" becomes "-05:30".
    if (rest == "Z" || rest == "z") {
        zone = "+00:00";
    } else if (!rest.empty() && (rest[0] == '+' || rest[0] == '-') && Digits(rest, 1, 2, zh) &&
               zh <= 23 &&
               (rest.size() == 3 || (rest.size() == 5 && Digits(rest, 3, 2, zm)) ||
                (rest.size() == 6 && rest[3] == ':' && Digits(rest, 4, 2, zm))) &&
               zm <= 59) {
        zone = std::string(1, rest[0]) + TwoDigits(zh) + ":" + TwoDigits(zm);
    } else {
        return std::nullopt;
    }
    return std::string(text.substr(0, 10)) + "T" + TwoDigits(h) + ":" + TwoDigits(mi) + ":" +
           TwoDigits(s) + fraction + zone;
}

// Text that already is valid UTF-8 is kept unchanged. Otherwise every byte is read as
// Windows-1252: 0x80..0x9F go through the table and every other byte keeps its value as a code
// point. Text that is mostly UTF-8 with one stray byte is therefore converted as a whole, its
// UTF-8 sequences included.
std::string EightBitTextToUtf8(std::string_view bytes) {
    if (ValidUtf8(bytes)) return std::string(bytes);
    std::string out;
    // Most bytes yield one or two UTF-8 bytes, and table entries up to three.
    out.reserve(bytes.size() * 2);
    for (const char ch : bytes) {
        const auto c = static_cast<unsigned char>(ch);
        AppendUtf8(out, c >= 0x80 && c < 0xA0 ? Cp1252High[c - 0x80] : c);
    }
    return out;
}

}  // namespace kmx::files
