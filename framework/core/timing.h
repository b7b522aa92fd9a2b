// Time bases and waits.
#pragma once

#include <cstdint>

struct FileDate {
    int year, month, day, hour, minute, second;
};

int64_t GetMicrosecondCount(int useProcessorCounter);
int GetLocalDateTime(FileDate* out);
// The local calendar date of a time given in seconds since 1970 (UTC).
void FileDateFromUnixSeconds(int64_t seconds, FileDate* out);

// counter x 1,000,000 / countsPerSecond, exact for every 64-bit counter.
int64_t ScaleCounterToMicroseconds(uint64_t counter, uint64_t countsPerSecond);
// Milliseconds from start to now on the 31-bit counter, across its wrap.
int ElapsedMilliseconds(int start, int now);
