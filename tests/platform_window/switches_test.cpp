// Cursor, input method, screen saver and foreground lock switches.
#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include "platform/window/cursor.h"
#include "platform/window/def_window_proc.h"
#include "platform/window/ime.h"
#include "platform/window/message_queue.h"
#include "platform/window/system_parameters.h"
#include "platform/window/window.h"
#include "platform/window/window_activation.h"
#include "platform/window/window_constants.h"
#include "platform/window/window_show.h"
#include "window_recorder.h"

// The cursor keeps a display count, and each show call adds to it or takes from it and returns the
// new count. The count traces 0 to 1, then 0 (still shown), then -1 (hidden), then 0 (shown
// again).
TEST(Cursor, DisplayCountAndShape) {
    EXPECT_EQ(OsShowCursor(1), 1);
    EXPECT_EQ(OsIsCursorShown(), 1);
    EXPECT_EQ(OsShowCursor(0), 0);
    EXPECT_EQ(OsIsCursorShown(), 1);
    EXPECT_EQ(OsShowCursor(0), -1);
    EXPECT_EQ(OsIsCursorShown(), 0);
    // The hidden state is passed on to SDL.
    EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), SDL_DISABLE);
    EXPECT_EQ(OsShowCursor(1), 0);
    EXPECT_EQ(OsIsCursorShown(), 1);
    // Setting cursor 0 returns the previous cursor, IDC_ARROW, and hides it. Setting IDC_ARROW
    // back returns the previous 0 and shows it again, in SDL too.
    EXPECT_EQ(OsSetCursor(0), IDC_ARROW);
    EXPECT_EQ(OsIsCursorShown(), 0);
    EXPECT_EQ(OsSetCursor(IDC_ARROW), 0);
    EXPECT_EQ(OsIsCursorShown(), 1);
    EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), SDL_ENABLE);
}

TEST(Cursor, SetCursorMessageRestoresTheClassCursor) {
    RegisterRecorderClass();
    OsWindow* window = CreateRecorderWindow(0, 0, 100, 100);
    OsSetCursor(0);
    // Outside any hit area the default procedure returns 0 and leaves the cursor hidden. Over the
    // client area it returns 1 and the cursor is shown again.
    EXPECT_EQ(OsDefWindowProc(window, WM_SETCURSOR, (OsWParam)window, OsMakeLParam(HTNOWHERE, 0)), 0);
    EXPECT_EQ(OsIsCursorShown(), 0);
    EXPECT_EQ(OsDefWindowProc(window, WM_SETCURSOR, (OsWParam)window, OsMakeLParam(HTCLIENT, WM_MOUSEMOVE)), 1);
    EXPECT_EQ(OsIsCursorShown(), 1);
}

TEST(Ime, SwitchFollowsTheActiveWindow) {
    RegisterRecorderClass();
    OsWindow* window = CreateRecorderWindow(0, 0, 100, 100);
    ASSERT_NE(window, nullptr);
    OsShowWindow(window, SW_SHOW);
    // Showing made the window active, which turned text input on.
    EXPECT_TRUE(SDL_IsTextInputActive());
    // The return is the previous state: 1 when turning off an enabled method, then 0 for each
    // later call, since it was off by then.
    EXPECT_EQ(OsEnableIme(window, 0), 1);
    EXPECT_FALSE(SDL_IsTextInputActive());
    EXPECT_EQ(OsEnableIme(window, 0), 0);
    EXPECT_EQ(OsEnableIme(window, 1), 0);
    EXPECT_TRUE(SDL_IsTextInputActive());
    OsShowWindow(window, SW_MINIMIZE);   // no active window: no text input
    EXPECT_FALSE(SDL_IsTextInputActive());
    // A null window is refused with 0.
    EXPECT_EQ(OsEnableIme(nullptr, 1), 0);
}

TEST(SystemParameters, ScreenSaverSwitch) {
    int active = -1;
    ASSERT_EQ(OsSystemParametersInfo(SPI_GETSCREENSAVEACTIVE, 0, &active, 0), 1);
    EXPECT_EQ(active, 1);
    // The new setting travels in the second argument, not through the pointer: 0 turns the saver
    // off, 1 turns it back on, and SDL follows each time.
    ASSERT_EQ(OsSystemParametersInfo(SPI_SETSCREENSAVEACTIVE, 0, nullptr, SPIF_SENDCHANGE), 1);
    OsSystemParametersInfo(SPI_GETSCREENSAVEACTIVE, 0, &active, 0);
    EXPECT_EQ(active, 0);
    EXPECT_FALSE(SDL_IsScreenSaverEnabled());
    ASSERT_EQ(OsSystemParametersInfo(SPI_SETSCREENSAVEACTIVE, 1, nullptr, SPIF_SENDCHANGE), 1);
    EXPECT_TRUE(SDL_IsScreenSaverEnabled());
    // Reading needs an output pointer, and an unknown action is refused; both return 0.
    EXPECT_EQ(OsSystemParametersInfo(SPI_GETSCREENSAVEACTIVE, 0, nullptr, 0), 0);
    EXPECT_EQ(OsSystemParametersInfo(0x9999, 0, nullptr, 0), 0);
}

TEST(SystemParameters, ForegroundLockTimeoutIsKept) {
    uint32_t timeout = 123;
    ASSERT_EQ(OsSystemParametersInfo(SPI_GETFOREGROUNDLOCKTIMEOUT, 0, &timeout, 0), 1);
    // The kept timeout starts at 0, overwriting the 123 placed there.
    EXPECT_EQ(timeout, 0u);
    // The timeout is passed as the pointer value itself, cast from the integer, and comes back
    // unchanged.
    OsSystemParametersInfo(SPI_SETFOREGROUNDLOCKTIMEOUT, 0, (void*)(uintptr_t)200000, SPIF_SENDCHANGE);
    OsSystemParametersInfo(SPI_GETFOREGROUNDLOCKTIMEOUT, 0, &timeout, 0);
    EXPECT_EQ(timeout, 200000u);
}

TEST(DefaultProcedure, SystemCommands) {
    RegisterRecorderClass();
    OsWindow* window = CreateRecorderWindow(0, 0, 100, 100);
    OsShowWindow(window, SW_SHOW);
    // Each system command returns 0; minimize and restore switch the iconic state.
    EXPECT_EQ(OsDefWindowProc(window, WM_SYSCOMMAND, SC_SCREENSAVE, 0), 0);
    EXPECT_EQ(OsDefWindowProc(window, WM_SYSCOMMAND, SC_MINIMIZE, 0), 0);
    EXPECT_EQ(OsIsIconic(window), 1);
    EXPECT_EQ(OsDefWindowProc(window, WM_SYSCOMMAND, SC_RESTORE, 0), 0);
    EXPECT_EQ(OsIsIconic(window), 0);
    // With lParam 0 the hit test reports the client area.
    EXPECT_EQ(OsDefWindowProc(window, WM_NCHITTEST, 0, 0), HTCLIENT);
    Recorded().clear();
    OsDefWindowProc(window, WM_SYSCOMMAND, SC_CLOSE, 0);
    // The close command leads to WM_CLOSE and then WM_DESTROY, after which the window no longer
    // exists.
    EXPECT_EQ(RecordedIds({WM_CLOSE, WM_DESTROY}), (std::vector<uint32_t>{WM_CLOSE, WM_DESTROY}));
    EXPECT_EQ(OsIsWindow(window), 0);
}
