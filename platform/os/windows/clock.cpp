#include "platform/os/clock.h"

#include <windows.h>
#include <atomic>
#include <x86intrin.h>

// The multimedia clock is the performance counter in milliseconds, so that
// the program need not raise the system timer's resolution to read it finely.
static std::atomic<int> g_periodRequests{0};

uint32_t OsMultimediaTime(void) {
    return static_cast<uint32_t>(OsPerformanceCounter() / (OsPerformanceFrequency() / 1000));
}

void OsMultimediaTimerCaps(uint32_t* minimumPeriod, uint32_t* maximumPeriod) {
    if (minimumPeriod) *minimumPeriod = 1;
    if (maximumPeriod) *maximumPeriod = 1000000;
}

int OsBeginTimerPeriod(uint32_t period) {
    if (period == 0) return -1;
    g_periodRequests.fetch_add(1);
    return 0;
}

int OsEndTimerPeriod(uint32_t period) {
    if (period == 0 || g_periodRequests.load() == 0) return -1;
    g_periodRequests.fetch_sub(1);
    return 0;
}

int OsTimerPeriodRequests(void) { return g_periodRequests.load(); }

int64_t OsPerformanceCounter(void) {
    LARGE_INTEGER now;
    QueryPerformanceCounter(&now);
    return now.QuadPart;
}

int64_t OsPerformanceFrequency(void) {
    LARGE_INTEGER frequency;
    QueryPerformanceFrequency(&frequency);
    return frequency.QuadPart;
}

uint64_t OsReadTimeStampCounter(void) { return __rdtsc(); }
