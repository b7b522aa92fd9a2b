#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <ostream>
#include <string>
#include <vector>
#include <sys/stat.h>
#include <unistd.h>

#include "file_fixture.h"
#include "framework/file/disk_file.h"
#include "framework/file/disk_file_thread.h"
#include "platform/os/file.h"
#include "platform/os/sleep.h"

namespace {

using filetest::PatternBytes;

struct Mode {
    const char* name;
    int useCache;
    int noWait;
};

void PrintTo(const Mode& mode, std::ostream* out) { *out << mode.name; }

const Mode kModes[] = {
    {"Synchronous", 0, 0},
    {"ThreadedCache", 1, 0},
    {"ThreadedNoWait", 0, 1},
    {"ThreadedCacheNoWait", 1, 1},
};

class DiskFileModes : public filetest::FileFixture, public ::testing::WithParamInterface<Mode> {
protected:
    DiskFile* Open(const char* path) { return DiskFileOpen(path, GetParam().useCache, FILE_RESERVED, GetParam().noWait); }

    // A no-wait read has its bytes only once the file is idle.
    int Read(void* buffer, int elementSize, int count, DiskFile* file) {
        int n = DiskFileRead(buffer, elementSize, count, file);
        while (!DiskFileIdle(file)) OsSleep(0);
        return n;
    }
};

TEST_P(DiskFileModes, WholeElementsEofAndSeeks) {
    zt::WriteFileBytes("seven.bin", "ABCDEFG");
    DiskFile* file = Open("seven.bin");
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(file->threaded, GetParam().useCache || GetParam().noWait ? 1 : 0);
    char buffer[64] = {};

    EXPECT_EQ(Read(buffer, 4, 10, file), 1);
    EXPECT_EQ(std::string(buffer, 4), "ABCD");
    EXPECT_EQ(DiskFileTell(file), 4);
    EXPECT_EQ(DiskFileEof(file), 0);
    EXPECT_EQ(Read(buffer, 4, 10, file), 0);
    EXPECT_EQ(DiskFileEof(file), -1);
    EXPECT_EQ(DiskFileTell(file), 4);

    // Element size 0 changes nothing.
    EXPECT_EQ(Read(buffer, 0, 10, file), 0);
    EXPECT_EQ(DiskFileTell(file), 4);
    EXPECT_EQ(DiskFileEof(file), -1);

    // A seek clears eof; a successful read leaves it alone.
    EXPECT_EQ(DiskFileSeek(file, -2, SEEK_FROM_POSITION), 0);
    EXPECT_EQ(DiskFileEof(file), 0);
    EXPECT_EQ(Read(buffer, 1, 3, file), 3);
    EXPECT_EQ(std::string(buffer, 3), "CDE");
    EXPECT_EQ(DiskFileTell(file), 5);

    EXPECT_EQ(DiskFileSeek(file, 0, SEEK_FROM_END), 0);
    EXPECT_EQ(DiskFileTell(file), 7);
    EXPECT_EQ(Read(buffer, 1, 1, file), 0);
    EXPECT_EQ(DiskFileEof(file), -1);
    EXPECT_EQ(DiskFileSeek(file, 0, SEEK_FROM_START), 0);
    EXPECT_EQ(DiskFileEof(file), 0);

    // Negative targets fail and change nothing; targets past the end are kept.
    EXPECT_EQ(DiskFileSeek(file, 3, SEEK_FROM_START), 0);
    EXPECT_EQ(DiskFileSeek(file, -1, SEEK_FROM_START), -1);
    EXPECT_EQ(DiskFileSeek(file, -4, SEEK_FROM_POSITION), -1);
    EXPECT_EQ(DiskFileSeek(file, -8, SEEK_FROM_END), -1);
    EXPECT_EQ(DiskFileTell(file), 3);
    EXPECT_EQ(DiskFileSeek(file, 100, SEEK_FROM_START), 0);
    EXPECT_EQ(DiskFileTell(file), 100);
    EXPECT_EQ(Read(buffer, 1, 1, file), 0);
    EXPECT_EQ(DiskFileEof(file), -1);

    // Any other origin counts from the start.
    EXPECT_EQ(DiskFileSeek(file, 6, 7), 0);
    EXPECT_EQ(Read(buffer, 1, 5, file), 1);
    EXPECT_EQ(buffer[0], 'G');

    // Bad arguments read nothing.
    EXPECT_EQ(DiskFileSeek(file, 0, SEEK_FROM_START), 0);
    EXPECT_EQ(Read(buffer, -1, 2, file), 0);
    EXPECT_EQ(Read(buffer, 1, -2, file), 0);
    EXPECT_EQ(Read(nullptr, 1, 2, file), 0);
    EXPECT_EQ(DiskFileTell(file), 0);
    EXPECT_EQ(Read(buffer, 0x40000000, 4, file), 0);
    EXPECT_EQ(DiskFileEof(file), -1);

    EXPECT_EQ(DiskFileClose(file), 0);
    EXPECT_EQ(Log(), "");
}

TEST_P(DiskFileModes, ReadsKnownBytesThroughSeeks) {
    const size_t size = 300000;
    const std::string expected = PatternBytes(size);
    zt::WriteFileBytes("pattern.bin", expected);
    DiskFile* file = Open("pattern.bin");
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(file->size, static_cast<int>(size));

    std::vector<char> buffer(size);
    // Sequential reads of odd sizes, crossing the cache size.
    size_t at = 0;
    for (int chunk : {1, 999, 4096, 131072, 70001}) {
        ASSERT_EQ(Read(buffer.data(), 1, chunk, file), chunk);
        EXPECT_EQ(std::memcmp(buffer.data(), expected.data() + at, chunk), 0) << "chunk " << chunk;
        at += chunk;
        EXPECT_EQ(DiskFileTell(file), static_cast<int>(at));
    }
    // Seeks back and forward, then elements of 3 bytes up to the end.
    struct Step { int offset, origin, expectAt; } steps[] = {{-5000, 1, static_cast<int>(at) - 5000},
                                                             {12345, 0, 12345},
                                                             {-1000, 2, static_cast<int>(size) - 1000},
                                                             {250000, 0, 250000}};
    for (const Step& step : steps) {
        ASSERT_EQ(DiskFileSeek(file, step.offset, step.origin), 0);
        ASSERT_EQ(DiskFileTell(file), step.expectAt);
        ASSERT_EQ(Read(buffer.data(), 3, 100, file), 100);
        EXPECT_EQ(std::memcmp(buffer.data(), expected.data() + step.expectAt, 300), 0) << step.expectAt;
    }
    ASSERT_EQ(DiskFileSeek(file, 250000, SEEK_FROM_START), 0);
    EXPECT_EQ(Read(buffer.data(), 3, 100000, file), 50000 / 3);
    EXPECT_EQ(std::memcmp(buffer.data(), expected.data() + 250000, 50000 / 3 * 3), 0);
    EXPECT_EQ(DiskFileEof(file), 0);
    EXPECT_EQ(DiskFileTell(file), 250000 + 50000 / 3 * 3);
    EXPECT_EQ(DiskFileClose(file), 0);
}

TEST_P(DiskFileModes, MissingFileGivesNullWithoutLogLine) {
    EXPECT_EQ(Open("missing.bin"), nullptr);
    EXPECT_EQ(Open("nodir/missing.bin"), nullptr);
    EXPECT_EQ(Open(nullptr), nullptr);
    EXPECT_EQ(Open(std::string(300, 'x').c_str()), nullptr);
    EXPECT_EQ(Log(), "");
}

TEST_P(DiskFileModes, BackslashSeparatesDirectories) {
    ASSERT_EQ(mkdir("sub", 0755), 0);
    zt::WriteFileBytes("sub/in.bin", "xyz");
    DiskFile* file = Open("sub\\in.bin");
    ASSERT_NE(file, nullptr);
    char buffer[3];
    EXPECT_EQ(Read(buffer, 1, 3, file), 3);
    EXPECT_EQ(std::string(buffer, 3), "xyz");
    EXPECT_EQ(DiskFileClose(file), 0);
}

INSTANTIATE_TEST_SUITE_P(AllModes, DiskFileModes, ::testing::ValuesIn(kModes),
                         [](const ::testing::TestParamInfo<Mode>& info) { return std::string(info.param.name); });

using DiskFileThreaded = filetest::FileFixture;

// The cache fields belong to the I/O thread, which reads ahead on its own
// after DISK_FILE_READ_AHEAD_MS without a request, so this side never reads
// them while the thread may be filling the cache. The kernel's position of
// the thread's handle of name shows how far it has read (/proc/self/fdinfo);
// waits up to about twenty seconds until it stands at position.
bool ThreadHandleReaches(const std::string& name, long long position) {
    for (int waited = 0; waited < 20000; waited += 10) {
        for (int fd = 0; fd < 1024; ++fd) {
            char link[64], target[4096];
            std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
            ssize_t length = readlink(link, target, sizeof target - 1);
            if (length <= 0) continue;
            std::string path(target, size_t(length));
            if (path.size() < name.size() + 1 || path.compare(path.size() - name.size() - 1, std::string::npos, "/" + name) != 0)
                continue;
            std::ifstream info("/proc/self/fdinfo/" + std::to_string(fd));
            std::string key;
            long long at = -1;
            if (info >> key >> at && key == "pos:" && at == position) return true;
        }
        OsSleep(10);
    }
    return false;
}

TEST_F(DiskFileThreaded, ThreadOpenFailsWhileAnotherHandleHoldsTheFile) {
    zt::WriteFileBytes("held.bin", "held");
    OsFile* other = OsOpenFile("held.bin", OS_FILE_READ, OS_SHARE_READ, OS_OPEN_EXISTING);
    ASSERT_NE(other, nullptr);
    // The shared size probe passes; the thread's exclusive open does not.
    EXPECT_EQ(DiskFileOpen("held.bin", FILE_NO_CACHE, FILE_RESERVED, FILE_NO_WAIT), nullptr);
    EXPECT_EQ(Log(), "ファイルのオープンに失敗しました\r\n");
    // A synchronous open shares reading and succeeds.
    DiskFile* shared = DiskFileOpen("held.bin", FILE_NO_CACHE, FILE_RESERVED, FILE_WAIT);
    ASSERT_NE(shared, nullptr);
    EXPECT_EQ(DiskFileClose(shared), 0);
    OsCloseFile(other);

    // The other way round: a threaded file keeps every other open out.
    DiskFile* threaded = DiskFileOpen("held.bin", FILE_USE_CACHE, FILE_RESERVED, FILE_WAIT);
    ASSERT_NE(threaded, nullptr);
    EXPECT_EQ(DiskFileOpen("held.bin", FILE_NO_CACHE, FILE_RESERVED, FILE_WAIT), nullptr);
    EXPECT_EQ(DiskFileClose(threaded), 0);
    DiskFile* again = DiskFileOpen("held.bin", FILE_NO_CACHE, FILE_RESERVED, FILE_WAIT);
    EXPECT_NE(again, nullptr);
    DiskFileClose(again);
}

TEST_F(DiskFileThreaded, NoWaitReadThenSeekWaitsForTheRead) {
    const size_t size = 8 << 20;
    const std::string expected = PatternBytes(size);
    zt::WriteFileBytes("big.bin", expected);
    DiskFile* file = DiskFileOpen("big.bin", FILE_NO_CACHE, FILE_RESERVED, FILE_NO_WAIT);
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(DiskFileIdle(file), 1);

    std::vector<char> buffer(size);
    // The count comes back at once; the seek handed over next first waits for
    // the read, so afterwards the whole buffer is there.
    EXPECT_EQ(DiskFileRead(buffer.data(), 1024, 8192, file), 8192);
    EXPECT_EQ(DiskFileTell(file), static_cast<int>(size));
    EXPECT_EQ(DiskFileSeek(file, 16, SEEK_FROM_START), 0);
    EXPECT_EQ(std::memcmp(buffer.data(), expected.data(), size), 0);

    // The seek itself does not wait; the read after it uses its target.
    char small[8];
    EXPECT_EQ(DiskFileRead(small, 1, 8, file), 8);
    while (!DiskFileIdle(file)) OsSleep(0);
    EXPECT_EQ(std::memcmp(small, expected.data() + 16, 8), 0);
    EXPECT_EQ(DiskFileTell(file), 24);
    EXPECT_EQ(DiskFileClose(file), 0);
}

TEST_F(DiskFileThreaded, ReadAheadFillsTheCacheWhileIdle) {
    const size_t size = 200000;
    const std::string expected = PatternBytes(size);
    zt::WriteFileBytes("cached.bin", expected);
    DiskFile* file = DiskFileOpen("cached.bin", FILE_USE_CACHE, FILE_RESERVED, FILE_WAIT);
    ASSERT_NE(file, nullptr);
    ASSERT_NE(file->cache, nullptr);

    std::vector<char> buffer(size);
    ASSERT_EQ(DiskFileRead(buffer.data(), 1, 1000, file), 1000);
    EXPECT_EQ(std::memcmp(buffer.data(), expected.data(), 1000), 0);

    // The cache restarted behind the read; the thread fills it once it has
    // been idle for a while.
    const int wanted = DISK_FILE_CACHE_SIZE;
    ASSERT_TRUE(ThreadHandleReaches("cached.bin", 1000 + wanted));
    // A command it does nothing for orders its writes before the reads
    // below; with the cache full it writes no more.
    WaitForDiskFileThread(file);
    HandOverDiskFileCommand(file, 0, 1);
    EXPECT_EQ(file->cacheStart, 1000);
    EXPECT_EQ(std::memcmp(file->cache, expected.data() + 1000, wanted), 0);

    // Change the disk under the cache: a read at the cache start gets the old
    // bytes from memory, the rest past the cached part from the disk.
    std::string changed(size, 'Z');
    {
        std::fstream out("cached.bin", std::ios::in | std::ios::out | std::ios::binary);
        out.write(changed.data(), static_cast<std::streamsize>(size));
    }
    const int length = wanted + 500;
    ASSERT_EQ(DiskFileRead(buffer.data(), 1, length, file), length);
    EXPECT_EQ(std::memcmp(buffer.data(), expected.data() + 1000, wanted), 0);
    EXPECT_EQ(std::string(buffer.data() + wanted, 500), std::string(500, 'Z'));
    EXPECT_EQ(file->cacheStart, 1000 + length);
    EXPECT_EQ(DiskFileClose(file), 0);
}

TEST_F(DiskFileThreaded, PartlyCachedReadKeepsTheRestOfTheCache) {
    const size_t size = 5000;
    const std::string expected = PatternBytes(size);
    zt::WriteFileBytes("small.bin", expected);
    DiskFile* file = DiskFileOpen("small.bin", FILE_USE_CACHE, FILE_RESERVED, FILE_WAIT);
    ASSERT_NE(file, nullptr);
    // After the open the cache starts at 0 and the read-ahead takes the whole file.
    ASSERT_TRUE(ThreadHandleReaches("small.bin", 5000));
    char buffer[3000];
    ASSERT_EQ(DiskFileRead(buffer, 1, 3000, file), 3000);
    EXPECT_EQ(std::memcmp(buffer, expected.data(), 3000), 0);
    EXPECT_EQ(file->cacheStart, 3000);
    EXPECT_EQ(file->cacheFill, 2000);
    EXPECT_EQ(std::memcmp(file->cache, expected.data() + 3000, 2000), 0);
    ASSERT_EQ(DiskFileRead(buffer, 1, 3000, file), 2000);
    EXPECT_EQ(std::memcmp(buffer, expected.data() + 3000, 2000), 0);
    EXPECT_EQ(DiskFileClose(file), 0);
}

}  // namespace
