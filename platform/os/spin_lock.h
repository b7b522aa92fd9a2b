// A lock for data held only for a few instructions: taking it is one atomic
// exchange and giving it back a plain store, so an uncontended pass costs
// half of what a sleeping lock does. A thread that finds it taken spins
// briefly, then yields its time slice until the lock is free. Plain data:
// a zeroed OsSpinLock is free.
#pragma once

struct OsSpinLock {
    int taken;
};

void OsEnterSpinLock(OsSpinLock* lock);
void OsLeaveSpinLock(OsSpinLock* lock);
