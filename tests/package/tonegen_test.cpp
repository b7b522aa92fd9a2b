// The tone generator as the README shows it: a WAVE file of the asked
// length, --help on standard output, and wrong arguments refused with code 2
// before any file is written.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <utility>
#include <sys/wait.h>

#include "test_support.h"

namespace {

// Each call overwrites out.txt and err.txt, so the checks after it read only that run. -1000 marks
// a run that did not exit normally, which none of the expected codes 0, 1 or 2 matches.
int Tonegen(const std::string& arguments) {
    std::string command = zt::BuildDir() + "/tools/tonegen/zavik_tonegen " + arguments + " > out.txt 2> err.txt";
    int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1000;
}

TEST(Tonegen, WritesTheAskedSecondsOfStereoPcm) {
    zt::ScopedTempDir dir;
    // Five seconds when none are asked for, as its usage says.
    const std::pair<const char*, size_t> cases[] = {{"tone.wav 2", 2}, {"tone.wav", 5}};
    for (const auto& [arguments, seconds] : cases) {
        SCOPED_TRACE(arguments);
        ASSERT_EQ(Tonegen(arguments), 0);
        std::string wave = zt::ReadFileBytes("tone.wav");
        // A 44-byte header comes first, then 44100 frames a second of four bytes each (two 16-bit
        // channels). For 2 seconds that is 44 + 2 * 44100 * 4 = 352844 bytes.
        ASSERT_EQ(wave.size(), 44u + seconds * 44100 * 4);
        EXPECT_EQ(wave.substr(0, 4), "RIFF");
        // Bytes 4 to 7 hold the RIFF size and go unchecked. The form type and the first chunk id
        // follow them.
        EXPECT_EQ(wave.substr(8, 8), "WAVEfmt ");
        EXPECT_EQ(zt::ReadFileBytes("err.txt"), "");
    }
}

TEST(Tonegen, HelpSucceedsAndWrongArgumentsWriteNothing) {
    zt::ScopedTempDir dir;
    for (const char* help : {"--help", "-h"}) {
        SCOPED_TRACE(help);
        EXPECT_EQ(Tonegen(help), 0);
        EXPECT_EQ(zt::ReadFileBytes("out.txt").rfind("usage: zavik_tonegen OUT.wav [SECONDS]\n", 0), 0u);
        EXPECT_EQ(zt::ReadFileBytes("err.txt"), "");
        // The help flag must not be taken as an output name, so no file called --help or -h may
        // appear.
        EXPECT_FALSE(zt::FileExists(help));
    }
    const std::pair<const char*, const char*> cases[] = {
        {"", "wrong number of arguments"},
        {"tone.wav 2 3", "wrong number of arguments"},
        {"--seconds tone.wav", "unknown option"},
        {"tone.wav 0", "SECONDS must be a whole number from 1 to 600"},
        {"tone.wav 601", "SECONDS must be a whole number from 1 to 600"},
        {"tone.wav five", "SECONDS must be a whole number from 1 to 600"},
        {"tone.wav 5s", "SECONDS must be a whole number from 1 to 600"},
    };
    for (const auto& [arguments, what] : cases) {
        SCOPED_TRACE(arguments);
        // Each refusal exits with 2 and prints nothing on standard output. Standard error gets the
        // reason, then the full usage text.
        EXPECT_EQ(Tonegen(arguments), 2);
        EXPECT_EQ(zt::ReadFileBytes("out.txt"), "");
        EXPECT_EQ(zt::ReadFileBytes("err.txt"), "zavik_tonegen: " + std::string(what) +
                                                    "\nusage: zavik_tonegen OUT.wav [SECONDS]\n"
                                                    "writes SECONDS (1 to 600, 5 by default) of rising tones, "
                                                    "44.1 kHz 16-bit stereo PCM\n");
    }
    // No refused run created its output file or a file named after the option, so refusal comes
    // before any file is opened.
    EXPECT_FALSE(zt::FileExists("tone.wav"));
    EXPECT_FALSE(zt::FileExists("--seconds"));
}

TEST(Tonegen, AFileThatCannotBeWrittenIsNamed) {
    zt::ScopedTempDir dir;
    // A missing directory makes the write fail with 1, apart from the 2 of argument errors. The
    // message names the path and adds the system's error text.
    EXPECT_EQ(Tonegen("missing/tone.wav 1"), 1);
    EXPECT_EQ(zt::ReadFileBytes("err.txt"), "zavik_tonegen: cannot write missing/tone.wav: No such file or directory\n");
}

}  // namespace
