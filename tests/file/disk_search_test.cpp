/*
 * Tests the disk search functions in the fixture's directory: which names wildcard patterns
 * select, what each found entry reports about kind, size and dates, how bad input is refused, and
 * how the working directory is read and changed. FindAll drives a search the way callers must:
 * DiskFindFirst, then DiskFindNext until it fails, then DiskFindClose. The wildcard matcher is
 * also tested on its own, without the disk.
 */
#include <gtest/gtest.h>

#include <ctime>
#include <fcntl.h>
#include <set>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "file_fixture.h"
#include "framework/file/disk_file.h"
#include "platform/os/directory.h"

namespace {

using DiskSearch = filetest::FileFixture;

// Collects every name a pattern finds. The set makes the result independent of directory order. A
// failed first call leaves no search handle, so there is nothing to close.
std::set<std::string> FindAll(const char* pattern) {
    std::set<std::string> names;
    FileInfo info;
    intptr_t search = DiskFindFirst(pattern, &info);
    if (search == -1) return names;
    // A do-while is used because DiskFindFirst has already filled info with the first match.
    do names.insert(info.name);
    while (DiskFindNext(search, &info) == 0);
    EXPECT_EQ(DiskFindClose(search), 0);
    return names;
}

void SetModified(const char* path, time_t when) {
    timespec times[2] = {{when, 0}, {when, 0}};
    // Sets access and modification time to the same instant. An ASSERT in a void helper returns
    // only from the helper.
    ASSERT_EQ(utimensat(AT_FDCWD, path, times, 0), 0);
}

TEST_F(DiskSearch, WildcardsSelectNames) {
    ASSERT_EQ(mkdir("sub", 0755), 0);
    for (const char* name : {"a.wav", "b.WAV", "c.txt", "ab.txt", "sub/in.bin", "noext"}) zt::WriteFileBytes(name, "x");
    using Names = std::set<std::string>;
    // Names compare without ASCII case, and "*.*" also takes names with no dot. "*" lists ".",
    // "..", the log file Log.txt and the directory sub. Both slash and backslash separate
    // directories. A trailing separator or a missing directory finds nothing.
    struct Case { const char* pattern; Names names; } cases[] = {
        {"*.wav", {"a.wav", "b.WAV"}},
        {"?.txt", {"c.txt"}},
        {"*b*", {"ab.txt", "b.WAV", "sub"}},
        {"a*t", {"ab.txt"}},
        {"*", {".", "..", "Log.txt", "a.wav", "b.WAV", "c.txt", "ab.txt", "sub", "noext"}},
        {"*.*", {".", "..", "Log.txt", "a.wav", "b.WAV", "c.txt", "ab.txt", "sub", "noext"}},
        {"NOEXT", {"noext"}},
        {"sub\\*.bin", {"in.bin"}},
        {"sub/*", {".", "..", "in.bin"}},
        {"*.mp3", {}},
        {"missing/*", {}},
        {"sub/", {}},
    };
    for (const Case& c : cases) EXPECT_EQ(FindAll(c.pattern), c.names) << c.pattern;
}

TEST_F(DiskSearch, InfoHoldsKindSizeAndLocalDates) {
    ASSERT_EQ(mkdir("dir", 0755), 0);
    const time_t before = time(nullptr);
    zt::WriteFileBytes("five.bin", "12345");
    // A sparse file past 4 GiB shows the high part of the size.
    ASSERT_EQ(truncate("five.bin", 0), 0);
    // (5 << 30) + 7 is 4 GiB + 1 GiB + 7 bytes, so sizeHigh is 1 and sizeLow is (1 << 30) + 7.
    // Truncating to 0 first drops the five written bytes.
    ASSERT_EQ(truncate("five.bin", (5LL << 30) + 7), 0);
    const time_t after = time(nullptr);
    // 2001-02-03 04:05:06 in local time.
    tm parts = {};
    // tm_year counts from 1900 and tm_mon from 0, while FileDate holds the calendar numbers
    // checked below. tm_isdst = -1 lets mktime decide daylight saving.
    parts.tm_year = 101;
    parts.tm_mon = 1;
    parts.tm_mday = 3;
    parts.tm_hour = 4;
    parts.tm_min = 5;
    parts.tm_sec = 6;
    parts.tm_isdst = -1;
    SetModified("five.bin", mktime(&parts));

    FileInfo info;
    intptr_t search = DiskFindFirst("five.bin", &info);
    ASSERT_NE(search, -1);
    EXPECT_STREQ(info.name, "five.bin");
    EXPECT_EQ(info.directory, 0);
    EXPECT_EQ(info.sizeHigh, 1u);
    EXPECT_EQ(info.sizeLow, (1u << 30) + 7);
    const FileDate& w = info.lastWrite;
    EXPECT_EQ((std::vector<int>{w.year, w.month, w.day, w.hour, w.minute, w.second}),
              (std::vector<int>{2001, 2, 3, 4, 5, 6}));
    // Creation is the birth (or status change) time: it lies in the test's span.
    tm created = {};
    created.tm_year = info.creation.year - 1900;
    created.tm_mon = info.creation.month - 1;
    created.tm_mday = info.creation.day;
    created.tm_hour = info.creation.hour;
    created.tm_min = info.creation.minute;
    created.tm_sec = info.creation.second;
    created.tm_isdst = -1;
    const time_t createdAt = mktime(&created);
    // One second of slack on each side covers the whole-second resolution of time() and of
    // FileDate.
    EXPECT_GE(createdAt, before - 1);
    EXPECT_LE(createdAt, after + 1);
    EXPECT_EQ(DiskFindNext(search, &info), -1);
    EXPECT_EQ(DiskFindClose(search), 0);

    // Both first and next accept a null info pointer.
    search = DiskFindFirst("di?", nullptr);
    ASSERT_NE(search, -1);
    EXPECT_EQ(DiskFindNext(search, nullptr), -1);
    DiskFindClose(search);
    search = DiskFindFirst("dir", &info);
    ASSERT_NE(search, -1);
    EXPECT_EQ(info.directory, 1);
    EXPECT_EQ(info.sizeLow, 0u);
    DiskFindClose(search);
}

TEST_F(DiskSearch, BadSearchInputFailsCleanly) {
    EXPECT_EQ(DiskFindFirst(nullptr, nullptr), -1);
    EXPECT_EQ(DiskFindFirst(std::string(400, 'a').c_str(), nullptr), -1);
    EXPECT_EQ(DiskFindNext(-1, nullptr), -1);
    EXPECT_EQ(DiskFindClose(-1), -1);
}

TEST_F(DiskSearch, WorkingDirectory) {
    ASSERT_EQ(mkdir("sub", 0755), 0);
    ASSERT_EQ(mkdir("sub/deeper", 0755), 0);
    char buffer[DIRECTORY_PATH_SIZE];
    const int length = DiskGetCurrentDir(buffer);
    EXPECT_EQ(length, static_cast<int>(dir_.path().size()));
    EXPECT_EQ(std::string(buffer), dir_.path());

    // DiskSetCurrentDir returns nonzero on success and 0 on failure. "/sub/deeper" adds 11
    // characters to the length.
    EXPECT_NE(DiskSetCurrentDir("sub\\deeper"), 0);
    EXPECT_EQ(DiskGetCurrentDir(buffer), length + 11);
    EXPECT_EQ(std::string(buffer), dir_.path() + "/sub/deeper");
    EXPECT_EQ(DiskSetCurrentDir("missing"), 0);
    EXPECT_EQ(std::string(buffer), dir_.path() + "/sub/deeper");
    EXPECT_NE(DiskSetCurrentDir(dir_.path().c_str()), 0);
}

TEST(OsWildcard, MatchesLikeTheWindowsSearch) {
    // Matching ignores case. "*" matches even the empty name, "?" needs exactly one character,
    // "*a*a*a" needs the matcher to try more than one place for each star, and "**" acts as one
    // star.
    struct Case { const char* pattern; const char* name; int match; } cases[] = {
        {"*", "", 1},        {"*", "abc", 1},        {"a*c", "abbbc", 1}, {"a*c", "abcd", 0},
        {"*.WAV", "a.b.wav", 1}, {"?", "", 0},       {"??", "ab", 1},     {"a?c", "abd", 0},
        {"ABC", "abc", 1},   {"*a*a*a", "aaaa", 1},  {"*x", "abc", 0},    {"a**b", "ab", 1},
    };
    for (const Case& c : cases) EXPECT_EQ(OsMatchWildcard(c.pattern, c.name), c.match) << c.pattern << " " << c.name;
}

}  // namespace
