/*
 * Reads the OS clocks and turns their counts into milliseconds, microseconds and calendar dates.
 */
#include "framework/core/timing.h"

#include "framework/core/system_state.h"
#include "platform/os/clock.h"
#include "platform/os/local_time.h"
#include "zavik/zavik.h"

int GetMillisecondCount(void) {
    // Only the low 31 bits are kept, so the count is never negative and wraps at 2^31.
    return static_cast<int>(OsMultimediaTime() & 0x7FFFFFFFu);
}

int64_t ScaleCounterToMicroseconds(uint64_t counter, uint64_t countsPerSecond) {
    // 128 bits hold counter x 1,000,000 for every 64-bit counter value.
    unsigned __int128 product = static_cast<unsigned __int128>(counter) * 1000000u;
    return static_cast<int64_t>(product / countsPerSecond);
}

// Tries the processor counter first, then the performance counter, then the millisecond clock
// times 1000. Each counter is used only when its rate is above zero, because the rate is the
// divisor.
int64_t GetMicrosecondCount(int useProcessorCounter) {
    const SystemReport& report = g_System.report;
    // A clock of 0 means the speed measurement saw no counts; the counter is
    // then no time base.
    if (report.useProcessorCounter == 1 && useProcessorCounter == 1 && g_System.started &&
        report.processorClock > 0)
        return ScaleCounterToMicroseconds(OsReadTimeStampCounter(), static_cast<uint64_t>(report.processorClock));
    if (g_System.performanceCounterAvailable && g_System.performanceFrequency > 0)
        return ScaleCounterToMicroseconds(static_cast<uint64_t>(OsPerformanceCounter()),
                                          static_cast<uint64_t>(g_System.performanceFrequency));
    return static_cast<int64_t>(OsMultimediaTime()) * 1000;
}

int ElapsedMilliseconds(int start, int now) {
    // Subtracting as unsigned and masking to 31 bits crosses the wrap: start 0x7FFFFFF0 and now
    // 0x10 give 0x80000020, which masks to 32.
    return static_cast<int>((static_cast<uint32_t>(now) - static_cast<uint32_t>(start)) & 0x7FFFFFFFu);
}

static void CopyDate(const OsLocalTime& local, FileDate* out) {
    out->year = local.year;
    out->month = local.month;
    out->day = local.day;
    out->hour = local.hour;
    out->minute = local.minute;
    out->second = local.second;
}

void FileDateFromUnixSeconds(int64_t seconds, FileDate* out) {
    OsLocalTime local;
    OsLocalTimeFromUnix(seconds, &local);
    CopyDate(local, out);
}

int GetLocalDateTime(FileDate* out) {
    OsLocalTime now;
    OsGetLocalTime(&now);
    CopyDate(now, out);
    // Always 0, since no OS failure is reported.
    return 0;
}
