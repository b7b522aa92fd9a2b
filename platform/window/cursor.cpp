/*
 * Tracks a show count and a cursor shape in the shared window-system record; each setter changes
 * one of them under the lock, then recomputes visibility from both.
 */
#include "platform/window/cursor.h"

#include <SDL2/SDL.h>

#include "platform/window/window_internal.h"

static void ApplyCursor(void) {
    // Example: a count of -1 after one hide keeps the cursor hidden even with a shape set; a count
    // of 0 with shape 0 also hides it.
    int shown = g_windowSystem.cursorCount >= 0 && g_windowSystem.cursorShape != 0;
    if (g_windowSystem.started && shown != g_windowSystem.cursorShown) SDL_ShowCursor(shown ? SDL_ENABLE : SDL_DISABLE);
    g_windowSystem.cursorShown = shown;
}

int OsShowCursor(int show) {
    EnsureWindowSystem();
    WindowSystemLock();
    g_windowSystem.cursorCount += show ? 1 : -1;
    int count = g_windowSystem.cursorCount;
    ApplyCursor();
    WindowSystemUnlock();
    return count;
}

int OsSetCursor(int cursor) {
    EnsureWindowSystem();
    WindowSystemLock();
    int previous = g_windowSystem.cursorShape;
    g_windowSystem.cursorShape = cursor;
    ApplyCursor();
    WindowSystemUnlock();
    return previous;
}

int OsIsCursorShown(void) { return g_windowSystem.cursorShown; }
