/*
 * Checks the OS file layer in a scratch directory: the four open dispositions, share modes that
 * refuse or admit a second open, OsFileHeldElsewhere, reading, writing, seeking and size,
 * deletion, and the working directory. Refused opens return null, while failing reads, writes,
 * seeks and directory calls return -1. ReadAll reads a whole open file back from its start.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <sys/stat.h>

#include "platform/os/file.h"
#include "test_support.h"

namespace {

std::string ReadAll(OsFile* file) {
    // The string is sized by OsFileSize and the file is rewound first, because the position may
    // lie anywhere; a single read is expected to fill the string.
    std::string out(static_cast<size_t>(OsFileSize(file)), '\0');
    OsSeekFile(file, 0, OS_SEEK_BEGIN);
    EXPECT_EQ(OsReadFile(file, out.data(), static_cast<int64_t>(out.size())), static_cast<int64_t>(out.size()));
    return out;
}

}  // namespace

TEST(OsFile, Dispositions) {
    zt::ScopedTempDir dir;
    // CREATE_NEW: only when missing.
    OsFile* file = OsOpenFile("a.txt", OS_FILE_WRITE, OS_SHARE_NONE, OS_CREATE_NEW);
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(OsWriteFile(file, "hello", 5), 5);
    OsCloseFile(file);
    // A second CREATE_NEW on an existing name is refused and leaves "hello" untouched.
    EXPECT_EQ(OsOpenFile("a.txt", OS_FILE_WRITE, OS_SHARE_NONE, OS_CREATE_NEW), nullptr);
    EXPECT_EQ(zt::ReadFileBytes("a.txt"), "hello");

    // OPEN_EXISTING: only when present, contents kept.
    EXPECT_EQ(OsOpenFile("missing.txt", OS_FILE_READ, OS_SHARE_READ, OS_OPEN_EXISTING), nullptr);
    // A refused OPEN_EXISTING must not create the missing file.
    EXPECT_FALSE(zt::FileExists("missing.txt"));
    file = OsOpenFile("a.txt", OS_FILE_READ, OS_SHARE_READ, OS_OPEN_EXISTING);
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(ReadAll(file), "hello");
    OsCloseFile(file);

    // OPEN_ALWAYS: opens without truncating, creates when missing.
    file = OsOpenFile("a.txt", OS_FILE_WRITE, OS_SHARE_NONE, OS_OPEN_ALWAYS);
    ASSERT_NE(file, nullptr);
    // Seeking to the end returns 5, which shows OPEN_ALWAYS kept the five bytes; the "!" is then
    // appended.
    EXPECT_EQ(OsSeekFile(file, 0, OS_SEEK_END), 5);
    EXPECT_EQ(OsWriteFile(file, "!", 1), 1);
    OsCloseFile(file);
    EXPECT_EQ(zt::ReadFileBytes("a.txt"), "hello!");
    file = OsOpenFile("b.txt", OS_FILE_WRITE, OS_SHARE_NONE, OS_OPEN_ALWAYS);
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(OsFileSize(file), 0);
    OsCloseFile(file);
    EXPECT_TRUE(zt::FileExists("b.txt"));

    // CREATE_ALWAYS: truncates.
    file = OsOpenFile("a.txt", OS_FILE_WRITE, OS_SHARE_NONE, OS_CREATE_ALWAYS);
    ASSERT_NE(file, nullptr);
    OsCloseFile(file);
    EXPECT_EQ(zt::ReadFileBytes("a.txt"), "");
}

TEST(OsFile, NoSharingKeepsEveryOtherOpenOut) {
    zt::ScopedTempDir dir;
    zt::WriteFileBytes("f", "data");
    // The first two values are wrapped in int{} so the braced list has the single type int, which
    // the third value already has as the result of |.
    for (int access : {int{OS_FILE_READ}, int{OS_FILE_WRITE}, OS_FILE_READ | OS_FILE_WRITE}) {
        SCOPED_TRACE(access);
        // Whatever its own access, a holder that shares nothing makes a sharing reader, an
        // OPEN_ALWAYS writer and a CREATE_ALWAYS writer all fail.
        OsFile* holder = OsOpenFile("f", access, OS_SHARE_NONE, OS_OPEN_EXISTING);
        ASSERT_NE(holder, nullptr);
        EXPECT_EQ(OsOpenFile("f", OS_FILE_READ, OS_SHARE_READ, OS_OPEN_EXISTING), nullptr);
        EXPECT_EQ(OsOpenFile("f", OS_FILE_WRITE, OS_SHARE_NONE, OS_OPEN_ALWAYS), nullptr);
        EXPECT_EQ(OsOpenFile("f", OS_FILE_WRITE, OS_SHARE_NONE, OS_CREATE_ALWAYS), nullptr);
        OsCloseFile(holder);
        // The refused CREATE_ALWAYS must not have emptied the file (read once
        // the holder is gone: on Windows no one else may read it before).
        EXPECT_EQ(zt::ReadFileBytes("f"), "data");
        // Once the holder is closed, an open that shares nothing succeeds again.
        OsFile* again = OsOpenFile("f", OS_FILE_READ, OS_SHARE_NONE, OS_OPEN_EXISTING);
        EXPECT_NE(again, nullptr);
        OsCloseFile(again);
    }
}

// Only a handle that shares nothing counts as holding the file.
TEST(OsFile, HeldElsewhereTellsAHandleThatSharesNothing) {
    zt::ScopedTempDir dir;
    zt::WriteFileBytes("a.zva", "archive");
    // A file with no open handle, and a missing file, both answer 0.
    EXPECT_EQ(OsFileHeldElsewhere("a.zva"), 0);
    EXPECT_EQ(OsFileHeldElsewhere("missing.zva"), 0);
    OsFile* reader = OsOpenFile("a.zva", OS_FILE_READ, OS_SHARE_READ, OS_OPEN_EXISTING);
    ASSERT_NE(reader, nullptr);
    EXPECT_EQ(OsFileHeldElsewhere("a.zva"), 0) << "a reader that shares";
    OsCloseFile(reader);
    OsFile* holder = OsOpenFile("a.zva", OS_FILE_READ, OS_SHARE_NONE, OS_OPEN_EXISTING);
    ASSERT_NE(holder, nullptr);
    // Only the handle that shares nothing makes the answer 1; closing it brings back 0.
    EXPECT_EQ(OsFileHeldElsewhere("a.zva"), 1);
    OsCloseFile(holder);
    EXPECT_EQ(OsFileHeldElsewhere("a.zva"), 0);
}

TEST(OsFile, ReadSharingLetsReadersInAndKeepsWritersOut) {
    zt::ScopedTempDir dir;
    zt::WriteFileBytes("f", "data");
    OsFile* first = OsOpenFile("f", OS_FILE_READ, OS_SHARE_READ, OS_OPEN_EXISTING);
    OsFile* second = OsOpenFile("f", OS_FILE_READ, OS_SHARE_READ, OS_OPEN_EXISTING);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    // Two readers that share only reading keep a writer out, and a reader that would share nothing
    // is refused while they are open.
    EXPECT_EQ(OsOpenFile("f", OS_FILE_WRITE, OS_SHARE_READ, OS_OPEN_EXISTING), nullptr);
    EXPECT_EQ(OsOpenFile("f", OS_FILE_READ, OS_SHARE_NONE, OS_OPEN_EXISTING), nullptr);
    OsCloseFile(first);
    OsCloseFile(second);
}

TEST(OsFile, ReadWriteSeekAndSize) {
    zt::ScopedTempDir dir;
    OsFile* file = OsOpenFile("f", OS_FILE_READ | OS_FILE_WRITE, OS_SHARE_NONE, OS_CREATE_ALWAYS);
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(OsWriteFile(file, "0123456789", 10), 10);
    EXPECT_EQ(OsFileSize(file), 10);
    // Positions traced: begin+2 gives 2, current+3 gives 5, end-4 on ten bytes gives 6.
    EXPECT_EQ(OsSeekFile(file, 2, OS_SEEK_BEGIN), 2);
    EXPECT_EQ(OsSeekFile(file, 3, OS_SEEK_CURRENT), 5);
    EXPECT_EQ(OsSeekFile(file, -4, OS_SEEK_END), 6);
    char buffer[16] = {};
    // Sixteen bytes are asked for but only four remain after position 6; the zeroed buffer keeps
    // "6789" terminated.
    EXPECT_EQ(OsReadFile(file, buffer, 16), 4);
    EXPECT_STREQ(buffer, "6789");
    // At the end a read returns 0, not -1.
    EXPECT_EQ(OsReadFile(file, buffer, 16), 0);
    EXPECT_EQ(OsSeekFile(file, -1, OS_SEEK_BEGIN), -1);
    // Seeking past the end to 20 and writing one byte there makes the size 21.
    EXPECT_EQ(OsSeekFile(file, 20, OS_SEEK_BEGIN), 20);  // past the end is allowed
    EXPECT_EQ(OsWriteFile(file, "x", 1), 1);
    EXPECT_EQ(OsFileSize(file), 21);
    OsCloseFile(file);

    OsFile* reader = OsOpenFile("f", OS_FILE_READ, OS_SHARE_READ, OS_OPEN_EXISTING);
    // Writing through a handle opened only for reading fails with -1.
    EXPECT_EQ(OsWriteFile(reader, "y", 1), -1);
    OsCloseFile(reader);
    // A null handle is passed once to show that closing it does not fail the test.
    OsCloseFile(nullptr);
}

TEST(OsFile, DirectoriesAndDeletion) {
    zt::ScopedTempDir dir;
    ASSERT_EQ(mkdir("sub", 0755), 0);
    // A directory cannot be opened as a file, and a null name is refused.
    EXPECT_EQ(OsOpenFile("sub", OS_FILE_READ, OS_SHARE_READ, OS_OPEN_EXISTING), nullptr);
    EXPECT_EQ(OsOpenFile(nullptr, OS_FILE_READ, OS_SHARE_READ, OS_OPEN_EXISTING), nullptr);
    zt::WriteFileBytes("gone", "x");
    EXPECT_EQ(OsDeleteFile("gone"), 0);
    EXPECT_FALSE(zt::FileExists("gone"));
    // Deleting a name that is already gone fails with -1.
    EXPECT_EQ(OsDeleteFile("gone"), -1);

    char cwd[260];
    ASSERT_EQ(OsGetCurrentDirectory(cwd, sizeof cwd), 0);
    // Compared with equivalent, which checks that both name the same directory, since the text of
    // the path may differ.
    EXPECT_TRUE(std::filesystem::equivalent(cwd, dir.path())) << cwd;
    EXPECT_EQ(OsSetCurrentDirectory("sub"), 0);
    ASSERT_EQ(OsGetCurrentDirectory(cwd, sizeof cwd), 0);
    // The system's own separators: compared as paths, not as text.
    EXPECT_TRUE(std::filesystem::equivalent(cwd, std::filesystem::path(dir.path()) / "sub")) << cwd;
    EXPECT_EQ(OsSetCurrentDirectory("no-such-dir"), -1);
    char tiny[4];
    // Four bytes cannot hold the path: the call fails and leaves an empty string in the buffer.
    EXPECT_EQ(OsGetCurrentDirectory(tiny, sizeof tiny), -1);
    EXPECT_EQ(tiny[0], '\0');
    // A null buffer is refused even with a nonzero size.
    EXPECT_EQ(OsGetCurrentDirectory(nullptr, 10), -1);
}
