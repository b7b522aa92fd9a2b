// zvpack on damaged archives: sizes and structure are checked before any
// buffer is made or a byte written, and verify fails on every damage that
// the format's own rules can show.
#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "archive_fixture.h"
#include "zvpack_run.h"

namespace archivetest {
namespace {

// One way of damaging the unscrambled image, the exit code list must give on it, and the text
// verify must print.
struct Damage {
    const char* what;
    std::function<void(Bytes* plain)> apply;
    // It is 0 only for the short stream, where the two edited sizes agree again.
    int listFails;  // list reads only the stream headers, not whole streams
    const char* message;
};

// The member's stream sits at the layout's data start plus the value at offset 32 of its root
// record.
size_t StreamAt(const Bytes& plain, const std::string& name) {
    return LayoutOf(plain).dataStart + Get32(plain, RootRecord(plain, name) + 32);
}

// Every apply edits unscrambled bytes; going by the messages, offset 36 of a record holds the
// member's size and 40 its compressed size.
const Damage DAMAGES[] = {
    {"three plain members claim 4 GiB",
     [](Bytes* p) {
         for (const char* name : {"A.WAV", "A.B.WAV", "noise.bin"}) Put32(p, RootRecord(*p, name) + 36, 0xFFFFFFF0u);
     },
     1, "refused \"noise.bin\": size above 2 GiB"},
    {"a plain member reaches past the end",
     [](Bytes* p) { Put32(p, RootRecord(*p, "noise.bin") + 36, 0x7FFFFFF0u); }, 1,
     "refused \"noise.bin\": data reaches past the end of the file"},
    {"a record size one above its stream's",
     [](Bytes* p) {
         size_t r = RootRecord(*p, "TestSound.wav");
         Put32(p, r + 36, Get32(*p, r + 36) + 1);
     },
     1, "refused \"TestSound.wav\": size differs from its compressed stream's"},
    {"a compressed size one above its stream's",
     [](Bytes* p) {
         size_t r = RootRecord(*p, "TestSound.wav");
         Put32(p, r + 40, Get32(*p, r + 40) + 1);
     },
     1, "refused \"TestSound.wav\": compressed size differs from its stream's"},
    {"a stream that ends one byte short of both sizes",
     [](Bytes* p) {
         // Raising the record's size and the first word of the stream header together keeps them
         // equal, so only decoding the tokens finds the missing byte; that is why list still exits
         // 0 here.
         size_t r = RootRecord(*p, "TestSound.wav"), stream = StreamAt(*p, "TestSound.wav");
         Put32(p, r + 36, Get32(*p, r + 36) + 1);
         Put32(p, stream, Get32(*p, stream) + 1);
     },
     0, "refused \"TestSound.wav\": compressed stream is damaged"},
    {"a directory record naming another parent",
     [](Bytes* p) {
         // Breadth first by name: root, Empty, SE, SE/Deep.
         Put32(p, LayoutOf(*p).directoryRecords + 32 + 4, 16);
     },
     1, "damaged directory record at 32: directory record names another parent"},
};

class ZvpackDamage : public ::testing::TestWithParam<Damage> {};

// Unscramble is applied before and after the edit, so the file on disk is scrambled again and only
// the chosen bytes differ.
TEST_P(ZvpackDamage, IsRefusedBeforeItIsTrusted) {
    const Damage& damage = GetParam();
    zt::ScopedTempDir dir;
    Bytes image = Pack(SampleTree(), 3, PACK_DEFAULT_KEY);
    Unscramble(&image, PACK_DEFAULT_KEY);
    damage.apply(&image);
    Unscramble(&image, PACK_DEFAULT_KEY);
    zt::WriteFileBytes("BAD.ZVA", std::string(image.begin(), image.end()));

    std::string output;
    // Whether list fails or not, it must still print the deeply nested member, so one bad record
    // does not hide the others.
    EXPECT_EQ(Zvpack("list BAD.ZVA", &output), damage.listFails) << output;
    EXPECT_NE(output.find("SE/Deep/inner.txt"), std::string::npos) << output;
    EXPECT_EQ(Zvpack("verify BAD.ZVA", &output), 1) << output;
    EXPECT_NE(output.find(damage.message), std::string::npos) << output;
    EXPECT_NE(output.find("damage found"), std::string::npos) << output;
    // Extract fails as a whole, yet the undamaged inner.txt is still written in full.
    EXPECT_EQ(Zvpack("extract BAD.ZVA copy", &output), 1) << output;
    EXPECT_EQ(zt::ReadFileBytes("copy/SE/Deep/inner.txt"), "inner");
}

// "a record size ..." becomes "ARecordSize...".
std::string CaseName(const ::testing::TestParamInfo<Damage>& info) {
    std::string name;
    int upper = 1;
    for (const char* c = info.param.what; *c != 0; c++) {
        // The cast to unsigned char keeps isalnum and toupper defined for bytes above 127.
        if (!std::isalnum(static_cast<unsigned char>(*c))) {
            upper = 1;
            continue;
        }
        name += upper ? char(std::toupper(static_cast<unsigned char>(*c))) : *c;
        upper = 0;
    }
    return name;
}

// CaseName turns each case's description into its test name.
INSTANTIATE_TEST_SUITE_P(Cases, ZvpackDamage, ::testing::ValuesIn(DAMAGES), CaseName);

// Records reached from no directory, or from two, leave every lookup
// working: only the counts show them. SampleTree's directory records, breadth
// first by name: the root (7 records), Empty (0), SE (Deep, TestSound.wav)
// and SE/Deep (inner.txt), whose file records follow SE's.
TEST(ZvpackDamage, RecordsLostOrListedTwiceAreFound) {
    struct Case {
        const char* what;
        uint32_t directory;  // the directory record whose count changes
        uint32_t count;
        std::vector<const char*> messages;
    };
    // Directory records are 16 bytes apart (root 0, Empty 16, SE 32, SE/Deep 48). Setting SE's
    // count to 0 cuts off Deep, TestSound.wav and inner.txt, so 10 - 3 = 7 file records and 3 of 4
    // directories are reached. A count of 3 takes in the next record, inner.txt, which SE/Deep
    // also lists.
    const Case cases[] = {
        {"SE/Deep's count 1 to 0", 48, 0, {"the table holds 10 file records, 9 of them reached from the root"}},
        {"SE's count 2 to 0",
         32,
         0,
         {"the table holds 10 file records, 7 of them reached from the root",
          "the table holds 4 directory records, 3 of them reached from the root"}},
        {"SE's count 2 to 3", 32, 3, {"the record of \"inner.txt\" is listed in two directories"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        zt::ScopedTempDir dir;
        Bytes image = Pack(SampleTree(), 3, PACK_DEFAULT_KEY);
        Unscramble(&image, PACK_DEFAULT_KEY);
        // The count sits 8 bytes into a directory record.
        Put32(&image, LayoutOf(image).directoryRecords + c.directory + 8, c.count);
        Unscramble(&image, PACK_DEFAULT_KEY);
        zt::WriteFileBytes("BAD.ZVA", std::string(image.begin(), image.end()));
        std::string output;
        // All three commands must stop with the same table message, so the count check comes
        // before any command's own work.
        for (const char* command : {"list BAD.ZVA", "verify BAD.ZVA", "extract BAD.ZVA copy"}) {
            EXPECT_EQ(Zvpack(command, &output), 1) << command << "\n" << output;
            for (const char* message : c.messages)
                EXPECT_NE(output.find(std::string("zvpack: damaged tables: ") + message), std::string::npos)
                    << command << "\n" << output;
        }
        // This checks the output of the last command, extract.
        EXPECT_NE(output.find("the archive is damaged"), std::string::npos) << output;
    }
}

// With no sums file and no tree given, verify can only vouch for what it read back, and its
// summary line says so.
TEST(ZvpackVerify, SaysWhatItCheckedWithoutASourceTree) {
    zt::ScopedTempDir dir;
    Bytes image = Pack(SampleTree(), 3, PACK_DEFAULT_KEY);
    zt::WriteFileBytes("GAME.ZVA", std::string(image.begin(), image.end()));
    std::string output;
    EXPECT_EQ(Zvpack("verify GAME.ZVA", &output), 0) << output;
    // 5000 + 6 + 8 + 3000 + 0 + 20000 + 5 bytes in SampleTree's seven files.
    EXPECT_EQ(output.rfind("GAME.ZVA: 7 files (28019 bytes) and 3 directories read back; tables, sizes and compressed "
                           "streams are sound",
                           0),
              0u)
        << output;
}

}  // namespace
}  // namespace archivetest
