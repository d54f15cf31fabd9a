/*
 * Checks that the in-memory and the file line sources split text alike. They split at LF and drop
 * only a CR that stands directly before it, keeping empty lines, other CRs, 8-bit and NUL bytes
 * and lines longer than one read block. AtEnd must turn true as soon as the last line is returned.
 * A file source reports the errno of a failed open or read through Error.
 */
#include "files/line_source.h"

#include <gtest/gtest.h>

#include <cerrno>

#include "support/file_fixtures.h"

namespace kmx::files {
namespace {

// Reads until ReadLine fails, then expects AtEnd, so each case also checks that the end is seen.
std::vector<std::string> AllLines(LineSource& source) {
    std::vector<std::string> lines;
    std::string line;
    while (source.ReadLine(line)) lines.push_back(line);
    EXPECT_TRUE(source.AtEnd());
    return lines;
}

// Name labels a failing case; Lines is the split expected from Text.
struct Case {
    const char* Name;
    std::string Text;
    std::vector<std::string> Lines;
};

// The same cases through the in-memory source and through a real file.
const std::vector<Case>& Cases() {
    // The NUL case passes explicit lengths of 5 and 3 so the NUL byte stays in the string. The
    // 200000-byte line spans several 64 KiB read blocks.
    static const std::vector<Case> cases = {
        {"empty text has no lines", "", {}},
        {"CR LF", "a\r\nb\r\n", {"a", "b"}},
        {"LF", "a\nb\n", {"a", "b"}},
        {"mixed", "a\r\nb\nc\r\n", {"a", "b", "c"}},
        {"last line without line end", "a\r\nb", {"a", "b"}},
        {"CR at the very end ends the line", "a\r", {"a"}},
        {"empty lines are lines", "\r\n\r\nx\r\n\r\n", {"", "", "x", ""}},
        {"lone CR inside a line stays", "a\rb\r\n", {"a\rb"}},
        {"only the CR next to the LF goes", "a\r\r\n", {"a\r"}},
        {"8-bit and NUL bytes pass",
         std::string("\xe4\x00\xff\r\n", 5),
         {std::string("\xe4\x00\xff", 3)}},
        {"line across the 64 KiB read blocks",
         std::string(200000, 'x') + "\r\ny",
         {std::string(200000, 'x'), "y"}},
    };
    return cases;
}

TEST(LineSource, SplitsAtLfAndDropsTheCrOfTheLineEnd) {
    testing::TempDir dir;
    for (const auto& c : Cases()) {
        TextLineSource text(c.Text);
        EXPECT_EQ(AllLines(text), c.Lines) << c.Name;

        // Each case overwrites the same file and opens it anew.
        const std::string path = dir.Path("lines.txt");
        testing::WriteBytes(path, c.Text);
        FileLineSource file;
        ASSERT_TRUE(file.Open(path));
        EXPECT_EQ(AllLines(file), c.Lines) << c.Name << " (file)";
        // A clean read to the end leaves Error at 0.
        EXPECT_EQ(file.Error(), 0);
    }
}

TEST(LineSource, AtEndTurnsTrueRightAfterTheLastLine) {
    // The command file is emptied as soon as its last line has been read.
    testing::TempDir dir;
    testing::WriteBytes(dir.Path("t"), "a\r\nb\r\n");
    FileLineSource file;
    ASSERT_TRUE(file.Open(dir.Path("t")));
    std::string line;
    EXPECT_FALSE(file.AtEnd());
    ASSERT_TRUE(file.ReadLine(line));
    EXPECT_FALSE(file.AtEnd());
    ASSERT_TRUE(file.ReadLine(line));
    EXPECT_TRUE(file.AtEnd());
    // Once AtEnd is true, a further ReadLine fails.
    EXPECT_FALSE(file.ReadLine(line));
}

TEST(LineSource, ReportsTheSystemErrorOfAFileThatCannotBeRead) {
    testing::TempDir dir;
    FileLineSource missing;
    EXPECT_FALSE(missing.Open(dir.Path("missing")));
    EXPECT_EQ(missing.Error(), ENOENT);

    // A folder opens, but reading it fails.
    FileLineSource folder;
    std::string line;
    // Opening a folder may or may not fail depending on the system; either way Error must end up
    // EISDIR.
    if (folder.Open(dir.Path(""))) {
        EXPECT_FALSE(folder.ReadLine(line));
    }
    EXPECT_EQ(folder.Error(), EISDIR);
}

}  // namespace
}  // namespace kmx::files
