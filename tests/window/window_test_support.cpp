/*
 * Helpers for the window tests: they read the log in the working directory and find or count exact
 * lines in it, push SDL window events at the main window, start and end the framework around one
 * test, open the log as start-up does, and check the shutdown order.
 */
#include "window_test_support.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include "framework/core/system_state.h"
#include "framework/diag/log.h"
#include "platform/window/window.h"
#include "zavik/zavik.h"

std::vector<std::string> WindowLogLines(void) {
    std::vector<std::string> lines = zt::LogLines("Log.txt");
    while (!lines.empty() && lines.back().empty()) lines.pop_back();
    return lines;
}

int FindLogLine(const std::vector<std::string>& lines, const std::string& text, int from) {
    // A failed earlier search (-1) passed on as from stays -1, so chained searches fail together.
    if (from < 0) return -1;
    for (int i = from; i < (int)lines.size(); ++i) {
        if (lines[i] == text) return i;
    }
    return -1;
}

int CountLogLines(const std::vector<std::string>& lines, const std::string& text) {
    int count = 0;
    for (const std::string& line : lines) count += line == text;
    return count;
}

void PushMainWindowEvent(Uint8 kind, int data1, int data2) {
    SDL_Event event = {};
    event.type = SDL_WINDOWEVENT;
    event.window.windowID = OsGetWindowEventId(g_System.window.mainWindow);
    event.window.event = kind;
    event.window.data1 = data1;
    event.window.data2 = data2;
    SDL_PushEvent(&event);
}

StartedFramework::StartedFramework() {
    // Windowed mode is set before InitLibrary, so start-up opens a window rather than going full
    // screen.
    ChangeWindowMode(1);
    initResult = InitLibrary();
}

// The dir member is built before the constructor's body and destroyed only after EndLibrary
// returns.
StartedFramework::~StartedFramework() { EndLibrary(); }

void OpenLogHere(void) {
    ASSERT_NE(getcwd(g_System.log.startDirectory, sizeof g_System.log.startDirectory), nullptr);
    OpenLog();
}

void ExpectClosedInOrderWithEmptyDump(const std::vector<std::string>& lines) {
    int closing = FindLogLine(lines, "ウインドウを閉じようとしています");
    ASSERT_GE(closing, 0);
    // Both lines after the close line must exist before they are indexed.
    ASSERT_LT(closing + 2, (int)lines.size());
    EXPECT_EQ(lines[closing + 1], "ウインドウが破棄されようとしています");
    EXPECT_EQ(lines[closing + 2], "ソフトを終了する準備が整いました");
    EXPECT_EQ(lines[lines.size() - 2], "Alloc memory dump");
    EXPECT_NE(lines.back().find("Alloc num:0"), std::string::npos);
}
