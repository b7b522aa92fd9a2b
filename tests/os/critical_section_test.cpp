/*
 * Checks the OS critical section on real threads: the owner may enter twice without blocking,
 * another thread stays out until the owner has left both levels, and four threads counting under
 * the section lose no increment. Shared carries the section and the results between the test body
 * and the thread functions.
 */
#include <gtest/gtest.h>

#include <atomic>

#include "platform/os/critical_section.h"
#include "platform/os/sleep.h"
#include "platform/os/thread.h"

namespace {

// Passed to each thread as its void* argument; entered is atomic because the test thread reads it
// while another thread writes it, while counter is guarded by the section alone.
struct Shared {
    OsCriticalSection* section;
    std::atomic<int> entered{0};
    long counter = 0;
};

unsigned int EnterOnce(void* raw) {
    Shared* shared = static_cast<Shared*>(raw);
    OsEnterCriticalSection(shared->section);
    shared->entered = 1;
    OsLeaveCriticalSection(shared->section);
    return 0;
}

unsigned int CountUp(void* raw) {
    Shared* shared = static_cast<Shared*>(raw);
    for (int i = 0; i < 100000; ++i) {
        OsEnterCriticalSection(shared->section);
        // Each loop enters twice and leaves twice, so re-entry is exercised while other threads
        // contend for the section.
        OsEnterCriticalSection(shared->section);
        // Read and write are two separate steps, so any overlap between threads would lose
        // increments and show in the total.
        long value = shared->counter;
        shared->counter = value + 1;
        OsLeaveCriticalSection(shared->section);
        OsLeaveCriticalSection(shared->section);
    }
    return 0;
}

}  // namespace

TEST(OsCriticalSection, OwnerReentersAndOthersWaitForTheLastLeave) {
    Shared shared;
    shared.section = OsCreateCriticalSection();
    ASSERT_NE(shared.section, nullptr);
    OsEnterCriticalSection(shared.section);
    OsEnterCriticalSection(shared.section);  // must not deadlock
    OsThread* other = OsCreateThread(EnterOnce, &shared);
    // The 30 ms sleep gives the other thread time to try to enter; entered still 0 shows it is
    // blocked.
    OsSleep(30);
    EXPECT_EQ(shared.entered.load(), 0);
    OsLeaveCriticalSection(shared.section);
    OsSleep(30);
    EXPECT_EQ(shared.entered.load(), 0) << "entered while the owner still held one level";
    OsLeaveCriticalSection(shared.section);
    OsJoinThread(other);
    EXPECT_EQ(shared.entered.load(), 1);
    OsDeleteCriticalSection(shared.section);
    // A null section is passed once to show that deleting it does not fail the test.
    OsDeleteCriticalSection(nullptr);
}

TEST(OsCriticalSection, ExcludesOtherThreads) {
    Shared shared;
    shared.section = OsCreateCriticalSection();
    OsThread* threads[4];
    for (OsThread*& t : threads) t = OsCreateThread(CountUp, &shared);
    for (OsThread* t : threads) OsJoinThread(t);
    // Four threads of 100000 increments each make 400000.
    EXPECT_EQ(shared.counter, 400000);
    OsDeleteCriticalSection(shared.section);
}
