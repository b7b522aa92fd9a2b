// An archive written byte by byte in a layout the packer never makes: the
// data before the table block, directory records before file records, name
// entries packed without alignment, non-zero unused directory fields and an
// empty directory whose first-record offset points nowhere. The name entries
// (units, parity, search form) are pinned here by hand.
#include <gtest/gtest.h>

#include <string>

#include "archive_fixture.h"
#include "raw_archive.h"

namespace archivetest {
namespace {

using namespace rawarchive;

const std::string SOUND = "RIFF-data-here";
const size_t DATA = 24, TABLE = 53;  // 14 stored + 15 coded bytes of data between them

Bytes HandMadeImage() {
    RawArchive raw;
    // Data: a stored member, then "abcabcabcabc" as a codec stream: sizes 12
    // and 15, escape 0xFF, literals "abc", then escape, code 0x28 (length
    // field 5, no extension byte, one distance byte) and distance field 2.
    raw.PutBytes(DATA, SOUND);
    raw.PutBytes(DATA + 14, std::string("\x0C\0\0\0\x0F\0\0\0\xFF" "abc\xFF\x28\x02", 15));

    // Name entries, back to back.
    size_t n = TABLE;
    const size_t se = n - TABLE;
    n = raw.Name(n, 1, 0x98, "SE", "se");
    const size_t sound = n - TABLE;
    n = raw.Name(n, 4, 0x3E5, "TESTSOUND.WAV", "TestSound.wav");
    const size_t abc = n - TABLE;
    n = raw.Name(n, 2, 0x1F4, "ABC.TXT", "abc.txt");
    const size_t empty = n - TABLE;
    n = raw.Name(n, 2, 0x18F, "EMPTY", "Empty");
    // A two-byte character whose second byte is "a": it is not upper-cased.
    const size_t twoByte = n - TABLE;
    n = raw.Name(n, 2, 0x1EB, "\x83\x61.BIN", "\x83\x61.bin");
    EXPECT_NE((n - TABLE) % 4, 0u) << "the entries are meant to end unaligned";

    // Directory records first: root, se, Empty.
    const size_t directories = n - TABLE, files = directories + 48;
    raw.Directory(TABLE + directories, 0xDEADBEEF, NONE, 3, 0);
    raw.Directory(TABLE + directories + 16, 0x12345678, 0, 2, 3 * 44);
    raw.Directory(TABLE + directories + 32, 7, 0, 0, 0xFFFFFFF0);

    raw.Record(TABLE + files + 0 * 44, uint32_t(se), ATTRIBUTE_DIRECTORY, 16, 0, NONE);
    raw.Record(TABLE + files + 1 * 44, uint32_t(abc), ATTRIBUTE_FILE, 14, 12, 15);
    raw.Record(TABLE + files + 2 * 44, uint32_t(empty), ATTRIBUTE_DIRECTORY, 32, 0, NONE);
    raw.Record(TABLE + files + 3 * 44, uint32_t(sound), ATTRIBUTE_FILE, 0, uint32_t(SOUND.size()), NONE);
    raw.Record(TABLE + files + 4 * 44, uint32_t(twoByte), ATTRIBUTE_FILE, 0, 4, NONE);

    const size_t tableSize = files + 5 * 44;
    raw.Header(3, uint32_t(tableSize), uint32_t(DATA), uint32_t(TABLE), uint32_t(files), uint32_t(directories));
    return raw.Scrambled();
}

std::string ReadMember(Archive* archive, const char* path) {
    ArchiveMember member = {};
    if (OpenArchiveMember(&member, archive, path, 0) != 0) return "<not found>";
    std::string out(64, '\0');
    int n = ReadArchiveMember(&member, &out[0], int(out.size()));
    CloseArchiveMember(&member);
    out.resize(n > 0 ? size_t(n) : 0);
    return out;
}

std::string List(Archive* archive, const char* pattern) {
    FileInfo info;
    intptr_t search = FindFirstInArchive(archive, pattern, &info);
    if (search == -1) return "<none>";
    std::string names;
    do names += std::string(info.name) + (info.directory ? "/ " : " ");
    while (FindNextInArchive(search, &info) == 0);
    CloseArchiveSearch(search);
    return names;
}

void CheckHandMadeArchive(Archive* archive) {
    EXPECT_EQ(ReadMember(archive, "se\\testsound.wav"), SOUND);
    EXPECT_EQ(ReadMember(archive, "SE/TESTSOUND.WAV"), SOUND);
    EXPECT_EQ(ReadMember(archive, "abc.txt"), "abcabcabcabc");
    EXPECT_EQ(ReadMember(archive, "se/\x83\x61.BIN"), "RIFF");
    EXPECT_EQ(ReadMember(archive, "se/\x83\x41.BIN"), "<not found>") << "the second byte keeps its case";
    EXPECT_EQ(List(archive, "*"), "./ se/ abc.txt Empty/ ");
    EXPECT_EQ(List(archive, "empty\\*"), "./ ../ ");
    EXPECT_EQ(List(archive, "se\\*.WAV"), "TestSound.wav ");
}

TEST(ArchiveLayout, ReadsAHandMadeLayoutFromAFile) {
    zt::ScopedTempDir dir;
    Bytes image = HandMadeImage();
    zt::WriteFileBytes("HAND.ZVA", std::string(image.begin(), image.end()));
    Archive archive = {};
    ASSERT_EQ(OpenArchiveFile(&archive, "HAND.ZVA", nullptr), 0);
    CheckHandMadeArchive(&archive);
    CloseArchive(&archive);
}

TEST(ArchiveLayout, ReadsAHandMadeLayoutFromMemory) {
    Bytes image = HandMadeImage(), copy = image;
    Archive archive = {};
    ASSERT_EQ(OpenArchiveFromMemory(&archive, copy.data(), int(copy.size()), nullptr), 0);
    CheckHandMadeArchive(&archive);
    CloseArchive(&archive);
    EXPECT_EQ(copy, image);
}

}  // namespace
}  // namespace archivetest
