/*
 * Keeps each window's pending paint area as one bounding rectangle in client coordinates, plus an
 * erase flag. Invalidation grows the rectangle, validation clears it, and OsBeginPaint takes it
 * and empties it. The device context handed out is the window record pointer itself. OsFillRect
 * maps that pointer back through LiveWindow and draws straight into the SDL window surface.
 */
#include "platform/window/window_paint.h"

#include <SDL2/SDL.h>

#include "platform/window/window_constants.h"
#include "platform/window/window_internal.h"

// Callers hold the window-system lock.
static void ClientSize(OsWindow* window, int* width, int* height) {
    OsRect client;
    ClientRectOnScreen(window, &client);
    *width = client.right - client.left;
    *height = client.bottom - client.top;
}

// Returns nonzero only when a non-empty rectangle remains. With a 200x100 client, (-10,50,300,80)
// becomes (0,50,200,80), but (250,0,300,10) ends with left > right and returns 0.
static int ClipToClient(OsWindow* window, OsRect* rect) {
    int width, height;
    ClientSize(window, &width, &height);
    if (rect->left < 0) rect->left = 0;
    if (rect->top < 0) rect->top = 0;
    if (rect->right > width) rect->right = width;
    if (rect->bottom > height) rect->bottom = height;
    return rect->left < rect->right && rect->top < rect->bottom;
}

int OsInvalidateRect(OsWindow* window, const OsRect* rect, int erase) {
    WindowSystemLock();
    if (LiveWindow(window) == nullptr) {
        WindowSystemUnlock();
        return 0;
    }
    OsRect area;
    if (rect != nullptr) {
        area = *rect;
    } else {
        area = {0, 0, 0, 0};
        // A null rect means the whole client area, (0,0,width,height).
        ClientSize(window, &area.right, &area.bottom);
    }
    // An area that clips to nothing changes neither the region nor the erase flag.
    if (ClipToClient(window, &area)) {
        if (!window->hasUpdate) {
            window->update = area;
            window->hasUpdate = 1;
        } else {
            // Grows the bounding rectangle to the union. For example, (10,10,50,50) plus
            // (40,60,80,70) gives (10,10,80,70).
            if (area.left < window->update.left) window->update.left = area.left;
            if (area.top < window->update.top) window->update.top = area.top;
            if (area.right > window->update.right) window->update.right = area.right;
            if (area.bottom > window->update.bottom) window->update.bottom = area.bottom;
        }
        if (erase) window->erase = 1;
    }
    WindowSystemUnlock();
    return 1;
}

int OsValidateRect(OsWindow* window, const OsRect* rect) {
    WindowSystemLock();
    if (LiveWindow(window) == nullptr) {
        WindowSystemUnlock();
        return 0;
    }
    // With a bounding rectangle only a rectangle that covers it all empties
    // the region; a partial one leaves it due.
    if (rect == nullptr || (rect->left <= window->update.left && rect->top <= window->update.top &&
                            rect->right >= window->update.right && rect->bottom >= window->update.bottom)) {
        window->hasUpdate = 0;
        window->erase = 0;
    }
    WindowSystemUnlock();
    return 1;
}

// Returns 0 with a zeroed rectangle when nothing is due or the window is not live.
int OsGetUpdateRect(OsWindow* window, OsRect* rect) {
    WindowSystemLock();
    int result = LiveWindow(window) != nullptr && window->hasUpdate;
    if (rect != nullptr) *rect = result ? window->update : OsRect{0, 0, 0, 0};
    WindowSystemUnlock();
    return result;
}

int OsUpdateWindow(OsWindow* window) {
    if (LiveWindow(window) == nullptr) return 0;
    // WM_PAINT is delivered right away, and a hidden window gets none.
    if (window->hasUpdate && (window->style & WS_VISIBLE)) DeliverMessage(window, WM_PAINT, 0, 0);
    return 1;
}

OsDeviceContext* OsBeginPaint(OsWindow* window, OsPaintStruct* paint) {
    if (paint == nullptr) return nullptr;
    WindowSystemLock();
    if (LiveWindow(window) == nullptr) {
        WindowSystemUnlock();
        return nullptr;
    }
    paint->dc = (OsDeviceContext*)window;
    paint->paint = window->hasUpdate ? window->update : OsRect{0, 0, 0, 0};
    int erase = window->erase;
    // The region is emptied before the painter draws, so invalidations made while painting start a
    // fresh region.
    window->hasUpdate = 0;
    window->erase = 0;
    WindowSystemUnlock();
    // WM_ERASEBKGND is sent only after the lock is released. erase becomes 1 when the handler
    // returned 0, leaving the background to the painter.
    paint->erase = erase ? (DeliverMessage(window, WM_ERASEBKGND, (OsWParam)paint->dc, 0) == 0) : 0;
    return paint->dc;
}

int OsEndPaint(OsWindow* window, const OsPaintStruct* paint) {
    return LiveWindow(window) != nullptr && paint != nullptr ? 1 : 0;
}

int OsFillRect(OsDeviceContext* dc, const OsRect* rect, int brush) {
    OsWindow* window = LiveWindow((OsWindow*)dc);
    if (window == nullptr || rect == nullptr) return 0;
    // NULL_BRUSH succeeds without drawing, and any brush other than black or white fails.
    if (brush == NULL_BRUSH) return 1;
    if (brush != BLACK_BRUSH && brush != WHITE_BRUSH) return 0;
    WindowSystemLock();
    SDL_Surface* surface = SDL_GetWindowSurface(window->sdl);
    int result = 0;
    if (surface != nullptr) {
        SDL_Rect area = {rect->left, rect->top, rect->right - rect->left, rect->bottom - rect->top};
        Uint8 level = brush == WHITE_BRUSH ? 255 : 0;
        // An empty or inverted rectangle draws nothing but still returns 1 once a surface exists.
        if (area.w > 0 && area.h > 0 && SDL_FillRect(surface, &area, SDL_MapRGB(surface->format, level, level, level)) == 0) {
            SDL_Rect shown;
            SDL_Rect whole = {0, 0, surface->w, surface->h};
            // Only the part of the fill inside the surface is pushed to the screen.
            if (SDL_IntersectRect(&area, &whole, &shown)) SDL_UpdateWindowSurfaceRects(window->sdl, &shown, 1);
        }
        result = 1;
    }
    WindowSystemUnlock();
    return result;
}
