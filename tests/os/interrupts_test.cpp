#include <gtest/gtest.h>

#include <csignal>

#include "platform/os/disk_entry.h"
#include "platform/os/interrupts.h"
#include "test_support.h"

namespace {

void RemoveHalfWritten(void) { OsRemoveEntry("half.bin"); }

}  // namespace

// The stop function runs, then the interrupt ends the process as it would
// have; held, the interrupt waits for the release.
TEST(OsInterruptsDeathTest, StopRunsOnceTheHoldIsReleasedThenTheInterruptEnds) {
    zt::ScopedTempDir dir;
    zt::WriteFileBytes("half.bin", "half");
    EXPECT_EXIT(
        {
            OsWatchInterrupts(RemoveHalfWritten);
            OsHoldInterrupts();
            std::raise(SIGINT);
            zt::WriteFileBytes("after-hold.txt", "reached");
            OsReleaseInterrupts();
            zt::WriteFileBytes("after-release.txt", "never");
        },
        testing::KilledBySignal(SIGINT), "");
    EXPECT_FALSE(zt::FileExists("half.bin"));
    EXPECT_TRUE(zt::FileExists("after-hold.txt"));
    EXPECT_FALSE(zt::FileExists("after-release.txt"));
}
