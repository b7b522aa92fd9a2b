#include "platform/os/clock.h"

#include <atomic>
#include <time.h>
#include <x86intrin.h>

static std::atomic<int> g_periodRequests{0};

uint32_t OsMultimediaTime(void) {
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    uint64_t ms = static_cast<uint64_t>(now.tv_sec) * 1000u + static_cast<uint64_t>(now.tv_nsec) / 1000000u;
    return static_cast<uint32_t>(ms);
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
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<int64_t>(now.tv_sec) * 1000000000LL + now.tv_nsec;
}

int64_t OsPerformanceFrequency(void) { return 1000000000LL; }

uint64_t OsReadTimeStampCounter(void) { return __rdtsc(); }
