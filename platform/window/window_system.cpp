#include "platform/window/window_system.h"

#include <SDL2/SDL.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/os/thread.h"
#include "platform/window/window_constants.h"
#include "platform/window/window_internal.h"

WindowSystemState g_windowSystem;

// The display the class lookup is shared on. X11 and Wayland displays are
// shared by every process of the user that talks to them; the offscreen
// driver has no display another process could see, so there the lookup
// stays inside the process.
static void RecordScope(void) {
    const char* driver = SDL_GetCurrentVideoDriver();
    g_windowSystem.scope[0] = '\0';
    if (driver == nullptr) return;
    if (strcmp(driver, "x11") == 0) {
        const char* display = getenv("DISPLAY");
        if (display == nullptr || display[0] == '\0') return;
        // ":1" and ":1.0" name the same display: drop the screen number.
        char name[128];
        snprintf(name, sizeof name, "%s", display);
        char* colon = strrchr(name, ':');
        if (colon != nullptr) {
            char* dot = strchr(colon, '.');
            if (dot != nullptr) *dot = '\0';
        }
        snprintf(g_windowSystem.scope, sizeof g_windowSystem.scope, "x11%s", name);
    } else if (strcmp(driver, "wayland") == 0) {
        const char* display = getenv("WAYLAND_DISPLAY");
        snprintf(g_windowSystem.scope, sizeof g_windowSystem.scope, "wayland-%s",
                 display != nullptr && display[0] != '\0' ? display : "wayland-0");
    }
}

int EnsureWindowSystem(void) {
    WindowSystemLock();
    if (g_windowSystem.started) {
        WindowSystemUnlock();
        return 0;
    }
    // SIGINT and SIGTERM become SDL's quit event, which asks every window to
    // close (as a polite kill does on Windows); closing the last window is
    // only the close of that window. The screen saver follows the program's
    // own switch only.
    SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
    SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
    SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");
    // Window surfaces are plain memory the display shows (shared memory on
    // X11); SDL would otherwise build them on an OpenGL renderer, whose
    // start alone takes about 200 ms with a software OpenGL.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    ChooseVideoDriver();
    int result = SDL_InitSubSystem(SDL_INIT_VIDEO);
    if (result != 0) {
        // No display: the offscreen driver still gives windows, surfaces
        // and events, so the program runs headless.
        SDL_SetHint(SDL_HINT_VIDEODRIVER, "offscreen");
        result = SDL_InitSubSystem(SDL_INIT_VIDEO);
    }
    if (result != 0) {
        WindowSystemUnlock();
        return -1;
    }
    g_windowSystem.started = 1;
    g_windowSystem.videoThread = OsCurrentThreadId();
    g_windowSystem.cursorCount = 0;
    g_windowSystem.cursorShape = IDC_ARROW;
    g_windowSystem.cursorShown = 1;
    g_windowSystem.modeChanged = 0;
    RecordScope();
    // Text input stays off until a window with the IME switched on is active.
    SDL_StopTextInput();
    WindowSystemUnlock();
    return 0;
}

void ReleaseWindowSystemIfUnused(void) {
    WindowSystemLock();
    int used = 0;
    for (int i = 0; i < OS_MAX_CLASSES; ++i) used |= g_windowSystem.classes[i].used;
    for (int i = 0; i < OS_MAX_WINDOWS; ++i) used |= g_windowSystem.windows[i].live;
    if (g_windowSystem.started && !used) {
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        g_windowSystem.started = 0;
        g_windowSystem.videoThread = 0;
        g_windowSystem.activeWindow = nullptr;
        g_windowSystem.modeChanged = 0;
    }
    WindowSystemUnlock();
}

int OsStartWindowSystem(void) { return EnsureWindowSystem(); }

const char* OsWindowSystemDriver(void) {
    if (!g_windowSystem.started) return "";
    const char* driver = SDL_GetCurrentVideoDriver();
    return driver != nullptr ? driver : "";
}

#if defined(__SANITIZE_ADDRESS__)
// Under LeakSanitizer: the D-Bus library SDL talks to on X11 keeps one
// buffer it never frees, outside anything this program could release.
extern "C" const char* __lsan_default_suppressions(void) { return "leak:libdbus-1.so\n"; }
#endif
