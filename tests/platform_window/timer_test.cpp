/*
 * Checks window timers against the clock. A timer set on a window returns its id and fires
 * WM_TIMER for that window no sooner than its period. It keeps repeating until it is killed or its
 * window is destroyed. A due timer waits behind posted messages and stays due while it is only
 * peeked with PM_NOREMOVE. Its next period counts from when it is removed.
 */
#include <gtest/gtest.h>

#include "platform/os/clock.h"
#include "platform/os/sleep.h"
#include "platform/window/message_queue.h"
#include "platform/window/window.h"
#include "platform/window/window_constants.h"
#include "platform/window/window_timer.h"
#include "window_recorder.h"

class TimerTest : public ::testing::Test {
protected:
    void SetUp() override {
        RegisterRecorderClass();
        window = CreateRecorderWindow(0, 0, 200, 200);
        ASSERT_NE(window, nullptr);
    }
    // The next WM_TIMER, waiting up to two seconds.
    bool NextTimer(OsMessage* message) {
        uint32_t start = OsMultimediaTime();
        // Unsigned subtraction still gives the elapsed time if the clock wraps. Any other messages
        // met on the way are removed and skipped.
        while (OsMultimediaTime() - start < 2000) {
            if (OsPeekMessage(message, nullptr, 0, 0, PM_REMOVE) && message->message == WM_TIMER) return true;
            OsSleep(1);
        }
        return false;
    }
    OsWindow* window = nullptr;
};

TEST_F(TimerTest, FiresAfterItsPeriodWithItsId) {
    uint32_t start = OsMultimediaTime();
    // The id given is the id returned, here 0x7FFF.
    ASSERT_EQ(OsSetTimer(window, 0x7FFF, 32), 0x7FFFu);
    OsMessage message;
    ASSERT_TRUE(NextTimer(&message));
    // At least the 32 ms period has passed before the first firing.
    EXPECT_GE(OsMultimediaTime() - start, 32u);
    EXPECT_EQ(message.window, window);
    EXPECT_EQ(message.wParam, 0x7FFFu);
    // It repeats.
    ASSERT_TRUE(NextTimer(&message));
    EXPECT_EQ(message.wParam, 0x7FFFu);
}

TEST_F(TimerTest, PostedMessagesGoFirstAndPeekingLeavesItDue) {
    const uint32_t period = 50;
    OsSetTimer(window, 1, period);
    OsMessage message;
    // Due once a peek that leaves it in the queue sees it.
    uint32_t start = OsMultimediaTime();
    while (!OsPeekMessage(&message, nullptr, 0, 0, PM_NOREMOVE) && OsMultimediaTime() - start < 2000) OsSleep(1);
    // The loop peeked with PM_NOREMOVE, so the timer seen here is still in the queue.
    ASSERT_EQ(message.message, (uint32_t)WM_TIMER);
    OsPostMessage(window, WM_USER, 0, 0);
    ASSERT_EQ(OsPeekMessage(&message, nullptr, 0, 0, PM_REMOVE), 1);
    // A message posted after the timer fell due is still returned before it.
    EXPECT_EQ(message.message, (uint32_t)WM_USER);
    ASSERT_EQ(OsPeekMessage(&message, nullptr, 0, 0, PM_NOREMOVE), 1);
    // Peeking without removing leaves the timer due.
    EXPECT_EQ(message.message, (uint32_t)WM_TIMER);
    uint32_t removed = OsMultimediaTime();
    ASSERT_EQ(OsPeekMessage(&message, nullptr, 0, 0, PM_REMOVE), 1);
    EXPECT_EQ(message.message, (uint32_t)WM_TIMER);
    // Removed: the next one is a period away, however slowly this runs.
    ASSERT_TRUE(NextTimer(&message));
    // Removing the WM_TIMER restarts its period, so the next one comes no sooner than 50 ms after
    // removal.
    EXPECT_GE(OsMultimediaTime() - removed, period);
}

TEST_F(TimerTest, KilledAndDestroyedTimersStop) {
    OsSetTimer(window, 5, 10);
    // Killing returns 1 for a live timer and 0 for one already killed.
    EXPECT_EQ(OsKillTimer(window, 5), 1);
    EXPECT_EQ(OsKillTimer(window, 5), 0);
    OsSetTimer(window, 6, 10);
    OsDestroyWindow(window);
    OsSleep(30);
    OsMessage message;
    // 30 ms covers three periods of timer 6, yet nothing is queued because destroying its window
    // stopped it.
    EXPECT_EQ(OsPeekMessage(&message, nullptr, 0, 0, PM_REMOVE), 0);
    // A destroyed window cannot get a new timer.
    EXPECT_EQ(OsSetTimer(window, 7, 10), 0u);
}
