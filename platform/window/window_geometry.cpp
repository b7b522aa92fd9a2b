/*
 * Keeps each window's rectangle in screen coordinates, borders included, and derives the client
 * area by shrinking it by the style's border offsets. The queries read that rectangle under the
 * window-system lock. Moves and resizes write it through PlaceWindow, push it to the SDL window
 * and then report the new client position and size. ReportClientChange compares against the last
 * reported client rectangle, so only real changes produce WM_MOVE or WM_SIZE. Those messages go
 * out after the lock is released.
 */
#include "platform/window/window_geometry.h"

#include <SDL2/SDL.h>

#include "platform/window/window_constants.h"
#include "platform/window/window_internal.h"
#include "platform/window/window_paint.h"
#include "platform/window/window_show.h"

// Every caller in this code holds the window-system lock while calling this.
void ClientRectOnScreen(const OsWindow* window, OsRect* client) {
    OsRect borders;
    WindowBorders(window->style, window->exStyle, &borders);
    client->left = window->windowRect.left + borders.left;
    client->top = window->windowRect.top + borders.top;
    client->right = window->windowRect.right - borders.right;
    client->bottom = window->windowRect.bottom - borders.bottom;
    // A window smaller than its borders gets an empty client area instead of an inverted one. For
    // example, a window 10 wide with borders of 6 on each side gives left = x+6 and right = x+4,
    // so right is clamped to x+6 and the width is 0.
    if (client->right < client->left) client->right = client->left;
    if (client->bottom < client->top) client->bottom = client->top;
}

void ApplyGeometryToSdl(OsWindow* window) {
    OsRect client;
    ClientRectOnScreen(window, &client);
    int width = client.right - client.left, height = client.bottom - client.top;
    // The SDL window stands for the client area only, so it takes the client origin, not the
    // window rectangle's.
    SDL_SetWindowPosition(window->sdl, client.left, client.top);
    // A zero client width or height still gives a 1-pixel SDL window.
    SDL_SetWindowSize(window->sdl, width > 0 ? width : 1, height > 0 ? height : 1);
}

// force makes both messages go out even when nothing changed.
void ReportClientChange(OsWindow* window, int force) {
    if (LiveWindow(window) == nullptr) return;
    WindowSystemLock();
    OsRect client;
    ClientRectOnScreen(window, &client);
    OsRect before = window->reportedClient;
    // The first report always sends both WM_MOVE and WM_SIZE, whatever the stored rectangle holds.
    int first = !window->reported;
    int moved = force || first || client.left != before.left || client.top != before.top;
    int sized = force || first || client.right - client.left != before.right - before.left ||
                client.bottom - client.top != before.bottom - before.top;
    window->reportedClient = client;
    window->reported = 1;
    int minimized = (window->style & WS_MINIMIZE) != 0;
    // The lock is released before delivery because window procedures call back into the window
    // system.
    WindowSystemUnlock();
    if (moved) DeliverMessage(window, WM_MOVE, 0, OsMakeLParam(client.left, client.top));
    // The WM_MOVE handler may have destroyed the window, so liveness is checked again before
    // WM_SIZE.
    if (sized && LiveWindow(window) != nullptr) {
        if (minimized) {
            // A minimized window reports SIZE_MINIMIZED with no dimensions.
            DeliverMessage(window, WM_SIZE, SIZE_MINIMIZED, 0);
        } else {
            DeliverMessage(window, WM_SIZE, SIZE_RESTORED,
                           OsMakeLParam(client.right - client.left, client.bottom - client.top));
        }
    }
}

int OsGetWindowRect(OsWindow* window, OsRect* rect) {
    if (LiveWindow(window) == nullptr || rect == nullptr) return 0;
    WindowSystemLock();
    *rect = window->windowRect;
    WindowSystemUnlock();
    return 1;
}

// The size comes from the on-screen client rectangle. For example, window (100,100,300,250) with a
// frame of 4 and a caption of 19 gives client (104,123,296,246), reported as (0,0,192,123).
int OsGetClientRect(OsWindow* window, OsRect* rect) {
    if (LiveWindow(window) == nullptr || rect == nullptr) return 0;
    WindowSystemLock();
    OsRect client;
    ClientRectOnScreen(window, &client);
    WindowSystemUnlock();
    *rect = {0, 0, client.right - client.left, client.bottom - client.top};
    return 1;
}

int OsClientToScreen(OsWindow* window, OsPoint* point) {
    if (LiveWindow(window) == nullptr || point == nullptr) return 0;
    WindowSystemLock();
    OsRect client;
    ClientRectOnScreen(window, &client);
    WindowSystemUnlock();
    // With the client origin at (104,123), the client point (10,5) becomes (114,128).
    point->x += client.left;
    point->y += client.top;
    return 1;
}

