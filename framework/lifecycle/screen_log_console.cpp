// The screen log console's font: made at start-up, deleted at shutdown.
#include "framework/lifecycle/screen_log_console.h"
#include "framework/text/font_handles.h"

// fontHandle means something only while setUp is 1.
struct ScreenLogConsole {
    int fontHandle;
    int setUp;
};

static ScreenLogConsole g_ScreenLogConsole;

void CreateScreenLogConsoleFont(void) {
    // The handle is kept as returned; deletion skips -1.
    g_ScreenLogConsole.fontHandle = CreateFontToHandle(nullptr, 16, 4, 1, -1, -1, 0, -1, -1);
    g_ScreenLogConsole.setUp = 1;
}

void DeleteScreenLogConsoleFont(void) {
    // Can run when no font was made, and a second call deletes nothing, because both fields are
    // reset either way.
    if (g_ScreenLogConsole.setUp && g_ScreenLogConsole.fontHandle != -1) DeleteFontHandle(g_ScreenLogConsole.fontHandle);
    g_ScreenLogConsole.fontHandle = -1;
    g_ScreenLogConsole.setUp = 0;
}
