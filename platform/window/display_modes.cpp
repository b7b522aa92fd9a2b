/*
 * Answers display-mode queries from SDL display 0 and keeps a program-chosen mode in the shared
 * record, where modeChanged and currentMode replace the desktop mode while the program runs a
 * different one. Listed modes are filtered and numbered densely, so a change walks ListedMode from
 * 0 until it fails. A successful change stores the mode and, after unlocking, sends
 * WM_DISPLAYCHANGE to every live window when the mode in use differs from before.
 */
#include "platform/window/display_modes.h"

#include <SDL2/SDL.h>

#include "platform/window/window_constants.h"
#include "platform/window/window_internal.h"

static void RecordOf(const SDL_DisplayMode* sdlMode, OsDisplayModeRecord* mode) {
    mode->width = sdlMode->w;
    mode->height = sdlMode->h;
    // Example: a 4-byte pixel format gives 32 bits; an unreported refresh rate (0) is recorded as
    // 60.
    mode->bitsPerPixel = SDL_BYTESPERPIXEL(sdlMode->format) * 8;
    mode->refreshRate = sdlMode->refresh_rate > 0 ? sdlMode->refresh_rate : 60;
}

static int DesktopMode(OsDisplayModeRecord* mode) {
    SDL_DisplayMode sdlMode;
    // Failure leaves an all-zero record and returns 0; callers test either the result or the zero
    // width.
    if (EnsureWindowSystem() != 0 || SDL_GetDesktopDisplayMode(0, &sdlMode) != 0) {
        *mode = {0, 0, 0, 0};
        return 0;
    }
    RecordOf(&sdlMode, mode);
    return 1;
}

void CurrentDisplayMode(OsDisplayModeRecord* mode) {
    // After a switch away from the desktop the stored mode wins; otherwise SDL is asked afresh
    // each time.
    if (g_windowSystem.modeChanged) {
        *mode = g_windowSystem.currentMode;
    } else {
        DesktopMode(mode);
    }
}

// The listed modes. Some drivers (offscreen) list a single empty mode; the
// desktop mode then stands for the whole list.
static int ListedMode(int index, OsDisplayModeRecord* mode) {
    int count = SDL_GetNumDisplayModes(0);
    int listed = 0;
    for (int i = 0; i < count; ++i) {
        SDL_DisplayMode sdlMode;
        if (SDL_GetDisplayMode(0, i, &sdlMode) != 0 || sdlMode.w <= 0 || sdlMode.h <= 0 ||
            SDL_BYTESPERPIXEL(sdlMode.format) == 0) {
            continue;
        }
        // index counts only usable modes: with SDL modes A (0x0), B and C, index 1 returns C.
        if (listed++ == index) {
            RecordOf(&sdlMode, mode);
            return 1;
        }
    }
    // When nothing usable is listed, index 0 falls back to the desktop mode and every other index
    // fails.
    return listed == 0 && index == 0 ? DesktopMode(mode) : 0;
}

int OsEnumDisplaySettings(uint32_t index, OsDisplayMode* mode) {
    if (mode == nullptr || EnsureWindowSystem() != 0) return 0;
    WindowSystemLock();
    OsDisplayModeRecord record;
    int result;
    if (index == ENUM_CURRENT_SETTINGS) {
        CurrentDisplayMode(&record);
        result = record.width > 0;
    } else if (index == ENUM_REGISTRY_SETTINGS) {
        result = DesktopMode(&record);
    } else {
        result = index < 0x7FFFFFFF ? ListedMode((int)index, &record) : 0;
    }
    WindowSystemUnlock();
    if (result) *mode = {record.width, record.height, record.bitsPerPixel, record.refreshRate};
    return result;
}

static void AnnounceDisplayChange(const OsDisplayModeRecord* mode) {
    OsLParam size = OsMakeLParam(mode->width, mode->height);
    for (int i = 0; i < OS_MAX_WINDOWS; ++i) {
        OsWindow* window = &g_windowSystem.windows[i];
        if (window->live) DeliverMessage(window, WM_DISPLAYCHANGE, (OsWParam)mode->bitsPerPixel, size);
    }
}

int OsChangeDisplaySettings(const OsDisplayMode* mode, uint32_t flags) {
    if (EnsureWindowSystem() != 0) return DISP_CHANGE_FAILED;
    WindowSystemLock();
    OsDisplayModeRecord desktop, target, before;
    DesktopMode(&desktop);
    CurrentDisplayMode(&before);
    if (mode == nullptr) {
        target = desktop;
    } else {
        int found = 0;
        OsDisplayModeRecord listed;
        // Takes the first listed match; a requested refresh rate of 0 accepts whatever rate that
        // listing has.
        for (int i = 0; !found && ListedMode(i, &listed); ++i) {
            found = listed.width == mode->width && listed.height == mode->height &&
                    listed.bitsPerPixel == mode->bitsPerPixel &&
                    (mode->refreshRate == 0 || listed.refreshRate == mode->refreshRate);
            if (found) target = listed;
        }
        if (!found) {
            WindowSystemUnlock();
            return DISP_CHANGE_BADMODE;
        }
    }
    // A test only checks that the mode exists; nothing is stored or announced.
    if (flags & CDS_TEST) {
        WindowSystemUnlock();
        return DISP_CHANGE_SUCCESSFUL;
    }
    g_windowSystem.currentMode = target;
    // modeChanged clears when the target equals the desktop, so later queries read SDL's desktop
    // mode again.
    g_windowSystem.modeChanged = target.width != desktop.width || target.height != desktop.height ||
                                 target.bitsPerPixel != desktop.bitsPerPixel || target.refreshRate != desktop.refreshRate;
    // Comparing with the mode in use before, not with the desktop, means setting the same mode
    // twice sends no second WM_DISPLAYCHANGE.
    int changed = target.width != before.width || target.height != before.height ||
                  target.bitsPerPixel != before.bitsPerPixel || target.refreshRate != before.refreshRate;
    WindowSystemUnlock();
    // Announced after the unlock, so window procedures reached through DeliverMessage run without
    // the window-system lock held.
    if (changed) AnnounceDisplayChange(&target);
    return DISP_CHANGE_SUCCESSFUL;
}

int OsGetScreenCaps(int index) {
    if (EnsureWindowSystem() != 0) return 0;
    WindowSystemLock();
    OsDisplayModeRecord mode;
    // Reports the switched mode while one is active; PLANES is 1 and any other unknown index gives
    // 0.
    CurrentDisplayMode(&mode);
    WindowSystemUnlock();
    switch (index) {
    case HORZRES: return mode.width;
    case VERTRES: return mode.height;
    case BITSPIXEL: return mode.bitsPerPixel;
    case PLANES: return 1;
    case VREFRESH: return mode.refreshRate;
    default: return 0;
    }
}
