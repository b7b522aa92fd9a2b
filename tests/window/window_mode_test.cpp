// Switching between windowed and full-screen mode, and display changes.
#include <gtest/gtest.h>

#include "framework/core/system_state.h"
#include "framework/diag/log.h"
#include "framework/graphics/graphics_state.h"
#include "framework/window/window_mode.h"
#include "platform/window/cursor.h"
#include "platform/window/display_modes.h"
#include "platform/window/message_queue.h"
#include "platform/window/window.h"
#include "platform/window/window_constants.h"
#include "platform/window/window_geometry.h"
#include "platform/window/window_style.h"
#include "window_test_support.h"
#include "zavik/zavik.h"

namespace {
int g_timedSleeps = 0;
}

// The linker sends the framework's OsSleep through here (-Wl,--wrap), so a
// test can tell a wait that sleeps from one that ended at once.
extern "C" {
void __real__Z7OsSleepi(int milliseconds);
void __wrap__Z7OsSleepi(int milliseconds) {
    if (milliseconds > 0) ++g_timedSleeps;
    __real__Z7OsSleepi(milliseconds);
}
}

TEST(WindowMode, BeforeStartUpOnlyTheFlagsChange) {
    zt::ScopedTempDir dir;
    EXPECT_EQ(ChangeWindowMode(1), 0);
    EXPECT_EQ(g_System.settings.windowed, 1);
    EXPECT_EQ(g_System.window.styleApplied, 1);
    EXPECT_EQ(g_System.window.mainWindow, nullptr);
    // The log is not open yet: nothing is written.
    EXPECT_FALSE(zt::FileExists("Log.txt"));
    EXPECT_EQ(ChangeWindowMode(0), 0);
    EXPECT_EQ(g_System.settings.windowed, 0);
    EXPECT_EQ(GetWindowMode(), 0);
    EXPECT_EQ(ChangeWindowMode(1), 0);
    EXPECT_EQ(GetWindowMode(), 1);
}

TEST(WindowMode, FlagLinesAndTheSameModeAgain) {
    zt::ScopedTempDir dir;
    OpenLogHere();
    EXPECT_EQ(ChangeWindowMode(1), 0);
    EXPECT_EQ(ChangeWindowMode(1), 0);
    EXPECT_EQ(ChangeWindowMode(0), 0);
    // Any non-zero flag asks for a window.
    EXPECT_EQ(ChangeWindowMode(7), 0);
    EXPECT_EQ(g_System.settings.windowed, 1);
    EXPECT_EQ(WindowLogLines(), (std::vector<std::string>{
                                    "ChangeWindowMode実行 ",
                                    "ウインドウモードフラグが立てられました",
                                    "ChangeWindowMode実行 ",
                                    "ChangeWindowMode実行 ",
                                    "ウインドウモードフラグが倒されました",
                                    "ChangeWindowMode実行 ",
                                    "ウインドウモードフラグが立てられました",
                                }));
}

