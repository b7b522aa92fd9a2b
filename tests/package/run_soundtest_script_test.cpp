// The README's run command answers --help and refuses arguments before it
// installs, builds or starts anything.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <sys/wait.h>

#include "test_support.h"

namespace {

// The script runs through bash with both of its streams sent to files in the working directory, so
// each run replaces the last run's out.txt and err.txt. A run that was not ended by a normal exit
// gives -1000, which no exit status can equal, so every check on the code fails then.
int RunScript(const std::string& arguments) {
    std::string command = "bash " ZAVIK_SOURCE_DIR "/scripts/run-soundtest " + arguments + " > out.txt 2> err.txt";
    int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1000;
}

TEST(RunSoundtestScript, HelpSaysWhatItDoesAndArgumentsAreRefused) {
    zt::ScopedTempDir dir;
    // --help must exit with 0 and leave standard error empty, and its text must begin with the
    // exact usage line.
    ASSERT_EQ(RunScript("--help"), 0);
    std::string help = zt::ReadFileBytes("out.txt");
    EXPECT_EQ(help.rfind("usage: bash scripts/run-soundtest\nBuilds the sound test", 0), 0u) << help;
    EXPECT_NE(help.find("prints where they are.\n"), std::string::npos) << help;
    EXPECT_EQ(zt::ReadFileBytes("err.txt"), "");

    // An argument other than --help gets code 2. Standard output stays empty and standard error
    // gets a single line that names the argument.
    EXPECT_EQ(RunScript("--headless"), 2);
    EXPECT_EQ(zt::ReadFileBytes("out.txt"), "");
    EXPECT_EQ(zt::ReadFileBytes("err.txt"),
              "run-soundtest: unknown argument \"--headless\"; it takes none (--help says what it does)\n");
}

}  // namespace
