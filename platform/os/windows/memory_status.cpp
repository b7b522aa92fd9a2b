/*
 * Reports total and available physical memory, leaving zeros when the query fails.
 */
#include "platform/os/memory_status.h"

#include <windows.h>
#include <cstring>

void OsGetMemoryStatus(OsMemoryStatus* out) {
    std::memset(out, 0, sizeof *out);
    MEMORYSTATUSEX status;
    // GlobalMemoryStatusEx requires the structure size filled in before the call.
    status.dwLength = sizeof status;
    if (!GlobalMemoryStatusEx(&status)) return;
    out->totalPhysical = status.ullTotalPhys;
    out->availablePhysical = status.ullAvailPhys;
}
