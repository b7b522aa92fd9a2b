// The window system's lock: re-entrant, and usable before anything started
// (the critical section is made by whoever takes the lock first).
#include <windows.h>

#include "platform/window/window_internal.h"

static INIT_ONCE s_once = INIT_ONCE_STATIC_INIT;
static CRITICAL_SECTION s_lock;

static BOOL CALLBACK MakeLock(INIT_ONCE*, void*, void**) {
    InitializeCriticalSection(&s_lock);
    return TRUE;
}

void WindowSystemLock(void) {
    InitOnceExecuteOnce(&s_once, MakeLock, nullptr, nullptr);
    EnterCriticalSection(&s_lock);
}

void WindowSystemUnlock(void) { LeaveCriticalSection(&s_lock); }
