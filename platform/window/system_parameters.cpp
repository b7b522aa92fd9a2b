/*
 * Answers the four SPI_* actions under the window-system lock, once the window system is up. The
 * screen-saver switch goes straight to SDL, while the foreground lock time-out is only a number
 * kept in g_windowSystem. Flags are ignored.
 */
#include "platform/window/system_parameters.h"

#include <SDL2/SDL.h>

#include "platform/window/window_internal.h"

int OsSystemParametersInfo(uint32_t action, uint32_t uiParam, void* pvParam, uint32_t flags) {
    (void)flags;
    if (EnsureWindowSystem() != 0) return 0;
    WindowSystemLock();
    int result = 1;
    switch (action) {
    case SPI_GETSCREENSAVEACTIVE:
        if (pvParam == nullptr) {
            result = 0;
            break;
        }
        *(int*)pvParam = SDL_IsScreenSaverEnabled() ? 1 : 0;
        break;
    case SPI_SETSCREENSAVEACTIVE:
        if (uiParam) {
            SDL_EnableScreenSaver();
        } else {
            SDL_DisableScreenSaver();
        }
        break;
    case SPI_GETFOREGROUNDLOCKTIMEOUT:
        if (pvParam == nullptr) {
            result = 0;
            break;
        }
        *(uint32_t*)pvParam = g_windowSystem.foregroundLockTimeout;
        break;
    case SPI_SETFOREGROUNDLOCKTIMEOUT:
        // The set action carries the milliseconds in the pointer value itself, so (void*)200 is
        // stored as 200.
        g_windowSystem.foregroundLockTimeout = (uint32_t)(uintptr_t)pvParam;
        break;
    default:
        result = 0;
        break;
    }
    WindowSystemUnlock();
    return result;
}
