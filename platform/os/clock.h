// The clocks the framework times itself with.
#pragma once

#include <cstdint>

// Milliseconds of the monotonic clock cut to 32 bits (wraps like timeGetTime).
uint32_t OsMultimediaTime(void);
// Finest and coarsest period of the millisecond timer, in milliseconds.
void OsMultimediaTimerCaps(uint32_t* minimumPeriod, uint32_t* maximumPeriod);
// Raising and restoring the timer resolution; calls pair up like
// timeBeginPeriod/timeEndPeriod. The monotonic clock always runs at its
// finest resolution, so these only keep the count of open requests.
int OsBeginTimerPeriod(uint32_t period);
int OsEndTimerPeriod(uint32_t period);
int OsTimerPeriodRequests(void);

// The high-resolution counter: nanoseconds of the monotonic clock.
int64_t OsPerformanceCounter(void);
int64_t OsPerformanceFrequency(void);

// The processor's time-stamp counter (RDTSC).
uint64_t OsReadTimeStampCounter(void);
