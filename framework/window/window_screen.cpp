/*
 * Forwards the window's screen queries to the calls that start-up hands down, with a default for
 * each call not set.
 */
#include "framework/window/window_screen.h"

static WindowScreenCalls g_screenCalls;

void SetWindowScreenCalls(const WindowScreenCalls* calls) {
    // A null table clears all three calls back to their defaults.
    g_screenCalls = calls != nullptr ? *calls : WindowScreenCalls{};
}

void WindowScreenSize(int* width, int* height) {
    if (g_screenCalls.querySize) {
        g_screenCalls.querySize(width, height);
        return;
    }
    *width = 640;
    *height = 480;
}

void ReapplyScreenDrawRegion(void) {
    if (g_screenCalls.reapplyDrawRegion) g_screenCalls.reapplyDrawRegion();
}

int RebuildScreenForWindowMode(void) { return g_screenCalls.rebuild ? g_screenCalls.rebuild() : 0; }
