#include "framework/core/framework_lock.h"

#include "framework/core/system_state.h"
#include "platform/os/spin_lock.h"
#include "platform/os/event.h"
#include "platform/os/sleep.h"
#include "platform/os/thread.h"

// Every slot owns one event for the life of the lock, so queueing a thread
// never allocates. Creation is not guarded: the first acquisition happens on
// the application thread before any other thread calls the framework.
static void CreateFrameworkLock(FrameworkLock* lock) {
    lock->created = 1;
    for (int i = 0; i < FRAMEWORK_LOCK_SLOTS; ++i) {
        lock->queue[i].threadId = 0;
        lock->queue[i].event = OsCreateEvent(0);
    }
    lock->waitingCount = 0;
    lock->guard.taken = 0;
}

// Removes the head of the queue. The head's event moves to the slot that
// becomes free, so every slot still owns exactly one event.
static void DequeueHead(FrameworkLock* lock) {
    if (lock->waitingCount > 1) {
        OsEvent* kept = lock->queue[0].event;
        for (int i = 1; i < lock->waitingCount; ++i) lock->queue[i - 1] = lock->queue[i];
        lock->queue[lock->waitingCount - 1].threadId = 0;
        lock->queue[lock->waitingCount - 1].event = kept;
    }
    --lock->waitingCount;
}

void AcquireFrameworkLock(void) {
    FrameworkLock* lock = &g_System.lock;
    if (!lock->created) CreateFrameworkLock(lock);
    uint32_t me = OsCurrentThreadId();

    for (;;) {
        OsEnterSpinLock(&lock->guard);
        int take;
        if (lock->locked) {
            take = lock->owner == me;
        } else if (lock->waitingCount == 0) {
            take = 1;
        } else if (lock->queue[0].threadId == me) {
            DequeueHead(lock);
            take = 1;
        } else {
            // A free lock with waiters belongs to the head of the queue.
            take = 0;
        }

        if (take) {
            ++lock->recursionCount;
            lock->locked = 1;
            lock->owner = me;
            OsLeaveSpinLock(&lock->guard);
            return;
        }

        if (lock->waitingCount == FRAMEWORK_LOCK_SLOTS) {
            // No slot left: poll until one frees up, without queueing.
            OsLeaveSpinLock(&lock->guard);
            OsSleep(1);
            continue;
        }

        LockWaiterSlot* slot = &lock->queue[lock->waitingCount];
        slot->threadId = me;
        OsEvent* event = slot->event;
        ++lock->waitingCount;
        OsLeaveSpinLock(&lock->guard);
        OsWaitEvent(event, OS_WAIT_INFINITE);
        OsResetEvent(event);
    }
}

void ReleaseFrameworkLock(void) {
    FrameworkLock* lock = &g_System.lock;
    OsEvent* wake = nullptr;

    OsEnterSpinLock(&lock->guard);
    if (lock->recursionCount == 1) {
        lock->locked = 0;
        lock->owner = 0xFFFFFFFFu;
        // The head cannot leave the queue before it is woken, so its event
        // is still the right one after the guard is left.
        if (lock->waitingCount > 0) wake = lock->queue[0].event;
    }
    --lock->recursionCount;
    OsLeaveSpinLock(&lock->guard);

    if (wake) {
        // Only wake the head; it takes the lock itself when it re-enters the
        // guard, which no other thread can do first.
        OsSetEvent(wake);
        OsSleep(0);
    }
}

void DestroyFrameworkLock(void) {
    FrameworkLock* lock = &g_System.lock;
    if (!lock->created) return;
    lock->created = 0;
    for (int i = 0; i < FRAMEWORK_LOCK_SLOTS; ++i) {
        if (lock->queue[i].event) {
            OsCloseEvent(lock->queue[i].event);
            lock->queue[i].event = nullptr;
        }
    }
}
