// Runs the real sound-test program in a fresh directory beside a generated
// TestSound.wav and reads the exit code and the log it leaves.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <sys/wait.h>
#include <vector>

#include "test_support.h"

namespace {

// Start-up cannot create the main window yet, so the program takes the
// start-up failure path and exits with -1.
const int kExpectedExitCode = 255;

int RunInCurrentDirectory(const std::string& command) {
    int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1000;
}

TEST(SoundTestProgram, RunsAndLeavesAFullLog) {
    zt::ScopedTempDir dir;
    ASSERT_EQ(RunInCurrentDirectory(zt::BuildDir() + "/tools/tonegen/zavik_tonegen TestSound.wav 2"), 0);
    ASSERT_TRUE(zt::FileExists("TestSound.wav"));

    EXPECT_EQ(RunInCurrentDirectory(zt::BuildDir() + "/zavik_soundtest"), kExpectedExitCode);

    std::vector<std::string> lines = zt::LogLines(dir.path() + "/Log.txt");
    // The dump closes with an empty line.
    while (!lines.empty() && lines.back().empty()) lines.pop_back();
    ASSERT_GE(lines.size(), 3u);
    EXPECT_EQ(lines[0], "システムの情報を出力します");
    bool comOnOneLine = false;
    for (const std::string& line : lines)
        if (line == "ＣＯＭの初期化... 成功しました") comOnOneLine = true;
    EXPECT_TRUE(comOnOneLine);
    EXPECT_EQ(lines[lines.size() - 2], "Alloc memory dump");
    EXPECT_NE(lines.back().find("Alloc num:0"), std::string::npos) << lines.back();
}

}  // namespace
