/*
 * Checks OS events, which stay signalled until reset: their initial state, waits with zero, finite
 * and infinite timeouts, and wake-ups from other threads. Times are taken with NowMs. SetLater
 * carries an event and a delay to SetAfterDelay, which sleeps on a new thread and then sets the
 * event.
 */
#include <gtest/gtest.h>

#include <atomic>

#include "platform/os/clock.h"
#include "platform/os/event.h"
#include "platform/os/sleep.h"
#include "platform/os/thread.h"

namespace {

// The counter is divided by 1000000 to give milliseconds, the unit of the timeouts the results are
// compared with.
int64_t NowMs() { return OsPerformanceCounter() / 1000000; }

struct SetLater {
    OsEvent* event;
    int delay;
};

unsigned int SetAfterDelay(void* raw) {
    SetLater* job = static_cast<SetLater*>(raw);
    OsSleep(job->delay);
    OsSetEvent(job->event);
    return 0;
}

}  // namespace

TEST(OsEvent, InitialStateAndManualReset) {
    OsEvent* on = OsCreateEvent(1);
    OsEvent* off = OsCreateEvent(0);
    ASSERT_NE(on, nullptr);
    ASSERT_NE(off, nullptr);
    // A manual-reset event stays signalled through any number of waits.
    for (int i = 0; i < 3; ++i) EXPECT_EQ(OsWaitEvent(on, 0), OS_WAIT_SIGNALLED);
    // A timeout of 0 polls: an unset event answers TIMEOUT at once.
    EXPECT_EQ(OsWaitEvent(off, 0), OS_WAIT_TIMEOUT);
    OsResetEvent(on);
    EXPECT_EQ(OsWaitEvent(on, 0), OS_WAIT_TIMEOUT);
    OsSetEvent(off);
    // Setting twice is the same as setting once; both waits after it succeed because no wait
    // resets the event.
    OsSetEvent(off);
    EXPECT_EQ(OsWaitEvent(off, OS_WAIT_INFINITE), OS_WAIT_SIGNALLED);
    EXPECT_EQ(OsWaitEvent(off, 10), OS_WAIT_SIGNALLED);
    OsCloseEvent(on);
    OsCloseEvent(off);
    OsCloseEvent(nullptr);
}

TEST(OsEvent, TimedWaitLastsAtLeastItsTimeout) {
    OsEvent* event = OsCreateEvent(0);
    for (int timeout : {1, 30, 1001}) {
        int64_t start = NowMs();
        EXPECT_EQ(OsWaitEvent(event, timeout), OS_WAIT_TIMEOUT);
        // Each wait must last no less than its timeout, down to 1 ms.
        EXPECT_GE(NowMs() - start, timeout);
    }
    OsCloseEvent(event);
}

TEST(OsEvent, SetFromAnotherThreadWakesTheWaiters) {
    OsEvent* event = OsCreateEvent(0);
    SetLater job{event, 30};
    int64_t start = NowMs();
    OsThread* thread = OsCreateThread(SetAfterDelay, &job);
    EXPECT_EQ(OsWaitEvent(event, OS_WAIT_INFINITE), OS_WAIT_SIGNALLED);
    // The wait returns only after the thread's 30 ms sleep has ended.
    EXPECT_GE(NowMs() - start, 30);
    OsJoinThread(thread);

    // A timed wait ends with the signal, not with its timeout.
    OsResetEvent(event);
    thread = OsCreateThread(SetAfterDelay, &job);
    EXPECT_EQ(OsWaitEvent(event, 60000), OS_WAIT_SIGNALLED);
    OsJoinThread(thread);
    OsCloseEvent(event);
}

TEST(OsEvent, OneSetReleasesEveryWaiter) {
    OsEvent* event = OsCreateEvent(0);
    // Static so that Local::Wait, which cannot capture, can reach the count.
    static std::atomic<int> woken{0};
    struct Local {
        static unsigned int Wait(void* raw) {
            if (OsWaitEvent(static_cast<OsEvent*>(raw), OS_WAIT_INFINITE) == OS_WAIT_SIGNALLED) ++woken;
            return 0;
        }
    };
    OsThread* threads[5];
    for (OsThread*& t : threads) t = OsCreateThread(Local::Wait, event);
    // The 20 ms sleep lets the five threads reach their waits; none may wake before the set.
    OsSleep(20);
    EXPECT_EQ(woken.load(), 0);
    OsSetEvent(event);
    for (OsThread* t : threads) OsJoinThread(t);
    // One set wakes all five threads, since no wait consumes the signal.
    EXPECT_EQ(woken.load(), 5);
    OsCloseEvent(event);
}
