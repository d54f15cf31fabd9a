/*
 * Tests SafeWriteFile, which writes new content in place of a file through the given FileOps and
 * reports any failure through the prompts. Each message names the file, the failed step and the
 * system's error text. Real POSIX operations cover creating, replacing, keeping mode bits and
 * writing through a symlink. FaultyFileOps injects short writes and a failure at each step, after
 * which the old file must be unchanged and no other file may remain.
 */
#include "files/safe_write.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>

#include "platform/posix_file_ops.h"
#include "support/faulty_file_ops.h"
#include "support/file_fixtures.h"
#include "support/scripted_prompts.h"

namespace kmx::files {
namespace {

using testing::FaultyFileOps;
using Step = FaultyFileOps::Step;

TEST(SafeWriteFile, CreatesAndReplacesFilesLeavingNothingElseBehind) {
    testing::TempDir dir;
    testing::ScriptedPrompts prompts;
    platform::PosixFileOps ops;
    const std::string path = dir.Path("Daten.KMX");

    // The same path is created, replaced and replaced with empty content.
    ASSERT_TRUE(SafeWriteFile(path, "first\r\n", ops, prompts));
    EXPECT_EQ(testing::ReadBytes(path), "first\r\n");
    ASSERT_TRUE(SafeWriteFile(path, "second", ops, prompts));
    EXPECT_EQ(testing::ReadBytes(path), "second");
    ASSERT_TRUE(SafeWriteFile(path, "", ops, prompts));
    EXPECT_EQ(testing::ReadBytes(path), "");
    // Only the target remains, so no temporary file is left behind by any of the three writes.
    EXPECT_EQ(dir.Files(), std::vector<std::string>{"Daten.KMX"});
}

TEST(SafeWriteFile, TheReplacementKeepsTheModeOfTheOldFile) {
    testing::TempDir dir;
    testing::ScriptedPrompts prompts;
    platform::PosixFileOps ops;
    const std::string path = dir.Path("a.CAL");
    testing::WriteBytes(path, "old");
    // 0640 is set on the old file; only permission and special bits are compared afterwards.
    ASSERT_EQ(::chmod(path.c_str(), 0640), 0);
    ASSERT_TRUE(SafeWriteFile(path, "new", ops, prompts));
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
}

TEST(SafeWriteFile, ALinkStaysALinkAndTheFileItNamesIsReplaced) {
    testing::TempDir dir;
    testing::ScriptedPrompts prompts;
    platform::PosixFileOps ops;
    testing::WriteBytes(dir.Path("real.KMX"), "old");
    // Default.KMX is a symlink to real.KMX. Writing through the link must change the target's
    // content and keep the link itself.
    std::filesystem::create_symlink(dir.Path("real.KMX"), dir.Path("Default.KMX"));
    ASSERT_TRUE(SafeWriteFile(dir.Path("Default.KMX"), "new", ops, prompts));
    EXPECT_TRUE(std::filesystem::is_symlink(dir.Path("Default.KMX")));
    EXPECT_EQ(testing::ReadBytes(dir.Path("real.KMX")), "new");
}

TEST(SafeWriteFile, WritesThatTakeOnlyPartOfTheBytesAreContinued) {
    testing::TempDir dir;
    testing::ScriptedPrompts prompts;
    FaultyFileOps ops;
    // Each write takes at most 3 bytes, so SafeWriteFile must keep calling Write with the
    // remainder.
    ops.MaxBytesPerWrite = 3;
    const std::string content = "Kalomedrix Parameterfile v1.0\r\nXStart 7\r\n";
    ASSERT_TRUE(SafeWriteFile(dir.Path("x"), content, ops, prompts));
    EXPECT_EQ(testing::ReadBytes(dir.Path("x")), content);
    // The content is 41 bytes (31 for the first line, 10 for the second). That gives 13 writes of
    // 3 and one of 2, which is 14 calls, or (41 + 2) / 3.
    EXPECT_EQ(ops.WriteCalls, static_cast<int>((content.size() + 2) / 3));
}

// Every step that can fail: the old file stays byte for byte, the partial new file is gone,
// and the message names the file, the step and the system's reason.
TEST(SafeWriteFile, AFailureAtAnyStepKeepsTheOldFileAndSaysWhatFailed) {
    struct Case {
        // The step that fails, the errno it reports, and whether a write returns zero bytes
        // instead of failing.
        Step FailAt;
        int Error;
        bool TakesNothing;
        std::string Says;
    };
    const Case cases[] = {
        {Step::Create, EACCES, false, "Anlegen der neuen Datei fehlgeschlagen (Permission denied)"},
        {Step::Write, ENOSPC, false, "Schreiben fehlgeschlagen (No space left on device)"},
        {Step::Write, EIO, false, "Schreiben fehlgeschlagen (Input/output error)"},
        {Step::None, 0, true, "Schreiben fehlgeschlagen (No space left on device)"},
        {Step::Sync, EIO, false, "Sichern auf den Datenträger fehlgeschlagen (Input/output error)"},
        {Step::Close, EDQUOT, false, "Schließen fehlgeschlagen (Disk quota exceeded)"},
        {Step::Rename, EXDEV, false, "Ersetzen fehlgeschlagen (Invalid cross-device link)"},
    };
    for (const auto& c : cases) {
        testing::TempDir dir;
        const std::string path = dir.Path("Messung.KMX");
        testing::WriteBytes(path, "the old content\r\n");
        FaultyFileOps ops;
        ops.FailAt = c.FailAt;
        ops.Error = c.Error;
        ops.WriteTakesNothing = c.TakesNothing;
        // The first write call is the one that fails.
        ops.FailOnWriteCall = 1;
        testing::ScriptedPrompts prompts;
        prompts.ExpectMessage("Achtung", "Kann " + path + " nicht speichern: " + c.Says +
                                             "! Die vorhandene Datei bleibt unverändert.");
        EXPECT_FALSE(SafeWriteFile(path, std::string(100000, 'n'), ops, prompts)) << c.Says;
        EXPECT_EQ(testing::ReadBytes(path), "the old content\r\n") << c.Says;
        EXPECT_EQ(dir.Files(), std::vector<std::string>{"Messung.KMX"}) << c.Says;
    }
}

TEST(SafeWriteFile, AFailedFirstSaveLeavesNoFileAndNoPromiseAboutAnOldOne) {
    testing::TempDir dir;
    FaultyFileOps ops;
    ops.FailAt = Step::Write;
    ops.Error = ENOSPC;
    testing::ScriptedPrompts prompts;
    prompts.ExpectMessage("Achtung", "Kann " + dir.Path("neu.mtx") +
                                         " nicht speichern: Schreiben fehlgeschlagen (No space "
                                         "left on device)!");
    // With no old file, the message ends without the promise that the existing file is unchanged,
    // and the failed write leaves no file behind.
    EXPECT_FALSE(SafeWriteFile(dir.Path("neu.mtx"), "x", ops, prompts));
    EXPECT_TRUE(dir.Files().empty());
}

TEST(SafeWriteFile, NamesAMissingFolderOrAMissingName) {
    testing::TempDir dir;
    platform::PosixFileOps ops;
    testing::ScriptedPrompts prompts;
    const std::string inMissing = dir.Path("gibt-es-nicht/a.KMX");
    // A missing folder fails at creation with the system's text. An empty path gives its own
    // message, with the empty name leaving two blanks after "Kann".
    prompts
        .ExpectMessage("Achtung", "Kann " + inMissing +
                                      " nicht speichern: Anlegen der neuen Datei fehlgeschlagen "
                                      "(No such file or directory)!")
        .ExpectMessage("Achtung", "Kann  nicht speichern: kein Dateiname angegeben!");
    EXPECT_FALSE(SafeWriteFile(inMissing, "x", ops, prompts));
    EXPECT_FALSE(SafeWriteFile("", "x", ops, prompts));
}

}  // namespace
}  // namespace kmx::files
