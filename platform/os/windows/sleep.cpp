/*
 * Pauses the calling thread for the given milliseconds.
 */
#include "platform/os/sleep.h"

#include <windows.h>

// Zero or negative values become Sleep(0), which only gives up the rest of the time slice.
void OsSleep(int milliseconds) { Sleep(milliseconds <= 0 ? 0 : static_cast<DWORD>(milliseconds)); }
