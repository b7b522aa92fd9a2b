/*
 * Moves the single active window kept in g_windowSystem and tells the windows concerned. The
 * pointer changes and the text-input state is applied under the lock. WM_ACTIVATEAPP and
 * WM_ACTIVATE are delivered after the lock is released, and each window is checked again in case
 * an earlier handler destroyed it. The foreground calls use the same active window; setting the
 * foreground also raises the SDL window.
 */
#include "platform/window/window_activation.h"

#include <SDL2/SDL.h>

#include "platform/os/thread.h"
#include "platform/window/window_constants.h"
#include "platform/window/window_internal.h"

// SDL text input runs only while a live active window has imeEnabled; each change of the active
// window calls this.
void ApplyImeState(void) {
    OsWindow* active = LiveWindow(g_windowSystem.activeWindow);
    if (active != nullptr && active->imeEnabled) {
        SDL_StartTextInput();
    } else {
        SDL_StopTextInput();
    }
}

static OsWParam ActivateState(OsWindow* window, int state) {
    // The high word tells whether the window is minimized.
    return (OsWParam)(uint32_t)(state | ((window->style & WS_MINIMIZE) ? 0x10000 : 0));
}

void ActivateWindow(OsWindow* window) {
    WindowSystemLock();
    OsWindow* previous = LiveWindow(g_windowSystem.activeWindow);
    if (LiveWindow(window) == nullptr || previous == window) {
        WindowSystemUnlock();
        return;
    }
    g_windowSystem.activeWindow = window;
    ApplyImeState();
    WindowSystemUnlock();
    // Switching between two windows of the program sends no WM_ACTIVATEAPP; only coming from no
    // active window does.
    if (previous != nullptr) {
        DeliverMessage(previous, WM_ACTIVATE, ActivateState(previous, WA_INACTIVE), (OsLParam)window);
    } else {
        DeliverMessage(window, WM_ACTIVATEAPP, 1, 0);
    }
    if (LiveWindow(window) != nullptr) {
        DeliverMessage(window, WM_ACTIVATE, ActivateState(window, WA_ACTIVE), (OsLParam)previous);
    }
}

void DeactivateApplication(void) {
    WindowSystemLock();
    OsWindow* previous = LiveWindow(g_windowSystem.activeWindow);
    g_windowSystem.activeWindow = nullptr;
    ApplyImeState();
    WindowSystemUnlock();
    if (previous == nullptr) return;
    // Held keys are released on losing the focus, since key presses without an active window are
    // dropped.
    ReleaseAllKeys();
    DeliverMessage(previous, WM_ACTIVATE, ActivateState(previous, WA_INACTIVE), 0);
    if (LiveWindow(previous) != nullptr) DeliverMessage(previous, WM_ACTIVATEAPP, 0, 0);
}

OsWindow* OsGetActiveWindow(void) { return LiveWindow(g_windowSystem.activeWindow); }

OsWindow* OsSetActiveWindow(OsWindow* window) {
    OsWindow* previous = LiveWindow(g_windowSystem.activeWindow);
    // A dead or null window leaves the active window unchanged and returns it.
    if (LiveWindow(window) == nullptr) return previous;
    ActivateWindow(window);
    return previous;
}

OsWindow* OsGetForegroundWindow(void) { return LiveWindow(g_windowSystem.activeWindow); }

int OsSetForegroundWindow(OsWindow* window) {
    if (LiveWindow(window) == nullptr) return 0;
    WindowSystemLock();
    SDL_RaiseWindow(window->sdl);
    WindowSystemUnlock();
    ActivateWindow(window);
    return 1;
}

int OsBringWindowToTop(OsWindow* window) { return OsSetForegroundWindow(window); }
