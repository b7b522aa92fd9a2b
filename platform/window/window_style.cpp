/*
 * Maps a window's style words onto the SDL window: border, resizability, always-on-top, geometry,
 * visibility and the minimized state. OsSetWindowLong stores the new word and applies it at once.
 * The window rectangle stays as it is, so the client area grows or shrinks with the borders.
 */
#include "platform/window/window_style.h"

#include <SDL2/SDL.h>

#include "platform/window/window_constants.h"
#include "platform/window/window_internal.h"

void ApplyStyleToSdl(OsWindow* window) {
    // Any of the border, dialog or sizing frame bits gives SDL decorations.
    SDL_SetWindowBordered(window->sdl, (window->style & (WS_BORDER | WS_DLGFRAME | WS_THICKFRAME)) ? SDL_TRUE : SDL_FALSE);
    SDL_SetWindowResizable(window->sdl, (window->style & WS_THICKFRAME) ? SDL_TRUE : SDL_FALSE);
    SDL_SetWindowAlwaysOnTop(window->sdl, (window->exStyle & WS_EX_TOPMOST) ? SDL_TRUE : SDL_FALSE);
    // Geometry is reapplied because the border offsets may have changed the client rectangle.
    ApplyGeometryToSdl(window);
    // The flags are read once, so the restore test below sees the minimized state from before this
    // call.
    uint32_t flags = SDL_GetWindowFlags(window->sdl);
    int shown = (flags & SDL_WINDOW_SHOWN) != 0;
    if ((window->style & WS_VISIBLE) && !shown) SDL_ShowWindow(window->sdl);
    if (!(window->style & WS_VISIBLE) && shown) SDL_HideWindow(window->sdl);
    if (window->style & WS_MINIMIZE) {
        SDL_MinimizeWindow(window->sdl);
    } else if (flags & SDL_WINDOW_MINIMIZED) {
        SDL_RestoreWindow(window->sdl);
    }
}

uint32_t OsGetWindowLong(OsWindow* window, int index) {
    if (LiveWindow(window) == nullptr) return 0;
    if (index == GWL_STYLE) return window->style;
    if (index == GWL_EXSTYLE) return window->exStyle;
    return 0;
}

uint32_t OsSetWindowLong(OsWindow* window, int index, uint32_t value) {
    // Any index other than the two style words changes nothing and returns 0.
    if (LiveWindow(window) == nullptr || (index != GWL_STYLE && index != GWL_EXSTYLE)) return 0;
    WindowSystemLock();
    uint32_t previous;
    if (index == GWL_STYLE) {
        previous = window->style;
        window->style = value;
    } else {
        previous = window->exStyle;
        window->exStyle = value;
    }
    ApplyStyleToSdl(window);
    WindowSystemUnlock();
    return previous;
}
