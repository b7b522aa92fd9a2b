/*
 * Tests the handle-based file layer on plain disk files: the handle encoding, reads that count
 * whole elements, end of file, refusal of bad handles and paths, and the limit on open files. It
 * also tests searching and the working directory through the same layer. Each test inspects
 * g_FileAccess for the open count and what each slot holds.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "file_fixture.h"
#include "framework/file/file_access.h"
#include "framework/file/file_access_state.h"

namespace {

using filetest::PatternBytes;
using FileAccessDisk = filetest::FileFixture;

TEST_F(FileAccessDisk, PlainFileOpensFromDiskWithHandleBits) {
    const std::string bytes = PatternBytes(100);
    zt::WriteFileBytes("TestSound.wav", bytes);
    const int handle = FileOpen("TestSound.wav", FILE_NO_CACHE, FILE_RESERVED, FILE_WAIT);
    ASSERT_NE(handle, 0);
    EXPECT_EQ(static_cast<unsigned>(handle) & 0xF0000000u, 0xF0000000u);
    // The first file takes slot 0, so its handle is exactly 0xF0000000.
    EXPECT_EQ(handle & 0x0FFFFFFF, 0);
    EXPECT_EQ(g_FileAccess.fileCount, 1);
    // Every directory level of the working directory was tried as an archive;
    // none opened, and the file keeps its path.
    EXPECT_EQ(g_FileAccess.archiveCount, 0);
    ASSERT_NE(g_FileAccess.files[0], nullptr);
    EXPECT_EQ(g_FileAccess.files[0]->inArchive, 0);
    EXPECT_STREQ(g_FileAccess.files[0]->diskFile->path, "TestSound.wav");

    // Disk files count whole elements.
    char buffer[100];
    // Disk reads count whole elements (here 10 of 4 bytes), unlike archive members.
    EXPECT_EQ(FileRead(buffer, 4, 10, handle), 10);
    EXPECT_EQ(std::memcmp(buffer, bytes.data(), 40), 0);
    EXPECT_EQ(FileTell(handle), 40);
    // From 8 bytes before the end of 100, asking 5 elements of 3 gives 2, which is 6 bytes. The 2
    // bytes left are less than an element, so the next read gives 0, and only then does FileEof
    // turn -1.
    EXPECT_EQ(FileSeek(handle, -8, SEEK_FROM_END), 0);
    EXPECT_EQ(FileRead(buffer, 3, 5, handle), 2);
    EXPECT_EQ(FileEof(handle), 0);
    EXPECT_EQ(FileRead(buffer, 3, 5, handle), 0);
    EXPECT_EQ(FileEof(handle), -1);
    EXPECT_EQ(FileIdle(handle), 1);
    EXPECT_EQ(FileClose(handle), 0);
    EXPECT_EQ(g_FileAccess.fileCount, 0);
    EXPECT_EQ(FileClose(handle), -1);
    // A missing file yields 0 without taking a slot or logging.
    EXPECT_EQ(FileOpen("missing.wav", FILE_NO_CACHE, FILE_RESERVED, FILE_WAIT), 0);
    EXPECT_EQ(g_FileAccess.fileCount, 0);
    EXPECT_EQ(Log(), "");
}

TEST_F(FileAccessDisk, BadHandlesGiveMinusOne) {
    zt::WriteFileBytes("a.bin", "abc");
    const int open = FileOpen("a.bin", FILE_NO_CACHE, FILE_RESERVED, FILE_WAIT);
    ASSERT_EQ(open, static_cast<int>(0xF0000000u));
    // 0 is FileOpen's failure result and never reaches entry 0.
    const int bad[] = {0, -1, 1, static_cast<int>(0xF0000000u | 1), static_cast<int>(0xF0000000u | 512),
                       static_cast<int>(0xF0000000u | 0x0FFFFFFF), static_cast<int>(0x70000000)};
    char buffer[4];
    // Slot 0 is in use throughout, yet 0 and 0x70000000 fail on their top four bits. Index 1 is an
    // empty slot. Index 512 and the all-ones index lie past the last slot.
    for (int handle : bad) {
        EXPECT_EQ(FileClose(handle), -1) << handle;
        EXPECT_EQ(FileTell(handle), -1) << handle;
        EXPECT_EQ(FileSeek(handle, 0, SEEK_FROM_START), -1) << handle;
        EXPECT_EQ(FileRead(buffer, 1, 1, handle), -1) << handle;
        EXPECT_EQ(FileEof(handle), -1) << handle;
        EXPECT_EQ(FileIdle(handle), -1) << handle;
    }
    EXPECT_EQ(FileClose(open), 0);
    EXPECT_EQ(FileOpen(nullptr, FILE_NO_CACHE, FILE_RESERVED, FILE_WAIT), 0);
    // 300-character paths are refused by both open and search.
    EXPECT_EQ(FileOpen(std::string(300, 'a').c_str(), FILE_NO_CACHE, FILE_RESERVED, FILE_WAIT), 0);
    EXPECT_EQ(FileFindFirst(std::string(300, 'a').c_str(), nullptr), -1);
    EXPECT_EQ(FileFindNext(-1, nullptr), -1);
    EXPECT_EQ(FileFindClose(-1), -1);
}

TEST_F(FileAccessDisk, The513thOpenFileIsRefusedWithTheLimitText) {
    zt::WriteFileBytes("shared.bin", "0123456789");
    std::vector<int> handles;
    for (int i = 0; i < OPEN_FILE_LIMIT; ++i) {
        const int handle = FileOpen("shared.bin", FILE_NO_CACHE, FILE_RESERVED, FILE_WAIT);
        // Each open of the same file takes its own slot in order, so the i-th handle is 0xF0000000
        // | i.
        ASSERT_EQ(handle, static_cast<int>(0xF0000000u | static_cast<unsigned>(i)));
        handles.push_back(handle);
    }
    EXPECT_EQ(Log(), "");
    EXPECT_EQ(FileOpen("shared.bin", FILE_NO_CACHE, FILE_RESERVED, FILE_WAIT), 0);
    // Only the refused open writes the limit text, ending in CRLF, to the log.
    EXPECT_EQ(Log(), "同時に開けるファイルの数が限界を超えました\r\n");
    // A freed entry is the lowest one taken next.
    EXPECT_EQ(FileClose(handles[7]), 0);
    EXPECT_EQ(FileOpen("shared.bin", FILE_NO_CACHE, FILE_RESERVED, FILE_WAIT), handles[7]);
    for (int handle : handles) EXPECT_EQ(FileClose(handle), 0);
    EXPECT_EQ(g_FileAccess.fileCount, 0);
}

TEST_F(FileAccessDisk, SearchAndWorkingDirectoryThroughTheTable) {
    ASSERT_EQ(mkdir("sub", 0755), 0);
    zt::WriteFileBytes("sub/x.txt", "1");
    zt::WriteFileBytes("sub/y.txt", "22");
    std::set<std::string> names;
    FileInfo info;
    intptr_t search = FileFindFirst("sub\\*.txt", &info);
    ASSERT_NE(search, -1);
    do names.insert(info.name);
    while (FileFindNext(search, &info) == 0);
    EXPECT_EQ(FileFindClose(search), 0);
    EXPECT_EQ(names, (std::set<std::string>{"x.txt", "y.txt"}));
    EXPECT_EQ(FileFindFirst("sub/*.wav", &info), -1);

    char start[DIRECTORY_PATH_SIZE];
    // FileGetCurrentDir and FileSetCurrentDir return 0 on success, unlike DiskSetCurrentDir.
    EXPECT_EQ(FileGetCurrentDir(start), 0);
    EXPECT_EQ(std::string(start), dir_.path());
    EXPECT_EQ(FileSetCurrentDir("sub"), 0);
    // The relative open resolves against the new working directory, sub.
    const int handle = FileOpen("x.txt", FILE_NO_CACHE, FILE_RESERVED, FILE_WAIT);
    EXPECT_NE(handle, 0);
    FileClose(handle);
    EXPECT_EQ(FileSetCurrentDir(start), 0);
    char now[DIRECTORY_PATH_SIZE];
    FileGetCurrentDir(now);
    EXPECT_STREQ(now, start);
}

}  // namespace
