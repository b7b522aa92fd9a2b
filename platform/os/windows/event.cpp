/*
 * Wraps a manual-reset event, created with a chosen initial signalled state, behind OsEvent
 * pointers that are the system's own handles. Setting wakes every waiter and the event stays
 * signalled until OsResetEvent, so callers must reset it themselves before waiting again.
 */
#include "platform/os/event.h"

#include <windows.h>

// The handle of a manual-reset event is the OsEvent itself.
OsEvent* OsCreateEvent(int initiallySignalled) {
    return reinterpret_cast<OsEvent*>(CreateEventA(nullptr, TRUE, initiallySignalled ? TRUE : FALSE, nullptr));
}

void OsCloseEvent(OsEvent* event) {
    if (event != nullptr) CloseHandle(reinterpret_cast<HANDLE>(event));
}

void OsSetEvent(OsEvent* event) { SetEvent(reinterpret_cast<HANDLE>(event)); }

void OsResetEvent(OsEvent* event) { ResetEvent(reinterpret_cast<HANDLE>(event)); }

int OsWaitEvent(OsEvent* event, int milliseconds) {
    // A negative timeout waits with no limit; zero only polls the current state.
    DWORD wait = milliseconds < 0 ? INFINITE : static_cast<DWORD>(milliseconds);
    // Anything but WAIT_OBJECT_0, including a failed wait, is reported as OS_WAIT_TIMEOUT.
    return WaitForSingleObject(reinterpret_cast<HANDLE>(event), wait) == WAIT_OBJECT_0 ? OS_WAIT_SIGNALLED
                                                                                         : OS_WAIT_TIMEOUT;
}
