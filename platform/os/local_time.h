// The local calendar time.
#pragma once

struct OsLocalTime {
    int year, month, dayOfWeek, day, hour, minute, second, milliseconds;
};

void OsGetLocalTime(OsLocalTime* out);
// Converts seconds since 1970 (UTC) to local time; milliseconds are 0.
void OsLocalTimeFromUnix(long long seconds, OsLocalTime* out);
