// Full-screen starts: the device path and the software path switch the
// display to the screen's mode and give the desktop mode back at the end.
// The displays of the tests offer their desktop mode only, so the screen
// takes the desktop's size.
#include <gtest/gtest.h>

#include "framework/core/system_state.h"
#include "framework/graphics/graphics_device.h"
#include "framework/graphics/graphics_state.h"
#include "framework/graphics/screen_mode.h"
#include "graphics_test_support.h"
#include "platform/window/display_modes.h"
#include "platform/window/window_internal.h"
#include "zavik/zavik.h"

namespace {

OsDisplayMode Desktop() {
    OsDisplayMode mode = {};
    OsEnumDisplaySettings(ENUM_REGISTRY_SETTINGS, &mode);
    return mode;
}

TEST(FullScreen, DevicePathRunsInTheDisplaysMode) {
    OsDisplayMode desktop = Desktop();
    {
        StartedGraphics graphics(1, 0, desktop.width, desktop.height, 32);
        ASSERT_EQ(graphics.initResult, 0);
        EXPECT_EQ(IsDirect3D9InUse(), 1);
        EXPECT_EQ(g_TextureFormats.screen, (uint32_t)D3DFMT_X8R8G8B8);
        SetDrawTarget(ZV_SCREEN_BACK);
        EXPECT_EQ(ClearDrawTarget(), 0);
        EXPECT_EQ(PresentScreen(), 0);
    }
    OsDisplayMode now = {};
    int queried = OsEnumDisplaySettings(ENUM_CURRENT_SETTINGS, &now);
    // With no window left, the query started the window system on this
    // case's display driver; it ends again so that a later case in the same
    // process starts it on its own display.
    ReleaseWindowSystemIfUnused();
    ASSERT_TRUE(queried);
    EXPECT_EQ(now.width, desktop.width);
    EXPECT_EQ(now.height, desktop.height);
}

TEST(FullScreen, SoftwarePathChangesTheModeWithItsLogLines) {
    OsDisplayMode desktop = Desktop();
    std::vector<std::string> lines;
    {
        StartedGraphics graphics(0, 0, desktop.width, desktop.height, 32);
        ASSERT_EQ(graphics.initResult, 0);
        EXPECT_EQ(IsDirect3D9InUse(), 0);
        lines = GraphicsLogLines();
    }
    std::string start = "画面モードの変更処理を開始します " + std::to_string(desktop.width) + " x " +
                        std::to_string(desktop.height) + "  32 bit ";
    int at = FindLine(lines, start);
    ASSERT_GE(at, 0);
    EXPECT_EQ(lines[at + 1], "\t画面解像度を変更します... 成功しました");
}

TEST(FullScreen, AModeTheDisplayRefusesFailsTheSoftwareStart) {
    // The display lists its mode with 32 bits per pixel only.
    OsDisplayMode desktop = Desktop();
    std::vector<std::string> lines;
    {
        StartedGraphics graphics(0, 0, desktop.width, desktop.height, 16);
        EXPECT_EQ(graphics.initResult, -1);
        lines = GraphicsLogLines();
    }
    std::string start = "画面モードの変更処理を開始します " + std::to_string(desktop.width) + " x " +
                        std::to_string(desktop.height) + "  16 bit ";
    int at = FindLine(lines, start);
    ASSERT_GE(at, 0);
    EXPECT_EQ(lines[at + 1], "\t画面解像度を変更します... 画面モードの変更に失敗しました");
}

}  // namespace
