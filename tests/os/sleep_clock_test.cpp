/*
 * Checks the sleep and clock calls against one another. The nanosecond performance counter times
 * OsSleep and brackets the millisecond counter, the time-stamp counter must move across a sleep,
 * and timer-period requests are counted as they begin and end.
 */
#include <gtest/gtest.h>

#include <cstdint>

#include "platform/os/clock.h"
#include "platform/os/sleep.h"

TEST(OsSleep, WaitsAtLeastTheGivenTime) {
    for (int ms : {1, 15, 120}) {
        int64_t start = OsPerformanceCounter();
        OsSleep(ms);
        // The counter runs at 1000000000 per second, so ms milliseconds are ms * 1000000 ticks,
        // for example 120000000 for 120; int64_t{ms} widens before the multiply.
        EXPECT_GE(OsPerformanceCounter() - start, int64_t{ms} * 1000000) << ms;
    }
    // Zero and below only give up the time slice.
    OsSleep(0);
    OsSleep(-5);
}

TEST(OsClock, PerformanceCounterIsNanosecondsAndNeverGoesBack) {
    EXPECT_EQ(OsPerformanceFrequency(), 1000000000LL);
    int64_t previous = OsPerformanceCounter();
    for (int i = 0; i < 100000; ++i) {
        int64_t now = OsPerformanceCounter();
        ASSERT_GE(now, previous);
        previous = now;
    }
    int64_t start = OsPerformanceCounter();
    OsSleep(50);
    EXPECT_GE(OsPerformanceCounter() - start, 50000000);
}

// Both counters read the same monotonic clock, so a millisecond reading taken
// between two counter readings lies between their millisecond values
// (modulo 2^32, the width of the millisecond counter).
TEST(OsClock, MillisecondCounterFollowsThePerformanceCounter) {
    for (int round = 0; round < 200; ++round) {
        int64_t before = OsPerformanceCounter();
        uint32_t ms = OsMultimediaTime();
        int64_t after = OsPerformanceCounter();
        uint32_t low = static_cast<uint32_t>(static_cast<uint64_t>(before / 1000000));
        uint32_t high = static_cast<uint32_t>(static_cast<uint64_t>(after / 1000000));
        // Unsigned subtraction keeps this right across a wrap: with low 4294967295 and high 0, a
        // reading of 0 gives ms - low = 1 and high - low = 1.
        ASSERT_LE(ms - low, high - low) << round;
        if (round % 50 == 0) OsSleep(3);
    }
    uint32_t start = OsMultimediaTime();
    OsSleep(40);
    uint32_t elapsed = OsMultimediaTime() - start;
    // Both readings truncate to whole milliseconds, so a sleep of at least 40 ms can show as 39.
    EXPECT_GE(elapsed, 39u);
}

TEST(OsClock, TimeStampCounterAdvances) {
    uint64_t start = OsReadTimeStampCounter();
    OsSleep(10);
    uint64_t end = OsReadTimeStampCounter();
    EXPECT_GT(end, start);
}

TEST(OsClock, TimerPeriodRequestsPairUp) {
    uint32_t minimum = 0, maximum = 0;
    OsMultimediaTimerCaps(&minimum, &maximum);
    EXPECT_GE(minimum, 1u);
    EXPECT_LE(minimum, maximum);
    OsMultimediaTimerCaps(nullptr, nullptr);

    int open = OsTimerPeriodRequests();
    EXPECT_EQ(OsBeginTimerPeriod(0), -1);
    EXPECT_EQ(OsBeginTimerPeriod(1), 0);
    EXPECT_EQ(OsBeginTimerPeriod(1), 0);
    EXPECT_EQ(OsTimerPeriodRequests(), open + 2);
    EXPECT_EQ(OsEndTimerPeriod(0), -1);
    EXPECT_EQ(OsEndTimerPeriod(1), 0);
    EXPECT_EQ(OsEndTimerPeriod(1), 0);
    EXPECT_EQ(OsTimerPeriodRequests(), open);
    // An extra end is expected to fail only when no requests were open before the test.
    if (open == 0) {
        EXPECT_EQ(OsEndTimerPeriod(1), -1);
    }
}
