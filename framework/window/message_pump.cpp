#include "framework/window/message_pump.h"

#include "framework/core/framework_lock.h"
#include "framework/core/system_state.h"
#include "platform/os/sleep.h"
#include "platform/os/thread.h"
#include "platform/window/message_queue.h"
#include "platform/window/translate_message.h"
#include "platform/window/window_constants.h"
#include "zavik/zavik.h"

enum { MESSAGES_PER_CALL = 5 };

static void (*g_pumpService)(void);
static void (*g_frameEndService)(void);

void SetPumpService(void (*service)(void)) { g_pumpService = service; }

void SetFrameEndService(void (*service)(void)) { g_frameEndService = service; }

// Messages of every window of the thread first; then the thread's own
// messages (WM_QUIT); then the main window's.
static int TakeMessage(OsMessage* message) {
    if (OsPeekMessage(message, nullptr, 0, 0, PM_NOREMOVE)) return OsPeekMessage(message, nullptr, 0, 0, PM_REMOVE);
    if (OsPeekMessage(message, OS_THREAD_MESSAGES, 0, 0, PM_REMOVE)) return 1;
    return OsPeekMessage(message, g_System.window.mainWindow, 0, 0, PM_REMOVE);
}

int PumpMessagesBody(void) {
    WindowState* window = &g_System.window;
    if (window->mainWindow == nullptr) return window->quit ? -1 : 0;

    int onApplicationThread = OsCurrentThreadId() == window->applicationThread;
    int dispatched = 0, passDone = 0, previousPassDone = 0;
    // An active window leaves after the first pass that finds nothing to do;
    // an inactive one keeps the caller here until it is active again, the
    // framework closes it or the program is to end.
    for (;;) {
        if ((window->closePosted || window->active) && (previousPassDone || window->quit)) break;
        passDone = 1;
        if (!window->active) OsSleep(1);

        int leave = 0;
        OsMessage message;
        while (TakeMessage(&message)) {
            if (message.message == WM_ACTIVATEAPP && g_System.settings.windowed) {
                window->active = OsLowWord(message.wParam) != 0;
            }
            if (window->quit) {
                leave = 1;
                break;
            }
            if (message.message == WM_QUIT) window->quit = 1;
            OsTranslateMessage(&message);
            OsDispatchMessage(&message);
            if (++dispatched == MESSAGES_PER_CALL) {
                dispatched = 0;
                passDone = 1;
                break;
            }
            passDone = 0;
        }
        if (leave) break;

        if (!window->active) OsSleep(1);
        if (window->quit || !onApplicationThread) break;
        previousPassDone = passDone;
    }

    if (g_pumpService) g_pumpService();
    return window->quit ? -1 : 0;
}

int PumpMessagesInFrame(void) {
    AcquireFrameworkLock();
    int result = PumpMessagesBody();
    ReleaseFrameworkLock();
    return result;
}

int PumpMessages(void) {
    AcquireFrameworkLock();
    int result = PumpMessagesBody();
    if (g_frameEndService) g_frameEndService();
    ReleaseFrameworkLock();
    return result;
}

void WaitWhileInactive(void) {
    // Without a main window there is no activation to wait for.
    if (g_System.window.mainWindow == nullptr) return;
    if (g_System.window.painting || g_System.window.active) return;
    while (PumpMessagesBody() == 0 && !g_System.window.active) {
    }
}
