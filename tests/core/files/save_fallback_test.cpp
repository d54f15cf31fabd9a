/*
 * Tests the save fallback with the real POSIX file operations in a temporary folder. ProbeNewFile
 * checks whether a new file could be made at a path and returns an errno code, or 0 when it could.
 * WriteToFallback writes the content into the first fallback folder that accepts it, under the
 * stem of the requested name plus the stamp. A file-ops double makes the create step fail, and
 * scripted prompts check each warning shown for a folder that fails.
 */
#include "files/save_fallback.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>

#include "platform/posix_file_ops.h"
#include "support/faulty_file_ops.h"
#include "support/file_fixtures.h"
#include "support/scripted_prompts.h"

namespace kmx::files {
namespace {

using testing::ScriptedPrompts;
using testing::TempDir;

// Each case pairs a path with the code the probe must return: 0 for a free name and for an
// existing file, ENOENT for a missing parent, ENOTDIR when a file stands where a folder is needed,
// EISDIR for a folder with or without a trailing slash.
TEST(ProbeNewFile, TriesThePlaceAndLeavesNothingBehind) {
    TempDir dir;
    std::filesystem::create_directory(dir.Path("sub"));
    testing::WriteBytes(dir.Path("old.KMX"), "alt");
    struct Case {
        std::string Name;
        int Error;
    } cases[] = {
        {dir.Path("new.KMX"), 0},
        {dir.Path("old.KMX"), 0},  // an existing file is replaced by a save, not by the probe
        {dir.Path("missing/result.KMX"), ENOENT},
        {dir.Path("old.KMX/result.KMX"), ENOTDIR},
        {dir.Path("sub"), EISDIR},
        {dir.Path("sub/"), EISDIR},
    };
    platform::PosixFileOps fileOps;
    for (const auto& c : cases) EXPECT_EQ(ProbeNewFile(c.Name, fileOps), c.Error) << c.Name;
    // After all probes the folder holds only what the test made, and old.KMX keeps its bytes, so a
    // probe neither leaves a file nor truncates one.
    EXPECT_EQ(dir.Files(), (std::vector<std::string>{"old.KMX", "sub"}));
    EXPECT_EQ(testing::ReadBytes(dir.Path("old.KMX")), "alt");

    testing::FaultyFileOps full;
    // With the create step made to fail, the probe is expected to report ENOSPC.
    full.FailAt = testing::FaultyFileOps::Step::Create;
    EXPECT_EQ(ProbeNewFile(dir.Path("new.KMX"), full), ENOSPC);
}

TEST(WriteToFallback, TheFirstFolderThatTakesItGetsTheSameBytesUnderADatedName) {
    TempDir dir;
    const std::string content = "Kalomedrix Parameterfile v1.0\r\nXStart 7\r\n";
    testing::WriteBytes(dir.Path("result-20240131-174502.KMX"), "earlier");
    // The missing folder fails with one warning. The next folder already holds the stamped name,
    // so the result gets -2 before the extension and the earlier file is untouched. The folder
    // part of the requested path, elsewhere, plays no part.
    ScriptedPrompts prompts;
    const std::string missing = dir.Path("gone");
    prompts.ExpectMessage("Achtung", "Kann " + missing +
                                         "/result-20240131-174502.KMX nicht speichern: Anlegen "
                                         "der neuen Datei fehlgeschlagen (No such file or "
                                         "directory)!");
    platform::PosixFileOps fileOps;
    const auto written =
        WriteToFallback(content, "elsewhere/result.KMX", {missing, dir.Path(""), dir.Path(".")},
                        "20240131-174502", fileOps, prompts);
    ASSERT_TRUE(written);
    EXPECT_EQ(*written, dir.Path("result-20240131-174502-2.KMX"));
    EXPECT_EQ(testing::ReadBytes(*written), content);
    EXPECT_EQ(testing::ReadBytes(dir.Path("result-20240131-174502.KMX")), "earlier");
}

TEST(WriteToFallback, NothingWrittenWhenNoFolderTakesIt) {
    TempDir dir;
    ScriptedPrompts prompts;
    // Only one warning is scripted. The name shows how stem r and stamp 1 combine into r-1.KMX.
    prompts.ExpectMessage("Achtung", "Kann " + dir.Path("a/r-1.KMX") +
                                         " nicht speichern: Anlegen der neuen Datei "
                                         "fehlgeschlagen (No such file or directory)!");
    platform::PosixFileOps fileOps;
    // The same missing folder twice is tried once.
    EXPECT_FALSE(WriteToFallback("x", "r", {dir.Path("a"), dir.Path("a")}, "1", fileOps, prompts));
}

}  // namespace
}  // namespace kmx::files
