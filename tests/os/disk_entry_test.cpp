/*
 * Checks the disk-entry calls in a scratch directory made current for each test: status of files,
 * directories, links and missing names, real paths, directory listings, rename and remove. Calls
 * that fail return -1 and set errno; each test clears errno first, so a stale ENOENT cannot make a
 * check pass. Tests that need symbolic links are skipped where one cannot be made.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>
#include <vector>

#include "platform/os/disk_entry.h"
#include "test_support.h"

namespace {

namespace fs = std::filesystem;

// A link where the system lets a test make one; false when it does not.
bool MakeLink(const char* target, const char* link, bool directory) {
    // The error_code overloads report failure through code instead of throwing, so a refused link
    // becomes false.
    std::error_code code;
    if (directory) fs::create_directory_symlink(target, link, code);
    else fs::create_symlink(target, link, code);
    return !code;
}

// Narrow literals are Shift-JIS here; names on disk are UTF-8.
std::string Utf8(const char8_t* text) { return std::string(reinterpret_cast<const char*>(text)); }

}  // namespace

TEST(OsDiskEntry, StatusOfFilesDirectoriesAndMissingNames) {
    zt::ScopedTempDir dir;
    zt::WriteFileBytes("five.bin", "12345");
    fs::create_directory("folder");
    OsEntryStatus status;
    ASSERT_EQ(OsEntryStatusOf("five.bin", 0, &status), 0);
    EXPECT_EQ(status.kind, OS_ENTRY_FILE);
    EXPECT_EQ(status.size, 5u);
    // The write time counts from 1970: a file written now is dated today.
    EXPECT_LT(std::llabs(status.writeTime.seconds - int64_t(std::time(nullptr))), 24 * 3600);
    // Nanoseconds stay within one second: 0 to 999999999.
    EXPECT_GE(status.writeTime.nanoseconds, 0);
    EXPECT_LT(status.writeTime.nanoseconds, 1000000000);
    ASSERT_EQ(OsEntryStatusOf("folder", 1, &status), 0);
    EXPECT_EQ(status.kind, OS_ENTRY_DIRECTORY);
    // Cleared so the ENOENT checked next comes from this call only.
    errno = 0;
    EXPECT_EQ(OsEntryStatusOf("missing", 0, &status), -1);
    EXPECT_EQ(errno, ENOENT);
}

TEST(OsDiskEntry, LinksAreThemselvesUnlessFollowed) {
    zt::ScopedTempDir dir;
    zt::WriteFileBytes("target.txt", "abc");
    if (!MakeLink("target.txt", "link.txt", false)) GTEST_SKIP() << "no symbolic links here";
    OsEntryStatus status;
    // With 0 the link itself is described and its kind is LINK; with 1 it is followed to
    // target.txt, whose three bytes "abc" give size 3.
    ASSERT_EQ(OsEntryStatusOf("link.txt", 0, &status), 0);
    EXPECT_EQ(status.kind, OS_ENTRY_LINK);
    ASSERT_EQ(OsEntryStatusOf("link.txt", 1, &status), 0);
    EXPECT_EQ(status.kind, OS_ENTRY_FILE);
    EXPECT_EQ(status.size, 3u);
    // The real path resolves the link, so both names give the same path.
    EXPECT_EQ(OsRealPath("link.txt"), OsRealPath("target.txt"));
}

TEST(OsDiskEntry, RealPathIsAbsoluteWithSlashesAndNoSteps) {
    zt::ScopedTempDir dir;
    fs::create_directories("a/b");
    // The ".." step must be resolved, so "a/../a/b" names the same directory as "a" followed by
    // "/b", written with forward slashes only.
    std::string real = OsRealPath("a/../a/b");
    ASSERT_FALSE(real.empty());
    EXPECT_EQ(real, OsRealPath("a") + "/b");
    EXPECT_EQ(real.find('\\'), std::string::npos);
    EXPECT_EQ(real.find("/../"), std::string::npos);
    EXPECT_TRUE(fs::path(real).is_absolute());
    // A path that does not exist gives an empty string.
    EXPECT_EQ(OsRealPath("nowhere/at/all"), "");
}

TEST(OsDiskEntry, ListingGivesEveryNameInUtf8WithoutSteps) {
    zt::ScopedTempDir dir;
    fs::create_directory("d");
    fs::create_directory("d/inner");
    zt::WriteFileBytes("d/plain.txt", "");
    // The name is built from a u8 literal, so the file on disk is named in UTF-8 whatever charset
    // narrow literals use.
    std::ofstream(fs::path(u8"d/数字.txt")).put('x');
    std::vector<std::string> names;
    ASSERT_EQ(OsListDirectory("d", &names), 0);
    // The listing comes in no fixed order, so it is sorted before comparing; the expected list has
    // no "." or ".." entries.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"inner", "plain.txt", Utf8(u8"数字.txt")}));
    names.clear();
    errno = 0;
    EXPECT_EQ(OsListDirectory("nothing-here", &names), -1);
    EXPECT_EQ(errno, ENOENT);
}

TEST(OsDiskEntry, RenameReplacesAFileAndRemoveTakesItAway) {
    zt::ScopedTempDir dir;
    zt::WriteFileBytes("new.txt", "new");
    zt::WriteFileBytes("old.txt", "old");
    // Renaming onto an existing name replaces it: old.txt then holds "new".
    ASSERT_EQ(OsRenameEntry("new.txt", "old.txt"), 0);
    EXPECT_FALSE(zt::FileExists("new.txt"));
    EXPECT_EQ(zt::ReadFileBytes("old.txt"), "new");
    ASSERT_EQ(OsRemoveEntry("old.txt"), 0);
    EXPECT_FALSE(zt::FileExists("old.txt"));
    errno = 0;
    // Removing a name a second time, or renaming a missing source, fails with ENOENT.
    EXPECT_EQ(OsRemoveEntry("old.txt"), -1);
    EXPECT_EQ(errno, ENOENT);
    errno = 0;
    EXPECT_EQ(OsRenameEntry("old.txt", "other.txt"), -1);
    EXPECT_EQ(errno, ENOENT);
}
