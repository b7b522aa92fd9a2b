#include "platform/os/processors.h"

#include <windows.h>

int OsUsableProcessorCount(void) {
    DWORD_PTR process = 0, system = 0;
    if (GetProcessAffinityMask(GetCurrentProcess(), &process, &system) && process != 0) {
        int count = 0;
        for (; process != 0; process &= process - 1) count++;
        return count;
    }
    SYSTEM_INFO info;
    GetSystemInfo(&info);
    return info.dwNumberOfProcessors > 0 ? (int)info.dwNumberOfProcessors : 1;
}

// Windows has no fork(): there is never a forked child to call into.
void OsCallInForkedChild(void (*)(void)) {}
