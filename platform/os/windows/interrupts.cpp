#include "platform/os/interrupts.h"

#include <windows.h>

namespace {

void (*g_stop)(void);
// Held by a thread through steps that must not be cut in two; the
// console's handler thread waits for it before it stops the tool.
SRWLOCK g_hold = SRWLOCK_INIT;

// Runs on a thread of its own. FALSE passes the event on to the system's
// handler, which ends the process as Ctrl+C or a closed console would.
BOOL WINAPI Stop(DWORD) {
    AcquireSRWLockExclusive(&g_hold);
    if (g_stop != nullptr) g_stop();
    return FALSE;
}

}  // namespace

void OsWatchInterrupts(void (*stop)(void)) {
    g_stop = stop;
    SetConsoleCtrlHandler(Stop, TRUE);
}

void OsHoldInterrupts(void) { AcquireSRWLockExclusive(&g_hold); }

void OsReleaseInterrupts(void) { ReleaseSRWLockExclusive(&g_hold); }

// Windows has no file-size limit signal: a write past a limit fails anyway.
void OsIgnoreFileSizeLimit(void) {}
