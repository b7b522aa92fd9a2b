/*
 * Keeps the system's cursor display count on the side last asked for and records that state.
 * SetMouseCursorVisible checks the flag, and KeepCursorHidden repeats the hiding.
 */
#include "framework/window/cursor_visibility.h"

#include "framework/core/system_state.h"
#include "framework/diag/log.h"
#include "platform/window/cursor.h"
#include "platform/window/message_queue.h"
#include "platform/window/window_constants.h"

void ApplyCursorVisibility(int visible) {
    visible = visible ? 1 : 0;
    // The display count is changed only when the requested state differs from the recorded one.
    if (visible == g_System.window.cursorVisible) return;
    if (visible) {
        // OsShowCursor returns the new display count, so the loop stops once the count reaches 0
        // or more (shown), or falls below 0 (hidden).
        while (OsShowCursor(1) < 0) {
        }
    } else {
        while (OsShowCursor(0) >= 0) {
        }
    }
    OsWindow* window = g_System.window.mainWindow;
    // The posted cursor message makes the window apply its cursor again at once.
    OsPostMessage(window, WM_SETCURSOR, (OsWParam)window, OsMakeLParam(HTCLIENT, WM_MOUSEMOVE));
    g_System.window.cursorVisible = visible;
}

void KeepCursorHidden(void) {
    if (g_System.window.cursorVisible) return;
    OsSetCursor(0);
    while (OsShowCursor(0) >= 0) {
    }
}

int SetMouseCursorVisible(int flag) {
    if (!IsLibraryRunning()) return -1;
    if (flag != 0 && flag != 1)
        return WriteLogFormat("マウスカーソルの表示フラグが 0 でも 1 でもありません (%d)\n", flag);
    ApplyCursorVisibility(flag);
    return 0;
}
