// Listing archive directories with wildcards.
#include <gtest/gtest.h>

#include <ctime>

#include "archive_fixture.h"
#include "zavik/zavik.h"

namespace archivetest {
namespace {

// Version 3 with the default key, opened from memory; image_ itself is handed over, so no
// untouched copy is kept.
class ArchiveSearchTest : public ::testing::Test {
protected:
    void SetUp() override {
        image_ = Pack(SampleTree(), 3, PACK_DEFAULT_KEY);
        ASSERT_EQ(OpenArchiveFromMemory(&archive_, image_.data(), int(image_.size()), nullptr), 0);
    }
    void TearDown() override { CloseArchive(&archive_); }

    // The names a pattern lists, or {"-1"} when FindFirstInArchive fails.
    std::vector<std::string> List(const char* pattern) {
        FileInfo info;
        intptr_t search = FindFirstInArchive(&archive_, pattern, &info);
        // Whatever the pattern, after FindFirstInArchive the current directory must be back at the
        // root.
        EXPECT_EQ(archive_.currentDirectory, archive_.directoryRecords);
        if (search == -1) return {"-1"};
        std::vector<std::string> names;
        do names.push_back(info.name);
        while (FindNextInArchive(search, &info) == 0);
        // Once exhausted, a search keeps returning -1.
        EXPECT_EQ(FindNextInArchive(search, &info), -1);
        CloseArchiveSearch(search);
        return names;
    }

