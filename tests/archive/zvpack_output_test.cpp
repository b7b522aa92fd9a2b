// What zvpack shows and leaves behind: names printed safe for a terminal,
// and no half-written archive when it is stopped.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "archive_fixture.h"
#include "zvpack_run.h"

namespace archivetest {
namespace {

TEST(ZvpackOutput, EscapesControlCharactersInNames) {
    zt::ScopedTempDir dir;
    std::filesystem::create_directories("game");
    zt::WriteFileBytes("game/red\x1b[31mname", "x");
    zt::WriteFileBytes("game/bell\a", "yz");
    ASSERT_EQ(Zvpack("create game GAME.ZVA"), 0);
    std::string out, err;
    ASSERT_EQ(ZvpackApart("list GAME.ZVA", &out, &err), 0) << err;
    EXPECT_EQ(out, "           2  bell\\x07\n           1  red\\x1B[31mname\n");
}

bool HasPartFile() {
    for (const auto& entry : std::filesystem::directory_iterator("."))
        if (entry.path().filename().string().rfind("GAME.ZVA", 0) == 0) return true;
    return false;
}

TEST(ZvpackOutput, LeavesNoArchiveWhenStopped) {
    zt::ScopedTempDir dir;
    std::filesystem::create_directories("game");
    // Enough members at the best level on one thread that create is still
    // coding when the signal comes.
    for (int i = 0; i < 8; i++) {
        Bytes data = Compressible(2000000 + size_t(i));
        zt::WriteFileBytes("game/m" + std::to_string(i), std::string(data.begin(), data.end()));
    }
    for (int signal : {SIGTERM, SIGINT}) {
        SCOPED_TRACE(signal);
        pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            std::string zvpack = zt::BuildDir() + "/tools/zvpack/zvpack";
            execl(zvpack.c_str(), "zvpack", "create", "-j", "1", "game", "GAME.ZVA", static_cast<char*>(nullptr));
            _exit(127);
        }
        // The temporary file appears once the tree is walked; stop it then.
        int status = 0;
        pid_t ended = 0;
        while (!HasPartFile() && (ended = waitpid(child, &status, WNOHANG)) == 0)
            usleep(5000);
        ASSERT_EQ(ended, 0) << "create ended before the signal came";
        kill(child, signal);
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status)) << "create ended before the signal came";
        EXPECT_EQ(WTERMSIG(status), signal);
        EXPECT_FALSE(HasPartFile());
    }
}

}  // namespace
}  // namespace archivetest
