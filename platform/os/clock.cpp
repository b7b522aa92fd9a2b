/*
 * Reads every framework clock from the monotonic clock, except the time-stamp counter, which comes
 * straight from RDTSC.
 */
#include "platform/os/clock.h"

#include <time.h>
#include <x86intrin.h>

uint32_t OsMultimediaTime(void) {
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    // For example 5000 s and 250,000,000 ns give 5000250 ms; the cut to 32 bits wraps about every
    // 49.7 days.
    uint64_t ms = static_cast<uint64_t>(now.tv_sec) * 1000u + static_cast<uint64_t>(now.tv_nsec) / 1000000u;
    return static_cast<uint32_t>(ms);
}

int64_t OsPerformanceCounter(void) {
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<int64_t>(now.tv_sec) * 1000000000LL + now.tv_nsec;
}

// The counter is counted in nanoseconds, so its frequency is a fixed 10^9 per second.
int64_t OsPerformanceFrequency(void) { return 1000000000LL; }

uint64_t OsReadTimeStampCounter(void) { return __rdtsc(); }
