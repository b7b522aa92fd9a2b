/*
 * Copies the C library's broken-down local time into OsLocalTime, either for the current wall
 * clock with its milliseconds or for a given count of Unix seconds.
 */
#include "platform/os/local_time.h"

#include <time.h>

static void Fill(const tm& parts, int milliseconds, OsLocalTime* out) {
    // tm_year counts years after 1900 and tm_mon runs 0 to 11, hence the offsets.
    out->year = parts.tm_year + 1900;
    out->month = parts.tm_mon + 1;
    out->dayOfWeek = parts.tm_wday;
    out->day = parts.tm_mday;
    out->hour = parts.tm_hour;
    out->minute = parts.tm_min;
    out->second = parts.tm_sec;
    out->milliseconds = milliseconds;
}

void OsGetLocalTime(OsLocalTime* out) {
    timespec now;
    clock_gettime(CLOCK_REALTIME, &now);
    tm parts;
    localtime_r(&now.tv_sec, &parts);
    // tv_nsec stays below one second, so this gives 0 to 999; 123456789 ns gives 123.
    Fill(parts, static_cast<int>(now.tv_nsec / 1000000), out);
}

void OsLocalTimeFromUnix(long long seconds, OsLocalTime* out) {
    time_t t = static_cast<time_t>(seconds);
    tm parts;
    localtime_r(&t, &parts);
    Fill(parts, 0, out);
}
