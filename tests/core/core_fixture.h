// Shared pieces of the core tests: a temp start directory with an open log,
// and reading the lock's fields under its guard.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <unistd.h>
#include <vector>

#include "framework/core/system_state.h"
#include "framework/diag/log.h"
#include "platform/os/spin_lock.h"
#include "platform/os/sleep.h"
#include "test_support.h"

namespace coretest {

class OpenLogFixture : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_NE(getcwd(g_System.log.startDirectory, sizeof g_System.log.startDirectory), nullptr);
        OpenLog();
    }
    std::vector<std::string> Lines() const { return zt::LogLines(dir_.path() + "/Log.txt"); }

    zt::ScopedTempDir dir_;
};

inline int LockWaitingCount() {
    OsEnterSpinLock(&g_System.lock.guard);
    int count = g_System.lock.waitingCount;
    OsLeaveSpinLock(&g_System.lock.guard);
    return count;
}

// Waits (up to 30 s, so a broken lock fails instead of hanging) until n
// threads are queued.
inline bool WaitForQueued(int n) {
    for (int i = 0; i < 30000; ++i) {
        if (LockWaitingCount() == n) return true;
        OsSleep(1);
    }
    return false;
}

}  // namespace coretest
