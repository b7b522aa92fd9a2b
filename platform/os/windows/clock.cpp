#include "platform/os/clock.h"

#include <windows.h>
#include <x86intrin.h>

// The multimedia clock is the performance counter in milliseconds, so that
// the program need not raise the system timer's resolution to read it finely.
uint32_t OsMultimediaTime(void) {
    return static_cast<uint32_t>(OsPerformanceCounter() / (OsPerformanceFrequency() / 1000));
}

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
