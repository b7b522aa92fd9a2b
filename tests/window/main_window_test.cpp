// Start-up of the main window on the offscreen display (1024 x 768).
#include <gtest/gtest.h>

#include "framework/core/system_state.h"
#include "framework/diag/log.h"
#include "framework/lifecycle/main_window_proc.h"
#include "framework/window/main_window.h"
#include "platform/os/clock.h"
#include "platform/window/cursor.h"
#include "platform/window/message_queue.h"
#include "platform/window/system_parameters.h"
#include "platform/window/window.h"
#include "platform/window/window_activation.h"
#include "platform/window/window_class.h"
#include "platform/window/window_constants.h"
#include "platform/window/window_geometry.h"
#include "platform/window/window_show.h"
#include "platform/window/window_style.h"
#include "window_test_support.h"
#include "zavik/zavik.h"

// Each FindLogLine lookup after the first is given the previous match's index. The EXPECT_EQ
// offsets then pin the gaps: the memory line comes right after the COM line, the timer probe comes
// next, the single-instance check comes three lines after the probe, and the rest follow one after
// another.
TEST(MainWindow, WindowedStartLogsItsStepsInOrder) {
    StartedFramework framework;
    ASSERT_EQ(framework.initResult, 0);
    std::vector<std::string> lines = WindowLogLines();
    int com = FindLogLine(lines, "ＣＯＭの初期化... 成功しました");
    ASSERT_GE(com, 0);
    const std::string memory = "メモリ総量:";
    ASSERT_LT(com + 1, (int)lines.size());
    // rfind at position 0 tests that the line starts with the prefix, and the line must also end
    // with a space.
    EXPECT_EQ(lines[com + 1].rfind(memory, 0), 0u) << lines[com + 1];
    EXPECT_EQ(lines[com + 1].back(), ' ');
    int probe = FindLogLine(lines, "タイマーの精度を検査します", com);
    int single = FindLogLine(lines, " ソフトの二重起動検査... 二重起動はされていませんでした", probe);
    int registered = FindLogLine(lines, "ウインドウクラスを登録します... 登録に成功しました", single);
    int creating = FindLogLine(lines, "ウインドウモード起動用のウインドウを作成します", registered);
    int created = FindLogLine(lines, "ウインドウの作成に成功しました", creating);
    int style = FindLogLine(lines, "ウインドウスタイルをウインドウモード用に変更します... 完了", created);
    int ime = FindLogLine(lines, "ＩＭＥを無効にしました", style);
    EXPECT_EQ(probe, com + 2);
    EXPECT_EQ(single, probe + 3);
    EXPECT_EQ(registered, single + 1);
    EXPECT_EQ(creating, registered + 1);
    EXPECT_EQ(created, creating + 1);
    EXPECT_EQ(style, created + 1);
    EXPECT_EQ(ime, style + 1);
    // The windowed style change must be logged exactly once in the whole start-up.
    EXPECT_EQ(CountLogLines(lines, "ウインドウスタイルをウインドウモード用に変更します... 完了"), 1);
}

TEST(MainWindow, DefaultClassTitleAndCentredClientArea) {
    StartedFramework framework;
    ASSERT_EQ(framework.initResult, 0);
    OsWindow* window = g_System.window.mainWindow;
    ASSERT_NE(window, nullptr);
    EXPECT_STREQ(g_System.settings.className, "Z123987V");
    EXPECT_STREQ(g_System.settings.title, "Zavik");
    EXPECT_EQ(OsFindWindow("Z123987V", "Zavik"), window);

    OsRect client;
    OsGetClientRect(window, &client);
    EXPECT_EQ(client.right, 640);
    EXPECT_EQ(client.bottom, 480);
    // The window (650 x 509 with its frame) is centred on 1024 x 768; its
    // client area starts where the window would start if it had no frame.
    EXPECT_EQ(g_System.window.clientLeft, (1024 - 650) / 2);
    // With these sizes the client area's left is 187 and its top is 129, so its right and bottom
    // are 827 and 609.
    EXPECT_EQ(g_System.window.clientTop, (768 - 509) / 2);
    EXPECT_EQ(g_System.window.clientRight, (1024 - 650) / 2 + 640);
    EXPECT_EQ(g_System.window.clientBottom, (768 - 509) / 2 + 480);
    // Mapping the client origin to the screen checks that the stored client coordinates match
    // where the window really is.
    OsPoint corner = {0, 0};
    OsClientToScreen(window, &corner);
    EXPECT_EQ(corner.x, g_System.window.clientLeft);
    EXPECT_EQ(corner.y, g_System.window.clientTop);

    // The style must be exactly these bits plus WS_VISIBLE, so any extra or missing bit fails.
    EXPECT_EQ(OsGetWindowLong(window, GWL_STYLE), 0x80CA0000u | WS_VISIBLE);
    EXPECT_EQ(OsGetWindowLong(window, GWL_EXSTYLE), 0x300u);
    EXPECT_EQ(OsIsWindowVisible(window), 1);
    EXPECT_EQ(OsGetActiveWindow(), window);
}

