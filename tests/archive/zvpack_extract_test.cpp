// zvpack extract never leaves a wrong or partial file under a member's name:
// members are checked against the checksum list when there is one, written
// under a temporary name and renamed only when whole, and an existing file
// stays until its replacement is complete.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "archive_fixture.h"
#include "zvpack_run.h"

namespace archivetest {
namespace {

namespace fs = std::filesystem;

const Bytes NOTES = Compressible(50000);

void MakeGame() {
    fs::create_directories("game/SE");
    zt::WriteFileBytes("game/check.txt", "123456789");
    zt::WriteFileBytes("game/notes.txt", std::string(NOTES.begin(), NOTES.end()));
    zt::WriteFileBytes("game/SE/bell.txt", "ding");
}

std::string LastLine(const std::string& text) {
    size_t end = text.size() > 0 && text.back() == '\n' ? text.size() - 1 : text.size();
    size_t start = text.rfind('\n', end == 0 ? 0 : end - 1);
    return text.substr(start == std::string::npos ? 0 : start + 1, end - (start == std::string::npos ? 0 : start + 1));
}

// A notes.txt from before in the destination, which a failed extract must
// leave as it is.
void PlaceOlderNotes() {
    fs::create_directories("copy");
    zt::WriteFileBytes("copy/notes.txt", "older notes");
}

// Every name below path, so that a temporary file left behind shows.
std::vector<std::string> Tree(const std::string& path) {
    std::vector<std::string> names;
    for (const auto& entry : fs::recursive_directory_iterator(path)) names.push_back(entry.path().string());
    std::sort(names.begin(), names.end());
    return names;
}

// notes.txt's stream with one literal byte changed into another that is not
// the escape: still a valid stream of the right size, with other bytes.
void AlterNotes(const char* archive) {
    std::string file = zt::ReadFileBytes(archive);
    Bytes image(file.begin(), file.end());
    Unscramble(&image, PACK_DEFAULT_KEY);
    size_t record = RootRecord(image, "notes.txt");
    size_t stream = LayoutOf(image).dataStart + Get32(image, record + 32);
    unsigned char escape = image[stream + 8];
    size_t at = stream + 9;
    ASSERT_NE(image[at], escape) << "the first token is a literal";
    image[at] = static_cast<unsigned char>(image[at] ^ 1) == escape ? image[at] ^ 2 : image[at] ^ 1;
    Unscramble(&image, PACK_DEFAULT_KEY);
    zt::WriteFileBytes(archive, std::string(image.begin(), image.end()));
}

TEST(ZvpackExtract, ChecksEveryMemberAgainstTheListAndSaysWhenThereIsNone) {
    zt::ScopedTempDir dir;
    MakeGame();
    ASSERT_EQ(Zvpack("create game GAME.ZVA"), 0);
    std::string out, err;
    ASSERT_EQ(ZvpackApart("extract GAME.ZVA good", &out, &err), 0) << err;
    EXPECT_EQ(LastLine(out),
              "GAME.ZVA: 3 files (50013 bytes) and 1 directories extracted into good; every file matches GAME.ZVA.sums");

    AlterNotes("GAME.ZVA");
    PlaceOlderNotes();
    EXPECT_EQ(ZvpackApart("extract GAME.ZVA copy", &out, &err), 1) << err;
    EXPECT_NE(out.find("checksum differs, not extracted: notes.txt\n"), std::string::npos) << out;
    EXPECT_EQ(LastLine(out), "GAME.ZVA: 2 files (13 bytes) and 1 directories extracted into copy; 1 members failed "
                             "(named above) and were not extracted");
    EXPECT_EQ(zt::ReadFileBytes("copy/notes.txt"), "older notes");
    EXPECT_EQ(zt::ReadFileBytes("copy/check.txt"), "123456789");
    EXPECT_EQ(zt::ReadFileBytes("copy/SE/bell.txt"), "ding");
    EXPECT_EQ(Tree("copy"), (std::vector<std::string>{"copy/SE", "copy/SE/bell.txt", "copy/check.txt", "copy/notes.txt"}));

    // Without the list the same archive extracts, and the last line says
    // that nothing could be checked.
    fs::remove("GAME.ZVA.sums");
    EXPECT_EQ(ZvpackApart("extract GAME.ZVA bare", &out, &err), 0) << err;
    EXPECT_EQ(LastLine(out), "GAME.ZVA: 3 files (50013 bytes) and 1 directories extracted into bare; not checked: no "
                             "GAME.ZVA.sums beside the archive, so data altered inside it would go unseen");
}

TEST(ZvpackExtract, AListOfAnotherArchiveIsNamedAsSuch) {
    zt::ScopedTempDir dir;
    MakeGame();
    ASSERT_EQ(Zvpack("create game GAME.ZVA"), 0);
    fs::create_directories("other");
    zt::WriteFileBytes("other/readme.txt", "another archive");
    ASSERT_EQ(Zvpack("create other OTHER.ZVA"), 0);
    fs::rename("OTHER.ZVA.sums", "GAME.ZVA.sums");
    std::string out, err;
    EXPECT_EQ(ZvpackApart("verify GAME.ZVA", &out, &err), 1) << err;
    EXPECT_NE(LastLine(out).find("GAME.ZVA.sums lists other files or sizes and matches none: it belongs to another "
                                 "archive"),
              std::string::npos)
        << out;
    EXPECT_EQ(out.find("damage found"), std::string::npos) << out;
    EXPECT_EQ(ZvpackApart("extract GAME.ZVA copy", &out, &err), 1) << err;
    EXPECT_NE(LastLine(out).find("it belongs to another archive"), std::string::npos) << out;
}

// A stream damaged near its end fails only after most of the member was
// written: the existing file stays whole and no temporary file is left.
TEST(ZvpackExtract, AMemberThatFailsHalfWayLeavesTheOldFileWhole) {
    zt::ScopedTempDir dir;
    MakeGame();
    ASSERT_EQ(Zvpack("create game GAME.ZVA"), 0);
    std::string file = zt::ReadFileBytes("GAME.ZVA");
    Bytes image(file.begin(), file.end());
    Unscramble(&image, PACK_DEFAULT_KEY);
    size_t record = RootRecord(image, "notes.txt");
    size_t stream = LayoutOf(image).dataStart + Get32(image, record + 32);
    // Both sizes three bytes shorter agree, so the stream is cut where its
    // tokens are read, not at its header.
    Put32(&image, record + 40, Get32(image, record + 40) - 3);
    Put32(&image, stream + 4, Get32(image, stream + 4) - 3);
    Unscramble(&image, PACK_DEFAULT_KEY);
    zt::WriteFileBytes("GAME.ZVA", std::string(image.begin(), image.end()));

    PlaceOlderNotes();
    std::string out, err;
    EXPECT_EQ(ZvpackApart("extract GAME.ZVA copy", &out, &err), 1);
    EXPECT_NE(err.find("refused \"notes.txt\": compressed stream is damaged"), std::string::npos) << err;
    EXPECT_EQ(out.find("not in the archive"), std::string::npos) << "it is in the archive, damaged\n" << out;
    EXPECT_EQ(zt::ReadFileBytes("copy/notes.txt"), "older notes");
    EXPECT_EQ(Tree("copy"), (std::vector<std::string>{"copy/SE", "copy/SE/bell.txt", "copy/check.txt", "copy/notes.txt"}));
}

// Under a file-size limit a write fails: it is reported with the member's
// name, and no partial file stands anywhere.
TEST(ZvpackExtract, AWriteThatFailsIsReportedWithTheMembersName) {
    zt::ScopedTempDir dir;
    MakeGame();
    ASSERT_EQ(Zvpack("create game GAME.ZVA"), 0);
    PlaceOlderNotes();
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        struct rlimit limit = {20000, 20000};
        setrlimit(RLIMIT_FSIZE, &limit);
        freopen("out.txt", "w", stdout);
        freopen("err.txt", "w", stderr);
        std::string zvpack = zt::BuildDir() + "/tools/zvpack/zvpack";
        execl(zvpack.c_str(), "zvpack", "extract", "GAME.ZVA", "copy", static_cast<char*>(nullptr));
        _exit(127);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    const std::string err = zt::ReadFileBytes("err.txt");
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 1) << err;
    EXPECT_NE(err.find("cannot write copy/notes.txt: File too large"), std::string::npos) << err;
    EXPECT_EQ(zt::ReadFileBytes("copy/notes.txt"), "older notes");
    EXPECT_EQ(zt::ReadFileBytes("copy/check.txt"), "123456789");
    EXPECT_EQ(Tree("copy"), (std::vector<std::string>{"copy/SE", "copy/SE/bell.txt", "copy/check.txt", "copy/notes.txt"}));
}

}  // namespace
}  // namespace archivetest
