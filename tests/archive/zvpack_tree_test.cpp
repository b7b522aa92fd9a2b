// zvpack create on trees with links and special files: only regular files
// and directories inside the tree are packed, each under its own name, and
// whatever is skipped is named on standard error.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <string>

#include "archive_fixture.h"
#include "zvpack_run.h"

namespace archivetest {
namespace {

TEST(ZvpackTree, PacksLinksInsideTheTreeUnderTheirOwnNamesAndSkipsTheRest) {
    zt::ScopedTempDir dir;
    namespace fs = std::filesystem;
    fs::create_directories("game/sub");
    fs::create_directories("outside");
    zt::WriteFileBytes("game/real.txt", "real");
    zt::WriteFileBytes("game/sub/inner.txt", "inner");
    zt::WriteFileBytes("outside/secret.txt", "secret");
    fs::create_symlink("real.txt", "game/tofile");
    fs::create_directory_symlink("sub", "game/todir");
    fs::create_directory_symlink("..", "game/sub/up");
    fs::create_directory_symlink("../outside", "game/out");
    fs::create_directory_symlink("/etc", "game/etc");
    fs::create_symlink("/dev/zero", "game/zero");
    fs::create_symlink("nowhere", "game/dangling");
    ASSERT_EQ(mkfifo("game/fifo", 0644), 0);

    std::string out, err;
    // A FIFO once made create wait for a writer for ever.
    ASSERT_EQ(ZvpackApart("create game GAME.ZVA", &out, &err), 0) << err;
    const std::pair<const char*, const char*> skipped[] = {
        {"dangling", "link leads nowhere"},
        {"etc", "link leads outside the tree"},
        {"fifo", "neither a file nor a directory"},
        {"out", "link leads outside the tree"},
        {"sub/up", "link leads back into a directory that holds it"},
        {"todir", "link to a directory packed as \"sub\""},
        {"zero", "link leads outside the tree"},
    };
    for (const auto& [name, why] : skipped)
        EXPECT_NE(err.find(std::string("zvpack: skipped \"") + name + "\": " + why + "\n"), std::string::npos)
            << name << "\n" << err;

    ASSERT_EQ(ZvpackApart("list GAME.ZVA", &out, &err), 0) << err;
    EXPECT_EQ(out,
              "           4  real.txt\n"
              "       <dir>  sub/\n"
              "           5  sub/inner.txt\n"
              "           4  tofile\n");
    // verify compares with what create packed: the skips were said once,
    // by create, and verify is silent when all is well.
    EXPECT_EQ(ZvpackApart("verify GAME.ZVA game", &out, &err), 0) << err;
    EXPECT_EQ(out + err, "");
    ASSERT_EQ(Zvpack("extract GAME.ZVA copy"), 0);
    EXPECT_EQ(zt::ReadFileBytes("copy/tofile"), "real");
    EXPECT_FALSE(fs::is_symlink("copy/tofile"));
}

// Each level holds two links to the level below: packed under every name,
// the archive doubled with each level (19 levels made 107 MB of an 84 KB
// tree). Each directory goes in once.
TEST(ZvpackTree, LinksToDirectoriesDoNotMultiplyTheArchive) {
    zt::ScopedTempDir dir;
    namespace fs = std::filesystem;
    const int levels = 12;
    fs::create_directories("game/level0");
    Bytes noise = Incompressible(4000);
    zt::WriteFileBytes("game/level0/data.bin", std::string(noise.begin(), noise.end()));
    for (int level = 1; level < levels; level++) {
        std::string here = "game/level" + std::to_string(level);
        fs::create_directories(here);
        for (const char* link : {"a", "b"})
            fs::create_directory_symlink("../level" + std::to_string(level - 1), here + "/" + link);
    }
    std::string out, err;
    ASSERT_EQ(ZvpackApart("create game GAME.ZVA", &out, &err), 0) << err;
    EXPECT_LT(fs::file_size("GAME.ZVA"), 8000u);
    EXPECT_NE(err.find("zvpack: skipped \"level5/b\": link to a directory packed as \"level4\"\n"), std::string::npos)
        << err;
    ASSERT_EQ(ZvpackApart("list GAME.ZVA", &out, &err), 0) << err;
    EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), levels + 1) << out;
}

}  // namespace
}  // namespace archivetest
