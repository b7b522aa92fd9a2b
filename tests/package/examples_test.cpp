// Each example under examples/, as a newcomer builds it: against the
// installed framework, run headless for a number of frames in capture mode,
// and its last picture (and sound) checked for what the example shows.
#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>

#include "package_support.h"

namespace {

struct ExampleCase {
    const char* name;
    std::function<void(const zt::PngPicture& last)> check;
    int loudSamples;  // at least this many samples louder than 2000 in the mix
};

void PrintTo(const ExampleCase& example, std::ostream* out) { *out << example.name; }

class Examples : public ::testing::TestWithParam<ExampleCase> {};

TEST_P(Examples, BuildsRunsHeadlessAndShowsWhatItIsFor) {
    const ExampleCase& example = GetParam();
    zt::ScopedTempDir dir;
    ASSERT_EQ(pkg::BuildExample(dir.path(), example.name), 0) << pkg::ShellOutput();
    ASSERT_EQ(pkg::Shell(std::string("cd ") + example.name +
                         " && SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy ZAVIK_CAPTURE_DIR=capture "
                         "ZAVIK_CAPTURE_EVERY=60 ./" +
                         example.name + " 120"),
              0)
        << pkg::ShellOutput();
    zt::PngPicture last;
    ASSERT_TRUE(zt::ReadPng(std::string(example.name) + "/capture/frame-000120.png", &last));
    example.check(last);
    EXPECT_GE(pkg::LoudSamples(std::string(example.name) + "/capture/audio.wav", 2000), example.loudSamples);
}

INSTANTIATE_TEST_SUITE_P(
    Package, Examples,
    ::testing::Values(
        // The turning star in the middle band and the half-see-through row
        // of scaled stars (dimmer than the star itself) along the bottom.
        ExampleCase{"sprites",
                    [](const zt::PngPicture& p) {
                        EXPECT_GT(pkg::CountRedLevel(p, 200, 255, 0, 160, 640, 320), 200);
                        EXPECT_EQ(pkg::CountRedLevel(p, 200, 255, 0, 380, 640, 480), 0);
                        EXPECT_GT(pkg::CountRedLevel(p, 60, 199, 0, 380, 640, 480), 500);
                    },
                    0},
        // The 40-pixel line in light blue and the white line's red outline.
        ExampleCase{"text",
                    [](const zt::PngPicture& p) {
                        EXPECT_GT(pkg::CountNear(p, 0x78C8FF, 0, 50, 640, 110), 1000);
                        EXPECT_GT(pkg::CountNear(p, 0xDC0000, 0, 120, 640, 190), 1000);
                    },
                    0},
        // Balls from the archive fill the screen, and its tone plays.
        ExampleCase{"archive", [](const zt::PngPicture& p) { EXPECT_GT(pkg::CountNear(p, 0xE6EBFF), 10000); }, 10000},
        // The box that shows where the blip sounds; the streamed tune and
        // the blips make the mix.
        ExampleCase{"music",
                    [](const zt::PngPicture& p) { EXPECT_GT(pkg::CountNear(p, 0x50C8FF, 0, 200, 640, 240), 1000); },
                    10000},
        // The square the arrow keys move, where it starts; headless, no
        // mouse has been over the window and no pad is attached.
        ExampleCase{"input",
                    [](const zt::PngPicture& p) {
                        EXPECT_EQ(pkg::CountNear(p, 0xFFC83C, 300, 300, 324, 324), 24 * 24);
                        EXPECT_GT(pkg::CountNear(p, 0xFFFFFF, 0, 16, 640, 60), 300);
                    },
                    0}),
    [](const ::testing::TestParamInfo<ExampleCase>& info) { return std::string(info.param.name); });

}  // namespace
