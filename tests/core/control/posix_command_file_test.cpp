/*
 * Checks PosixCommandFileSystem on real files in a temporary folder. OpenLocked holds a flock that
 * makes other lockers fail, while an appending writer that takes no lock still gets in. ReadAll
 * sees those bytes, Replace rewrites the file in place, and releasing the handle frees the lock.
 * Anything but a regular file opens as nullptr.
 */
#include "platform/posix_command_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "support/file_fixtures.h"

namespace kmx::platform {
namespace {

using testing::ReadBytes;
using testing::WriteBytes;

TEST(PosixCommandFile, LocksReadsAndEmptiesTheSameFile) {
    testing::TempDir dir;
    const std::string path = dir.Path("kalomedrix.tod");
    WriteBytes(path, "XStart 1\r\n");
    // The inode is kept to show that Replace writes into the same file rather than putting a new
    // one in its place.
    struct stat before {};
    ASSERT_EQ(::stat(path.c_str(), &before), 0);

    PosixCommandFileSystem files;
    auto file = files.OpenLocked(path);
    ASSERT_NE(file, nullptr);
    // A writer that takes the same lock waits; one that does not is let through.
    const int writer = ::open(path.c_str(), O_WRONLY | O_APPEND);
    ASSERT_GE(writer, 0);
    EXPECT_NE(::flock(writer, LOCK_EX | LOCK_NB), 0);
    EXPECT_EQ(files.OpenLocked(path), nullptr);
    ASSERT_EQ(::write(writer, "XStop 2\r\n", 9), 9);

    std::string content;
    EXPECT_EQ(file->ReadAll(content), 0);
    EXPECT_EQ(content, "XStart 1\r\nXStop 2\r\n");
    EXPECT_EQ(file->Replace("XStop 2\r\n"), 0);
    // Dropping the handle is what gives the lock back.
    file.reset();

    EXPECT_EQ(::flock(writer, LOCK_EX | LOCK_NB), 0);  // given back
    ::close(writer);
    EXPECT_EQ(ReadBytes(path), "XStop 2\r\n");
    struct stat after {};
    ASSERT_EQ(::stat(path.c_str(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino);
}

TEST(PosixCommandFile, OpensNothingButARegularFile) {
    testing::TempDir dir;
    const std::string fifo = dir.Path("fifo.tod");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    std::filesystem::create_directory(dir.Path("folder.tod"));
    PosixCommandFileSystem files;
    for (const std::string& path : {dir.Path("absent.tod"), fifo, dir.Path("folder.tod")})
        EXPECT_EQ(files.OpenLocked(path), nullptr) << path;
}

}  // namespace
}  // namespace kmx::platform