TEST(WindowMode, SwitchingAtRunTime) {
    StartedFramework framework;
    ASSERT_EQ(framework.initResult, 0);
    OsWindow* window = g_System.window.mainWindow;
    size_t before = WindowLogLines().size();

    // A full screen needs a display mode of its size; the display here
    // offers only its desktop mode, so the program's screen takes that size
    // while it is full screen.
    OsDisplayMode desktop;
    ASSERT_TRUE(OsEnumDisplaySettings(ENUM_REGISTRY_SETTINGS, &desktop));
    g_Screen.width = desktop.width;
    g_Screen.height = desktop.height;
    EXPECT_EQ(GetWindowMode(), 1);
    EXPECT_EQ(ChangeWindowMode(0), 0);
    EXPECT_EQ(GetWindowMode(), 0);
    EXPECT_EQ(g_System.window.modeChangeInProgress, 0);
    EXPECT_EQ(OsGetWindowLong(window, GWL_STYLE), 0x80000000u | WS_VISIBLE);
    EXPECT_EQ(OsGetWindowLong(window, GWL_EXSTYLE), (uint32_t)WS_EX_TOPMOST);
    OsRect rect;
    OsGetWindowRect(window, &rect);
    EXPECT_EQ(rect.left, 0);
    EXPECT_EQ(rect.top, 0);
    EXPECT_EQ(rect.right, desktop.width);
    EXPECT_EQ(rect.bottom, desktop.height);
    EXPECT_EQ(g_System.window.clientLeft, 0);
    EXPECT_EQ(g_System.window.clientRight, desktop.width);
    EXPECT_EQ(OsIsCursorShown(), 0);

    g_Screen.width = 640;
    g_Screen.height = 480;
    EXPECT_EQ(ChangeWindowMode(1), 0);
    EXPECT_EQ(GetWindowMode(), 1);
    EXPECT_EQ(OsGetWindowLong(window, GWL_STYLE), 0x80CA0000u | WS_VISIBLE);
    EXPECT_EQ(OsGetWindowLong(window, GWL_EXSTYLE), 0x300u);
    EXPECT_EQ(g_System.window.clientLeft, (1024 - 650) / 2);
    EXPECT_EQ(g_System.window.clientTop, (768 - 509) / 2);
    OsRect client;
    OsGetClientRect(window, &client);
    EXPECT_EQ(client.right, 640);
    EXPECT_EQ(client.bottom, 480);
    EXPECT_EQ(OsIsCursorShown(), 1);
    EXPECT_EQ(PumpMessages(), 0);

    // The window's lines, in order, around the screen's rebuilds.
    std::vector<std::string> lines = WindowLogLines();
    int at = (int)before;
    for (const char* text : {"ChangeWindowMode実行 ", "ウインドウモードフラグが倒されました",
                             "ウインドウスタイルをフルスクリーンモード用に変更します... 完了",
                             "画面モード変更処理を開始します", "画面モード変更処理は正常に終了しました",
                             "ChangeWindowMode実行 ", "ウインドウモードフラグが立てられました",
                             "ウインドウスタイルをウインドウモード用に変更します... 完了",
                             "画面モード変更処理は正常に終了しました"}) {
        int found = FindLogLine(lines, text, at);
        EXPECT_GE(found, 0) << text;
        if (found >= 0) at = found + 1;
    }
}

// The display offers only its desktop mode, never the 640 x 480 screen: the
// program goes on in its window, and the switch says it failed.
TEST(WindowMode, AFullScreenTheDisplayCannotShowFailsTheSwitch) {
    StartedFramework framework;
    ASSERT_EQ(framework.initResult, 0);
    OsDisplayMode desktop;
    ASSERT_TRUE(OsEnumDisplaySettings(ENUM_REGISTRY_SETTINGS, &desktop));
    ASSERT_NE(desktop.width, 640);
    EXPECT_EQ(ChangeWindowMode(0), -1);
    EXPECT_EQ(GetWindowMode(), 1);
    EXPECT_EQ(g_System.window.modeChangeInProgress, 0);
    EXPECT_EQ(OsGetWindowLong(g_System.window.mainWindow, GWL_STYLE), 0x80CA0000u | WS_VISIBLE);
    // The line comes inside the rebuild's indented lines.
    EXPECT_EQ(CountLogLines(WindowLogLines(), "\tフルスクリーンモードにできないためウインドウモードで続行します"), 1);
    // The window still works, and a second try fails the same way.
    EXPECT_EQ(PumpMessages(), 0);
    EXPECT_EQ(ChangeWindowMode(0), -1);
    EXPECT_EQ(GetWindowMode(), 1);
}

TEST(WindowMode, SwitchEndsAtOnceWhenTheProgramIsQuitting) {
    StartedFramework framework;
    ASSERT_EQ(framework.initResult, 0);
    // A screen of the display's one mode, so that the switch itself works.
    OsDisplayMode desktop;
    ASSERT_TRUE(OsEnumDisplaySettings(ENUM_REGISTRY_SETTINGS, &desktop));
    g_Screen.width = desktop.width;
    g_Screen.height = desktop.height;
    OsPostQuitMessage(0);
    // The wait for the display change sleeps a millisecond a round: it
    // ended at its first round.
    g_timedSleeps = 0;
    EXPECT_EQ(ChangeWindowMode(0), 0);
    EXPECT_EQ(g_timedSleeps, 0);
    EXPECT_EQ(g_System.window.quit, 1);
}