TEST(MainWindow, StateAfterStartUp) {
    // The time is taken before the framework starts so that the start-up's own length can be
    // measured.
    uint32_t before = OsMultimediaTime();
    StartedFramework framework;
    ASSERT_EQ(framework.initResult, 0);
    // The 200 ms settle is part of start-up.
    EXPECT_GE(OsMultimediaTime() - before, 200u);
    EXPECT_EQ(g_System.window.active, 1);
    EXPECT_EQ(g_System.window.creating, 0);
    EXPECT_EQ(g_System.window.windowedState, 1);
    EXPECT_EQ(g_System.window.styleApplied, 1);
    EXPECT_EQ(g_System.window.quit, 0);
    EXPECT_EQ(g_System.window.characterSetMode, 1);
    EXPECT_EQ(g_System.window.desktopWidth, 1024);
    EXPECT_EQ(g_System.window.desktopHeight, 768);
    EXPECT_EQ(g_System.window.desktopDepth, 32);
    EXPECT_EQ(g_System.window.cursorVisible, 1);
    EXPECT_EQ(OsIsCursorShown(), 1);
    // Text input stays off after start-up.
    EXPECT_FALSE(SDL_IsTextInputActive());
    int screenSaver = -1;
    // The screen saver reads as off while the framework runs, and the end turns it back on.
    OsSystemParametersInfo(SPI_GETSCREENSAVEACTIVE, 0, &screenSaver, 0);
    EXPECT_EQ(screenSaver, 0);
    int width, height, depth;
    GetDesktopSize(&width, &height, &depth);
    EXPECT_EQ(width, 1024);
    EXPECT_EQ(depth, 32);
}

TEST(MainWindow, ResetKeepsTheSettingsAndClearsTheRest) {
    // Leftover state from an earlier run is set by hand before InitLibrary. The run flags must
    // come back cleared while the title survives.
    zt::ScopedTempDir dir;
    snprintf(g_System.settings.title, sizeof g_System.settings.title, "%s", "テスト");
    g_System.window.quit = 1;
    g_System.window.closePosted = 1;
    g_System.window.styleApplied = 1;
    g_System.ending = 1;
    // ChangeWindowMode(1) asks for a windowed start, which the windowed setting reports after
    // init.
    ChangeWindowMode(1);
    ASSERT_EQ(InitLibrary(), 0);
    // The class takes the title's name when none is set.
    EXPECT_STREQ(g_System.settings.className, "テスト");
    EXPECT_STREQ(g_System.settings.title, "テスト");
    EXPECT_EQ(g_System.settings.windowed, 1);
    EXPECT_EQ(g_System.window.quit, 0);
    EXPECT_EQ(g_System.window.closePosted, 0);
    EXPECT_EQ(g_System.ending, 0);
    EXPECT_EQ(g_System.comStarted, 1);
    // Init cleared quit, so a pump returns 0 rather than -1.
    EXPECT_EQ(PumpMessages(), 0);
    EndLibrary();
}

TEST(MainWindow, ScaledWindowLargerThanTheDesktopStartsAtItsCorner) {
    zt::ScopedTempDir dir;
    // Scales of 2.0 and 1.5 turn the 640 x 480 client into 1280 x 720. Adding the 10 x 29 frame
    // implied by 650 x 509, the window is 1290 x 749.
    g_System.settings.windowScaleX = 2.0;
    g_System.settings.windowScaleY = 1.5;
    ChangeWindowMode(1);
    ASSERT_EQ(InitLibrary(), 0);
    OsRect client;
    OsGetClientRect(g_System.window.mainWindow, &client);
    EXPECT_EQ(client.right, 1280);
    EXPECT_EQ(client.bottom, 720);
    // 1290 wide on a 1024 desktop: the client area is moved to x = 0. The
    // height fits (749 of 768), so it stays centred.
    EXPECT_EQ(g_System.window.clientLeft, 0);
    // (768 - 749) / 2 is 9.
    EXPECT_EQ(g_System.window.clientTop, (768 - 749) / 2);
    OsPoint corner = {0, 0};
    OsClientToScreen(g_System.window.mainWindow, &corner);
    EXPECT_EQ(corner.x, 0);
    EXPECT_EQ(corner.y, (768 - 749) / 2);
    EndLibrary();
}

