/*
 * Tests how the file layer serves paths from archives: a file NAME.ZVA or NAME.zva stands for the
 * directory NAME, so opens, reads and searches under that directory go to its members instead of
 * the disk. The fixture puts SE.ZVA beside a real SE directory whose files differ, so the bytes
 * read show which source answered. Open files and searches hold references on archives in a table,
 * and only CloseUnusedArchives frees them. The tests inspect that table and the remembered last
 * archive through g_FileAccess.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <iterator>
#include <set>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "archive_writer.h"
#include "file_fixture.h"
#include "framework/diag/tracked_memory.h"
#include "framework/file/file_access.h"
#include "framework/file/file_access_state.h"

namespace {

using filetest::PatternBytes;

// Every member gets one fixed time for write, creation and access, so entries differ only in path
// and bytes.
PackEntry File(const std::string& path, const std::string& bytes) {
    PackEntry entry{};
    entry.path = path;
    entry.data.assign(bytes.begin(), bytes.end());
    entry.writeTime = UnixTimeToFileTime(1000000000, 0);
    entry.creationTime = entry.writeTime;
    entry.accessTime = entry.writeTime;
    return entry;
}

void WriteArchive(const std::string& path, const std::vector<PackEntry>& entries) {
    std::vector<unsigned char> image;
    std::string error;
    ASSERT_EQ(BuildArchive(entries, DefaultPackOptions(), &image, &error), 0) << error;
    zt::WriteFileBytes(path, std::string(image.begin(), image.end()));
}

std::string ReadAll(int handle) {
    std::string out;
    // With element size 1, FileRead's count is bytes. The loop stops on 0 at the end or on -1 for
    // a failed read.
    char buffer[1000];
    int n;
    while ((n = FileRead(buffer, 1, sizeof buffer, handle)) > 0) out.append(buffer, n);
    return out;
}

std::string ReadPath(const char* path) {
    const int handle = FileOpen(path, FILE_NO_CACHE, FILE_RESERVED, FILE_WAIT);
    // 0 is FileOpen's failure result. The marker text lets tables of expected bytes include
    // failures.
    if (handle == 0) return "<not opened>";
    std::string bytes = ReadAll(handle);
    EXPECT_EQ(FileClose(handle), 0);
    return bytes;
}

class FileAccessArchive : public filetest::FileFixture {
protected:
    void SetUp() override {
        filetest::FileFixture::SetUp();
        // A text that compresses and one that stays plain.
        member_ = PatternBytes(64);
        text_ = std::string(3000, 'a') + "tail";
        // member_ is 64 pattern bytes and text_ is 3004 bytes. The disk's SE/A.WAV holds other
        // bytes, and B.WAV exists only on disk.
        WriteArchive("SE.ZVA", {File("A.WAV", member_), File("sub/Text.txt", text_)});
        ASSERT_EQ(mkdir("SE", 0755), 0);
        zt::WriteFileBytes("SE/A.WAV", "disk");
        zt::WriteFileBytes("SE/B.WAV", "disk only");
    }
    void TearDown() override {
        // Releases archives that no open file or search still holds.
        CloseUnusedArchives();
        filetest::FileFixture::TearDown();
    }

    // Raw slot of the archive table; it is null once the archive there is closed.
    OpenArchiveRecord* Archive(int index) const { return g_FileAccess.archives[index]; }

    std::string member_, text_;
};

TEST_F(FileAccessArchive, ArchiveStandsForItsDirectory) {
    const int handle = FileOpen("SE/A.WAV", FILE_NO_CACHE, FILE_RESERVED, FILE_WAIT);
    ASSERT_NE(handle, 0);
    // Handles carry 0xF in the top four bits and the file table index in the low 28.
    EXPECT_EQ(static_cast<unsigned>(handle) & 0xF0000000u, 0xF0000000u);
    OpenFileRecord* record = g_FileAccess.files[handle & 0x0FFFFFFF];
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->inArchive, 1);
    ASSERT_EQ(g_FileAccess.archiveCount, 1);
    EXPECT_EQ(std::string(Archive(record->archiveIndex)->path), dir_.path() + "/SE.ZVA");
    EXPECT_EQ(Archive(record->archiveIndex)->references, 1);

    // Members count bytes, not elements.
    char buffer[64];
    // Member reads return bytes: 10 elements of 4 give 40, then 24, the bytes left of 64, rather
    // than 6 elements.
    EXPECT_EQ(FileRead(buffer, 4, 10, handle), 40);
    EXPECT_EQ(std::memcmp(buffer, member_.data(), 40), 0);
    EXPECT_EQ(FileTell(handle), 40);
    EXPECT_EQ(FileRead(buffer, 4, 10, handle), 24);
    // FileEof stays 0 when a read just reaches the end and turns -1 only after a read returns 0. A
    // seek clears it.
    EXPECT_EQ(FileEof(handle), 0);
    EXPECT_EQ(FileRead(buffer, 4, 10, handle), 0);
    EXPECT_EQ(FileEof(handle), -1);
    EXPECT_EQ(FileSeek(handle, 60, SEEK_FROM_START), 0);
    EXPECT_EQ(FileEof(handle), 0);
    EXPECT_EQ(FileRead(buffer, 1, 10, handle), 4);
    EXPECT_EQ(FileIdle(handle), 1);
    EXPECT_EQ(FileClose(handle), 0);

    // A file missing from the archive is not looked for on the disk.
    EXPECT_EQ(FileOpen("SE/B.WAV", FILE_NO_CACHE, FILE_RESERVED, FILE_WAIT), 0);
    // The failed open leaves no reference on the archive.
    EXPECT_EQ(Archive(0)->references, 0);
    // Member names match without case: "sub/text.TXT" finds "sub/Text.txt".
    EXPECT_EQ(ReadPath("SE/sub/text.TXT"), text_);
    EXPECT_EQ(Log(), "");
}

TEST_F(FileAccessArchive, EqualPathsReachTheSameArchive) {
    EXPECT_EQ(ReadPath("SE/A.WAV"), member_);
    // The remembered directory is the full path of SE: the start directory plus "/SE". For a
    // 10-character start directory the length is 13.
    EXPECT_EQ(g_FileAccess.lastArchiveDirectoryLength, static_cast<int>(dir_.path().size() + 3));
    // Other spellings of the same directory find the remembered archive.
    for (const char* path : {"SE\\a.wav", "./Se/../SE/a.wav", "SE//A.WAV"}) {
        EXPECT_EQ(ReadPath(path), member_) << path;
    }
    EXPECT_EQ(ReadPath((dir_.path() + "/SE/A.WAV").c_str()), member_);
    EXPECT_EQ(g_FileAccess.archiveCount, 1);
    // The directory itself and files beside it are not inside the archive.
    EXPECT_EQ(ReadPath("SE"), "<not opened>");
    zt::WriteFileBytes("SEX.bin", "beside");
    // SEX.bin starts with SE but is not under SE, so the disk answers.
    EXPECT_EQ(ReadPath("SEX.bin"), "beside");
}

// Each path with the answer it gets in a process that opened nothing before.
struct PathAnswer {
    const char* path;
    const char* answer;  // the bytes read, or a name for the fixture's members
};

// The directory part must match the archive file's name exactly. No Se or LOW archive or directory
// exists, so those paths fail.
const PathAnswer kAnswers[] = {
    {"SE/A.WAV", "member"},
    {"SE/a.wav", "member"},  // names inside the archive ignore ASCII case
    {"./Se/../SE/sub/TEXT.txt", "text"},
    {"se/a.wav", "lower disk"},  // "se.ZVA" does not exist: the disk answers
    {"Se/A.WAV", "<not opened>"},
    {"SE/B.WAV", "<not opened>"},  // not in the archive that stands for SE
    {"low/x.txt", "low archive"},
    {"LOW/x.txt", "<not opened>"},
};

// The parameter is the index of the path opened first. SetUp adds a disk directory se and an
// archive low.zva.
class ArchiveLookupOrder : public FileAccessArchive, public ::testing::WithParamInterface<int> {
protected:
    void SetUp() override {
        FileAccessArchive::SetUp();
        ASSERT_EQ(mkdir("se", 0755), 0);
        zt::WriteFileBytes("se/a.wav", "lower disk");
        WriteArchive("low.zva", {File("X.TXT", "low archive")});
    }
    std::string Expected(const char* answer) const {
        if (std::strcmp(answer, "member") == 0) return member_;
        if (std::strcmp(answer, "text") == 0) return text_;
        return answer;
    }
};

// The answer for a path is the same as the first open of the process and
// after any other opens, in either order.
TEST_P(ArchiveLookupOrder, SamePathSameAnswerWhateverCameBefore) {
    const int first = GetParam();
    EXPECT_EQ(ReadPath(kAnswers[first].path), Expected(kAnswers[first].answer)) << "first: " << kAnswers[first].path;
    // Each round reads every path forwards and then backwards, so each path follows each other
    // path. Then CloseUnusedArchives makes the next round find its archives afresh.
    for (int round = 0; round < 2; ++round) {
        for (const PathAnswer& entry : kAnswers) EXPECT_EQ(ReadPath(entry.path), Expected(entry.answer)) << entry.path;
        for (int i = int(std::size(kAnswers)) - 1; i >= 0; --i)
            EXPECT_EQ(ReadPath(kAnswers[i].path), Expected(kAnswers[i].answer)) << kAnswers[i].path;
        CloseUnusedArchives();
    }
}

INSTANTIATE_TEST_SUITE_P(FirstOpen, ArchiveLookupOrder, ::testing::Range(0, int(std::size(kAnswers))));

TEST_F(FileAccessArchive, CandidatesGoFromTheTopDownAndTakeTheLowerCaseExtension) {
    WriteArchive("game.zva", {File("se/a.wav", "from game")});
    ASSERT_EQ(mkdir("game", 0755), 0);
    WriteArchive("game/se.ZVA", {File("a.wav", "from se")});
    // Both game.zva and game/se.ZVA could hold the path. The higher level wins, and the count of 1
    // shows the deeper archive is never opened.
    EXPECT_EQ(ReadPath("game/se/a.wav"), "from game");
    EXPECT_EQ(g_FileAccess.archiveCount, 1);
    EXPECT_EQ(std::string(g_FileAccess.lastArchivePath), dir_.path() + "/game.zva");
    EXPECT_EQ(ReadPath("game\\SE\\A.WAV"), "from game");
}

TEST_F(FileAccessArchive, ReferencesKeepArchivesAndUnusedOnesClose) {
    const int first = FileOpen("SE/A.WAV", FILE_NO_CACHE, FILE_RESERVED, FILE_WAIT);
    const int second = FileOpen("SE/sub/Text.txt", FILE_NO_CACHE, FILE_RESERVED, FILE_WAIT);
    ASSERT_NE(first, 0);
    ASSERT_NE(second, 0);
    const int index = g_FileAccess.files[first & 0x0FFFFFFF]->archiveIndex;
    EXPECT_EQ(Archive(index)->references, 2);
    FileInfo info;
    const intptr_t search = FileFindFirst("SE/*", &info);
    ASSERT_NE(search, -1);
    // An open search holds a reference too, so two files and one search make 3.
    EXPECT_EQ(Archive(index)->references, 3);
    CloseUnusedArchives();
    ASSERT_NE(Archive(index), nullptr);
    EXPECT_EQ(FileFindClose(search), 0);
    EXPECT_EQ(FileClose(first), 0);
    EXPECT_EQ(FileClose(second), 0);
    // Without references the archive stays open until it is asked to close.
    ASSERT_NE(Archive(index), nullptr);
    EXPECT_EQ(Archive(index)->references, 0);
    // Releasing an archive that has no references, or an index outside 0 to OPEN_ARCHIVE_LIMIT -
    // 1, returns -1.
    EXPECT_EQ(ReleaseArchive(index), -1);
    EXPECT_EQ(ReleaseArchive(-1), -1);
    EXPECT_EQ(ReleaseArchive(OPEN_ARCHIVE_LIMIT), -1);
    CloseUnusedArchives();
    EXPECT_EQ(Archive(index), nullptr);
    EXPECT_EQ(g_FileAccess.archiveCount, 0);
    // The remembered archive was closed: it opens again.
    EXPECT_EQ(ReadPath("SE/A.WAV"), member_);
    EXPECT_EQ(g_FileAccess.archiveCount, 1);
}

TEST_F(FileAccessArchive, FullArchiveTableClosesUnusedArchivesFirst) {
    for (int i = 0; i < OPEN_ARCHIVE_LIMIT; ++i) {
        // Every slot is filled by hand with a zeroed record held once, which leaves no room for
        // SE.ZVA.
        g_FileAccess.archives[i] =
            static_cast<OpenArchiveRecord*>(TrackedAllocZeroed(sizeof(OpenArchiveRecord), "", 0));
        g_FileAccess.archives[i]->references = 1;
    }
    g_FileAccess.archiveCount = OPEN_ARCHIVE_LIMIT;
    // All in use: the path counts as not in an archive.
    EXPECT_EQ(ReadPath("SE/A.WAV"), "disk");
    // With the holds dropped, the next open closes the unused records and opens SE.ZVA, leaving
    // one archive.
    for (int i = 0; i < OPEN_ARCHIVE_LIMIT; ++i) g_FileAccess.archives[i]->references = 0;
    EXPECT_EQ(ReadPath("SE/A.WAV"), member_);
    EXPECT_EQ(g_FileAccess.archiveCount, 1);
    EXPECT_EQ(Log(), "");
}

TEST_F(FileAccessArchive, SearchesGoToTheArchiveOrTheDisk) {
    auto names = [](const char* pattern) {
        std::set<std::string> found;
        FileInfo info;
        intptr_t search = FileFindFirst(pattern, &info);
        if (search == -1) return found;
        // Directories get a trailing "/" so the set shows each entry's kind.
        do found.insert(info.name + std::string(info.directory ? "/" : ""));
        while (FileFindNext(search, &info) == 0);
        EXPECT_EQ(FileFindClose(search), 0);
        return found;
    };
    using Names = std::set<std::string>;
    // A search inside the archive lists its members and "." but not "..", and not the disk's
    // B.WAV. Pattern case is ignored, and names come back as stored.
    EXPECT_EQ(names("SE/*"), (Names{"./", "A.WAV", "sub/"}));
    EXPECT_EQ(names("SE\\SUB\\*.TXT"), (Names{"Text.txt"}));
    EXPECT_EQ(names("SE/*.MP3"), Names{});
    // Outside any archive the search runs on the disk.
    EXPECT_EQ(names("*.ZVA"), (Names{"SE.ZVA"}));
    FileInfo info;
    const intptr_t search = FileFindFirst("SE/A.WAV", &info);
    ASSERT_NE(search, -1);
    EXPECT_EQ(info.sizeLow, 64u);
    EXPECT_EQ(info.directory, 0);
    FileFindClose(search);
    EXPECT_EQ(Archive(0)->references, 0);
}

std::string Noise(size_t size) {
    std::string bytes(size, '\0');
    uint32_t seed = 7;
    for (char& c : bytes) {
        // A wrapping 32-bit linear congruential step. The top byte of each state becomes one
        // output byte, so every run yields the same bytes.
        seed = seed * 1664525u + 1013904223u;
        c = static_cast<char>(seed >> 24);
    }
    return bytes;
}

TEST_F(FileAccessArchive, AnArchiveThatShrinksWhileOpenFailsItsReads) {
    const std::string noise = Noise(100000);
    WriteArchive("BIG.ZVA", {File("noise.bin", noise), File("text.txt", text_)});
    const int handle = FileOpen("BIG/noise.bin", FILE_NO_CACHE, FILE_RESERVED, FILE_WAIT);
    ASSERT_NE(handle, 0);
    std::string buffer(4000, '\0');
    ASSERT_EQ(FileRead(&buffer[0], 1, 1000, handle), 1000);
    EXPECT_EQ(buffer.substr(0, 1000), noise.substr(0, 1000));

    // Cutting the archive to 2000 bytes under the open handle puts most of the member past the
    // file's end.
    ASSERT_EQ(truncate("BIG.ZVA", 2000), 0);
    // Stale bytes are never handed out as member data: the read fails and the
    // position stays.
    EXPECT_EQ(FileRead(&buffer[0], 1, 4000, handle), -1);
    EXPECT_EQ(FileTell(handle), 1000);
    // Seeking past what the file now holds still succeeds; only the read fails.
    EXPECT_EQ(FileSeek(handle, 50000, SEEK_FROM_START), 0);
    EXPECT_EQ(FileRead(&buffer[0], 1, 10, handle), -1);
    EXPECT_EQ(FileClose(handle), 0);
    // A compressed member is decoded at open: from a shrunk file it fails to open.
    EXPECT_EQ(FileOpen("BIG/text.txt", FILE_NO_CACHE, FILE_RESERVED, FILE_WAIT), 0);

    // The same through the disk reader, waiting for its I/O thread: a short
    // read counts only what arrived.
    zt::WriteFileBytes("plain.bin", noise);
    DiskFile* file = DiskFileOpen("plain.bin", FILE_USE_CACHE, FILE_RESERVED, FILE_WAIT);
    ASSERT_NE(file, nullptr);
    ASSERT_EQ(truncate("plain.bin", 300), 0);
    // 10 elements of 100 bytes from a 300-byte file give 3 whole elements. DiskFileLastReadBytes
    // reports the raw 300.
    EXPECT_EQ(DiskFileRead(&buffer[0], 100, 10, file), 3);
    EXPECT_EQ(DiskFileLastReadBytes(file), 300);
    DiskFileClose(file);
}

}  // namespace
