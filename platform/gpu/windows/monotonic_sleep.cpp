// The monotonic clock the vertical blanks tick on (the performance counter),
// and the sleep until one. The runtime's absolute sleep knows only the wall
// clock and returns at once for the monotonic one, so the wait is a waitable
// timer: a high-resolution one where the system has it, which does not need
// the system timer's period raised.
#include <windows.h>

#include "platform/gpu/monotonic_sleep.h"

#ifndef CREATE_WAITABLE_TIMER_HIGH_RESOLUTION
#define CREATE_WAITABLE_TIMER_HIGH_RESOLUTION 0x00000002
#endif

int64_t GpuMonotonicNanoseconds(void) {
    LARGE_INTEGER counter, frequency;
    QueryPerformanceCounter(&counter);
    QueryPerformanceFrequency(&frequency);
    int64_t whole = counter.QuadPart / frequency.QuadPart;
    int64_t part = counter.QuadPart % frequency.QuadPart;
    return whole * 1000000000 + part * 1000000000 / frequency.QuadPart;
}

void GpuSleepUntil(int64_t nanoseconds) {
    HANDLE timer = CreateWaitableTimerExW(nullptr, nullptr, CREATE_WAITABLE_TIMER_HIGH_RESOLUTION, TIMER_ALL_ACCESS);
    if (timer == nullptr) timer = CreateWaitableTimerExW(nullptr, nullptr, 0, TIMER_ALL_ACCESS);
    // A timer may fire a little before the counter reaches the time: wait
    // again for what is left, so the call never returns early.
    for (int64_t left = nanoseconds - GpuMonotonicNanoseconds(); left > 0;
         left = nanoseconds - GpuMonotonicNanoseconds()) {
        LARGE_INTEGER due;
        due.QuadPart = -((left + 99) / 100);  // relative, in 100 ns units
        if (timer != nullptr && SetWaitableTimer(timer, &due, 0, nullptr, nullptr, FALSE)) {
            WaitForSingleObject(timer, INFINITE);
        } else {
            Sleep(static_cast<DWORD>((left + 999999) / 1000000));
        }
    }
    if (timer != nullptr) CloseHandle(timer);
}
