/*
 * Checks held directories: handles through which children are made, held, inspected, renamed and
 * removed by names relative to the handle. The tests run in a scratch directory, and each handle,
 * whether from OsHoldDirectory, OsHoldChildDirectory or OsHoldSameDirectory, is released on its
 * own. Symbolic links inside the held tree are refused both as steps and as targets. WriteIn makes
 * a new file under a handle and writes the given bytes to it.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <string>
#include <system_error>

#include "platform/os/disk_entry.h"
#include "platform/os/held_directory.h"
#include "test_support.h"

namespace {

namespace fs = std::filesystem;

void WriteIn(OsHeldDirectory* parent, const char* name, const std::string& bytes) {
    OsFile* file = OsCreateFileIn(parent, name);
    // An ASSERT in this void helper returns from the helper only, and the calling test goes on.
    ASSERT_NE(file, nullptr) << name;
    EXPECT_EQ(OsWriteFile(file, bytes.data(), int64_t(bytes.size())), int64_t(bytes.size()));
    OsCloseFile(file);
}

}  // namespace

TEST(OsHeldDirectory, ChildrenAreMadeAndHeldStepByStep) {
    zt::ScopedTempDir dir;
    OsHeldDirectory* top = OsHoldDirectory(".");
    ASSERT_NE(top, nullptr);
    // A last argument of 1 makes the child when it is missing; with 0, only an existing child is
    // held, and a missing one fails with ENOENT.
    OsHeldDirectory* child = OsHoldChildDirectory(top, "made", 1);
    ASSERT_NE(child, nullptr);
    OsHeldDirectory* grandchild = OsHoldChildDirectory(child, "deeper", 1);
    ASSERT_NE(grandchild, nullptr);
    WriteIn(grandchild, "leaf.txt", "leaf");
    // The file made through two nested handles is found by its plain path from the top.
    EXPECT_EQ(zt::ReadFileBytes("made/deeper/leaf.txt"), "leaf");
    // Held again, the same directory; released on its own.
    OsHeldDirectory* again = OsHoldSameDirectory(child);
    ASSERT_NE(again, nullptr);
    // Releasing child leaves the separate handle again usable, which still sees "deeper".
    OsReleaseDirectory(child);
    EXPECT_EQ(OsEntryKindIn(again, "deeper"), OS_ENTRY_DIRECTORY);
    EXPECT_EQ(OsEntryKindIn(grandchild, "leaf.txt"), OS_ENTRY_FILE);
    // A missing name gives kind 0.
    EXPECT_EQ(OsEntryKindIn(grandchild, "none"), 0);
    errno = 0;
    EXPECT_EQ(OsHoldChildDirectory(again, "absent", 0), nullptr);
    EXPECT_EQ(errno, ENOENT);
    OsReleaseDirectory(again);
    OsReleaseDirectory(grandchild);
    OsReleaseDirectory(top);
}

TEST(OsHeldDirectory, NewFilesNeverTakeAnExistingName) {
    zt::ScopedTempDir dir;
    zt::WriteFileBytes("taken.txt", "first");
    OsHeldDirectory* top = OsHoldDirectory(".");
    ASSERT_NE(top, nullptr);
    errno = 0;
    // An existing name is refused with EEXIST, and the file keeps its contents.
    EXPECT_EQ(OsCreateFileIn(top, "taken.txt"), nullptr);
    EXPECT_EQ(errno, EEXIST);
    EXPECT_EQ(zt::ReadFileBytes("taken.txt"), "first");
    // A file in the way of a directory refuses it.
    EXPECT_EQ(OsHoldChildDirectory(top, "taken.txt", 1), nullptr);
    OsReleaseDirectory(top);
}

TEST(OsHeldDirectory, RenameReplacesAFileAndRemoveTakesItAway) {
    zt::ScopedTempDir dir;
    zt::WriteFileBytes("member.txt", "old");
    OsHeldDirectory* top = OsHoldDirectory(".");
    ASSERT_NE(top, nullptr);
    WriteIn(top, ".part", "new");
    // The new bytes are written under ".part" and then renamed over member.txt, replacing it; the
    // second remove then finds nothing and gives -1.
    ASSERT_EQ(OsRenameIn(top, ".part", "member.txt"), 0);
    EXPECT_EQ(zt::ReadFileBytes("member.txt"), "new");
    EXPECT_FALSE(zt::FileExists(".part"));
    ASSERT_EQ(OsRemoveIn(top, "member.txt"), 0);
    EXPECT_FALSE(zt::FileExists("member.txt"));
    EXPECT_EQ(OsRemoveIn(top, "member.txt"), -1);
    OsReleaseDirectory(top);
}

TEST(OsHeldDirectory, LinksInTheTreeAreNeverStepsOrTargets) {
    zt::ScopedTempDir dir;
    fs::create_directories("outside");
    fs::create_directories("inside");
    std::error_code code;
    // The target is relative to the link's own directory, so inside/away points to outside.
    fs::create_directory_symlink("../outside", "inside/away", code);
    if (code) GTEST_SKIP() << "no symbolic links here";
    // The link points at a file that outside does not contain, so it dangles.
    fs::create_symlink("../outside/file.txt", "inside/dangling.txt", code);
    ASSERT_FALSE(code);
    OsHeldDirectory* inside = OsHoldDirectory("inside");
    ASSERT_NE(inside, nullptr);
    // Holding through the link is refused even though it leads to a real directory; the entry's
    // kind reports LINK.
    EXPECT_EQ(OsHoldChildDirectory(inside, "away", 1), nullptr);
    EXPECT_EQ(OsEntryKindIn(inside, "away"), OS_ENTRY_LINK);
    // A dangling link is a name taken: nothing is written where it leads.
    EXPECT_EQ(OsCreateFileIn(inside, "dangling.txt"), nullptr);
    EXPECT_FALSE(zt::FileExists("outside/file.txt"));
    OsReleaseDirectory(inside);
}
