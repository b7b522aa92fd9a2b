// Placeholder until the window layer lands: with no window there are no
// messages, and the pump only reports whether the program is to end.
#include "framework/window/message_pump.h"

#include "framework/core/framework_lock.h"
#include "framework/core/system_state.h"
#include "zavik/zavik.h"

int PumpMessagesBody(void) { return g_System.window.quit ? -1 : 0; }

int PumpMessages(void) {
    AcquireFrameworkLock();
    int result = PumpMessagesBody();
    ReleaseFrameworkLock();
    return result;
}

void WaitWhileInactive(void) {}

int ChangeWindowMode(int windowed) {
    g_System.settings.windowed = windowed;
    return 0;
}
