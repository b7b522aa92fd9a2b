/*
 * Shows, hides, minimizes and restores windows by changing the WS_VISIBLE and WS_MINIMIZE bits and
 * reapplying the style to SDL. It then sends the forced WM_MOVE and WM_SIZE, and the activation,
 * that each command calls for.
 */
#include "platform/window/window_show.h"

#include <SDL2/SDL.h>

#include "platform/window/window_constants.h"
#include "platform/window/window_internal.h"
#include "platform/window/window_paint.h"

// The style change and its SDL application happen under one lock hold.
static void SetStyleBits(OsWindow* window, uint32_t set, uint32_t clear) {
    WindowSystemLock();
    window->style = (window->style | set) & ~clear;
    ApplyStyleToSdl(window);
    WindowSystemUnlock();
}

int OsShowWindow(OsWindow* window, int command) {
    if (LiveWindow(window) == nullptr) return 0;
    int wasVisible = (window->style & WS_VISIBLE) != 0;
    int wasMinimized = (window->style & WS_MINIMIZE) != 0;
    switch (command) {
    case SW_HIDE:
        SetStyleBits(window, 0, WS_VISIBLE);
        return wasVisible;
    case SW_MINIMIZE:
    case SW_SHOWMINIMIZED:
        SetStyleBits(window, WS_VISIBLE | WS_MINIMIZE, 0);
        // The report goes out only on entering the minimized state or before any report has gone
        // out. It sends SIZE_MINIMIZED.
        if (!wasMinimized || !window->reported) ReportClientChange(window, 1);
        // SW_MINIMIZE hands the activation to the next window.
        if (command == SW_MINIMIZE && g_windowSystem.activeWindow == window) DeactivateApplication();
        if (command == SW_SHOWMINIMIZED) ActivateWindow(window);
        return wasVisible;
    default:
        break;
    }
    // SW_SHOWNA and SW_SHOWNOACTIVATE leave a minimized window minimized; every other showing
    // command restores it.
    int restore = wasMinimized && command != SW_SHOWNA && command != SW_SHOWNOACTIVATE;
    SetStyleBits(window, WS_VISIBLE, restore ? (uint32_t)WS_MINIMIZE : 0u);
    // The first show, or a restore, makes the whole client area due for painting and forces
    // WM_MOVE and WM_SIZE.
    if (!window->reported || restore) {
        OsInvalidateRect(window, nullptr, 1);
        ReportClientChange(window, 1);
    }
    // Liveness is checked again because the messages sent above may have destroyed the window.
    if (LiveWindow(window) != nullptr && command != SW_SHOWNA && command != SW_SHOWNOACTIVATE) ActivateWindow(window);
    return wasVisible;
}

int OsIsWindowVisible(OsWindow* window) {
    return LiveWindow(window) != nullptr && (window->style & WS_VISIBLE) ? 1 : 0;
}

int OsIsIconic(OsWindow* window) {
    return LiveWindow(window) != nullptr && (window->style & WS_MINIMIZE) ? 1 : 0;
}
