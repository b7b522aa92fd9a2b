/*
 * Keeps top-level windows in a fixed table inside g_windowSystem, each backed by an SDL window; a
 * pointer to a table slot is the window handle, and LiveWindow is the check the entry points make
 * before touching it. Creation finds the class and a free slot, makes a hidden SDL window the size
 * of the client area, calls the class procedure with WM_CREATE outside the lock, then shows the
 * window if the style asks. Destruction calls WM_DESTROY first, then clears the slot, its queued
 * messages, its timers and its SDL window. A device context is the same pointer as its window.
 */
#include "platform/window/window.h"

#include <SDL2/SDL.h>

#include <cstdio>
#include <cstring>

#include "platform/os/code_page.h"
#include "platform/os/thread.h"
#include "platform/window/window_constants.h"
#include "platform/window/window_internal.h"
#include "platform/window/window_sdl.h"
#include "platform/window/window_show.h"

OsWindow* LiveWindow(OsWindow* window) {
    OsWindow* first = &g_windowSystem.windows[0];
    // A pointer outside the table, null included, is refused before any slot field is read.
    if (window < first || window >= first + OS_MAX_WINDOWS) return nullptr;
    return window->live ? window : nullptr;
}

OsWindow* WindowFromSdlId(uint32_t sdlId) {
    for (int i = 0; i < OS_MAX_WINDOWS; ++i) {
        OsWindow* window = &g_windowSystem.windows[i];
        // Dead slots are skipped, and OsDestroyWindow resets sdlId to 0, so an id left over from a
        // destroyed window matches nothing.
        if (window->live && window->sdlId == sdlId) return window;
    }
    return nullptr;
}

OsWindowProc WindowProcedure(OsWindow* window) {
    WindowSystemLock();
    OsWindowProc procedure = nullptr;
    // The procedure is read under the lock but called by the caller after release, so it may call
    // back into the window system.
    if (LiveWindow(window) != nullptr) procedure = g_windowSystem.classes[window->classIndex].procedure;
    WindowSystemUnlock();
    return procedure;
}

static uint32_t SdlFlagsOfStyle(uint32_t style, uint32_t exStyle) {
    uint32_t flags = SDL_WINDOW_HIDDEN;
    // With no border bit the SDL window is borderless; only WS_THICKFRAME makes it resizable.
    if ((style & (WS_BORDER | WS_DLGFRAME | WS_THICKFRAME)) == 0) flags |= SDL_WINDOW_BORDERLESS;
    if (style & WS_THICKFRAME) flags |= SDL_WINDOW_RESIZABLE;
    if (exStyle & WS_EX_TOPMOST) flags |= SDL_WINDOW_ALWAYS_ON_TOP;
    return flags;
}