    Bytes image_;
    Archive archive_ = {};
};

typedef std::vector<std::string> Names;

TEST_F(ArchiveSearchTest, PatternsListTheirEntries) {
    struct Case {
        const char* pattern;
        Names expected;
    };
    // Matching ignores letter case, subdirectory listings start with "." and "..", and an empty
    // expected list means FindFirstInArchive fails, as it does for a missing directory or for a
    // file used as one.
    const Case cases[] = {
        // The root has "." but no ".."; records follow in stored order.
        {"*", {".", "A.B.WAV", "A.WAV", "Empty", "SE", "TestSound.wav", "empty.txt", "noise.bin"}},
        {"\\*", {".", "A.B.WAV", "A.WAV", "Empty", "SE", "TestSound.wav", "empty.txt", "noise.bin"}},
        // No backtracking: "*" stops at the first ".".
        {"*.WAV", {"A.WAV", "TestSound.wav"}},
        {"*.wav", {"A.WAV", "TestSound.wav"}},
        {"*B.WAV", {"A.B.WAV"}},
        {"A.*", {"A.B.WAV", "A.WAV"}},
        {"?.WAV", {"A.WAV"}},
        {"**.b*", {"A.B.WAV", "noise.bin"}},
        {"se\\*", {".", "..", "Deep", "TestSound.wav"}},
        {"SE/t?stsound.*", {"TestSound.wav"}},
        {"se/deep/*", {".", "..", "inner.txt"}},
        {"Empty\\*", {".", ".."}},
        // "." ends before the pattern's last "*" does; ".." does not.
        {"Empty\\*.*", {".."}},
        {".", {"."}},
        {"SE\\..", {".."}},
        {"noise.bin", {"noise.bin"}},
        {"missing\\*", {}},
        {"A.WAV\\*", {}},
        {"nothing*", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pattern);
        // Turns an empty expected list into {"-1"}, the value List returns when the search fails.
        Names expected = c.expected.empty() ? Names{"-1"} : c.expected;
        EXPECT_EQ(List(c.pattern), expected);
    }
}

TEST_F(ArchiveSearchTest, EntriesCarryTheirFileInfo) {
    FileInfo info;
    intptr_t search = FindFirstInArchive(&archive_, "SE\\*", &info);
    ASSERT_NE(search, -1);
    EXPECT_STREQ(info.name, ".");
    EXPECT_EQ(info.directory, 1);
    // The "." entry carries no size and a zero date.
    EXPECT_EQ(info.sizeLow, 0u);
    EXPECT_EQ(info.lastWrite.year, 0);
    ASSERT_EQ(FindNextInArchive(search, &info), 0);
    EXPECT_STREQ(info.name, "..");
    EXPECT_EQ(info.directory, 1);
    ASSERT_EQ(FindNextInArchive(search, &info), 0);
    EXPECT_STREQ(info.name, "Deep");
    EXPECT_EQ(info.directory, 1);
    // With a null FileInfo the search still moves on to TestSound.wav but writes nothing, so info
    // still holds "Deep".
    ASSERT_EQ(FindNextInArchive(search, nullptr), 0);  // TestSound.wav, not filled
    EXPECT_STREQ(info.name, "Deep");
    CloseArchiveSearch(search);

    search = FindFirstInArchive(&archive_, "testsound.wav", &info);
    ASSERT_NE(search, -1);
    EXPECT_STREQ(info.name, "TestSound.wav");
    EXPECT_EQ(info.directory, 0);
    EXPECT_EQ(info.sizeLow, 5000u);
    EXPECT_EQ(info.sizeHigh, 0u);
    // SAMPLE_TIME is this many seconds after the Unix epoch, in Windows file-time units; the dates
    // are given in local time, so the expected fields come from localtime_r on the same second.
    time_t t = 981173106;
    tm local;
    localtime_r(&t, &local);
    const FileDate expected = {local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec};
    for (const FileDate& date : {info.creation, info.lastWrite}) {
        EXPECT_EQ(date.year, expected.year);
        EXPECT_EQ(date.month, expected.month);
        EXPECT_EQ(date.day, expected.day);
        EXPECT_EQ(date.hour, expected.hour);
        EXPECT_EQ(date.minute, expected.minute);
        EXPECT_EQ(date.second, expected.second);
    }
    CloseArchiveSearch(search);
}

// Packs one name whose second byte is 0x5C and one whose second byte is lower case, then checks
// that lookup neither splits the first at the 0x5C nor upper-cases the second, and that a wildcard
// search still finds the first name.
TEST(ArchiveNames, ShiftJisNamesKeepTheirSecondBytes) {
    // "表" is 0x95 0x5C in Shift-JIS: its second byte is a backslash, and a
    // lower-case second byte must not be upper-cased.
    const std::string hyou = "\x95\x5C";
    const std::string lowerTrail = "\x82\x61";  // a two-byte character whose second byte is 'a'
    Bytes image = Pack({File(hyou + ".txt", Text("hyou")), File("D/" + lowerTrail, Text("trail"))}, 3, PACK_DEFAULT_KEY);
    Archive archive = {};
    ASSERT_EQ(OpenArchiveFromMemory(&archive, image.data(), int(image.size()), nullptr), 0);
    ArchiveMember member = {};
    EXPECT_EQ(OpenArchiveMember(&member, &archive, (hyou + ".TXT").c_str(), 0), 0);
    CloseArchiveMember(&member);
    EXPECT_EQ(OpenArchiveMember(&member, &archive, ("d\\" + lowerTrail).c_str(), 0), 0);
    CloseArchiveMember(&member);
    // The same lead byte with 'A' as its second byte does not match the stored 'a'.
    EXPECT_EQ(OpenArchiveMember(&member, &archive, "d\\\x82\x41", 0), -1);
    FileInfo info;
    intptr_t search = FindFirstInArchive(&archive, (hyou + "*").c_str(), &info);
    ASSERT_NE(search, -1);
    EXPECT_EQ(std::string(info.name), hyou + ".txt");
    CloseArchiveSearch(search);
    CloseArchive(&archive);
}

// "/" separates after any byte: the last byte of 効果 in UTF-8 (0x9C) is a
// Shift-JIS lead byte, which took the "/" as its second byte. In Shift-JIS
// a "\" after it is its second byte (as in 表); in UTF-8 it separates.
TEST(ArchiveNames, SlashesAlwaysSeparateAndUtf8PathsSplitAtEverySeparator) {
    // A u8 literal holds the UTF-8 bytes, and the cast lets it build a std::string even where such
    // literals have type char8_t.
    const std::string effects = reinterpret_cast<const char*>(u8"効果");
    Bytes image = Pack({File(effects + "/a.txt", Text("effect"))}, 3, PACK_DEFAULT_KEY);
    Archive archive = {};
    ASSERT_EQ(OpenArchiveFromMemory(&archive, image.data(), int(image.size()), nullptr), 0);
    ArchiveMember member = {};
    EXPECT_EQ(OpenArchiveMember(&member, &archive, (effects + "/a.txt").c_str(), 0), 0);
    CloseArchiveMember(&member);
    EXPECT_EQ(OpenArchiveMember(&member, &archive, (effects + "\\a.txt").c_str(), 0), -1);
    // After switching to UTF-8, a backslash after the 0x9C byte separates too, and the member name
    // still matches with its case changed.
    SetTextEncoding(ZV_ENCODING_UTF8);
    for (const std::string& path : {effects + "/a.txt", effects + "\\A.TXT"}) {
        SCOPED_TRACE(path);
        EXPECT_EQ(OpenArchiveMember(&member, &archive, path.c_str(), 0), 0);
        CloseArchiveMember(&member);
    }
    FileInfo info;
    intptr_t search = FindFirstInArchive(&archive, (effects + "/*.txt").c_str(), &info);
    // EXPECT rather than ASSERT, so a failure here still reaches the line below that sets the
    // encoding back to Shift-JIS.
    EXPECT_NE(search, -1);
    if (search != -1) {
        EXPECT_EQ(std::string(info.name), "a.txt");
        CloseArchiveSearch(search);
    }
    SetTextEncoding(ZV_ENCODING_SHIFT_JIS);
    CloseArchive(&archive);
}

}  // namespace
}  // namespace archivetest
