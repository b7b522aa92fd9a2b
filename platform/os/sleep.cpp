/*
 * Yields the processor for zero or less, else sleeps the full time with nanosleep.
 */
#include "platform/os/sleep.h"

#include <cerrno>
#include <sched.h>
#include <time.h>

void OsSleep(int milliseconds) {
    if (milliseconds <= 0) {
        sched_yield();
        return;
    }
    timespec rest;
    rest.tv_sec = milliseconds / 1000;
    rest.tv_nsec = static_cast<long>(milliseconds % 1000) * 1000000L;
    // An interrupted nanosleep leaves the remainder in rest, so the loop resumes it.
    while (nanosleep(&rest, &rest) != 0 && errno == EINTR) {
    }
}
