#include "framework/window/window_mode.h"

#include "framework/core/system_state.h"
#include "framework/core/timing.h"
#include "framework/diag/log.h"
#include "framework/window/message_pump.h"
#include "framework/window/window_screen.h"
#include "platform/os/sleep.h"
#include "zavik/zavik.h"

// How long a switch waits for the display change it caused. The change comes
// while the screen is rebuilt; a rebuild that changed no display mode sends
// none, and the switch then ends after this time.
enum { DISPLAY_CHANGE_WAIT_MS = 1000 };

int SetWindowModeFlag(int flag) {
    // Any non-zero flag asks for a window, the way the log line reads it.
    g_System.settings.windowed = flag != 0 ? 1 : 0;
    WriteLog(flag != 0 ? "ウインドウモードフラグが立てられました\n" : "ウインドウモードフラグが倒されました\n");
    return 0;
}

int ChangeWindowMode(int flag) {
    WriteLog("ChangeWindowMode実行 \n");
    if ((flag != 0 ? 1 : 0) == g_System.settings.windowed) return 0;
    g_System.window.styleApplied = 1;
    g_System.window.displayChangeSeen = 0;
    SetWindowModeFlag(flag);
    if (g_System.window.mainWindow == nullptr) return 0;

    g_System.window.modeChangeInProgress = 1;
    ApplyWindowModeStyle();
    int result = RebuildScreenForWindowMode();
    int start = GetMillisecondCount();
    while (PumpMessagesBody() == 0 && g_System.window.displayChangeSeen == 0 &&
           ElapsedMilliseconds(start, GetMillisecondCount()) < DISPLAY_CHANGE_WAIT_MS) {
        // The pump returns at once on an empty queue; the wait must not spin.
        OsSleep(1);
    }
    g_System.window.modeChangeInProgress = 0;
    // A display that cannot show the full screen leaves the program in its
    // window (the rebuild says so in the log): the switch asked for failed.
    if (flag == 0 && g_System.settings.windowed == 1) return -1;
    return result;
}

int GetWindowMode(void) { return g_System.settings.windowed; }
