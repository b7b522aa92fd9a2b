// What the window shows after PresentScreen, on both drawing paths: one
// scene (the status line on black) must make the same picture in a window,
// on a full screen and on a half-size full screen, and that picture is the
// font's own glyphs, 1:1 or doubled for the half-size screen. The display
// is a private X server whose one mode is 640 x 480, so a full screen runs.
#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "../platform_window/xvfb_server.h"
#include "../text/text_test_support.h"
#include "framework/core/system_state.h"
#include "framework/graphics/graphics_device.h"
#include "framework/graphics/screen_mode.h"
#include "platform/window/window_sdl.h"
#include "test_support.h"
#include "zavik/zavik.h"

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

// A client pixel of the main window as 0x00RRGGBB.
uint32_t WindowPixel(SDL_Surface* surface, int x, int y) {
    const uint8_t* row = (const uint8_t*)surface->pixels + (size_t)y * surface->pitch;
    uint32_t value = 0;
    memcpy(&value, row + (size_t)x * surface->format->BytesPerPixel, surface->format->BytesPerPixel);
    uint8_t r, g, b;
    SDL_GetRGB(value, surface->format, &r, &g, &b);
    return (uint32_t)r << 16 | (uint32_t)g << 8 | b;
}

class PresentedPicture : public ::testing::TestWithParam<std::tuple<int, ScreenCase>> {};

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

    SetDrawTarget(-2);
    ClearDrawTarget();
    ASSERT_EQ(DrawFormattedText(0, 0, MakeColor(255, 255, 255), "再生 > %d", 1000), 0);
    ASSERT_EQ(PresentScreen(), 0);

    SDL_Surface* surface = SDL_GetWindowSurface(OsGetSdlWindow(g_System.window.mainWindow));
    ASSERT_NE(surface, nullptr);
    ASSERT_GE(surface->w, 640);
    ASSERT_GE(surface->h, 480);
    const int scale = screen.halfSize ? 2 : 1;
    TextMask text = ExpectedTextMask("再生 > 1000", 16, 6, 160, 24);
    int white = 0, wrong = 0;
    std::string first;
    for (int y = 0; y < 480; ++y) {
        for (int x = 0; x < 640; ++x) {
            int tx = x / scale, ty = y / scale;
            uint32_t want = tx < text.width && ty < text.height && text.at(tx, ty) ? 0xFFFFFF : 0;
            uint32_t got = WindowPixel(surface, x, y);
            white += want != 0;
            if (got != want && wrong++ < 5) first += " " + std::to_string(x) + "," + std::to_string(y);
        }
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
