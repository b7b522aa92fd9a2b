// The checksum list create writes beside an archive, and verify's use of it:
// it catches compressed data altered into other valid data, which the
// archive's structure alone cannot show.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "archive_fixture.h"
#include "zvpack_run.h"

namespace archivetest {
namespace {

// A tree on disk: "check.txt" holds "123456789", whose CRC-32 is the
// standard check value CBF43926; "notes.txt" compresses well.
void MakeGameTree() {
    std::filesystem::create_directories("game/SE");
    // With the 9 bytes of check.txt and the 4 of "ding", these 50000 bytes make the 50013 bytes
    // that verify reports; SE is the 1 directory.
    Bytes notes = Compressible(50000);
    zt::WriteFileBytes("game/check.txt", "123456789");
    zt::WriteFileBytes("game/notes.txt", std::string(notes.begin(), notes.end()));
    // The name holds byte 0x07, which the checksum list writes escaped as \x07.
    zt::WriteFileBytes("game/SE/bell\a", "ding");
}

// Changes one literal byte inside notes.txt's stream into another byte
// that is not the escape: every token stays whole, so the stream is still
// valid and decodes to the same size, only to other bytes.
void AlterLiteralInsideNotes() {
    std::string file = zt::ReadFileBytes("GAME.ZVA");
    Bytes image(file.begin(), file.end());
    // The archive is scrambled on disk, so records and streams are read from the unscrambled
    // image; the second Unscramble below turns the edited image back before it is written.
    Unscramble(&image, PACK_DEFAULT_KEY);
    size_t record = RootRecord(image, "notes.txt");
    // Field 40 of the record is the stream's length, 0xFFFFFFFF when the file is stored; field 32
    // is the stream's offset from the start of the data.
    ASSERT_NE(Get32(image, record + 40), 0xFFFFFFFFu) << "notes.txt is stored compressed";
    size_t stream = LayoutOf(image).dataStart + Get32(image, record + 32), end = stream + Get32(image, record + 40);
    // Byte 8 of the stream is its escape byte, and tokens begin at byte 9.
    unsigned char escape = image[stream + 8];
    size_t at = stream + 9;
    // The walk goes token by token, so the byte it stops on is a literal and never part of a
    // match. It stops at the first byte at least 20 bytes past the stream's start that is not the
    // escape. An escape followed by another escape is one literal escape byte, two bytes long.
    while (at < end && (at < stream + 20 || image[at] == escape)) {
        if (image[at] != escape) {
            at++;
            continue;
        }
        unsigned c = image[at + 1];
        if (c == escape) {
            at += 2;
            continue;
        }
        // A code byte never takes the escape's value, so codes above it are shifted down by one.
        // The token is the escape, the code, an extra byte when bit 2 is set, and (code & 3) + 1
        // more bytes; code 5 takes 2 + 1 + 2 = 5 bytes.
        unsigned code = c > escape ? c - 1 : c;
        at += 2 + ((code & 4) ? 1 : 0) + (code & 3) + 1;
    }
    ASSERT_LT(at, end);
    // Flipping bit 0 keeps the byte a plain literal unless the result is the escape, and then bit
    // 1 is flipped instead. With escape 0x41, the byte 0x40 becomes 0x42.
    image[at] = static_cast<unsigned char>(image[at] ^ 1) == escape ? image[at] ^ 2 : image[at] ^ 1;
    Unscramble(&image, PACK_DEFAULT_KEY);
    zt::WriteFileBytes("GAME.ZVA", std::string(image.begin(), image.end()));
}

TEST(ZvpackSums, CreateWritesTheListAndVerifyChecksEveryFileAgainstIt) {
    zt::ScopedTempDir dir;
    MakeGameTree();
    ASSERT_EQ(Zvpack("create game GAME.ZVA"), 0);
    // Sorted by path bytes: "SE/..." before "check.txt" before "notes.txt".
    const std::string list = zt::ReadFileBytes("GAME.ZVA.sums");
    // rfind at position 0 tests that the list starts with the header line.
    EXPECT_EQ(list.rfind("zvpack sums 1\n", 0), 0u) << list;
    // A missing line gives npos, the largest value, so the chain bell < check < notes, together
    // with notes being found, proves that all three lines are present and in order.
    size_t bell = list.find(" 4 SE/bell\\x07\n"), check = list.find("\nCBF43926 9 check.txt\n"),
           notes = list.find(" 50000 notes.txt\n");
    EXPECT_LT(bell, check) << list;
    EXPECT_LT(check, notes) << list;
    EXPECT_NE(notes, std::string::npos) << list;
    std::string output;
    EXPECT_EQ(Zvpack("verify GAME.ZVA", &output), 0) << output;
    EXPECT_NE(output.find("3 files (50013 bytes) and 1 directories read back; tables, sizes and compressed streams "
                          "are sound and every file matches GAME.ZVA.sums"),
              std::string::npos)
        << output;
}

TEST(ZvpackSums, DataAlteredIntoOtherValidDataIsCaughtOnlyWithTheList) {
    zt::ScopedTempDir dir;
    MakeGameTree();
    ASSERT_EQ(Zvpack("create game GAME.ZVA"), 0);
    AlterLiteralInsideNotes();
    std::string output;
    // The altered bytes still decode cleanly to the right size; only the list's checksum tells
    // them apart, and verify exits with 1.
    EXPECT_EQ(Zvpack("verify GAME.ZVA", &output), 1) << output;
    EXPECT_NE(output.find("checksum differs: notes.txt\n"), std::string::npos) << output;
    EXPECT_NE(output.find("damage found"), std::string::npos) << output;
    EXPECT_EQ(Zvpack("verify GAME.ZVA game", &output), 1) << output;
    EXPECT_NE(output.find("checksum differs: notes.txt\n"), std::string::npos) << output;

    // Without the list the structure looks sound, and verify says what it could not check.
    std::filesystem::rename("GAME.ZVA.sums", "kept.sums");
    EXPECT_EQ(Zvpack("verify GAME.ZVA", &output), 0) << output;
    EXPECT_NE(output.find("are sound (no GAME.ZVA.sums beside it"), std::string::npos) << output;
}

TEST(ZvpackSums, AListThatDoesNotFitTheArchiveIsReported) {
    struct Case {
        const char* what;
        std::string (*edit)(const std::string& list);
        const char* message;
    };
    const Case cases[] = {
        {"a member left out",
         [](const std::string& list) {
             // This cuts out the 21 characters of "CBF43926 9 check.txt\n": the 8-character
             // checksum, the 1-digit size, the 9-character name, two spaces and the newline.
             return list.substr(0, list.find("CBF43926")) + list.substr(list.find("CBF43926") + 21);
         },
         "not in GAME.ZVA.sums: check.txt\n"},
        {"a member the archive lacks", [](const std::string& list) { return list + "00000000 0 gone.txt\n"; },
         "in GAME.ZVA.sums but not in the archive: gone.txt\n"},
        {"a size that differs",
         [](const std::string& list) {
             std::string edited = list;
             // A size mismatch alone is reported as a differing checksum.
             edited.replace(edited.find("CBF43926 9"), 10, "CBF43926 8");
             return edited;
         },
         "checksum differs: check.txt\n"},
        {"a line that is not a checksum line",
         [](const std::string& list) { return list + "CBF43926 nine check.txt\n"; },
         "GAME.ZVA.sums: line 5 is not a line of a checksum list\n"},
        {"another header", [](const std::string& list) { return "zvpack sums 2" + list.substr(13); },
         "GAME.ZVA.sums: line 1 is not a line of a checksum list\n"},
    };
    zt::ScopedTempDir dir;
    MakeGameTree();
    ASSERT_EQ(Zvpack("create game GAME.ZVA"), 0);
    const std::string list = zt::ReadFileBytes("GAME.ZVA.sums");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        zt::WriteFileBytes("GAME.ZVA.sums", c.edit(list));
        std::string output;
        EXPECT_EQ(Zvpack("verify GAME.ZVA", &output), 1) << output;
        EXPECT_NE(output.find(c.message), std::string::npos) << output;
    }
}

TEST(ZvpackSums, ANewArchiveReplacesTheOldList) {
    zt::ScopedTempDir dir;
    MakeGameTree();
    ASSERT_EQ(Zvpack("create game GAME.ZVA"), 0);
    // The new content gives check.txt another checksum, and the second archive is made at the fast
    // level -1.
    zt::WriteFileBytes("game/check.txt", "987654321");
    ASSERT_EQ(Zvpack("create -1 game GAME.ZVA"), 0);
    EXPECT_EQ(zt::ReadFileBytes("GAME.ZVA.sums").find("CBF43926"), std::string::npos);
    std::string output;
    // Verify against the changed tree passes only if the new list matches the new content.
    EXPECT_EQ(Zvpack("verify GAME.ZVA game", &output), 0) << output;
}

}  // namespace
}  // namespace archivetest
