// The zvpack command: create, list, verify and extract a small tree.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "archive_fixture.h"

namespace archivetest {
namespace {

int Zvpack(const std::string& arguments, std::string* output = nullptr) {
    std::string command = zt::BuildDir() + "/tools/zvpack/zvpack " + arguments + " > out.txt 2>&1";
    int status = std::system(command.c_str());
    if (output != nullptr) *output = zt::ReadFileBytes("out.txt");
    return WEXITSTATUS(status);
}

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

TEST(ZvpackCommand, RefusesNamesThatDifferOnlyInCase) {
    zt::ScopedTempDir dir;
    std::filesystem::create_directories("game");
    zt::WriteFileBytes("game/a.txt", "1");
    zt::WriteFileBytes("game/A.TXT", "2");
    std::string output;
    EXPECT_EQ(Zvpack("create game GAME.ZVA", &output), 1);
    EXPECT_NE(output.find("differ only in case"), std::string::npos) << output;
}

}  // namespace
}  // namespace archivetest
