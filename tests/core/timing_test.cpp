/*
 * Checks the time helpers: exact scaling of counter values to microseconds, and elapsed
 * milliseconds on a 31-bit counter that wraps. It also checks which counter GetMicrosecondCount
 * reads under the g_System flags, the message pumping of WaitMilliseconds and its early end on
 * quit, and the timer probe's log and choice. The tests set g_System fields directly to select
 * each path.
 */
#include <gtest/gtest.h>

#include <cstdint>

#include "core_fixture.h"
#include "framework/core/system_state.h"
#include "framework/core/timing.h"
#include "framework/window/timer_probe.h"
#include "platform/os/clock.h"
#include "zavik/zavik.h"

using coretest::OpenLogFixture;

namespace {

struct ScaleCase {
    uint64_t counter;
    uint64_t countsPerSecond;
    int64_t microseconds;
};

// Each result is the floored quotient of the counter times a million by the rate, with no overflow
// of the product. For example, UINT64_MAX at 1 GHz gives 18,446,744,073,709,551, and 10^18 at 3
// GHz gives 333,333,333,333,333.
TEST(Timing, CounterToMicrosecondsIsExactForEveryCounterValue) {
    const ScaleCase cases[] = {
        {0, 1000000000ull, 0},
        {999999999ull, 1000000000ull, 999999},
        {UINT64_MAX, 1000000000ull, 18446744073709551ll},
        {1ull << 63, 1000000000ull, 9223372036854775ll},
        {1000000000000000000ull, 3000000000ull, 333333333333333ll},
        {2394000000ull * 86400 * 365, 2394000000ull, 86400ll * 365 * 1000000},
    };
    for (const ScaleCase& c : cases)
        EXPECT_EQ(ScaleCounterToMicroseconds(c.counter, c.countsPerSecond), c.microseconds)
            << c.counter << " / " << c.countsPerSecond;
}

TEST(Timing, ElapsedMillisecondsCountsAcrossTheWrapOfTheCounter) {
    EXPECT_EQ(ElapsedMilliseconds(100, 433), 333);
    // From 0x7FFFFFFF - 5 it takes 6 steps to wrap to 0 and 10 more to reach 10, so 16.
    EXPECT_EQ(ElapsedMilliseconds(0x7FFFFFFF - 5, 10), 16);
    EXPECT_EQ(ElapsedMilliseconds(0x7FFFFFFF, 0), 1);
    EXPECT_EQ(ElapsedMilliseconds(5, 5), 0);
}

TEST(Timing, MillisecondCountIsTheMultimediaTimeIn31Bits) {
    int before = static_cast<int>(OsMultimediaTime() & 0x7FFFFFFFu);
    int value = GetMillisecondCount();
    int after = static_cast<int>(OsMultimediaTime() & 0x7FFFFFFFu);
    EXPECT_GE(value, 0);
    // Elapsed times are measured from 'before' so that the ordering check stays right across a
    // wrap of the 31-bit count.
    EXPECT_LE(ElapsedMilliseconds(before, value), ElapsedMilliseconds(before, after));
}

TEST(Timing, MicrosecondsFallBackToTheMillisecondTimer) {
    // With no performance counter the result comes from the millisecond timer, so every value is a
    // whole number of milliseconds even though the processor counter is set up.
    g_System.performanceCounterAvailable = 0;
    g_System.started = 1;
    g_System.report.useProcessorCounter = 1;
    g_System.report.processorClock = 2000000000;
    for (int i = 0; i < 20; ++i) EXPECT_EQ(GetMicrosecondCount(0) % 1000, 0);

    // No measured clock: the time-stamp counter is no time base.
    g_System.report.processorClock = 0;
    EXPECT_EQ(GetMicrosecondCount(1) % 1000, 0);
}

TEST(Timing, MicrosecondsFollowTheChosenCounter) {
    g_System.performanceFrequency = OsPerformanceFrequency();
    g_System.performanceCounterAvailable = 1;
    // Dividing by 1000 gives microseconds at the nanosecond rate that the probe test below
    // expects.
    int64_t before = OsPerformanceCounter() / 1000;
    int64_t value = GetMicrosecondCount(0);
    int64_t after = OsPerformanceCounter() / 1000;
    EXPECT_GE(value, before);
    EXPECT_LE(value, after);

    // The processor counter only counts once the framework is started.
    g_System.report.useProcessorCounter = 1;
    g_System.report.processorClock = 1000000;  // one count per microsecond
    g_System.started = 1;
    // At one count per microsecond the result equals a raw counter reading, so it must lie between
    // two reads of the counter.
    uint64_t tscBefore = OsReadTimeStampCounter();
    int64_t tscValue = GetMicrosecondCount(1);
    EXPECT_GE(static_cast<uint64_t>(tscValue), tscBefore);
    EXPECT_LE(static_cast<uint64_t>(tscValue), OsReadTimeStampCounter());
}

TEST(Timing, WaitMillisecondsZeroStillPumpsMessagesOnce) {
    // The lock must not exist yet, so its creation below can only come from the wait.
    ASSERT_EQ(g_System.lock.created, 0);
    EXPECT_EQ(WaitMilliseconds(0), 0);
    // The public pump took the lock, which creates it.
    EXPECT_EQ(g_System.lock.created, 1);
    EXPECT_EQ(g_System.lock.locked, 0);
}

TEST(Timing, WaitMillisecondsWaitsItsTimeUnlessTheProgramIsToEnd) {
    int64_t start = OsPerformanceCounter();
    EXPECT_EQ(WaitMilliseconds(60), 0);
    // 59,000,000 counts are 59 ms at the nanosecond rate, which allows 1 ms of slack.
    EXPECT_GE(OsPerformanceCounter() - start, 59000000);

    // A program that is to end does not wait at all: were it to wait, this
    // call would outlast the test's time limit by weeks.
    g_System.window.quit = 1;
    EXPECT_EQ(WaitMilliseconds(0x7FFFFFFF), 0);
}

using TimerProbe = OpenLogFixture;

TEST_F(TimerProbe, FineCounterWinsAndTheLastBlankLeavesTheLineOpen) {
    int requests = OsTimerPeriodRequests();
    EXPECT_EQ(ProbeTimerPrecision(), 0);
    WriteLog("ソフトの二重起動検査... ");
    WriteLog("二重起動はされていませんでした\n");

    // The probe must have requested the timer period exactly once.
    EXPECT_EQ(OsTimerPeriodRequests(), requests + 1);
    EXPECT_EQ(g_System.timerMinimumPeriod, 1u);
    EXPECT_EQ(g_System.performanceCounterAvailable, 1);
    EXPECT_EQ(g_System.performanceFrequency, OsPerformanceFrequency());

    std::vector<std::string> lines = Lines();
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0], "タイマーの精度を検査します");
    const std::string head = "精度結果 更新回数 マルチメディアタイマー：";
    const std::string tail = "  パフォーマンスカウンター：60";
    // The multimedia timer's count varies between runs, so only the head and the performance
    // counter's tail are compared.
    EXPECT_EQ(lines[1].substr(0, head.size()), head);
    ASSERT_GE(lines[1].size(), tail.size());
    EXPECT_EQ(lines[1].substr(lines[1].size() - tail.size()), tail);
    EXPECT_EQ(lines[2], " パフォーマンスカウンターを使用します タイマー分解能 : 1000000.000000 KHz ");
    EXPECT_EQ(lines[3], " ソフトの二重起動検査... 二重起動はされていませんでした");
}

TEST_F(TimerProbe, EndsAtOnceWhenThePumpSaysTheProgramIsToEnd) {
    g_System.window.quit = 1;
    ProbeTimerPrecision();
    std::vector<std::string> lines = Lines();
    ASSERT_EQ(lines.size(), 4u);
    // The quit flag ends the probe before any update, so both counts are 0 and the open line holds
    // only the blank.
    EXPECT_EQ(lines[3], " ");
    EXPECT_EQ(lines[1], "精度結果 更新回数 マルチメディアタイマー：0  パフォーマンスカウンター：0");
    // A tie goes to the performance counter.
    EXPECT_EQ(lines[2], " パフォーマンスカウンターを使用します タイマー分解能 : 1000000.000000 KHz ");
}

}  // namespace