OsWindow* OsCreateWindowEx(uint32_t exStyle, const char* className, const char* title, uint32_t style, int x, int y,
                           int width, int height, void* instance) {
    (void)instance;
    if (className == nullptr || EnsureWindowSystem() != 0) return nullptr;
    WindowSystemLock();
    int classIndex = -1;
    for (int i = 0; i < OS_MAX_CLASSES; ++i) {
        if (g_windowSystem.classes[i].used && strcmp(g_windowSystem.classes[i].name, className) == 0) classIndex = i;
    }
    OsWindow* window = nullptr;
    for (int i = 0; i < OS_MAX_WINDOWS && classIndex >= 0 && window == nullptr; ++i) {
        // A slot is free only when it is dead and holds no SDL window. The loop does not run at
        // all when the class is unknown.
        if (!g_windowSystem.windows[i].live && g_windowSystem.windows[i].sdl == nullptr) window = &g_windowSystem.windows[i];
    }
    if (window == nullptr) {
        WindowSystemUnlock();
        return nullptr;
    }
    memset(window, 0, sizeof *window);
    window->classIndex = classIndex;
    window->threadId = OsCurrentThreadId();
    // The window starts hidden: WS_VISIBLE shows it below, with the
    // messages of a first show.
    window->style = style & ~(uint32_t)(WS_VISIBLE | WS_MINIMIZE);
    window->exStyle = exStyle;
    // A negative width or height counts as zero, so x 10 with width -5 gives left and right both
    // 10.
    window->windowRect = {x, y, x + (width > 0 ? width : 0), y + (height > 0 ? height : 0)};
    window->imeEnabled = 1;
    if (title != nullptr) snprintf(window->title, sizeof window->title, "%s", title);

    OsRect client;
    ClientRectOnScreen(window, &client);
    // Three bytes per title byte leave room for each Shift-JIS character to grow in UTF-8.
    char utf8[OS_TITLE_SIZE * 3];
    ShiftJisToUtf8(window->title, utf8, sizeof utf8);
    int clientWidth = client.right - client.left, clientHeight = client.bottom - client.top;
    // SDL is given the client rectangle, not the window rectangle, and at least 1 by 1 pixel.
    window->sdl = SDL_CreateWindow(utf8, client.left, client.top, clientWidth > 0 ? clientWidth : 1,
                                   clientHeight > 0 ? clientHeight : 1, SdlFlagsOfStyle(window->style, exStyle));
    if (window->sdl == nullptr) {
        WindowSystemUnlock();
        return nullptr;
    }
    window->sdlId = SDL_GetWindowID(window->sdl);
    // live is set only once SDL has made the window. reportedClient starts at the first client
    // rectangle, so a later move or resize is measured against it.
    window->live = 1;
    window->reportedClient = client;
    OsWindowProc procedure = g_windowSystem.classes[classIndex].procedure;
    WindowSystemUnlock();

    // WM_CREATE is called outside the lock; an answer of -1 destroys the window and creation
    // returns null.
    if (procedure(window, WM_CREATE, 0, 0) == -1) {
        OsDestroyWindow(window);
        return nullptr;
    }
    // Minimized wins over WS_VISIBLE. Both bits were cleared from the stored style above, so
    // OsShowWindow sees a real change.
    if (style & WS_MINIMIZE) {
        OsShowWindow(window, SW_SHOWMINIMIZED);
    } else if (style & WS_VISIBLE) {
        OsShowWindow(window, SW_SHOW);
    }
    // WM_CREATE or the first show may have destroyed the window, and then null is returned.
    return LiveWindow(window);
}

int OsDestroyWindow(OsWindow* window) {
    if (LiveWindow(window) == nullptr) return 0;
    OsWindowProc procedure = WindowProcedure(window);
    if (procedure != nullptr) procedure(window, WM_DESTROY, 0, 0);
    WindowSystemLock();
    if (LiveWindow(window) == nullptr) {
        // WM_DESTROY destroyed it already.
        WindowSystemUnlock();
        return 1;
    }
    // Clearing live first makes every later LiveWindow check on this slot fail, even before the
    // SDL window is gone.
    window->live = 0;
    if (g_windowSystem.activeWindow == window) {
        g_windowSystem.activeWindow = nullptr;
        ApplyImeState();
    }
    // A window made later in the same record has not seen the pointer.
    if (g_windowSystem.mouse.window == window) g_windowSystem.mouse.window = nullptr;
    PurgeWindowMessages(window);
    KillWindowTimers(window);
    SDL_Window* sdl = window->sdl;
    window->sdl = nullptr;
    window->sdlId = 0;
    // sdl is cleared before the SDL window is destroyed, so OsCreateWindowEx can reuse the slot
    // only after this point.
    if (sdl != nullptr) SDL_DestroyWindow(sdl);
    WindowSystemUnlock();
    return 1;
}

int OsIsWindow(OsWindow* window) { return LiveWindow(window) != nullptr ? 1 : 0; }

uint32_t OsGetWindowEventId(OsWindow* window) {
    return LiveWindow(window) != nullptr ? window->sdlId : 0;
}

int OsSetWindowTextUtf8(OsWindow* window, const char* title) {
    if (LiveWindow(window) == nullptr) return 0;
    if (title == nullptr) title = "";
    WindowSystemLock();
    // The stored title is the Shift-JIS conversion, while SDL receives the UTF-8 text as given.
    OsConvertText(OS_CP_UTF8, OS_CP_SHIFT_JIS, title, window->title, sizeof window->title);
    SDL_SetWindowTitle(window->sdl, title);
    WindowSystemUnlock();
    return 1;
}

SDL_Window* OsGetSdlWindow(OsWindow* window) {
    return LiveWindow(window) != nullptr ? window->sdl : nullptr;
}

// A window's device context is the window itself, as in OsBeginPaint.
OsDeviceContext* OsGetWindowDC(OsWindow* window) {
    return LiveWindow(window) != nullptr ? (OsDeviceContext*)window : nullptr;
}

OsWindow* OsWindowOfDC(OsDeviceContext* dc) { return LiveWindow((OsWindow*)dc); }
