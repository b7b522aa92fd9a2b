// The zvpack command: create, list, verify and extract a small tree.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>

#include <sys/stat.h>
#include <unistd.h>

#include "archive_fixture.h"
#include "raw_archive.h"
#include "zvpack_run.h"

namespace archivetest {
namespace {

TEST(ZvpackCommand, PacksListsVerifiesAndExtractsATree) {
    zt::ScopedTempDir dir;
    namespace fs = std::filesystem;
    fs::create_directories("game/SE/Deep");
    fs::create_directories("game/Empty");
    Bytes big = Compressible(100000), noise = Incompressible(5000);
    zt::WriteFileBytes("game/TestSound.wav", std::string(big.begin(), big.end()));
    zt::WriteFileBytes("game/SE/noise.bin", std::string(noise.begin(), noise.end()));
    zt::WriteFileBytes("game/SE/Deep/empty.txt", "");

    for (const char* options : {"", "-s ", "-v 1 "}) {
        SCOPED_TRACE(options);
        ASSERT_EQ(Zvpack(std::string("create ") + options + "game GAME.ZVA"), 0);
        if (options[0] == 0) {
            EXPECT_LT(fs::file_size("GAME.ZVA"), 60000u) << "members are compressed";
        }
        std::string listing;
        ASSERT_EQ(Zvpack("list GAME.ZVA", &listing), 0);
        EXPECT_NE(listing.find("100000  TestSound.wav\n"), std::string::npos) << listing;
        EXPECT_NE(listing.find("<dir>  SE/Deep/\n"), std::string::npos) << listing;
        EXPECT_NE(listing.find("<dir>  Empty/\n"), std::string::npos) << listing;
        EXPECT_NE(listing.find("5000  SE/noise.bin\n"), std::string::npos) << listing;
        EXPECT_EQ(Zvpack("verify GAME.ZVA game"), 0);
        fs::remove_all("copy");
        ASSERT_EQ(Zvpack("extract GAME.ZVA copy"), 0);
        EXPECT_EQ(zt::ReadFileBytes("copy/TestSound.wav"), std::string(big.begin(), big.end()));
        EXPECT_EQ(zt::ReadFileBytes("copy/SE/noise.bin"), std::string(noise.begin(), noise.end()));
        EXPECT_TRUE(fs::is_regular_file("copy/SE/Deep/empty.txt"));
        EXPECT_TRUE(fs::is_directory("copy/Empty"));
    }

    zt::WriteFileBytes("game/SE/noise.bin", "changed");
    std::string report;
    EXPECT_EQ(Zvpack("verify GAME.ZVA game", &report), 1);
    EXPECT_NE(report.find("differs: SE/noise.bin"), std::string::npos) << report;
    zt::WriteFileBytes("NOT.ZVA", "not an archive at all, just text");
    EXPECT_EQ(Zvpack("list NOT.ZVA"), 1);
}

// The fast level and any number of threads make archives that read back; the
// threads never change the bytes.
TEST(ZvpackCommand, FastLevelAndThreads) {
    zt::ScopedTempDir dir;
    std::filesystem::create_directories("game/sub");
    for (int i = 0; i < 12; i++) {
        Bytes data = i % 3 == 0 ? Incompressible(5000 + 100 * size_t(i)) : Compressible(20000 + 1000 * size_t(i));
        zt::WriteFileBytes("game/" + std::string(i % 2 ? "sub/" : "") + "m" + std::to_string(i), std::string(data.begin(), data.end()));
    }
    ASSERT_EQ(Zvpack("create -s game STORE.ZVA"), 0);
    ASSERT_EQ(Zvpack("create -j 1 game ONE.ZVA"), 0);
    ASSERT_EQ(Zvpack("create -j 4 game FOUR.ZVA"), 0);
    ASSERT_EQ(Zvpack("create -1 game FAST.ZVA"), 0);
    EXPECT_EQ(zt::ReadFileBytes("ONE.ZVA"), zt::ReadFileBytes("FOUR.ZVA"));
    for (const char* archive : {"FOUR.ZVA", "FAST.ZVA"}) EXPECT_EQ(Zvpack(std::string("verify ") + archive + " game"), 0) << archive;
    namespace fs = std::filesystem;
    EXPECT_LT(fs::file_size("FAST.ZVA"), fs::file_size("STORE.ZVA") / 2);
    EXPECT_LE(fs::file_size("ONE.ZVA"), fs::file_size("FAST.ZVA"));
}

// Every clash is named with its directory, so that one run shows them all.
TEST(ZvpackCommand, RefusesNamesThatDifferOnlyInCase) {
    zt::ScopedTempDir dir;
    std::filesystem::create_directories("game/SE/deep");
    zt::WriteFileBytes("game/a.txt", "1");
    zt::WriteFileBytes("game/A.TXT", "2");
    zt::WriteFileBytes("game/SE/deep/x.wav", "3");
    zt::WriteFileBytes("game/SE/deep/X.WAV", "4");
    std::string output;
    EXPECT_EQ(Zvpack("create game GAME.ZVA", &output), 1);
    EXPECT_EQ(output, "zvpack: names differ only in case: SE/deep/X.WAV and SE/deep/x.wav; A.TXT and a.txt\n");
    EXPECT_FALSE(std::filesystem::exists("GAME.ZVA"));
}

// A value may follow -j and -v directly, as most tools take it.
TEST(ZvpackCommand, TakesOptionValuesJoinedToTheLetter) {
    zt::ScopedTempDir dir;
    std::filesystem::create_directories("game");
    zt::WriteFileBytes("game/a.txt", "1");
    std::string output;
    EXPECT_EQ(Zvpack("create -j1 -v1 game GAME.ZVA", &output), 0) << output;
    std::string file = zt::ReadFileBytes("GAME.ZVA");
    Bytes image(file.begin(), file.end());
    Unscramble(&image, PACK_DEFAULT_KEY);
    EXPECT_EQ(image[2] | image[3] << 8, 1) << "the version -v1 asked for";
    EXPECT_EQ(Zvpack("create -j0 game BAD.ZVA", &output), 2);
    EXPECT_EQ(output.rfind("zvpack: -j takes a number from 1 to 256, not \"0\"\n", 0), 0u) << output;
}

// --help answers on standard output with success; wrong arguments get a line
// that names what was wrong, then the usage, on standard error with code 2.
TEST(ZvpackCommand, HelpSucceedsAndWrongArgumentsSayWhat) {
    zt::ScopedTempDir dir;
    std::filesystem::create_directories("game");
    auto run = ZvpackApart;
    std::string out, err;
    for (const char* help : {"--help", "-h", "help", "list --help", "extract -h", "verify --help", "create --help"}) {
        SCOPED_TRACE(help);
        EXPECT_EQ(run(help, &out, &err), 0);
        EXPECT_EQ(out.rfind("usage: zvpack create", 0), 0u) << out;
        EXPECT_EQ(err, "");
    }
    const std::pair<const char*, const char*> cases[] = {
        {"", ""},
        {"pack game G.ZVA", "zvpack: unknown command \"pack\"\n"},
        {"create -x game G.ZVA", "zvpack: unknown option or missing value: -x\n"},
        {"create game", ""},
        {"create -v abc game G.ZVA", "zvpack: -v takes a number from 0 to 3, not \"abc\"\n"},
        {"create -v 4 game G.ZVA", "zvpack: -v takes a number from 0 to 3, not \"4\"\n"},
        {"create -j 0 game G.ZVA", "zvpack: -j takes a number from 1 to 256, not \"0\"\n"},
        {"create -j -5 game G.ZVA", "zvpack: -j takes a number from 1 to 256, not \"-5\"\n"},
        {"create -j 2x game G.ZVA", "zvpack: -j takes a number from 1 to 256, not \"2x\"\n"},
    };
    for (const auto& [arguments, first] : cases) {
        SCOPED_TRACE(arguments);
        EXPECT_EQ(run(arguments, &out, &err), 2);
        EXPECT_EQ(out, "");
        EXPECT_EQ(err.rfind(std::string(first) + "usage: zvpack create", 0), 0u) << err;
    }
    EXPECT_FALSE(zt::FileExists("G.ZVA"));
    // A missing archive is told apart from a file that is not one.
    zt::WriteFileBytes("NOT.ZVA", "text");
    EXPECT_EQ(run("list MISSING.ZVA", &out, &err), 1);
    EXPECT_EQ(err, "zvpack: MISSING.ZVA does not exist\n");
    EXPECT_EQ(run("create nothere G.ZVA", &out, &err), 1);
    EXPECT_EQ(err, "zvpack: nothere does not exist\n");
    EXPECT_EQ(run("verify NOT.ZVA", &out, &err), 1);
    EXPECT_EQ(err, "zvpack: NOT.ZVA is not a readable archive\n");
}

// One record of a hand-made tree: a file with its data, or a directory with
// the index of its directory record.
struct RawEntry {
    int directory;       // index of the directory record that holds it
    std::string name;    // display name, stored as it stands
    int childDirectory;  // -1 for a file
    std::string data;
};

// Lays out header, name entries, records (grouped by directory), directory
// records and data, as a careless or hostile writer might fill them.
Bytes BuildRaw(const std::vector<RawEntry>& entries, int directories) {
    using namespace rawarchive;
    RawArchive raw;
    size_t names = 0, nameBytes = 0;
    for (const RawEntry& e : entries) nameBytes += 4 + (e.name.size() + 4) / 4 * 4 + e.name.size() + 1;
    const size_t table = 24, records = nameBytes, directoryRecords = records + entries.size() * 44;
    const size_t tableSize = directoryRecords + size_t(directories) * 16;
    std::string data;
    size_t record = 0;
    for (int d = 0; d < directories; d++) {
        uint32_t first = uint32_t(record), count = 0;
        uint32_t parent = NONE;
        for (const RawEntry& e : entries)
            if (e.childDirectory == d) parent = uint32_t(e.directory * 16);
        for (const RawEntry& e : entries) {
            if (e.directory != d) continue;
            AsciiSearchName s = SearchNameOf(e.name);
            size_t nameAt = names;
            names = raw.Name(table + names, s.units, s.parity, s.form, e.name) - table;
            if (e.childDirectory >= 0) {
                raw.Record(table + records + record, uint32_t(nameAt), ATTRIBUTE_DIRECTORY, uint32_t(e.childDirectory * 16), 0, NONE);
            } else {
                raw.Record(table + records + record, uint32_t(nameAt), ATTRIBUTE_FILE, uint32_t(data.size()), uint32_t(e.data.size()), NONE);
                data += e.data;
            }
            record += 44;
            count++;
        }
        raw.Directory(table + directoryRecords + size_t(d) * 16, 0, parent, count, first);
    }
    raw.Header(3, uint32_t(tableSize), uint32_t(table + tableSize), uint32_t(table), uint32_t(records),
               uint32_t(directoryRecords));
    raw.PutBytes(table + tableSize, data);
    return raw.Scrambled();
}

std::vector<std::string> DirectoryListing(const std::string& path) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(path)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

TEST(ZvpackCommand, ExtractRefusesMembersThatWouldLeaveTheDestination) {
    zt::ScopedTempDir dir;
    namespace fs = std::filesystem;
    Bytes image = BuildRaw({{0, "good.txt", -1, "good"},
                            {0, "..", 1, ""},
                            {1, "evil.txt", -1, "escaped through .."},
                            {0, "", -1, "empty name"},
                            {0, ".", -1, "dot"},
                            {0, "a/b", -1, "slash"},
                            {0, "/abs.txt", -1, "absolute"},
                            {0, "c\\d", -1, "backslash"},
                            {0, "link", 2, ""},
                            {2, "x.txt", -1, "through a link"},
                            {0, "tolink", -1, "into a linked file"},
                            {0, "sub", 3, ""},
                            {3, "deep.txt", -1, "deep"}},
                           4);
    zt::WriteFileBytes("BAD.ZVA", std::string(image.begin(), image.end()));
    fs::create_directories("outside");
    zt::WriteFileBytes("outside/target.txt", "original");
    fs::create_directories("dest");
    fs::create_directory_symlink("../outside", "dest/link");
    fs::create_symlink("../outside/target.txt", "dest/tolink");

    std::string output;
    EXPECT_NE(Zvpack("extract BAD.ZVA dest", &output), 0);
    for (const char* name : {"\"..\"", "\"\"", "\".\"", "\"a/b\"", "\"/abs.txt\"", "\"c\\d\"", "\"link\"", "\"tolink\""})
        EXPECT_NE(output.find(std::string("refused ") + name), std::string::npos) << name << "\n" << output;

    EXPECT_EQ(zt::ReadFileBytes("dest/good.txt"), "good");
    EXPECT_EQ(zt::ReadFileBytes("dest/sub/deep.txt"), "deep");
    EXPECT_EQ(DirectoryListing("dest"), (std::vector<std::string>{"good.txt", "link", "sub", "tolink"}));
    EXPECT_EQ(DirectoryListing("outside"), std::vector<std::string>{"target.txt"});
    EXPECT_EQ(zt::ReadFileBytes("outside/target.txt"), "original");
    EXPECT_EQ(DirectoryListing("."), (std::vector<std::string>{"BAD.ZVA", "dest", "out.txt", "outside"}));
    EXPECT_FALSE(fs::exists("/abs.txt"));

    // Listing reports the same names and fails too.
    EXPECT_NE(Zvpack("list BAD.ZVA", &output), 0);
    EXPECT_NE(output.find("refused \"..\""), std::string::npos) << output;
    EXPECT_NE(output.find("good.txt"), std::string::npos) << output;
}

TEST(ZvpackCommand, ListAndVerifyFailOnADirectoryThatCannotBeWalked) {
    zt::ScopedTempDir dir;
    // Three nested directories of 100-byte names: the third one's listing
    // pattern is longer than the reader takes.
    std::string a(100, 'a'), b(100, 'b'), c(100, 'c');
    Bytes image = BuildRaw({{0, "top.txt", -1, "top"}, {0, a, 1, ""}, {1, b, 2, ""}, {2, c, 3, ""}, {3, "x", -1, "x"}}, 4);
    zt::WriteFileBytes("DEEP.ZVA", std::string(image.begin(), image.end()));
    std::string output;
    EXPECT_EQ(Zvpack("list DEEP.ZVA", &output), 1);
    EXPECT_NE(output.find("cannot walk the directory " + a + "/" + b + "/" + c), std::string::npos) << output;
    EXPECT_NE(output.find("top.txt"), std::string::npos) << output;
    EXPECT_EQ(Zvpack("verify DEEP.ZVA", &output), 1);
    EXPECT_NE(output.find("cannot walk the directory"), std::string::npos) << output;
}

TEST(ZvpackCommand, CreateRefusesPathsTheReaderCannotAddress) {
    zt::ScopedTempDir dir;
    namespace fs = std::filesystem;
    // A path inside the archive longer than a full path can hold.
    std::string deep = "game";
    while (deep.size() < 270) deep += "/" + std::string(40, 'd');
    fs::create_directories(deep);
    zt::WriteFileBytes(deep + "/file.txt", "far down");
    std::string output;
    EXPECT_EQ(Zvpack("create game GAME.ZVA", &output), 1);
    EXPECT_NE(output.find("longer than 255"), std::string::npos) << output;
    EXPECT_FALSE(fs::exists("GAME.ZVA"));

    // A directory whose name ends in a two-byte lead byte and is no UTF-8:
    // read as Shift-JIS, the byte would take the separator after it as its
    // second half.
    fs::remove_all("game");
    fs::create_directories("game/a\x81");
    zt::WriteFileBytes("game/a\x81/a.txt", "a");
    EXPECT_EQ(Zvpack("create game GAME.ZVA", &output), 1);
    EXPECT_NE(output.find("ends in a two-byte lead byte and is no UTF-8"), std::string::npos) << output;
    // The same name as a file is addressed whole and packs; so does a UTF-8
    // directory name ending in such a byte (\xE3\x81\x82), which a program
    // reading its names as UTF-8 addresses.
    fs::remove_all("game");
    fs::create_directories("game/\xE3\x81\x82");
    zt::WriteFileBytes("game/a\x81", "a");
    zt::WriteFileBytes("game/\xE3\x81\x82/a.txt", "a");
    EXPECT_EQ(Zvpack("create game GAME.ZVA", &output), 0) << output;
    EXPECT_EQ(Zvpack("verify GAME.ZVA game", &output), 0) << output;
}

// The exit code of zvpack run for at most 30 seconds (124 when it hangs), with
// standard output and error together in output.
int ZvpackWithin30s(const std::string& arguments, std::string* output) {
    std::string command = "timeout 30 " + zt::BuildDir() + "/tools/zvpack/zvpack " + arguments + " > out.txt 2>&1";
    int status = std::system(command.c_str());
    *output = zt::ReadFileBytes("out.txt");
    return WEXITSTATUS(status);
}

TEST(ZvpackCommand, RefusesAnArchiveOrListThatIsNotARegularFile) {
    zt::ScopedTempDir dir;
    ASSERT_EQ(mkfifo("FIFO.ZVA", 0644), 0);
    std::string output;
    for (const char* command : {"list FIFO.ZVA", "verify FIFO.ZVA", "extract FIFO.ZVA copy"}) {
        SCOPED_TRACE(command);
        EXPECT_EQ(ZvpackWithin30s(command, &output), 1) << output;
        EXPECT_EQ(output, "zvpack: FIFO.ZVA is not a regular file\n");
    }
    EXPECT_FALSE(std::filesystem::exists("copy"));

    // The list beside a sound archive: a link to an endless device, a FIFO,
    // and a file longer than a list of its one member can be.
    std::filesystem::create_directories("game");
    zt::WriteFileBytes("game/a.txt", "a");
    ASSERT_EQ(Zvpack("create game GAME.ZVA"), 0);
    const std::string list = zt::ReadFileBytes("GAME.ZVA.sums");
    struct Case {
        const char* what;
        void (*make)(const std::string& list);
        const char* message;
    };
    const Case cases[] = {
        {"a link to /dev/zero", [](const std::string&) { std::filesystem::create_symlink("/dev/zero", "GAME.ZVA.sums"); },
         "zvpack: GAME.ZVA.sums is not a regular file\n"},
        {"a FIFO", [](const std::string&) { ASSERT_EQ(mkfifo("GAME.ZVA.sums", 0644), 0); },
         "zvpack: GAME.ZVA.sums is not a regular file\n"},
        {"too long for one member",
         [](const std::string& list) { zt::WriteFileBytes("GAME.ZVA.sums", list + std::string(2000, '\n')); },
         "zvpack: GAME.ZVA.sums is larger than a checksum list of 1 files can be\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove("GAME.ZVA.sums");
        c.make(list);
        for (const char* command : {"verify GAME.ZVA", "extract GAME.ZVA copy"}) {
            EXPECT_EQ(ZvpackWithin30s(command, &output), 1) << command << "\n" << output;
            EXPECT_NE(output.find(c.message), std::string::npos) << command << "\n" << output;
        }
    }
    EXPECT_FALSE(std::filesystem::exists("copy/a.txt"));
}

// A running game holds its archive without sharing; the commands say so
// instead of calling the archive unreadable.
TEST(ZvpackCommand, SaysWhenARunningGameHoldsTheArchive) {
    zt::ScopedTempDir dir;
    std::filesystem::create_directories("game");
    zt::WriteFileBytes("game/a.txt", "a");
    ASSERT_EQ(Zvpack("create game GAME.ZVA"), 0);
    Archive held = {};
    ASSERT_EQ(OpenArchiveFile(&held, "GAME.ZVA", nullptr), 0);
    std::string output;
    for (const char* command : {"list GAME.ZVA", "verify GAME.ZVA", "extract GAME.ZVA copy"}) {
        EXPECT_EQ(Zvpack(command, &output), 1) << command;
        EXPECT_EQ(output, "zvpack: GAME.ZVA is held by another program (a running game?); close it and try again\n")
            << command;
    }
    CloseArchive(&held);
    EXPECT_EQ(Zvpack("list GAME.ZVA", &output), 0) << output;
}

}  // namespace
}  // namespace archivetest