int OsScreenToClient(OsWindow* window, OsPoint* point) {
    if (LiveWindow(window) == nullptr || point == nullptr) return 0;
    WindowSystemLock();
    OsRect client;
    ClientRectOnScreen(window, &client);
    WindowSystemUnlock();
    point->x -= client.left;
    point->y -= client.top;
    return 1;
}

// Moves the record and the SDL window, then reports the change.
static void PlaceWindow(OsWindow* window, OsRect rect, int repaint) {
    WindowSystemLock();
    // The old size is taken before the rectangle is overwritten, to decide whether a repaint is
    // due.
    int oldWidth = window->windowRect.right - window->windowRect.left;
    int oldHeight = window->windowRect.bottom - window->windowRect.top;
    window->windowRect = rect;
    ApplyGeometryToSdl(window);
    int resized = rect.right - rect.left != oldWidth || rect.bottom - rect.top != oldHeight;
    // The class style is read while still locked.
    uint32_t classStyle = g_windowSystem.classes[window->classIndex].style;
    WindowSystemUnlock();
    // CS_HREDRAW | CS_VREDRAW: a new size repaints the whole client area.
    if (resized && repaint && (classStyle & (CS_HREDRAW | CS_VREDRAW))) OsInvalidateRect(window, nullptr, 1);
    // Before the first report (normally the first show), moves send no messages. OsShowWindow's
    // forced report sends them later.
    if (window->reported) ReportClientChange(window, 0);
}

int OsMoveWindow(OsWindow* window, int x, int y, int width, int height, int repaint) {
    if (LiveWindow(window) == nullptr) return 0;
    // A negative width or height becomes 0, so the rectangle is never inverted. For example,
    // (10,20,-5,30) gives {10,20,10,50}.
    PlaceWindow(window, {x, y, x + (width > 0 ? width : 0), y + (height > 0 ? height : 0)}, repaint);
    return 1;
}

int OsSetWindowPos(OsWindow* window, OsWindow* insertAfter, int x, int y, int width, int height, uint32_t flags) {
    if (LiveWindow(window) == nullptr) return 0;
    if (!(flags & SWP_NOZORDER)) {
        WindowSystemLock();
        // HWND_TOPMOST and HWND_NOTOPMOST change both the stored WS_EX_TOPMOST bit and SDL's
        // always-on-top state.
        if (insertAfter == HWND_TOPMOST) {
            window->exStyle |= WS_EX_TOPMOST;
            SDL_SetWindowAlwaysOnTop(window->sdl, SDL_TRUE);
        } else if (insertAfter == HWND_NOTOPMOST) {
            window->exStyle &= ~(uint32_t)WS_EX_TOPMOST;
            SDL_SetWindowAlwaysOnTop(window->sdl, SDL_FALSE);
        }
        // Any insertAfter other than HWND_BOTTOM raises a visible window. HWND_BOTTOM leaves the
        // SDL stacking as it is.
        if (insertAfter != HWND_BOTTOM && (window->style & WS_VISIBLE)) SDL_RaiseWindow(window->sdl);
        WindowSystemUnlock();
    }
    if (flags & SWP_FRAMECHANGED) {
        WindowSystemLock();
        ApplyStyleToSdl(window);
        WindowSystemUnlock();
    }
    OsRect rect;
    // Starting from the current rectangle lets SWP_NOMOVE and SWP_NOSIZE keep those parts
    // unchanged.
    OsGetWindowRect(window, &rect);
    if (!(flags & SWP_NOMOVE)) {
        // A move keeps the size by shifting right and bottom by the same amount. For example,
        // (0,0,200,100) moved to (50,30) becomes (50,30,250,130).
        rect.right += x - rect.left;
        rect.bottom += y - rect.top;
        rect.left = x;
        rect.top = y;
    }
    if (!(flags & SWP_NOSIZE)) {
        // The size is measured from the left and top already moved above.
        rect.right = rect.left + (width > 0 ? width : 0);
        rect.bottom = rect.top + (height > 0 ? height : 0);
    }
    // PlaceWindow runs even with SWP_NOMOVE and SWP_NOSIZE together, which reapplies the geometry
    // to SDL. Messages still go out only on a real change.
    PlaceWindow(window, rect, !(flags & SWP_NOREDRAW));
    // Hide is handled before show, so passing both flags leaves the window shown.
    if (flags & SWP_HIDEWINDOW) OsShowWindow(window, SW_HIDE);
    if (flags & SWP_SHOWWINDOW) OsShowWindow(window, SW_SHOWNA);
    // Message handlers run above may have destroyed the window, so liveness is checked again
    // before activation.
    if (!(flags & SWP_NOACTIVATE) && LiveWindow(window) != nullptr && (window->style & WS_VISIBLE)) {
        ActivateWindow(window);
    }
    return 1;
}