TEST(WindowMode, MovesKeepTheClientRectangle) {
    StartedFramework framework;
    ASSERT_EQ(framework.initResult, 0);
    PushMainWindowEvent(SDL_WINDOWEVENT_MOVED, -30, 40);
    EXPECT_EQ(PumpMessages(), 0);
    EXPECT_EQ(g_System.window.clientLeft, -30);
    EXPECT_EQ(g_System.window.clientTop, 40);
    EXPECT_EQ(g_System.window.clientRight, 610);
    EXPECT_EQ(g_System.window.clientBottom, 520);
    // A resize by the user is fitted back to the screen size.
    PushMainWindowEvent(SDL_WINDOWEVENT_SIZE_CHANGED, 500, 300);
    EXPECT_EQ(PumpMessages(), 0);
    OsRect client;
    OsGetClientRect(g_System.window.mainWindow, &client);
    EXPECT_EQ(client.right, 640);
    EXPECT_EQ(client.bottom, 480);
}

struct DisplayChangeCase {
    int bits, width, height;
    bool closes;
};

TEST(WindowMode, DisplayChangesThatCannotBeFollowedCloseTheProgram) {
    const DisplayChangeCase cases[] = {
        {24, 1280, 1024, true},   // 24-bit desktop
        {8, 1280, 1024, true},    // down to 8 bits
        {32, 600, 1024, true},    // narrower than the screen
        {32, 1280, 400, true},    // lower than the screen
        {32, 1280, 1024, false},  // a larger desktop is followed
        {32, 640, 480, false},    // the program's own screen: nothing happens
    };
    for (const DisplayChangeCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.bits << " " << c.width << "x" << c.height);
        StartedFramework framework;
        ASSERT_EQ(framework.initResult, 0);
        OsWindow* window = g_System.window.mainWindow;
        OsSendMessage(window, WM_DISPLAYCHANGE, c.bits, OsMakeLParam(c.width, c.height));
        EXPECT_EQ(g_System.window.closePosted, c.closes ? 1 : 0);
        EXPECT_EQ(g_System.window.displayChangeSeen, !c.closes && c.width != 640 ? 1 : 0);
        EXPECT_EQ(PumpMessages(), c.closes ? -1 : 0);
        std::vector<std::string> lines = WindowLogLines();
        int first = FindLogLine(lines, "復元関数が登録されていないためか画面が２４ビットカラーに変更されたため終了します");
        if (c.closes) {
            ASSERT_GE(first, 0);
            EXPECT_EQ(lines[first + 1], "またはスクリーンが小さすぎるためか色ビット数の違いが大きいためか終了します");
            EXPECT_EQ(lines[first + 2], "ウインドウを閉じようとしています");
        } else {
            EXPECT_EQ(first, -1);
        }
        // A second change that cannot be followed posts no second close.
        OsSendMessage(window, WM_DISPLAYCHANGE, 24, OsMakeLParam(1280, 1024));
    }
}

TEST(WindowMode, DisplayChangeDuringASwitchIsOnlyRecorded) {
    StartedFramework framework;
    ASSERT_EQ(framework.initResult, 0);
    g_System.window.modeChangeInProgress = 1;
    OsSendMessage(g_System.window.mainWindow, WM_DISPLAYCHANGE, 24, OsMakeLParam(320, 200));
    EXPECT_EQ(g_System.window.displayChangeSeen, 1);
    EXPECT_EQ(g_System.window.closePosted, 0);
    g_System.window.modeChangeInProgress = 0;
}

TEST(WindowMode, WindowScale) {
    double x = 0, y = 0;
    EXPECT_EQ(GetWindowScale(&x, &y), 1.0);
    g_System.settings.windowed = 1;
    g_System.settings.windowScaleX = 2.5;
    g_System.settings.windowScaleY = -1;
    EXPECT_EQ(GetWindowScale(&x, &y), 2.5);
    EXPECT_EQ(y, 1.0);
    int width, height;
    ScaledClientSize(&width, &height);
    EXPECT_EQ(width, 1600);
    EXPECT_EQ(height, 480);
    g_System.settings.windowed = 0;   // full screen ignores the scale
    EXPECT_EQ(GetWindowScale(&x, &y), 1.0);
}
