// Damaged archives: each one fails with -1 and a log line, reads nothing
// outside the image or file, and leaves a memory image as it was given.
#include <gtest/gtest.h>

#include <functional>

#include "archive_fixture.h"
#include "framework/core/system_state.h"

namespace archivetest {
namespace {

// Each damage names the log message it must produce; every one is searched for in the log, not
// matched against a whole line.
const char* HEADER = "アーカイブのヘッダが不正です";
const char* VERSION = "対応していないバージョンのアーカイブです";
const char* TABLE = "アーカイブのテーブルがファイルの範囲外を指しています";
const char* TREE = "アーカイブのディレクトリ構造が壊れています";
const char* PLACE = "アーカイブ内ファイルのデータ位置が不正です";
const char* STREAM = "アーカイブ内ファイルの圧縮データが壊れています";

// The file record named name among a directory's records.
size_t RecordIn(const Bytes& plain, size_t directory, const std::string& name) {
    Layout l = LayoutOf(plain);
    // In a directory record, the word at +8 is the count of its file records and the word at +12
    // is the offset of its first one within the file-record area.
    uint32_t count = Get32(plain, directory + 8), first = Get32(plain, directory + 12);
    for (uint32_t i = 0; i < count; i++) {
        // File records lie 44 bytes apart; the first word of each is the offset of its name entry
        // within the table.
        size_t record = l.fileRecords + first + i * 44;
        size_t entry = l.table + Get32(plain, record);
        size_t units = plain[entry] | plain[entry + 1] << 8;
        // The name follows the entry's 16-bit unit count: with 2 units it starts at entry + 4 + 8
        // = entry + 12. The comparison is exact, so it needs the name as packed ("A.WAV"), while
        // the opener is handed lowercase names.
        if (name == reinterpret_cast<const char*>(&plain[entry + 4 + units * 4])) return record;
    }
    // A missing name fails the test and gives 0, which would then damage the start of the image
    // instead.
    ADD_FAILURE() << "no record " << name;
    return 0;
}

// A directory's record+32 is the offset of its own directory record within the directory-record
// area.
size_t DirectoryOf(const Bytes& plain, size_t record) { return LayoutOf(plain).directoryRecords + Get32(plain, record + 32); }

// The root directory is the first directory record, at offset 0 of that area.
size_t Root(const Bytes& plain) { return LayoutOf(plain).directoryRecords; }

struct Damage {
    const char* name;
    std::function<void(Bytes*)> apply;  // on the unscrambled image
    const char* message;
};

const Damage OPEN_DAMAGE[] = {
    {"shorter than a header", [](Bytes* p) { p->resize(20); }, HEADER},
    {"empty file", [](Bytes* p) { p->clear(); }, HEADER},
    {"wrong signature", [](Bytes* p) { (*p)[1] = 'X'; }, HEADER},
    {"version 4", [](Bytes* p) { (*p)[2] = 4; }, VERSION},
    {"version 0x100", [](Bytes* p) { (*p)[3] = 1; }, VERSION},
    {"cut inside the table", [](Bytes* p) { p->resize(LayoutOf(*p).dataStart - 1); }, TABLE},
    {"table size beyond the file", [](Bytes* p) { Put32(p, 4, 0xFFFFFFF0u); }, TABLE},
    {"table offset beyond the file", [](Bytes* p) { Put32(p, 12, 0x7FFFFFF0u); }, TABLE},
    {"data start beyond the file", [](Bytes* p) { Put32(p, 8, uint32_t(p->size()) + 1); }, TABLE},
    {"file records beyond the table", [](Bytes* p) { Put32(p, 16, Get32(*p, 4) + 1); }, TABLE},
    {"directory records beyond the table", [](Bytes* p) { Put32(p, 20, Get32(*p, 4) + 1); }, TABLE},
    {"no room for the root", [](Bytes* p) { Put32(p, 20, Get32(*p, 4) - 8); }, TREE},
    {"root with too many records", [](Bytes* p) { Put32(p, Root(*p) + 8, 0x10000000u); }, TREE},
    {"root records beyond the table", [](Bytes* p) { Put32(p, Root(*p) + 12, 0xFFFFFF00u); }, TREE},
    {"name entry beyond the table", [](Bytes* p) { Put32(p, RecordIn(*p, Root(*p), "A.WAV"), 0x00FFFFFFu); }, TREE},
    {"name units beyond the table",
     [](Bytes* p) {
         // A count of 0xFFFF puts the name 4 + 65535 * 4 bytes past its entry, beyond the sample's
         // table.
         size_t entry = LayoutOf(*p).table + Get32(*p, RecordIn(*p, Root(*p), "A.WAV"));
         (*p)[entry] = 0xFF;
         (*p)[entry + 1] = 0xFF;
     },
     TREE},
    {"directory record beyond the table", [](Bytes* p) { Put32(p, RecordIn(*p, Root(*p), "SE") + 32, 0x7FFFFFFFu); }, TREE},
    {"directory that contains the root", [](Bytes* p) { Put32(p, RecordIn(*p, Root(*p), "SE") + 32, 0); }, TREE},
    {"directory that contains its parent",
     [](Bytes* p) {
         size_t se = RecordIn(*p, Root(*p), "SE");
         size_t deep = RecordIn(*p, DirectoryOf(*p, se), "Deep");
         // Deep is given SE's own directory record, so the tree loops back on itself and opening
         // must detect the loop instead of following it.
         Put32(p, deep + 32, Get32(*p, se + 32));
     },
     TREE},
};

// Each damage starts from a freshly packed sample tree, so no damage adds to another. The damage
// is made on the unscrambled bytes, and the same call then runs again before the image is handed
// over.
Bytes Damaged(const Damage& d) {
    Bytes plain = Pack(SampleTree(), 3, PACK_DEFAULT_KEY);
    Unscramble(&plain, PACK_DEFAULT_KEY);
    d.apply(&plain);
    Unscramble(&plain, PACK_DEFAULT_KEY);
    return plain;
}

class BadArchive : public LoggedTest {};

TEST_F(BadArchive, OpeningFromMemoryFailsAndGivesTheImageBack) {
    for (const Damage& d : OPEN_DAMAGE) {
        SCOPED_TRACE(d.name);
        OpenLog();
        Bytes image = Damaged(d);
        // Exactly the image's size, so that the sanitizer sees a read past it.
        Bytes copy = image;
        copy.shrink_to_fit();
        Archive archive = {};
        // An empty image is passed as a null pointer with size 0.
        EXPECT_EQ(OpenArchiveFromMemory(&archive, copy.empty() ? nullptr : copy.data(), int(copy.size()), nullptr), -1);
        // The opener must not change the caller's bytes, not even to unscramble them in place.
        EXPECT_EQ(copy, image);
        EXPECT_EQ(archive.inMemory, 0);
        EXPECT_NE(Log().find(d.message), std::string::npos) << Log();
    }
}

TEST_F(BadArchive, OpeningFromAFileFails) {
    for (const Damage& d : OPEN_DAMAGE) {
        SCOPED_TRACE(d.name);
        OpenLog();
        Bytes image = Damaged(d);
        zt::WriteFileBytes("BAD.ZVA", std::string(image.begin(), image.end()));
        Archive archive = {};
        EXPECT_EQ(OpenArchiveFile(&archive, "BAD.ZVA", nullptr), -1);
        // A failed open leaves no file handle behind.
        EXPECT_EQ(archive.file, nullptr);
        EXPECT_NE(Log().find(d.message), std::string::npos) << Log();
    }
}

TEST_F(BadArchive, AMissingFileIsNotLogged) {
    Archive archive = {};
    // Only damage is logged; a file that is not there simply fails.
    EXPECT_EQ(OpenArchiveFile(&archive, "NOWHERE.ZVA", nullptr), -1);
    EXPECT_EQ(Log(), "");
}

// Damage to one member: the archive opens, that member does not.
struct MemberDamage {
    // The name handed to the opener, which differs in case from the packed one.
    const char* member;
    Damage damage;
};

const MemberDamage MEMBER_DAMAGE[] = {
    {"a.wav", {"data offset beyond the file", [](Bytes* p) { Put32(p, RecordIn(*p, Root(*p), "A.WAV") + 32, 0x7FFFFF00u); }, PLACE}},
    {"a.wav", {"plain size beyond the file", [](Bytes* p) { Put32(p, RecordIn(*p, Root(*p), "A.WAV") + 36, uint32_t(p->size())); }, PLACE}},
    {"testsound.wav", {"compressed size beyond the file", [](Bytes* p) { Put32(p, RecordIn(*p, Root(*p), "TestSound.wav") + 40, uint32_t(p->size())); }, PLACE}},
    {"testsound.wav", {"stream longer than its stored bytes",
     [](Bytes* p) {
         size_t r = RecordIn(*p, Root(*p), "TestSound.wav");
         size_t stream = LayoutOf(*p).dataStart + Get32(*p, r + 32);
         // The stream's own length word at stream+4 claims one byte more than the record stores.
         Put32(p, stream + 4, Get32(*p, r + 40) + 1);
     },
     STREAM}},
    {"testsound.wav", {"stream decodes to more than the data size",
     [](Bytes* p) {
         size_t r = RecordIn(*p, Root(*p), "TestSound.wav");
         // The stream's first word, which the record's size at +36 must equal, is raised by one.
         Put32(p, LayoutOf(*p).dataStart + Get32(*p, r + 32), Get32(*p, r + 36) + 1);
     },
     STREAM}},
    {"testsound.wav", {"stream cut short, its sizes cut with it",
     [](Bytes* p) {
         size_t r = RecordIn(*p, Root(*p), "TestSound.wav");
         size_t stream = LayoutOf(*p).dataStart + Get32(*p, r + 32);
         Put32(p, r + 40, 200);
         // Record and stream agree on 200 bytes, so only decoding can find that the data ends too
         // soon.
         Put32(p, stream + 4, 200);
     },
     STREAM}},
    {"testsound.wav", {"data size above what the stream decodes to",
     [](Bytes* p) { Put32(p, RecordIn(*p, Root(*p), "TestSound.wav") + 36, Get32(*p, RecordIn(*p, Root(*p), "TestSound.wav") + 36) + 1); },
     STREAM}},
    {"testsound.wav", {"reference before the start of the output",
     [](Bytes* p) {
         size_t r = RecordIn(*p, Root(*p), "TestSound.wav");
         size_t stream = LayoutOf(*p).dataStart + Get32(*p, r + 32);
         // The byte after it is made equal to it, and the next one is set to 1 or 2, whichever
         // differs from it.
         unsigned char escape = (*p)[stream + 8];
         (*p)[stream + 9] = escape;
         (*p)[stream + 10] = escape == 1 ? 2 : 1;
     },
     STREAM}},
};

TEST_F(BadArchive, DamagedMembersFailToOpen) {
    // Source 0 opens the archive from a file, source 1 from memory.
    for (int source = 0; source < 2; source++) {
        for (const MemberDamage& m : MEMBER_DAMAGE) {
            const Damage& d = m.damage;
            SCOPED_TRACE(std::string(d.name) + (source == 0 ? " (file)" : " (memory)"));
            OpenLog();
            Bytes image = Damaged(d);
            Bytes copy = image;
            Archive archive = {};
            if (source == 0) {
                zt::WriteFileBytes("BAD.ZVA", std::string(image.begin(), image.end()));
                ASSERT_EQ(OpenArchiveFile(&archive, "BAD.ZVA", nullptr), 0);
            } else {
                ASSERT_EQ(OpenArchiveFromMemory(&archive, copy.data(), int(copy.size()), nullptr), 0);
            }
            ArchiveMember member = {};
            EXPECT_EQ(OpenArchiveMember(&member, &archive, m.member, 0), -1);
            EXPECT_EQ(member.decodedData, nullptr);
            // Opened to be decoded as it is read, it is checked whole first.
            EXPECT_EQ(OpenArchiveMemberStreamed(&member, &archive, m.member), -1);
            EXPECT_EQ(member.stream, nullptr);
            int offset, size;
            // Only a wrong place or size is found without decoding; stream damage shows up only
            // when the member is opened.
            if (d.message == PLACE) {
                EXPECT_EQ(FindArchiveMember(&archive, m.member, &offset, &size), -1);
            }
            // The other members still read.
            ASSERT_EQ(OpenArchiveMember(&member, &archive, "se\\deep\\inner.txt", 0), 0);
            char text[8] = {};
            EXPECT_EQ(ReadArchiveMember(&member, text, 8), 5);
            CloseArchiveMember(&member);
            CloseArchive(&archive);
            // The memory image is still unchanged after a member was read from it.
            EXPECT_EQ(copy, image);
            EXPECT_NE(Log().find(d.message), std::string::npos) << Log();
        }
    }
}

TEST_F(BadArchive, AHugeDataSizeIsRefusedBeforeItsBufferIsTaken) {
    OpenLog();
    const uint32_t huge = 0x7FFF0000u;
    // The data size is the only field changed, so the stream itself is sound.
    Bytes image = Damaged({"", [&](Bytes* p) { Put32(p, RecordIn(*p, Root(*p), "TestSound.wav") + 36, huge); }, STREAM});
    Archive archive = {};
    ASSERT_EQ(OpenArchiveFromMemory(&archive, image.data(), int(image.size()), nullptr), 0);
    // The allocator traces every block of exactly this size.
    g_System.tracker.traceSize = int(huge);
    ArchiveMember member = {};
    EXPECT_EQ(OpenArchiveMember(&member, &archive, "testsound.wav", 0), -1);
    // Tracing is turned off again so that later tests are not traced.
    g_System.tracker.traceSize = 0;
    CloseArchive(&archive);
    EXPECT_NE(Log().find(STREAM), std::string::npos);
    // No allocation of the huge size may be traced, so the size must be refused before any buffer
    // is taken.
    EXPECT_EQ(Log().find("mem alloc"), std::string::npos) << Log();
}

}  // namespace
}  // namespace archivetest
