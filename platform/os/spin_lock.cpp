#include "platform/os/spin_lock.h"

#include <sched.h>

enum { SPINS_BEFORE_YIELD = 64 };

void OsEnterSpinLock(OsSpinLock* lock) {
    while (__atomic_exchange_n(&lock->taken, 1, __ATOMIC_ACQUIRE) != 0) {
        // Wait on plain reads, so the cache line is not fought over, and
        // give the processor away when the holder does not come back soon
        // (it may be waiting for this very processor).
        for (int spins = 0; __atomic_load_n(&lock->taken, __ATOMIC_RELAXED) != 0; ++spins) {
            if (spins < SPINS_BEFORE_YIELD) __builtin_ia32_pause();
            else sched_yield();
        }
    }
}

void OsLeaveSpinLock(OsSpinLock* lock) { __atomic_store_n(&lock->taken, 0, __ATOMIC_RELEASE); }
