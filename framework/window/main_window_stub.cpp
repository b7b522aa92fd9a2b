// Placeholder until the window layer lands: creating the main window fails
// the way a failed CreateWindowExA does, so start-up takes its failure path.
#include "framework/window/main_window.h"

#include "framework/core/system_state.h"
#include "framework/diag/log.h"

int CreateMainWindow(void) {
    g_System.window.quit = 1;
    return WriteLog("ウインドウの作成に失敗しました\n");
}

int DestroyMainWindow(void) { return 0; }

void ForceForegroundWindow(void*, int) {}

void GetDesktopSize(int* width, int* height, int* depth) {
    if (width) *width = 640;
    if (height) *height = 480;
    if (depth) *depth = 32;
}
