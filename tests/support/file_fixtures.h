#pragma once
// Files for tests: a private temporary folder, whole-file reads, and golden files compared
// whole (KMX_UPDATE_GOLDEN=1 rewrites them instead; review the diff before committing).

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

namespace kmx::testing {

// The committed fixtures and goldens (tests/data).
inline std::string DataPath(const std::string& name) {
    return std::string(KMX_DATA_DIR) + "/" + name;
}

inline std::string ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    EXPECT_TRUE(in.good()) << "cannot read " << path;
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The lines of a list section of a parameter-file text ("MessList", "ErgList 1"), -1 when the
// section is missing.
inline int CountListEntries(const std::string& kmx, const std::string& section) {
    const auto start = kmx.find(section + "\r\n");
    if (start == std::string::npos) return -1;
    const auto end = kmx.find("EndList\r\n", start);
    int lines = 0;
    for (auto i = start; i < end; ++i) lines += kmx[i] == '\n';
    return lines - 1;
}

inline void WriteBytes(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
    ASSERT_TRUE(out.good()) << "cannot write " << path;
}

// A fresh folder below the system's temporary folder, removed with everything in it.
class TempDir {
public:
    TempDir() {
        std::string pattern = (std::filesystem::temp_directory_path() / "kmx-test-XXXXXX").string();
        std::vector<char> buf(pattern.begin(), pattern.end());
        buf.push_back('\0');
        if (::mkdtemp(buf.data()) == nullptr) ADD_FAILURE() << "mkdtemp failed";
        Dir = buf.data();
    }
    ~TempDir() {
        std::error_code ec;
        std::filesystem::remove_all(Dir, ec);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    std::string Path(const std::string& name) const { return (Dir / name).string(); }
    // The names of the files in the folder, sorted.
    std::vector<std::string> Files() const {
        std::vector<std::string> names;
        for (const auto& e : std::filesystem::directory_iterator(Dir))
            names.push_back(e.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

private:
    std::filesystem::path Dir;
};

// Compares whole texts and names the first line that differs; a text that is a prefix of the
// other fails too.
inline ::testing::AssertionResult SameText(const std::string& expected, const std::string& actual) {
    if (expected == actual) return ::testing::AssertionSuccess();
    std::size_t at = 0;
    while (at < expected.size() && at < actual.size() && expected[at] == actual[at]) ++at;
    const auto line =
        1 + std::count(expected.begin(), expected.begin() + static_cast<long>(at), '\n');
    auto lineOf = [](const std::string& text, std::size_t pos) {
        auto start = text.rfind('\n', pos == 0 ? 0 : pos - 1);
        start = (start == std::string::npos || pos == 0) ? 0 : start + 1;
        auto end = text.find('\n', pos);
        return text.substr(start, end == std::string::npos ? std::string::npos : end - start);
    };
    return ::testing::AssertionFailure()
           << "texts differ at byte " << at << " (line " << line << "); lengths " << expected.size()
           << " and " << actual.size() << "\nexpected: " << lineOf(expected, at)
           << "\nactual:   " << lineOf(actual, at);
}

inline ::testing::AssertionResult MatchesGolden(const std::string& goldenName,
                                                const std::string& actual) {
    const std::string path = DataPath(goldenName);
    const char* update = std::getenv("KMX_UPDATE_GOLDEN");
    if (update && std::string(update) == "1") {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out << actual;
        return out.good() ? ::testing::AssertionSuccess()
                          : ::testing::AssertionFailure() << "cannot write " << path;
    }
    if (!std::filesystem::exists(path))
        return ::testing::AssertionFailure() << "golden file missing: " << path;
    return SameText(ReadBytes(path), actual) << " (golden " << goldenName << ")";
}

}  // namespace kmx::testing
