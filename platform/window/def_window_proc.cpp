/*
 * Supplies the fallback handling for a window procedure. Each handled message becomes calls on the
 * window, paint, geometry, cursor and message modules. System commands are re-sent as messages, so
 * a program's own procedure sees WM_SYSCOMMAND and WM_CLOSE before the default acts.
 */
#include "platform/window/def_window_proc.h"

#include "platform/window/cursor.h"
#include "platform/window/message_queue.h"
#include "platform/window/window.h"
#include "platform/window/window_constants.h"
#include "platform/window/window_geometry.h"
#include "platform/window/window_internal.h"
#include "platform/window/window_paint.h"
#include "platform/window/window_show.h"

// Reads the window's class brush (cursor 0) or class cursor (cursor 1) under the lock; a window
// that is no longer live gives 0.
static int ClassValue(OsWindow* window, int cursor) {
    WindowSystemLock();
    int value = 0;
    if (LiveWindow(window) != nullptr) {
        const OsClassRecord* record = &g_windowSystem.classes[window->classIndex];
        value = cursor ? record->cursor : record->background;
    }
    WindowSystemUnlock();
    return value;
}

OsResult OsDefWindowProc(OsWindow* window, uint32_t message, OsWParam wParam, OsLParam lParam) {
    // A window that is not live gets 0 for every message.
    if (LiveWindow(window) == nullptr) return 0;
    switch (message) {
    case WM_CLOSE:
        OsDestroyWindow(window);
        return 0;
    case WM_PAINT: {
        OsPaintStruct paint;
        OsBeginPaint(window, &paint);
        OsEndPaint(window, &paint);
        return 0;
    }
    case WM_ERASEBKGND: {
        int brush = ClassValue(window, 0);
        if (brush == NULL_BRUSH) return 0;
        OsRect client;
        OsGetClientRect(window, &client);
        return OsFillRect((OsDeviceContext*)wParam, &client, brush);
    }
    case WM_SETCURSOR:
        // Only the low word of lParam, the hit-test code, decides; outside the client area no
        // cursor is set.
        if (OsLowWord((uintptr_t)lParam) != HTCLIENT) return 0;
        OsSetCursor(ClassValue(window, 1));
        return 1;
    case WM_SYSKEYDOWN:
        // Alt+F4 closes the window through the system menu command.
        if (wParam == 0x73 && (lParam & (1 << 29))) OsSendMessage(window, WM_SYSCOMMAND, SC_CLOSE, 0);
        return 0;
    case WM_NCHITTEST:
        return HTCLIENT;
    case WM_SYSCOMMAND:
        // The low four bits of a system command are masked off before comparing.
        switch (wParam & 0xFFF0) {
        case SC_CLOSE: OsSendMessage(window, WM_CLOSE, 0, 0); break;
        case SC_MINIMIZE: OsShowWindow(window, SW_MINIMIZE); break;
        case SC_RESTORE: OsShowWindow(window, SW_RESTORE); break;
        default: break;
        }
        return 0;
    default:
        return 0;
    }
}
