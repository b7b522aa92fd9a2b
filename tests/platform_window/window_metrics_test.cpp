#include <gtest/gtest.h>

#include "platform/window/window_constants.h"
#include "platform/window/window_metrics.h"

struct FrameCase {
    uint32_t style, exStyle;
    int hasMenu;
    OsRect expected;   // AdjustWindowRectEx of (0, 0, 640, 480)
};

TEST(WindowMetrics, FramesOfTheStyles) {
    const FrameCase cases[] = {
        // Caption, system menu and client edge: fixed frame 3 + client edge 2, caption 19.
        {0x80CA0000u, 0x300, 0, {-5, -24, 645, 485}},
        // No border bits: the client area is the window.
        {0x80080000u, 0x0, 0, {0, 0, 640, 480}},
        {0x80000000u, WS_EX_TOPMOST, 0, {0, 0, 640, 480}},
        // The client edge alone.
        {0x80080000u, 0x300, 0, {-2, -2, 642, 482}},
        // Tool windows have the small caption.
        {0x80CA0000u, WS_EX_TOOLWINDOW, 0, {-3, -18, 643, 483}},
        {0x80C80000u, WS_EX_WINDOWEDGE, 0, {-3, -22, 643, 483}},
        // A sizing frame is one pixel wider than the fixed frame.
        {WS_CAPTION | WS_THICKFRAME, 0, 0, {-4, -23, 644, 484}},
        // A static edge is one pixel; a menu bar adds its height on top.
        {WS_POPUP, WS_EX_STATICEDGE, 1, {-1, -20, 641, 481}},
    };
    for (const FrameCase& c : cases) {
        OsRect rect = {0, 0, 640, 480};
        ASSERT_EQ(OsAdjustWindowRectEx(&rect, c.style, c.hasMenu, c.exStyle), 1);
        EXPECT_EQ(rect.left, c.expected.left) << std::hex << c.style << " " << c.exStyle;
        EXPECT_EQ(rect.top, c.expected.top) << std::hex << c.style << " " << c.exStyle;
        EXPECT_EQ(rect.right, c.expected.right) << std::hex << c.style << " " << c.exStyle;
        EXPECT_EQ(rect.bottom, c.expected.bottom) << std::hex << c.style << " " << c.exStyle;
    }
    EXPECT_EQ(OsAdjustWindowRectEx(nullptr, 0, 0, 0), 0);
}

TEST(WindowMetrics, ScreenSizeIsTheDesktopMode) {
    // The offscreen driver's desktop.
    EXPECT_EQ(OsGetSystemMetrics(SM_CXSCREEN), 1024);
    EXPECT_EQ(OsGetSystemMetrics(SM_CYSCREEN), 768);
    EXPECT_EQ(OsGetSystemMetrics(SM_CYCAPTION), 19);
    EXPECT_EQ(OsGetSystemMetrics(12345), 0);
}
