/*
 * Sizes the main window so that its client area is the screen size times the window scale, and
 * keeps the client rectangle recorded in g_System.window current. FitWindowToScreenSize gets the
 * wanted size from ScaledClientSize, which combines WindowScreenSize with GetWindowScale.
 * UpdateClientRectOnMove refreshes the record from a move's position, then has the screen reapply
 * its draw region.
 */
#include "framework/core/system_state.h"
#include "framework/window/window_mode.h"
#include "framework/window/window_screen.h"
#include "platform/window/window_geometry.h"

double GetWindowScale(double* horizontal, double* vertical) {
    double x = g_System.settings.windowScaleX, y = g_System.settings.windowScaleY;
    if (x <= 0 || !g_System.settings.windowed) x = 1.0;
    if (y <= 0 || !g_System.settings.windowed) y = 1.0;
    if (horizontal) *horizontal = x;
    if (vertical) *vertical = y;
    return x;
}

void ScaledClientSize(int* width, int* height) {
    int screenWidth, screenHeight;
    WindowScreenSize(&screenWidth, &screenHeight);
    double x, y;
    GetWindowScale(&x, &y);
    *width = (int)(screenWidth * x);
    *height = (int)(screenHeight * y);
}

int FitWindowToScreenSize(void) {
    OsWindow* window = g_System.window.mainWindow;
    int width, height;
    ScaledClientSize(&width, &height);
    OsRect windowRect, client;
    OsGetWindowRect(window, &windowRect);
    if (!OsGetClientRect(window, &client)) return 0;
    // Right and bottom follow the current client size from the recorded left and top, before the
    // move.
    g_System.window.clientRight = g_System.window.clientLeft + client.right;
    g_System.window.clientBottom = g_System.window.clientTop + client.bottom;
    // The frame is the window size less the client size. Example: window right 656, client right
    // 640 and a wanted width of 1280 give right 1296.
    int right = windowRect.right - client.right + width;
    int bottom = windowRect.bottom - client.bottom + height;
    OsMoveWindow(window, windowRect.left, windowRect.top, right - windowRect.left, bottom - windowRect.top, 1);
    // Here the windowed style is applied at most once, on the first fit in windowed mode.
    if (g_System.settings.windowed == 1 && g_System.window.styleApplied == 0) {
        g_System.window.styleApplied = 1;
        ApplyWindowModeStyle();
    }
    return 0;
}

int UpdateClientRectOnMove(OsLParam lParam) {
    OsRect client;
    if (!OsGetClientRect(g_System.window.mainWindow, &client)) return 0;
    // Signed halves keep a negative position, for a client area left of or above the desktop.
    g_System.window.clientLeft = OsSignedLowWord((uintptr_t)lParam);
    g_System.window.clientTop = OsSignedHighWord((uintptr_t)lParam);
    g_System.window.clientRight = g_System.window.clientLeft + client.right;
    g_System.window.clientBottom = g_System.window.clientTop + client.bottom;
    ReapplyScreenDrawRegion();
    return 0;
}
