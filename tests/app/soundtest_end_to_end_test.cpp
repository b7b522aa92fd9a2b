// Runs the real sound-test program in a fresh directory beside a generated
// TestSound.wav, asks it to close once it runs its frame loop, and reads the
// exit code and the log it leaves.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "test_support.h"

namespace {

int RunInCurrentDirectory(const std::string& command) {
    int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1000;
}

bool LogHasLine(const std::string& text) {
    for (const std::string& line : zt::LogLines("Log.txt"))
        if (line == text) return true;
    return false;
}

TEST(SoundTestProgram, RunsUntilClosedAndLeavesAFullLog) {
    zt::ScopedTempDir dir;
    ASSERT_EQ(RunInCurrentDirectory(zt::BuildDir() + "/tools/tonegen/zavik_tonegen TestSound.wav 2"), 0);
    ASSERT_TRUE(zt::FileExists("TestSound.wav"));

    std::string program = zt::BuildDir() + "/zavik_soundtest";
    pid_t pid = fork();
    if (pid == 0) {
        execl(program.c_str(), program.c_str(), (char*)nullptr);
        _exit(127);
    }
    ASSERT_GT(pid, 0);
    // Start-up ends with the main window's last line; the frame loop runs then.
    for (int waited = 0; waited < 20000 && !LogHasLine("ＩＭＥを無効にしました"); waited += 20) usleep(20000);
    ASSERT_TRUE(LogHasLine("ＩＭＥを無効にしました"));
    usleep(200000);
    // The termination request asks the window to close, as the close button does.
    kill(pid, SIGTERM);
    EXPECT_EQ(zt::WaitForExit(pid, 20000), 0);

    std::vector<std::string> lines = zt::LogLines(dir.path() + "/Log.txt");
    // The dump closes with an empty line.
    while (!lines.empty() && lines.back().empty()) lines.pop_back();
    ASSERT_GE(lines.size(), 3u);
    EXPECT_EQ(lines[0], "システムの情報を出力します");
    // A close that arrives while a start-up step runs (input start-up pumps
    // messages) is logged at that step's indentation.
    for (std::string& line : lines) line.erase(0, line.find_first_not_of('\t'));
    int closing = -1;
    for (int i = 0; i < (int)lines.size(); ++i)
        if (lines[i] == "ウインドウを閉じようとしています") closing = i;
    ASSERT_GE(closing, 0);
    ASSERT_LT(closing + 2, (int)lines.size());
    EXPECT_EQ(lines[closing + 1], "ウインドウが破棄されようとしています");
    EXPECT_EQ(lines[closing + 2], "ソフトを終了する準備が整いました");
    EXPECT_EQ(lines[lines.size() - 2], "Alloc memory dump");
    EXPECT_NE(lines.back().find("Alloc num:0"), std::string::npos) << lines.back();
}

}  // namespace
