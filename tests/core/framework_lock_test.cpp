/*
 * These tests check the framework's recursive lock by calling AcquireFrameworkLock and
 * ReleaseFrameworkLock from several threads and reading the fields of g_System.lock. Each
 * multi-threaded test first holds the lock, then starts other threads and waits with WaitForQueued
 * until the expected number of them are waiting, so the queue order is fixed before the lock is
 * released. OwnershipLog turns each turn at the lock into an entry in a list, so a test can
 * compare the order of ownership with the queue order. The tests cover the recursion count,
 * hand-over to queued waiters before an owner that asks again, reuse of the slot 0 event, mutual
 * exclusion under load, a full queue, and destroying the lock and creating it again.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "core_fixture.h"
#include "framework/core/framework_lock.h"
#include "framework/core/system_state.h"
#include "platform/os/spin_lock.h"
#include "platform/os/sleep.h"
#include "platform/os/thread.h"

using coretest::LockWaitingCount;
using coretest::WaitForQueued;

namespace {

// Appends to a list that only the lock's owner touches.
struct OwnershipLog {
    // Only the thread that holds the lock appends, so the list's order is the order in which the
    // threads owned the lock.
    std::vector<std::string> order;
    void TakeTurn(const std::string& name) {
        AcquireFrameworkLock();
        order.push_back(name);
        ReleaseFrameworkLock();
    }
};

TEST(FrameworkLock, OwnerReleasesAsOftenAsItAcquiredBeforeAnotherThreadGetsIt) {
    AcquireFrameworkLock();
    AcquireFrameworkLock();
    AcquireFrameworkLock();
    // The same thread asks three times without blocking; each acquisition adds one to
    // recursionCount.
    EXPECT_EQ(g_System.lock.recursionCount, 3);

    std::atomic<int> otherOwns{0};
    std::thread other([&] {
        AcquireFrameworkLock();
        otherOwns = 1;
        ReleaseFrameworkLock();
    });
    // Continues only once the other thread is waiting, so the releases below happen while it is
    // queued.
    ASSERT_TRUE(WaitForQueued(1));

    ReleaseFrameworkLock();
    ReleaseFrameworkLock();
    // Two of the three releases leave the count at 1. The 50 ms pause gives the waiter time to
    // take the lock wrongly, which the next checks would catch.
    OsSleep(50);
    EXPECT_EQ(otherOwns.load(), 0);
    EXPECT_EQ(g_System.lock.locked, 1);
    EXPECT_EQ(g_System.lock.recursionCount, 1);

    // The third release brings the count to 0 and hands the lock to the waiter. Once nobody holds
    // it, owner reads 0xFFFFFFFFu.
    ReleaseFrameworkLock();
    other.join();
    EXPECT_EQ(otherOwns.load(), 1);
    EXPECT_EQ(g_System.lock.locked, 0);
    EXPECT_EQ(g_System.lock.recursionCount, 0);
    EXPECT_EQ(g_System.lock.owner, 0xFFFFFFFFu);
}

TEST(FrameworkLock, ReleasingOwnerThatAsksAgainQueuesBehindWaiters) {
    OwnershipLog log;
    AcquireFrameworkLock();
    std::thread b([&] { log.TakeTurn("B"); });
    ASSERT_TRUE(WaitForQueued(1));
    std::thread c([&] { log.TakeTurn("C"); });
    ASSERT_TRUE(WaitForQueued(2));

    ReleaseFrameworkLock();
    // A asks again right after releasing, while B and C are queued. A must go behind them, which
    // gives B, C, A.
    AcquireFrameworkLock();
    log.order.push_back("A");
    ReleaseFrameworkLock();
    b.join();
    c.join();

    EXPECT_EQ(log.order, (std::vector<std::string>{"B", "C", "A"}));
    EXPECT_EQ(LockWaitingCount(), 0);
}

TEST(FrameworkLock, OnlyWaiterLeavesItsEventInSlotZeroForTheNextWaiter) {
    AcquireFrameworkLock();
    // The first acquisition creates the lock, and slot 0 already has an event afterwards.
    OsEvent* head = g_System.lock.queue[0].event;
    ASSERT_NE(head, nullptr);

    std::atomic<int> bOwns{0}, bMayRelease{0};
    std::thread b([&] {
        AcquireFrameworkLock();
        bOwns = 1;
        while (!bMayRelease) OsSleep(1);
        ReleaseFrameworkLock();
    });
    ASSERT_TRUE(WaitForQueued(1));
    ReleaseFrameworkLock();
    while (!bOwns) OsSleep(1);
    EXPECT_EQ(LockWaitingCount(), 0);
    // B was the only waiter. Taking ownership empties the queue but leaves the same event in slot
    // 0.
    EXPECT_EQ(g_System.lock.queue[0].event, head);

    std::atomic<uint32_t> cId{0};
    std::thread c([&] {
        cId = OsCurrentThreadId();
        AcquireFrameworkLock();
        ReleaseFrameworkLock();
    });
    ASSERT_TRUE(WaitForQueued(1));
    // The guard is held while the queue slots are read, so the fields are not read in the middle
    // of an update.
    OsEnterSpinLock(&g_System.lock.guard);
    EXPECT_EQ(g_System.lock.queue[0].threadId, cId.load());
    EXPECT_EQ(g_System.lock.queue[0].event, head);
    OsLeaveSpinLock(&g_System.lock.guard);

    bMayRelease = 1;
    b.join();
    c.join();
}

TEST(FrameworkLock, SixtyFourThreadsNeverOwnItTogether) {
    // Each round adds one to counter, so a correct run ends at 64 × 300 = 19200.
    const int threads = 64, rounds = 300;
    std::atomic<int> inside{0}, overlaps{0};
    long long counter = 0;  // guarded by the lock alone
    // The first acquisition creates the lock and must not race; holding it
    // while the workers start also lines them all up in the queue.
    AcquireFrameworkLock();
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t) {
        workers.emplace_back([&, t] {
            for (int i = 0; i < rounds; ++i) {
                AcquireFrameworkLock();
                // Depth is 0, 1 or 2. For example, t = 1 and i = 1 give 2 extra acquisitions, so
                // three releases are needed before another thread can get in.
                int depth = (t + i) % 3;  // some rounds acquire recursively
                for (int d = 0; d < depth; ++d) AcquireFrameworkLock();
                // A nonzero value before the increment means a second thread is inside at the same
                // time.
                if (inside.fetch_add(1) != 0) overlaps.fetch_add(1);
                ++counter;
                inside.fetch_sub(1);
                for (int d = 0; d < depth; ++d) ReleaseFrameworkLock();
                ReleaseFrameworkLock();
            }
        });
    }
    ReleaseFrameworkLock();
    for (std::thread& worker : workers) worker.join();

    EXPECT_EQ(overlaps.load(), 0);
    EXPECT_EQ(counter, static_cast<long long>(threads) * rounds);
    EXPECT_EQ(g_System.lock.locked, 0);
    EXPECT_EQ(g_System.lock.recursionCount, 0);
    EXPECT_EQ(g_System.lock.waitingCount, 0);
}

// With every slot taken, one more thread polls instead of queueing; the
// queued threads still get the lock in their queue order.
TEST(FrameworkLock, FullQueueMakesFurtherThreadsRetryUnqueued) {
    AcquireFrameworkLock();
    OwnershipLog log;
    std::vector<std::thread> queued;
    queued.reserve(FRAMEWORK_LOCK_SLOTS);
    for (int i = 0; i < FRAMEWORK_LOCK_SLOTS; ++i)
        queued.emplace_back([&] { log.TakeTurn(std::to_string(OsCurrentThreadId())); });
    // Every queue slot is now taken by a waiting thread.
    ASSERT_TRUE(WaitForQueued(FRAMEWORK_LOCK_SLOTS));

    std::vector<std::string> queueOrder;
    OsEnterSpinLock(&g_System.lock.guard);
    // The thread ids in slot order are the order the queued threads are expected to be served.
    for (int i = 0; i < FRAMEWORK_LOCK_SLOTS; ++i) queueOrder.push_back(std::to_string(g_System.lock.queue[i].threadId));
    OsLeaveSpinLock(&g_System.lock.guard);

    std::atomic<uint32_t> extraId{0};
    std::thread extra([&] {
        extraId = OsCurrentThreadId();
        log.TakeTurn("extra");
    });
    OsSleep(50);
    // After 50 ms the extra thread has still taken no slot; the waiting count stays at the number
    // of slots.
    EXPECT_EQ(LockWaitingCount(), FRAMEWORK_LOCK_SLOTS);
    OsEnterSpinLock(&g_System.lock.guard);
    for (int i = 0; i < FRAMEWORK_LOCK_SLOTS; ++i) EXPECT_NE(g_System.lock.queue[i].threadId, extraId.load());
    OsLeaveSpinLock(&g_System.lock.guard);

    ReleaseFrameworkLock();
    for (std::thread& thread : queued) thread.join();
    extra.join();

    ASSERT_EQ(log.order.size(), static_cast<size_t>(FRAMEWORK_LOCK_SLOTS) + 1);
    EXPECT_EQ(std::count(log.order.begin(), log.order.end(), "extra"), 1);
    std::vector<std::string> served;
    for (const std::string& name : log.order)
        if (name != "extra") served.push_back(name);
    // Apart from "extra", whose place is not fixed, the turns follow the recorded queue order.
    EXPECT_EQ(served, queueOrder);
}

TEST(FrameworkLock, DestroyClosesEverythingAndTheNextAcquisitionCreatesItAgain) {
    AcquireFrameworkLock();
    ReleaseFrameworkLock();
    ASSERT_EQ(g_System.lock.created, 1);
    // Destroying clears created and every slot's event.
    DestroyFrameworkLock();
    EXPECT_EQ(g_System.lock.created, 0);
    for (int i = 0; i < FRAMEWORK_LOCK_SLOTS; ++i) ASSERT_EQ(g_System.lock.queue[i].event, nullptr);
    // A second destroy runs with nothing created.
    DestroyFrameworkLock();

    OwnershipLog log;
    // The next acquisition creates the lock again, and a waiter queues on it as before.
    AcquireFrameworkLock();
    EXPECT_EQ(g_System.lock.created, 1);
    std::thread b([&] { log.TakeTurn("B"); });
    ASSERT_TRUE(WaitForQueued(1));
    log.order.push_back("A");
    ReleaseFrameworkLock();
    b.join();
    EXPECT_EQ(log.order, (std::vector<std::string>{"A", "B"}));
}

}  // namespace
