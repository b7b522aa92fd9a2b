/*
 * Checks a per-thread message queue behind recorder windows. Posted messages come out oldest first
 * and can be filtered by window, by thread-only messages or by message range. WM_QUIT comes after
 * the window messages and only once. A send from the owning thread runs the procedure at once,
 * while a send from another thread is queued to the owner. The queue has a bound, and queues of
 * finished threads are given back.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "platform/window/message_queue.h"
#include "platform/window/window.h"
#include "platform/window/window_constants.h"
#include "window_recorder.h"

class MessageQueueTest : public ::testing::Test {
protected:
    void SetUp() override {
        RegisterRecorderClass();
        window = CreateRecorderWindow(0, 0, 200, 200);
        ASSERT_NE(window, nullptr);
        other = CreateRecorderWindow(0, 0, 200, 200);
        ASSERT_NE(other, nullptr);
        // Window creation records its own messages; clearing them leaves only what each case
        // produces.
        Recorded().clear();
    }
    OsWindow* window = nullptr;
    OsWindow* other = nullptr;
};

TEST_F(MessageQueueTest, PostedMessagesComeInOrderAndPeekWithoutRemovalLeavesThem) {
    ASSERT_EQ(OsPostMessage(window, WM_USER + 1, 10, 20), 1);
    ASSERT_EQ(OsPostMessage(other, WM_USER + 2, 0, 0), 1);
    OsMessage message;
    // A peek with PM_NOREMOVE leaves the message in place, so the removing peek that follows
    // returns the same one.
    ASSERT_EQ(OsPeekMessage(&message, nullptr, 0, 0, PM_NOREMOVE), 1);
    EXPECT_EQ(message.message, WM_USER + 1u);
    ASSERT_EQ(OsPeekMessage(&message, nullptr, 0, 0, PM_REMOVE), 1);
    EXPECT_EQ(message.window, window);
    EXPECT_EQ(message.message, WM_USER + 1u);
    EXPECT_EQ(message.wParam, 10u);
    EXPECT_EQ(message.lParam, 20);
    // Dispatch returns the procedure's result, and the recorder procedure returns 0.
    EXPECT_EQ(OsDispatchMessage(&message), 0);
    EXPECT_EQ(RecordedIds({WM_USER + 1}), std::vector<uint32_t>{WM_USER + 1});
    ASSERT_EQ(OsPeekMessage(&message, nullptr, 0, 0, PM_REMOVE), 1);
    EXPECT_EQ(message.window, other);
    EXPECT_EQ(OsPeekMessage(&message, nullptr, 0, 0, PM_REMOVE), 0);
}

TEST_F(MessageQueueTest, TheThreeForms) {
    OsPostMessage(window, WM_USER, 0, 0);
    OsPostMessage(other, WM_USER, 1, 0);
    OsPostQuitMessage(7);
    OsMessage message;
    // Only the thread's own messages: WM_QUIT, not the window messages.
    ASSERT_EQ(OsPeekMessage(&message, OS_THREAD_MESSAGES, 0, 0, PM_NOREMOVE), 1);
    EXPECT_EQ(message.message, (uint32_t)WM_QUIT);
    EXPECT_EQ(message.window, nullptr);
    EXPECT_EQ(message.wParam, 7u);
    // One window's messages only.
    ASSERT_EQ(OsPeekMessage(&message, other, 0, 0, PM_REMOVE), 1);
    EXPECT_EQ(message.window, other);
    EXPECT_EQ(OsPeekMessage(&message, other, 0, 0, PM_REMOVE), 0);
    // All: posted messages before WM_QUIT, and WM_QUIT once.
    ASSERT_EQ(OsPeekMessage(&message, nullptr, 0, 0, PM_REMOVE), 1);
    EXPECT_EQ(message.window, window);
    ASSERT_EQ(OsPeekMessage(&message, nullptr, 0, 0, PM_REMOVE), 1);
    EXPECT_EQ(message.message, (uint32_t)WM_QUIT);
    EXPECT_EQ(OsPeekMessage(&message, nullptr, 0, 0, PM_REMOVE), 0);
}

TEST_F(MessageQueueTest, MessageRangeFilter) {
    OsPostMessage(window, WM_USER + 5, 0, 0);
    OsPostMessage(window, WM_KEYDOWN, 0x41, 0);
    OsMessage message;
    // The range is inclusive and selects only WM_KEYDOWN, even though WM_USER + 5 was posted
    // earlier. The skipped message stays queued for the unfiltered peek after it.
    ASSERT_EQ(OsPeekMessage(&message, nullptr, WM_KEYDOWN, WM_KEYUP, PM_REMOVE), 1);
    EXPECT_EQ(message.message, (uint32_t)WM_KEYDOWN);
    EXPECT_EQ(OsPeekMessage(&message, nullptr, WM_KEYDOWN, WM_KEYUP, PM_REMOVE), 0);
    EXPECT_EQ(OsPeekMessage(&message, nullptr, 0, 0, PM_REMOVE), 1);
}

TEST_F(MessageQueueTest, SendCallsTheProcedureAtOnce) {
    // The send returns the procedure's result directly, and nothing is left in the queue
    // afterwards.
    EXPECT_EQ(OsSendMessage(window, WM_USER + 9, 3, 4), 0);
    auto sent = RecordedOf({WM_USER + 9});
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].window, window);
    EXPECT_EQ(sent[0].wParam, 3u);
    OsMessage message;
    EXPECT_EQ(OsPeekMessage(&message, nullptr, 0, 0, PM_REMOVE), 0);
}

TEST_F(MessageQueueTest, OtherThreadsPostIntoTheOwnersQueue) {
    std::atomic<int> seenThere{-1};
    std::thread poster([&] {
        OsPostMessage(window, WM_USER + 3, 0, 0);
        // Sending from another thread queues the message too.
        OsSendMessage(window, WM_USER + 4, 0, 0);
        OsMessage message;
        // The window's messages are not in this thread's queue.
        seenThere = OsPeekMessage(&message, nullptr, 0, 0, PM_REMOVE);
        OsPostQuitMessage(1);
    });
    poster.join();
    EXPECT_EQ(seenThere.load(), 0);
    // Both the post and the cross-thread send arrive through this thread's queue, in the order the
    // other thread issued them.
    EXPECT_EQ(DispatchAll(), 2);
    EXPECT_EQ(RecordedIds({WM_USER + 3, WM_USER + 4}), (std::vector<uint32_t>{WM_USER + 3, WM_USER + 4}));
    // The other thread's WM_QUIT stays with that thread.
    OsMessage message;
    EXPECT_EQ(OsPeekMessage(&message, OS_THREAD_MESSAGES, 0, 0, PM_REMOVE), 0);
}

TEST_F(MessageQueueTest, FullQueueRefusesPosts) {
    int posted = 0;
    while (posted < 100000 && OsPostMessage(window, WM_USER, posted, 0)) ++posted;
    EXPECT_GT(posted, 100);
    EXPECT_LT(posted, 100000);
    OsMessage message;
    ASSERT_EQ(OsPeekMessage(&message, nullptr, 0, 0, PM_REMOVE), 1);
    // The oldest message, wParam 0, comes out first, and removing it frees a slot for one more
    // post.
    EXPECT_EQ(message.wParam, 0u);
    EXPECT_EQ(OsPostMessage(window, WM_USER, 0, 0), 1);
}

TEST_F(MessageQueueTest, ManyThreadsComeAndGo) {
    // Threads that used the window system and ended give their queues back.
    for (int i = 0; i < 100; ++i) {
        // Each worker posts a quit to its own queue and must find it there. A queue left over from
        // an ended thread is not allowed to block this.
        int posted = -1;
        std::thread worker([&] {
            OsPostQuitMessage(0);
            OsMessage message;
            posted = OsPeekMessage(&message, nullptr, 0, 0, PM_REMOVE);
            OsPeekMessage(&message, nullptr, 0, 0, PM_REMOVE);
        });
        worker.join();
        ASSERT_EQ(posted, 1) << i;
    }
}
