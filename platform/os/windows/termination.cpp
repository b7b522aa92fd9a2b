#include "platform/os/termination.h"

#include <windows.h>
#include <csignal>

// Written only by the console's handler thread; plain data, zero at start.
static volatile LONG g_terminationRequest;

// Ctrl+C is the interrupt; Ctrl+Break, closing the console, logging off and
// shutting down ask the program to end. Returning TRUE keeps the process
// alive until it ends in its own order (Windows gives a closing console a
// few seconds before it ends the process anyway).
static BOOL WINAPI NoteRequest(DWORD event) {
    LONG signal = event == CTRL_C_EVENT ? SIGINT : SIGTERM;
    InterlockedCompareExchange(&g_terminationRequest, signal, 0);
    return TRUE;
}

void OsWatchTermination(void) { SetConsoleCtrlHandler(NoteRequest, TRUE); }

int OsTerminationRequest(void) { return static_cast<int>(g_terminationRequest); }

// What a Windows shell sees of a program ended by Ctrl+C (STATUS_CONTROL_C_EXIT).
int OsTerminationExitCode(int) { return static_cast<int>(0xC000013AU); }
