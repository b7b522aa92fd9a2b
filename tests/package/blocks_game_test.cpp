// The example game as a newcomer gets it: built against the installed
// framework, then one whole game played on a private X server with real key
// presses (scripts/play-blocks), from the title screen to game over.
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "package_support.h"

namespace {

using pkg::CountNear;
using pkg::Shell;

TEST(BlocksGame, APlayedGameGoesFromTitleThroughScoresToGameOver) {
    zt::ScopedTempDir dir;
    ASSERT_EQ(pkg::BuildExample(dir.path(), "blocks"), 0) << pkg::ShellOutput();
    ASSERT_EQ(Shell(ZAVIK_SOURCE_DIR "/scripts/play-blocks blocks out"), 0) << pkg::ShellOutput();

    // The game's own account: a title, a game, blocks broken, and its end
    // with the score it had reached.
    std::istringstream lines(zt::ReadFileBytes("out/game.txt"));
    std::string line, states;
    int lastScore = 0, finalScore = -1;
    while (std::getline(lines, line)) {
        if (line.rfind("score ", 0) == 0) lastScore = std::atoi(line.c_str() + 6);
        else if (line.rfind("over ", 0) == 0) finalScore = std::atoi(line.c_str() + 5);
        else states += line + " ";
    }
    EXPECT_EQ(states, "title play ");
    EXPECT_GT(lastScore, 0);
    EXPECT_EQ(finalScore, lastScore);

    // What the screen showed: the title in its yellow, the wall's red top
    // row while playing, and the red "GAME OVER" below the wall at the end.
    zt::PngPicture title, play, over;
    ASSERT_TRUE(zt::ReadPng("out/title.png", &title));
    ASSERT_TRUE(zt::ReadPng("out/play.png", &play));
    ASSERT_TRUE(zt::ReadPng("out/over.png", &over));
    EXPECT_GT(CountNear(title, 0xFFE678), 1000);
    EXPECT_GT(CountNear(play, 0xFF5050), 5000);
    EXPECT_EQ(CountNear(title, 0xFF5050), 0);
    EXPECT_GT(CountNear(over, 0xFF5A5A), 1000);
    // The tune played under it all: the mix is far from silent.
    EXPECT_GT(pkg::LoudSamples("out/capture/audio.wav", 2000), 10000);
}

}  // namespace
