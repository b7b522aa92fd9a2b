/*
 * Applies the windowed or full-screen style to the main window and records where its client area
 * lies on screen. ApplyWindowModeStyle picks the path by the windowed setting. The windowed path
 * sizes the window from the scaled client size and centres it on the recorded desktop size. The
 * full-screen path covers the screen from the origin as a topmost window. Both paths then activate
 * the window and post a cursor message.
 */
#include "framework/core/system_state.h"
#include "framework/diag/log.h"
#include "framework/window/cursor_visibility.h"
#include "framework/window/window_mode.h"
#include "framework/window/window_screen.h"
#include "framework/window/window_style_table.h"
#include "platform/window/message_queue.h"
#include "platform/window/window_activation.h"
#include "platform/window/window_constants.h"
#include "platform/window/window_geometry.h"
#include "platform/window/window_metrics.h"
#include "platform/window/window_paint.h"
#include "platform/window/window_show.h"
#include "platform/window/window_style.h"

void RecordClientRectOnScreen(OsWindow* window) {
    OsRect client;
    OsGetClientRect(window, &client);
    // Each corner is converted on its own, which gives the client area's place on screen without
    // the frame.
    OsPoint topLeft = {client.left, client.top}, bottomRight = {client.right, client.bottom};
    OsClientToScreen(window, &topLeft);
    OsClientToScreen(window, &bottomRight);
    g_System.window.clientLeft = topLeft.x;
    g_System.window.clientTop = topLeft.y;
    g_System.window.clientRight = bottomRight.x;
    g_System.window.clientBottom = bottomRight.y;
}

static void ApplyWindowedStyle(OsWindow* window) {
    WriteLog("ウインドウスタイルをウインドウモード用に変更します... ");
    uint32_t style = WindowedStyle();
    // The extended style is taken from the row as it stands; only the basic style goes through
    // WindowedStyle.
    uint32_t exStyle = CurrentWindowStyleRow()->windowedExStyle;
    OsSetWindowLong(window, GWL_EXSTYLE, exStyle);
    OsSetWindowLong(window, GWL_STYLE, style);

    int clientWidth, clientHeight;
    ScaledClientSize(&clientWidth, &clientHeight);
    OsRect rect = {0, 0, clientWidth, clientHeight};
    // Growing the client rectangle by the frame leaves rect.left and rect.top negative by the
    // frame's thickness.
    OsAdjustWindowRectEx(&rect, style, 0, exStyle);
    int width = rect.right - rect.left, height = rect.bottom - rect.top;
    // Example: a desktop 1920 wide and a rect from -8 to 648 give a width of 656 and left = -8 +
    // (1920 - 656) / 2 = 624.
    int left = rect.left + (g_System.window.desktopWidth - width) / 2;
    int top = rect.top + (g_System.window.desktopHeight - height) / 2;
    // Clearing topmost first undoes the topmost placing that full screen sets; the window then
    // goes to the top among normal windows.
    OsSetWindowPos(window, HWND_NOTOPMOST, left, top, width, height, 0);
    OsSetWindowPos(window, HWND_TOP, left, top, width, height, 0);

    // A client area that would start left of or above the desktop moves in.
    RecordClientRectOnScreen(window);
    // Example: a clientLeft of -8 gives a shiftX of 8, which moves both the window and the
    // recorded rectangle 8 pixels right.
    int shiftX = g_System.window.clientLeft < 0 ? -g_System.window.clientLeft : 0;
    int shiftY = g_System.window.clientTop < 0 ? -g_System.window.clientTop : 0;
    if (shiftX != 0 || shiftY != 0) {
        g_System.window.clientLeft += shiftX;
        g_System.window.clientRight += shiftX;
        g_System.window.clientTop += shiftY;
        g_System.window.clientBottom += shiftY;
        // Only the position changes; the flags keep the size and the z-order that were just set.
        OsSetWindowPos(window, HWND_TOP, left + shiftX, top + shiftY, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    }
    ApplyCursorVisibility(1);
    WriteLog("完了\n");
}

static void ApplyFullScreenStyle(OsWindow* window) {
    WriteLog("ウインドウスタイルをフルスクリーンモード用に変更します... ");
    const WindowStyleRow* row = CurrentWindowStyleRow();
    OsSetWindowLong(window, GWL_EXSTYLE, row->fullScreenExStyle);
    OsSetWindowLong(window, GWL_STYLE, row->fullScreenStyle);
    int width, height;
    WindowScreenSize(&width, &height);
    // In full screen the client area is the whole screen from the origin, so it is recorded
    // directly rather than read back from the window.
    g_System.window.clientLeft = 0;
    g_System.window.clientTop = 0;
    g_System.window.clientRight = width;
    g_System.window.clientBottom = height;
    OsShowWindow(window, SW_SHOW);
    OsUpdateWindow(window);
    // The window has already been shown and updated, so this call only places it topmost at the
    // screen's size.
    OsSetWindowPos(window, HWND_TOPMOST, 0, 0, width, height, SWP_NOREDRAW);
    ApplyCursorVisibility(0);
    WriteLog("完了\n");
}

int ApplyWindowModeStyle(void) {
    OsWindow* window = g_System.window.mainWindow;
    if (window == nullptr) return 0;
    if (g_System.settings.windowed) {
        ApplyWindowedStyle(window);
    } else {
        ApplyFullScreenStyle(window);
    }
    // A WM_SETCURSOR for the client area is posted so that the window procedure sets the cursor
    // again without waiting for the mouse to move.
    OsSetActiveWindow(window);
    OsPostMessage(window, WM_SETCURSOR, (OsWParam)window, OsMakeLParam(HTCLIENT, WM_MOUSEMOVE));
    return 0;
}
