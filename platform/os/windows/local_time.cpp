/*
 * Calendar breakdowns of the current local time and of Unix seconds, both copied out of a
 * SYSTEMTIME by Fill.
 */
#include "platform/os/local_time.h"

#include <windows.h>

static void Fill(const SYSTEMTIME& parts, OsLocalTime* out) {
    out->year = parts.wYear;
    out->month = parts.wMonth;
    out->dayOfWeek = parts.wDayOfWeek;
    out->day = parts.wDay;
    out->hour = parts.wHour;
    out->minute = parts.wMinute;
    out->second = parts.wSecond;
    out->milliseconds = parts.wMilliseconds;
}

void OsGetLocalTime(OsLocalTime* out) {
    SYSTEMTIME now;
    GetLocalTime(&now);
    Fill(now, out);
}

// FILETIME counts 100-nanosecond steps from 1601; 1970 is this many seconds later.
enum : long long { UNIX_EPOCH_IN_FILETIME_SECONDS = 11644473600LL };

void OsLocalTimeFromUnix(long long seconds, OsLocalTime* out) {
    // Seconds are shifted to the 1601 origin and scaled to 100 ns ticks; 0 seconds gives
    // 116444736000000000 ticks.
    unsigned long long ticks = static_cast<unsigned long long>(seconds + UNIX_EPOCH_IN_FILETIME_SECONDS) * 10000000ULL;
    // The 64-bit tick count is split into the low and high 32-bit halves FILETIME holds.
    FILETIME utc = {static_cast<DWORD>(ticks), static_cast<DWORD>(ticks >> 32)};
    SYSTEMTIME universal, local;
    FileTimeToSystemTime(&utc, &universal);
    SystemTimeToTzSpecificLocalTime(nullptr, &universal, &local);
    Fill(local, out);
    // Unix seconds carry no fraction, so milliseconds are forced to zero.
    out->milliseconds = 0;
}