TEST(MainWindow, FullScreenWindowHidesTheCursor) {
    // Calls CreateMainWindow directly rather than InitLibrary, with windowed set to 0 and the log
    // opened in the temporary directory.
    zt::ScopedTempDir dir;
    OpenLogHere();
    g_System.settings.windowed = 0;
    ASSERT_EQ(CreateMainWindow(MainWindowProc), 0);
    OsWindow* window = g_System.window.mainWindow;
    OsRect rect;
    OsGetWindowRect(window, &rect);
    // A full-screen window spans 0, 0 to 640, 480 with no centring and is topmost.
    EXPECT_EQ(rect.left, 0);
    EXPECT_EQ(rect.top, 0);
    EXPECT_EQ(rect.right, 640);
    EXPECT_EQ(rect.bottom, 480);
    EXPECT_EQ(OsGetWindowLong(window, GWL_EXSTYLE) & WS_EX_TOPMOST, (uint32_t)WS_EX_TOPMOST);
    EXPECT_EQ(g_System.window.windowedState, 0);
    EXPECT_EQ(OsIsCursorShown(), 0);
    // Mouse messages keep it hidden.
    OsSetCursor(IDC_ARROW);
    // The cursor is shown again by hand, and the window procedure must hide it on the next mouse
    // move.
    OsShowCursor(1);
    OsSendMessage(window, WM_MOUSEMOVE, 0, 0);
    EXPECT_EQ(OsIsCursorShown(), 0);
    std::vector<std::string> lines = WindowLogLines();
    int creating = FindLogLine(lines, "フルスクリーンモード用のウインドウを作成します");
    int hidden = FindLogLine(lines, "カーソルを不可視にしました", creating);
    EXPECT_GE(creating, 0);
    EXPECT_GT(hidden, creating);
    // A full-screen window gets no windowed style change.
    EXPECT_EQ(FindLogLine(lines, "ウインドウスタイルをウインドウモード用に変更します... 完了"), -1);
    DestroyMainWindow();
    // Destroying the window shows the cursor again.
    EXPECT_EQ(OsIsCursorShown(), 1);
}

TEST(MainWindow, StartsAgainAfterTheEnd) {
    zt::ScopedTempDir dir;
    ChangeWindowMode(1);
    ASSERT_EQ(InitLibrary(), 0);
    // The timer period request count is taken while the library runs, to compare with the count
    // after the end.
    int periods = OsTimerPeriodRequests();
    ASSERT_EQ(EndLibrary(), 0);
    EXPECT_EQ(g_System.window.mainWindow, nullptr);
    // Searching by class alone finds nothing, so no window of that class remains.
    EXPECT_EQ(OsFindWindow("Z123987V", nullptr), nullptr);
    int screenSaver = 0;
    OsSystemParametersInfo(SPI_GETSCREENSAVEACTIVE, 0, &screenSaver, 0);
    EXPECT_EQ(screenSaver, 1);
    // The window's end restores the timer period its probe raised.
    EXPECT_EQ(OsTimerPeriodRequests(), periods - 1);
    // A second InitLibrary in the same process must succeed and create a new window.
    ASSERT_EQ(InitLibrary(), 0);
    EXPECT_NE(g_System.window.mainWindow, nullptr);
    EXPECT_EQ(PumpMessages(), 0);
    EXPECT_EQ(EndLibrary(), 0);
}

TEST(MainWindow, ForceForegroundMakesTheWindowTopmost) {
    StartedFramework framework;
    ASSERT_EQ(framework.initResult, 0);
    OsWindow* window = g_System.window.mainWindow;
    uint32_t timeout = 0;
    // A long foreground lock timeout is set first. After ForceForegroundWindow the same value must
    // read back, so the call leaves the setting as it found it.
    OsSystemParametersInfo(SPI_SETFOREGROUNDLOCKTIMEOUT, 0, (void*)(uintptr_t)200000, 0);
    ForceForegroundWindow(window, 1);
    EXPECT_EQ(OsGetForegroundWindow(), window);
    EXPECT_EQ(OsGetWindowLong(window, GWL_EXSTYLE) & WS_EX_TOPMOST, (uint32_t)WS_EX_TOPMOST);
    OsSystemParametersInfo(SPI_GETFOREGROUNDLOCKTIMEOUT, 0, &timeout, 0);
    EXPECT_EQ(timeout, 200000u);
}
