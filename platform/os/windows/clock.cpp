#include "platform/os/clock.h"

#include <windows.h>
#include <x86intrin.h>

// The multimedia clock is the performance counter in milliseconds, so that
// the program need not raise the system timer's resolution to read it finely.
uint32_t OsMultimediaTime(void) {
    return static_cast<uint32_t>(OsPerformanceCounter() / (OsPerformanceFrequency() / 1000));
}

// The counter counts nanoseconds on both systems: the system's own ticks
// (10 MHz on most machines) are converted, without overflow.
int64_t OsPerformanceCounter(void) {
    LARGE_INTEGER now, frequency;
    QueryPerformanceCounter(&now);
    QueryPerformanceFrequency(&frequency);
    return now.QuadPart / frequency.QuadPart * 1000000000 + now.QuadPart % frequency.QuadPart * 1000000000 / frequency.QuadPart;
}

int64_t OsPerformanceFrequency(void) { return 1000000000; }

uint64_t OsReadTimeStampCounter(void) { return __rdtsc(); }
