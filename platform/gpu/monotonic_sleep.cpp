// The monotonic clock the vertical blanks tick on, and the sleep until one.
#include <cerrno>
#include <ctime>

#include "platform/gpu/monotonic_sleep.h"

int64_t GpuMonotonicNanoseconds(void) {
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return (int64_t)now.tv_sec * 1000000000 + now.tv_nsec;
}

void GpuSleepUntil(int64_t nanoseconds) {
    timespec until = {(time_t)(nanoseconds / 1000000000), (long)(nanoseconds % 1000000000)};
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &until, nullptr) == EINTR) {
    }
}
