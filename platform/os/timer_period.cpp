// The millisecond timer's resolution requests, the same on every system: the
// clocks behind OsMultimediaTime always run at their finest, so a request
// only counts.
#include <atomic>

#include "platform/os/clock.h"

static std::atomic<int> g_periodRequests{0};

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
