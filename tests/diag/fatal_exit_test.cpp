/*
 * Runs FatalExit and FatalExitFormat in forked children through EXPECT_EXIT and reads the log each
 * one leaves behind, with time prefixes masked to "T:". The cases pin these rules: a line feed
 * always follows the message, and an open line is continued. The registered shutdown, which writes
 * the memory dump, runs only when the framework is starting or started, and the exit code is -1.
 */
#include <gtest/gtest.h>

#include "test_support.h"

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <thread>
#include <unistd.h>
#include <string>

#include "diag_fixture.h"
#include "framework/core/framework_lock.h"
#include "framework/diag/fatal_exit.h"
#include "framework/diag/tracked_memory.h"
#include "framework/lifecycle/lifecycle.h"

using diagtest::LogFixture;

namespace {

// The tail written by the shutdown sequence: an empty line and a memory dump with nothing
// allocated.
const char kDumpTail[] = "T:\r\nT:Alloc memory dump\r\nT:\tTotal size:0(0.000kb)  Alloc num:0\r\nT:\r\n";

struct FatalCase {
    const char* name;
    std::function<void()> prepare;
    std::function<void()> fail;
    std::string expected;
};

}  // namespace

// The exit runs in a forked child; the parent reads the log it left behind.
TEST_F(LogFixture, FatalExitLogsShutsDownAndExitsWithMinusOne) {
    // A message that ends in a line feed still gets another one, hence the empty second line in
    // that case.
    const FatalCase cases[] = {
        {"message and its line feed", [] {}, [] { FatalExit("fatal"); }, "T:fatal\r\n"},
        {"message with its own line feed", [] {}, [] { FatalExit("fatal\n"); }, "T:fatal\r\nT:\r\n"},
        {"continues an open line", [] { WriteLog("step... "); }, [] { FatalExit("failed"); },
         "T:step... failed\r\n"},
        {"formatted", [] {}, [] { FatalExitFormat("%s:%d", "code", 7); }, "T:code:7\r\n"},
        {"shutdown while starting", [] { g_System.starting = 1; }, [] { FatalExit("x"); },
         std::string("T:x\r\n") + kDumpTail},
        {"shutdown when started", [] { g_System.started = 1; }, [] { FatalExit("x"); },
         std::string("T:x\r\n") + kDumpTail},
        {"held lock is destroyed", [] { AcquireFrameworkLock(); g_System.starting = 1; },
         [] { FatalExit("x"); }, std::string("T:x\r\n") + kDumpTail},
    };
    // The shutdown start-up hands to the exit.
    SetFatalExitShutdown(RunShutdownSequence);
    for (const FatalCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Reopened for each case so that the log holds only that case's output.
        OpenLog();
        EXPECT_EXIT(
            {
                g_System.settings.noWindow = 1;
                c.prepare();
                c.fail();
            },
            zt::ExitedWithMinusOne, "");
        EXPECT_EQ(Log(), c.expected);
    }
}

// Ends like the OS exit: no exit handler or static destructor runs, even
// while another thread is busy, and the log is complete.
TEST_F(LogFixture, FatalExitRunsNoExitHandlersWhileOtherThreadsRun) {
    SetFatalExitShutdown(RunShutdownSequence);
    OpenLog();
    EXPECT_EXIT(
        {
            std::atexit([] { zt::WriteFileBytes("exit-handler-ran", "1"); });
            std::thread([] {
                // Keeps a second thread busy for the whole exit.
                for (;;) usleep(1000);
            }).detach();
            static struct Marker {
                ~Marker() { zt::WriteFileBytes("destructor-ran", "1"); }
            } marker;
            (void)marker;
            g_System.settings.noWindow = 1;
            g_System.started = 1;
            FatalExit("fatal");
        },
        zt::ExitedWithMinusOne, "");
    EXPECT_EQ(Log(), std::string("T:fatal\r\n") + kDumpTail);
    // Either file would show that an exit handler or a static destructor ran in the child.
    EXPECT_FALSE(zt::FileExists("exit-handler-ran"));
    EXPECT_FALSE(zt::FileExists("destructor-ran"));
}

TEST_F(LogFixture, FatalExitFormatCutsOverlongText) {
    std::string longText(3000, 'b');
    EXPECT_EXIT(FatalExitFormat("%s", longText.c_str()), zt::ExitedWithMinusOne, "");
    // The 3000 bytes are cut to 1023 before the line feed is added.
    EXPECT_EQ(Log(), "T:" + std::string(1023, 'b') + "\r\n");
}
