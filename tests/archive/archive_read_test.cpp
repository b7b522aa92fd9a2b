// Reading archives made by the packer: every version and record size, both
// keys, from a file and from a memory image, plain and compressed members.
#include <gtest/gtest.h>

#include <ctime>
#include <tuple>

#include "archive_fixture.h"

namespace archivetest {
namespace {

// Chooses whether SetUp opens the packed image through a file or straight from memory.
enum Source { FROM_FILE, FROM_MEMORY };

// Each instance packs SampleTree with its own version and key, so every test here runs against a
// fresh archive.
class ArchiveRead : public ::testing::TestWithParam<std::tuple<int, int, Source>> {
protected:
    void SetUp() override {
        auto [version, key, source] = GetParam();
        image_ = Pack(SampleTree(), version, key);
        // In memory mode the archive is given copy_, while image_ stays as the packer wrote it for
        // later comparison.
        copy_ = image_;
        if (source == FROM_FILE) {
            zt::WriteFileBytes("GAME.ZVA", std::string(image_.begin(), image_.end()));
            ASSERT_EQ(OpenArchiveFile(&archive_, "GAME.ZVA", nullptr), 0);
        } else {
            ASSERT_EQ(OpenArchiveFromMemory(&archive_, copy_.data(), int(copy_.size()), nullptr), 0);
        }
    }
    // A memory archive is unscrambled in place while open, so after CloseArchive copy_ must again
    // match image_; in file mode copy_ is never handed over.
    void TearDown() override {
        EXPECT_EQ(CloseArchive(&archive_), 0);
        EXPECT_EQ(copy_, image_) << "the image is given back as it came";
    }

    // Reads in chunk-sized pieces until a read returns 0 or less, then checks that the end is
    // reported and that a further read returns 0. With chunk 777 on the 20000-byte member that is
    // 25 full reads and one of 575.
    Bytes ReadAll(const char* path, int chunk) {
        ArchiveMember member = {};
        EXPECT_EQ(OpenArchiveMember(&member, &archive_, path, 0), 0) << path;
        Bytes out;
        Bytes buffer(size_t(chunk) + 16);
        int n;
        while ((n = ReadArchiveMember(&member, buffer.data(), chunk)) > 0) out.insert(out.end(), buffer.begin(), buffer.begin() + n);
        EXPECT_EQ(ArchiveMemberEof(&member), -1);
        EXPECT_EQ(ReadArchiveMember(&member, buffer.data(), chunk), 0);
        CloseArchiveMember(&member);
        return out;
    }

