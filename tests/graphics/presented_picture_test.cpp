// What the window shows after PresentScreen, on both drawing paths: one
// scene (the status line on black) must make the same picture in a window,
// on a full screen and on a half-size full screen, and that picture is the
// font's own glyphs, 1:1 or doubled for the half-size screen. The display
// is a private X server whose one mode is 640 x 480, so a full screen runs;
// the picture is read from the X server, as a user would see it.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "../platform_window/xvfb_server.h"
#include "../text/text_test_support.h"
#include "framework/graphics/graphics_device.h"
#include "framework/graphics/screen_mode.h"
#include "test_support.h"
#include "zavik/zavik.h"
// X last: its macros would clash with the test framework's names.
#include "../window/xlib_client.h"

namespace {

struct ScreenCase {
    const char* name;
    int windowed;
    int halfSize;
};

const ScreenCase kCases[] = {
    {"Windowed", 1, 0},
    {"FullScreen", 0, 0},
    {"HalfSizeFullScreen", 0, 1},
};

// The display this process uses, given back when the case ends: the cases
// after it in the same process run on their own display again.
class DisplayOfThisProcess {
public:
    DisplayOfThisProcess() {
        for (Saved& saved : saved_) {
            const char* value = getenv(saved.name);
            saved.set = value != nullptr;
            if (saved.set) saved.value = value;
        }
    }
    ~DisplayOfThisProcess() {
        for (const Saved& saved : saved_) {
            if (saved.set) setenv(saved.name, saved.value.c_str(), 1);
            else unsetenv(saved.name);
        }
    }

private:
    struct Saved {
        const char* name;
        bool set;
        std::string value;
    } saved_[2] = {{"DISPLAY", false, ""}, {"SDL_VIDEODRIVER", false, ""}};
};

class PresentedPicture : public ::testing::TestWithParam<std::tuple<int, ScreenCase>> {
protected:
    DisplayOfThisProcess display_;
};

TEST_P(PresentedPicture, TheStatusLineShowsAsTheFontDrawsIt) {
    const int direct3D = std::get<0>(GetParam());
    const ScreenCase screen = std::get<1>(GetParam());
    XvfbServer server("640x480x24");
    ASSERT_TRUE(server.ok());
    server.UseInThisProcess();
    zt::ScopedTempDir dir;
    AllowDirect3D9(direct3D);
    ChangeWindowMode(screen.windowed);
    ChangeScreenMode(640, 480, 32, 0, -1);
    ASSERT_EQ(InitLibrary(), 0);
    EXPECT_EQ(IsDirect3D9InUse(), direct3D);
    if (screen.halfSize) {
        EXPECT_EQ(ChangeScreenMode(320, 240, 32, 0, -1), 0);
    }
    int width = 0, height = 0;
    QueryVirtualScreenState(&width, &height, nullptr);
    EXPECT_EQ(width, screen.halfSize ? 320 : 640);
    EXPECT_EQ(height, screen.halfSize ? 240 : 480);

    SetDrawTarget(ZV_SCREEN_BACK);
    ClearDrawTarget();
    ASSERT_EQ(DrawFormattedText(0, 0, MakeColor(255, 255, 255), "再生 > %d", 1000), 0);
    ASSERT_EQ(PresentScreen(), 0);

    XlibClient client(server.display());
    ASSERT_TRUE(client.ok());
    Window window = FindXWindowByTitle(server.display(), "Zavik");
    ASSERT_NE(window, 0u);
    const int scale = screen.halfSize ? 2 : 1;
    TextMask text = ExpectedTextMask("再生 > 1000", 16, 6, 160, 24);
    auto want = [&](int x, int y) {
        int tx = x / scale, ty = y / scale;
        return tx < text.width && ty < text.height && text.at(tx, ty) ? 0xFFFFFFu : 0u;
    };
    // The X server has the picture once it has handled what the program
    // sent; a loaded machine only takes longer to get there.
    int white = 0, wrong = -1;
    std::string first;
    for (int waited = 0; waited < 10000 && wrong != 0; waited += 20) {
        std::vector<uint32_t> shown = client.ReadPixels(window, 0, 0, 640, 480);
        if (shown.size() == 640u * 480u) {
            white = 0, wrong = 0, first.clear();
            for (int y = 0; y < 480; ++y) {
                for (int x = 0; x < 640; ++x) {
                    white += want(x, y) != 0;
                    if (shown[(size_t)y * 640 + x] != want(x, y) && wrong++ < 5)
                        first += " " + std::to_string(x) + "," + std::to_string(y);
                }
            }
        }
        if (wrong != 0) usleep(20000);
    }
    EXPECT_GT(white, 100);
    EXPECT_EQ(wrong, 0) << "first differing pixels:" << first;
    EndLibrary();
}

INSTANTIATE_TEST_SUITE_P(Paths, PresentedPicture, ::testing::Combine(::testing::Values(1, 0), ::testing::ValuesIn(kCases)),
                         [](const ::testing::TestParamInfo<std::tuple<int, ScreenCase>>& info) {
                             return std::string(std::get<0>(info.param) ? "Device" : "Software") +
                                    std::get<1>(info.param).name;
                         });

}  // namespace
