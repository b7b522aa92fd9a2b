/*
 * Reports the desktop's width, height and colour depth. Before start-up they are read live;
 * afterwards the values recorded at window creation are returned. Any output may be null.
 */
#include "framework/core/system_state.h"
#include "framework/window/main_window.h"
#include "platform/window/display_modes.h"
#include "platform/window/window_metrics.h"

void ReadLiveDesktopSize(int* width, int* height, int* depth) {
    if (width) *width = OsGetSystemMetrics(SM_CXSCREEN);
    if (height) *height = OsGetSystemMetrics(SM_CYSCREEN);
    // The depth is colour planes times bits per pixel.
    if (depth) *depth = OsGetScreenCaps(PLANES) * OsGetScreenCaps(BITSPIXEL);
}

void GetDesktopSize(int* width, int* height, int* depth) {
    if (!g_System.started) {
        ReadLiveDesktopSize(width, height, depth);
        return;
    }
    if (width) *width = g_System.window.desktopWidth;
    if (height) *height = g_System.window.desktopHeight;
    if (depth) *depth = g_System.window.desktopDepth;
}
