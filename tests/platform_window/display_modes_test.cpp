/*
 * Checks what the display mode queries report. Mode 0 is 1024×768 at 32 bits and 60 Hz, the list
 * ends within 1000 entries, and the current and registry settings agree. Screen caps agree with
 * the system metrics. A mode that is not listed is refused, and switching to the mode already in
 * use sends no WM_DISPLAYCHANGE to a recorder window.
 */
#include <gtest/gtest.h>

#include "platform/window/display_modes.h"
#include "platform/window/window.h"
#include "platform/window/window_constants.h"
#include "platform/window/window_metrics.h"
#include "window_recorder.h"

TEST(DisplayModes, TheDesktopIsListedWithThirtyTwoBitsAndSixtyHertz) {
    OsDisplayMode mode;
    ASSERT_EQ(OsEnumDisplaySettings(0, &mode), 1);
    EXPECT_EQ(mode.width, 1024);
    EXPECT_EQ(mode.height, 768);
    EXPECT_EQ(mode.bitsPerPixel, 32);
    EXPECT_EQ(mode.refreshRate, 60);
    int count = 0;
    while (count < 1000 && OsEnumDisplaySettings(count, &mode)) ++count;
    EXPECT_GE(count, 1);
    EXPECT_LT(count, 1000);
    OsDisplayMode current, desktop;
    ASSERT_EQ(OsEnumDisplaySettings(ENUM_CURRENT_SETTINGS, &current), 1);
    ASSERT_EQ(OsEnumDisplaySettings(ENUM_REGISTRY_SETTINGS, &desktop), 1);
    EXPECT_EQ(current.width, desktop.width);
    EXPECT_EQ(current.bitsPerPixel, 32);
    // A null mode pointer fails with 0 instead of being written through.
    EXPECT_EQ(OsEnumDisplaySettings(0, nullptr), 0);
}

TEST(DisplayModes, ScreenCaps) {
    EXPECT_EQ(OsGetScreenCaps(PLANES), 1);
    EXPECT_EQ(OsGetScreenCaps(BITSPIXEL), 32);
    EXPECT_EQ(OsGetScreenCaps(HORZRES), OsGetSystemMetrics(SM_CXSCREEN));
    EXPECT_EQ(OsGetScreenCaps(VERTRES), OsGetSystemMetrics(SM_CYSCREEN));
    EXPECT_EQ(OsGetScreenCaps(VREFRESH), 60);
}

TEST(DisplayModes, ChangesToUnlistedModesAreRefused) {
    RegisterRecorderClass();
    OsWindow* window = CreateRecorderWindow(0, 0, 100, 100);
    ASSERT_NE(window, nullptr);
    // A 16-bit 800×600 mode is not in the list, so a full-screen switch to it is refused as a bad
    // mode.
    OsDisplayMode unlisted = {800, 600, 16, 0};
    EXPECT_EQ(OsChangeDisplaySettings(&unlisted, CDS_FULLSCREEN), DISP_CHANGE_BADMODE);
    OsDisplayMode desktop;
    OsEnumDisplaySettings(ENUM_REGISTRY_SETTINGS, &desktop);
    desktop.refreshRate = 0;
    EXPECT_EQ(OsChangeDisplaySettings(&desktop, CDS_TEST), DISP_CHANGE_SUCCESSFUL);
    // Switching to the mode in use or back to the desktop is no change.
    EXPECT_EQ(OsChangeDisplaySettings(&desktop, CDS_FULLSCREEN), DISP_CHANGE_SUCCESSFUL);
    EXPECT_EQ(OsChangeDisplaySettings(nullptr, 0), DISP_CHANGE_SUCCESSFUL);
    // Neither the accepted switch nor the return to the desktop may send WM_DISPLAYCHANGE to the
    // recorder window.
    EXPECT_TRUE(RecordedOf({WM_DISPLAYCHANGE}).empty());
}