    zt::ScopedTempDir dir_;
    Bytes image_, copy_;
    Archive archive_ = {};
};

// Mixed separators and letter case, and chunk sizes of 1, 3, the exact size and more than the
// size, all must give the same bytes.
TEST_P(ArchiveRead, ReadsEveryMemberWhateverTheCaseOfItsPath) {
    EXPECT_EQ(archive_.header.version, std::get<0>(GetParam()));
    EXPECT_EQ(ReadAll("se\\testsound.wav", 777), Compressible(20000));
    EXPECT_EQ(ReadAll("SE/TestSound.WAV", 20000), Compressible(20000));
    EXPECT_EQ(ReadAll("TESTSOUND.WAV", 4096), Compressible(5000));
    EXPECT_EQ(ReadAll("se/deep/INNER.txt", 3), Text("inner"));
    EXPECT_EQ(ReadAll("noise.bin", 1000), Incompressible(3000));
    EXPECT_EQ(ReadAll("a.b.wav", 1), Text("two dots"));
    EXPECT_EQ(ReadAll("empty.txt", 10), Bytes());
}

// Directories, missing parents, trailing separators, a path through a file, ".", ".." and the root
// all fail.
TEST_P(ArchiveRead, OnlyFilesOpenAsMembers) {
    ArchiveMember member = {};
    for (const char* path : {"SE", "se\\deep", "missing.txt", "SE\\missing.txt", "missing\\TestSound.wav",
                             "TestSound.wav\\x", "SE\\TestSound.wav\\", ".", "..", "\\"}) {
        EXPECT_EQ(OpenArchiveMember(&member, &archive_, path, 0), -1) << path;
    }
    // Failed lookups must leave the current directory at the root record.
    EXPECT_EQ(archive_.currentDirectory, archive_.directoryRecords);
}

TEST_P(ArchiveRead, SeekTellAndEof) {
    ArchiveMember member = {};
    ASSERT_EQ(OpenArchiveMember(&member, &archive_, "SE\\TestSound.wav", 0), 0);
    Bytes expected = Compressible(20000);
    unsigned char b[8];
    struct Step {
        int offset, origin, position;
    };
    // Each step is offset, origin, expected position. The position is clamped to 0..20000: -5 from
    // the start gives 0, -1000 from 150 gives 0, and 10 past the end or 99999 from the start gives
    // 20000.
    const Step steps[] = {{-5, 0, 0}, {100, 0, 100}, {50, 1, 150}, {-1000, 1, 0}, {-10, 2, 19990}, {10, 2, 20000}, {99999, 0, 20000}};
    for (const Step& s : steps) {
        EXPECT_EQ(SeekArchiveMember(&member, s.offset, s.origin), 0);
        EXPECT_EQ(TellArchiveMember(&member), s.position);
    }
    EXPECT_EQ(ReadArchiveMember(&member, b, 8), 0);
    EXPECT_EQ(ArchiveMemberEof(&member), -1);
    // Seeking back from the end clears the end state; the read of 8 then returns just the 4 bytes
    // left, and reading exactly up to the end still leaves ArchiveMemberEof at 0.
    EXPECT_EQ(SeekArchiveMember(&member, -4, 2), 0);
    EXPECT_EQ(ArchiveMemberEof(&member), 0);
    EXPECT_EQ(ReadArchiveMember(&member, b, 8), 4);
    EXPECT_EQ(Bytes(b, b + 4), Bytes(expected.end() - 4, expected.end()));
    EXPECT_EQ(ArchiveMemberEof(&member), 0);
    EXPECT_EQ(SeekArchiveMember(&member, 12345, 0), 0);
    EXPECT_EQ(ReadArchiveMember(&member, b, 8), 8);
    EXPECT_EQ(Bytes(b, b + 8), Bytes(expected.begin() + 12345, expected.begin() + 12353));
    EXPECT_EQ(TellArchiveMember(&member), 12353);
    EXPECT_EQ(ArchiveMemberIdle(&member), 1);
    CloseArchiveMember(&member);
}

// The offset points into the scrambled image, so the test unscrambles a copy with the same key and
// checks that "a wave" sits there as plain bytes; a directory has no stored data and gives -1.
TEST_P(ArchiveRead, FindsWhereAMemberIsStored) {
    int offset = 0, size = 0;
    ASSERT_EQ(FindArchiveMember(&archive_, "a.wav", &offset, &size), 0);
    EXPECT_EQ(size, 6);
    Bytes plain = image_;
    Unscramble(&plain, std::get<1>(GetParam()));
    EXPECT_EQ(Bytes(plain.begin() + offset, plain.begin() + offset + size), Text("a wave"));
    EXPECT_EQ(FindArchiveMember(&archive_, "SE", &offset, &size), -1);
    // Only a memory archive exposes its image, and that image is copy_ itself, now holding plain
    // bytes.
    if (std::get<2>(GetParam()) == FROM_MEMORY) {
        EXPECT_EQ(GetArchiveImage(&archive_), copy_.data());
        EXPECT_EQ(copy_, plain) << "unscrambled in place while open";
    } else {
        EXPECT_EQ(GetArchiveImage(&archive_), nullptr);
    }
}

// Gives names such as "Version2FallbackKeyMemory".
std::string Name(const ::testing::TestParamInfo<ArchiveRead::ParamType>& info) {
    auto [version, key, source] = info.param;
    return "Version" + std::to_string(version) + (key == PACK_FALLBACK_KEY ? "FallbackKey" : "DefaultKey") +
           (source == FROM_FILE ? "File" : "Memory");
}

// 4 versions × 2 keys × 2 sources make 16 instances of each test.
INSTANTIATE_TEST_SUITE_P(VersionsKeysSources, ArchiveRead,
                         ::testing::Combine(::testing::Values(0, 1, 2, 3),
                                            ::testing::Values(int(PACK_DEFAULT_KEY), int(PACK_FALLBACK_KEY)),
                                            ::testing::Values(FROM_FILE, FROM_MEMORY)),
                         Name);

// Adding up the counts at +8 of every 16-byte directory record from directoryRecords to dataStart
// gives the number of file records. For SampleTree that is 7 in the root, 2 in SE, 1 in Deep and 0
// in Empty, so 10 records take 400 bytes at 40 bytes each (versions 0 and 1) or 440 at 44
// (versions 2 and 3).
TEST(ArchiveFormat, RecordSizeAndCompressionFollowTheVersion) {
    for (int version = 0; version <= 3; version++) {
        SCOPED_TRACE(version);
        Bytes plain = Pack(SampleTree(), version, PACK_DEFAULT_KEY);
        Unscramble(&plain, PACK_DEFAULT_KEY);
        EXPECT_EQ(plain[0], 'Z');
        EXPECT_EQ(plain[1], 'V');
        EXPECT_EQ(plain[2], version);
        Layout l = LayoutOf(plain);
        size_t records = 0;
        for (size_t d = l.directoryRecords; d < l.dataStart; d += 16) records += Get32(plain, d + 8);
        EXPECT_EQ(l.directoryRecords - l.fileRecords, records * (version >= 2 ? 44 : 40));
        if (version >= 2) {
            // The extra field at +40 of a 44-byte record holds the stored size: less than 5000 for
            // the compressible member, and 0xFFFFFFFF for noise.bin, which stays plain.
            EXPECT_LT(Get32(plain, RootRecord(plain, "TestSound.wav") + 40), 5000u) << "stored compressed";
            EXPECT_EQ(Get32(plain, RootRecord(plain, "noise.bin") + 40), 0xFFFFFFFFu) << "stored plain";
        }
    }
}

TEST(ArchiveFormat, TheKeysAreFixed) {
    // The values tools/zvpack/FORMAT.md gives to tool writers.
    ArchiveKey key;
    MakeArchiveKey(&key, nullptr);
    const unsigned char expected[12] = {0xA5, 0xA5, 0xD2, 0x31, 0x4B, 0x98, 0x4B, 0xF3, 0xB2, 0x96, 0x5C, 0x5A};
    EXPECT_EQ(Bytes(key.bytes, key.bytes + 12), Bytes(expected, expected + 12));
    MakeFallbackArchiveKey(&key);
    // The fallback key is the same byte twelve times.
    EXPECT_EQ(Bytes(key.bytes, key.bytes + 12), Bytes(12, 0xC3));
    MakeArchiveKey(&key, "AB");
    ArchiveKey again;
    MakeArchiveKey(&again, "ABABABABABABABAB");
    // A short key string gives the same key as that string repeated to 16 characters.
    EXPECT_EQ(Bytes(key.bytes, key.bytes + 12), Bytes(again.bytes, again.bytes + 12));
}

// Scrambling the slice that starts at file offset 37 must give the same bytes as scrambling the
// whole buffer from 0, so the key position comes from the file offset. The return value is the key
// index after the last byte: (37 + 963) % 12 = 4.
TEST(ArchiveFormat, ScramblingStartsAtTheKeyIndexOfTheFileOffset) {
    ArchiveKey key;
    MakeArchiveKey(&key, nullptr);
    Bytes whole(1000, 0x11), piece(1000 - 37, 0x11);
    ScrambleArchiveBytes(whole.data(), int(whole.size()), 0, &key);
    EXPECT_EQ(ScrambleArchiveBytes(piece.data(), int(piece.size()), 37, &key), 1000 % 12);
    EXPECT_EQ(piece, Bytes(whole.begin() + 37, whole.end()));
}

}  // namespace
}  // namespace archivetest
