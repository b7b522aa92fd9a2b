/*
 * Tests the tool file calls inside a scratch directory: reading with or without following a
 * symbolic link, the status of an open file as it grows, temporary files made from a name
 * template, and removing such a file while open.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <string>
#include <system_error>

#include "platform/os/tool_file.h"
#include "test_support.h"

namespace {

namespace fs = std::filesystem;

// One read of at most 64 bytes, enough for these short files; a negative result gives an empty
// string.
std::string ReadAll(OsFile* file) {
    std::string out(64, '\0');
    int64_t got = OsReadFile(file, out.data(), int64_t(out.size()));
    out.resize(got < 0 ? 0 : size_t(got));
    return out;
}

}  // namespace

TEST(OsToolFile, ReadingFollowsALinkOnlyWhenAsked) {
    zt::ScopedTempDir dir;
    zt::WriteFileBytes("target.txt", "target");
    OsFile* file = OsOpenForReading("target.txt", 0);
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(ReadAll(file), "target");
    OsCloseFile(file);
    errno = 0;
    // errno is cleared first so the ENOENT checked can only come from this call.
    EXPECT_EQ(OsOpenForReading("missing.txt", 1), nullptr);
    EXPECT_EQ(errno, ENOENT);

    std::error_code code;
    fs::create_symlink("target.txt", "link.txt", code);
    if (code) GTEST_SKIP() << "no symbolic links here";
    // With the second argument 0 a link is refused with nullptr; with 1 it is followed to its
    // target.
    EXPECT_EQ(OsOpenForReading("link.txt", 0), nullptr);
    file = OsOpenForReading("link.txt", 1);
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(ReadAll(file), "target");
    OsCloseFile(file);
}

TEST(OsToolFile, StatusOfAnOpenFileFollowsItsWrites) {
    zt::ScopedTempDir dir;
    std::string path = "out.partXXXXXX";
    // The call replaces the trailing X's and writes the created name back into path, which is read
    // back at the end.
    OsFile* file = OsCreateTemporaryFile(&path);
    ASSERT_NE(file, nullptr);
    OsEntryStatus status;
    ASSERT_EQ(OsOpenFileStatus(file, &status), 0);
    EXPECT_EQ(status.kind, OS_ENTRY_FILE);
    EXPECT_EQ(status.size, 0u);
    EXPECT_EQ(OsWriteFile(file, "abcdef", 6), 6);
    ASSERT_EQ(OsOpenFileStatus(file, &status), 0);
    EXPECT_EQ(status.size, 6u);
    EXPECT_EQ(OsGiveNewFileMode(file), 0);
    EXPECT_EQ(OsCloseWrittenFile(file), 0);
    EXPECT_EQ(zt::ReadFileBytes(path), "abcdef");
}

TEST(OsToolFile, TemporaryFilesTakeNewNamesFromTheTemplate) {
    zt::ScopedTempDir dir;
    std::string first = "a.zva.partXXXXXX", second = first;
    OsFile* one = OsCreateTemporaryFile(&first);
    OsFile* two = OsCreateTemporaryFile(&second);
    ASSERT_NE(one, nullptr);
    ASSERT_NE(two, nullptr);
    EXPECT_NE(first, second);
    for (const std::string& name : {first, second}) {
        EXPECT_EQ(name.size(), std::string("a.zva.partXXXXXX").size());
        // The first 10 characters, the template's fixed part, stay as given.
        EXPECT_EQ(name.compare(0, 10, "a.zva.part"), 0);
        // The template's letters are replaced; a replacement may itself hold an X.
        EXPECT_NE(name.compare(10, 6, "XXXXXX"), 0) << name;
        EXPECT_TRUE(zt::FileExists(name));
    }
    OsCloseFile(one);
    OsCloseFile(two);
    std::string bad = "no-template";
    errno = 0;
    // A name with no X template is refused with EINVAL.
    EXPECT_EQ(OsCreateTemporaryFile(&bad), nullptr);
    EXPECT_EQ(errno, EINVAL);
}

TEST(OsToolFile, AnOpenTemporaryFileCanBeRemoved) {
    // An interrupt removes the file being written while it is still open.
    zt::ScopedTempDir dir;
    std::string path = "busy.partXXXXXX";
    OsFile* file = OsCreateTemporaryFile(&path);
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(OsWriteFile(file, "half", 4), 4);
    EXPECT_EQ(OsRemoveEntry(path.c_str()), 0);
    OsCloseFile(file);
    EXPECT_FALSE(zt::FileExists(path));
}
