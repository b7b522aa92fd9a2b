/*
 * Tests the spin lock with threads from the thread calls: one worker is held off while the main
 * thread owns the lock, and eight workers count into one shared total under it.
 */
#include <gtest/gtest.h>

#include <atomic>

#include "platform/os/sleep.h"
#include "platform/os/spin_lock.h"
#include "platform/os/thread.h"

namespace {

// Reached by the workers through their void* argument; entered is atomic because the main thread
// reads it while a worker may write it.
struct Shared {
    OsSpinLock lock = {};
    std::atomic<int> entered{0};
    long counter = 0;
};

unsigned int EnterOnce(void* raw) {
    Shared* shared = static_cast<Shared*>(raw);
    OsEnterSpinLock(&shared->lock);
    shared->entered = 1;
    OsLeaveSpinLock(&shared->lock);
    return 0;
}

unsigned int CountUp(void* raw) {
    Shared* shared = static_cast<Shared*>(raw);
    for (int i = 0; i < 100000; ++i) {
        OsEnterSpinLock(&shared->lock);
        // The read and the write are separate steps, so overlapping holders would lose increments
        // and leave the total below 800000.
        long value = shared->counter;
        shared->counter = value + 1;
        OsLeaveSpinLock(&shared->lock);
    }
    return 0;
}

}  // namespace

TEST(OsSpinLock, AnotherThreadWaitsUntilTheHolderLeaves) {
    Shared shared;
    OsEnterSpinLock(&shared.lock);
    OsThread* thread = OsCreateThread(EnterOnce, &shared);
    ASSERT_NE(thread, nullptr);
    OsSleep(50);
    EXPECT_EQ(shared.entered.load(), 0);
    OsLeaveSpinLock(&shared.lock);
    OsJoinThread(thread);
    EXPECT_EQ(shared.entered.load(), 1);
}

// More threads than processors: a holder that loses its processor must get
// it back from the threads waiting for it.
TEST(OsSpinLock, ManyThreadsNeverHoldItTogether) {
    Shared shared;
    const int count = 8;
    OsThread* threads[count];
    for (OsThread*& thread : threads) thread = OsCreateThread(CountUp, &shared);
    for (OsThread* thread : threads) OsJoinThread(thread);
    EXPECT_EQ(shared.counter, count * 100000L);
}
