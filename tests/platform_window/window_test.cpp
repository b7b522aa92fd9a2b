/*
 * Tests the window layer through recorder windows, checking geometry and the messages each call
 * sends. The fixture creates a hidden window with window rectangle (100, 50, 650, 509) and caption
 * style 0x80CA0000 / 0x300. That frame takes 5 pixels on the left, right and bottom and 24 on top,
 * which leaves a 640 x 480 client area at screen (105, 74). Most tests clear Recorded() before the
 * call under test and compare the filtered ids with a Windows-like sequence. The tests without the
 * fixture check rejected handles and the size limit of the window table.
 */
#include <gtest/gtest.h>

#include "platform/window/message_queue.h"
#include "platform/window/window.h"
#include "platform/window/window_activation.h"
#include "platform/window/window_class.h"
#include "platform/window/window_constants.h"
#include "platform/window/window_geometry.h"
#include "platform/window/window_show.h"
#include "platform/window/window_style.h"
#include "window_recorder.h"

class WindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        RegisterRecorderClass();
        window = CreateRecorderWindow(100, 50, 650, 509);
        ASSERT_NE(window, nullptr);
    }
    OsWindow* window = nullptr;
};

TEST_F(WindowTest, RectanglesAreInScreenCoordinates) {
    OsRect rect, client;
    ASSERT_EQ(OsGetWindowRect(window, &rect), 1);
    EXPECT_EQ(rect.left, 100);
    EXPECT_EQ(rect.top, 50);
    EXPECT_EQ(rect.right, 750);
    EXPECT_EQ(rect.bottom, 559);
    ASSERT_EQ(OsGetClientRect(window, &client), 1);
    EXPECT_EQ(client.left, 0);
    EXPECT_EQ(client.top, 0);
    EXPECT_EQ(client.right, 640);
    EXPECT_EQ(client.bottom, 480);
    OsPoint corner = {0, 0};
    ASSERT_EQ(OsClientToScreen(window, &corner), 1);
    // 100 + 5 pixels of left frame is 105, and 50 + 24 pixels of frame and caption is 74.
    EXPECT_EQ(corner.x, 105);
    EXPECT_EQ(corner.y, 74);
    ASSERT_EQ(OsScreenToClient(window, &corner), 1);
    EXPECT_EQ(corner.x, 0);
    EXPECT_EQ(corner.y, 0);
}

TEST_F(WindowTest, CreationSendsCreateAndStaysHidden) {
    // A hidden window gets no move, size or activation messages at creation; those wait for the
    // first show.
    EXPECT_EQ(RecordedIds({WM_CREATE, WM_MOVE, WM_SIZE, WM_ACTIVATE}), std::vector<uint32_t>{WM_CREATE});
    EXPECT_EQ(OsIsWindowVisible(window), 0);
    EXPECT_EQ(OsGetActiveWindow(), nullptr);
}

TEST_F(WindowTest, FirstShowSendsMoveSizeAndActivation) {
    Recorded().clear();
    // OsShowWindow returns the window's earlier visibility, so it gives 0 here and 1 on the second
    // show.
    EXPECT_EQ(OsShowWindow(window, SW_SHOW), 0);
    EXPECT_EQ(RecordedIds({WM_MOVE, WM_SIZE, WM_ACTIVATEAPP, WM_ACTIVATE}),
              (std::vector<uint32_t>{WM_MOVE, WM_SIZE, WM_ACTIVATEAPP, WM_ACTIVATE}));
    auto move = RecordedOf({WM_MOVE});
    // WM_MOVE carries the client area's screen origin, not the window rectangle's corner.
    EXPECT_EQ(move[0].lParam, OsMakeLParam(105, 74));
    auto size = RecordedOf({WM_SIZE});
    EXPECT_EQ(size[0].wParam, (OsWParam)SIZE_RESTORED);
    EXPECT_EQ(size[0].lParam, OsMakeLParam(640, 480));
    EXPECT_EQ(RecordedOf({WM_ACTIVATEAPP})[0].wParam, 1u);
    EXPECT_EQ(RecordedOf({WM_ACTIVATE})[0].wParam, (OsWParam)WA_ACTIVE);
    EXPECT_EQ(OsIsWindowVisible(window), 1);
    EXPECT_EQ(OsGetActiveWindow(), window);
    EXPECT_NE(OsGetWindowLong(window, GWL_STYLE) & WS_VISIBLE, 0u);

    // A second show changes nothing.
    Recorded().clear();
    EXPECT_EQ(OsShowWindow(window, SW_SHOW), 1);
    EXPECT_TRUE(RecordedOf({WM_MOVE, WM_SIZE, WM_ACTIVATE, WM_ACTIVATEAPP}).empty());
}

TEST_F(WindowTest, MovingAndSizingSendOnlyWhatChanged) {
    OsShowWindow(window, SW_SHOW);
    struct Step {
        int x, y, width, height;
        std::vector<uint32_t> expected;
    } steps[] = {
        {200, 60, 650, 509, {WM_MOVE}},
        {200, 60, 700, 509, {WM_SIZE}},
        {10, 10, 100, 100, {WM_MOVE, WM_SIZE}},
        {10, 10, 100, 100, {}},
    };
    // Each step is compared against the state the previous step left; the repeated last step
    // changes nothing and so sends nothing.
    for (const Step& step : steps) {
        Recorded().clear();
        ASSERT_EQ(OsMoveWindow(window, step.x, step.y, step.width, step.height, 1), 1);
        EXPECT_EQ(RecordedIds({WM_MOVE, WM_SIZE}), step.expected) << step.x << "," << step.width;
    }
    // 100 x 100 window: client 90 x 71 at (15, 34).
    auto size = RecordedOf({WM_SIZE});
    OsRect client;
    OsGetClientRect(window, &client);
    // 100 - 10 is 90 wide and 100 - 29 is 71 high.
    EXPECT_EQ(client.right, 90);
    EXPECT_EQ(client.bottom, 71);

    Recorded().clear();
    // A change of z-order alone sends no move or size but sets WS_EX_TOPMOST in the extended
    // style.
    OsSetWindowPos(window, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOREDRAW);
    EXPECT_TRUE(RecordedOf({WM_MOVE, WM_SIZE}).empty());
    EXPECT_NE(OsGetWindowLong(window, GWL_EXSTYLE) & WS_EX_TOPMOST, 0u);
    OsSetWindowPos(window, HWND_NOTOPMOST, 5, 6, 0, 0, SWP_NOSIZE);
    EXPECT_EQ(OsGetWindowLong(window, GWL_EXSTYLE) & WS_EX_TOPMOST, 0u);
    OsRect rect;
    OsGetWindowRect(window, &rect);
    EXPECT_EQ(rect.left, 5);
    EXPECT_EQ(rect.top, 6);
    EXPECT_EQ(rect.right, 105);
    // Moving the window to (5, 6) puts its client origin at 5 + 5 = 10 and 6 + 24 = 30.
    EXPECT_EQ(RecordedOf({WM_MOVE}).back().lParam, OsMakeLParam(10, 30));
}

TEST_F(WindowTest, StyleChangeKeepsTheWindowRectangle) {
    OsShowWindow(window, SW_SHOW);
    // Without WS_VISIBLE the window is hidden, as on Windows.
    EXPECT_EQ(OsSetWindowLong(window, GWL_STYLE, 0x80080000u), 0x80CA0000u | WS_VISIBLE);
    EXPECT_EQ(OsIsWindowVisible(window), 0);
    // With no border bits left in either style, the window rectangle stays as it is and the client
    // area grows to the whole 650 x 509.
    OsSetWindowLong(window, GWL_EXSTYLE, 0);
    OsRect rect, client;
    OsGetWindowRect(window, &rect);
    OsGetClientRect(window, &client);
    EXPECT_EQ(rect.left, 100);
    EXPECT_EQ(rect.right, 750);
    EXPECT_EQ(client.right, 650);
    EXPECT_EQ(client.bottom, 509);
    OsSetWindowLong(window, GWL_STYLE, 0x80080000u | WS_VISIBLE);
    EXPECT_EQ(OsIsWindowVisible(window), 1);
    EXPECT_EQ(OsGetWindowLong(window, 0), 0u);
}

TEST_F(WindowTest, MinimizeAndRestore) {
    OsShowWindow(window, SW_SHOW);
    Recorded().clear();
    OsShowWindow(window, SW_MINIMIZE);
    EXPECT_EQ(OsIsIconic(window), 1);
    // Minimizing hands the activation away.
    EXPECT_EQ(RecordedIds({WM_SIZE, WM_ACTIVATE, WM_ACTIVATEAPP}),
              (std::vector<uint32_t>{WM_SIZE, WM_ACTIVATE, WM_ACTIVATEAPP}));
    EXPECT_EQ(RecordedOf({WM_SIZE})[0].wParam, (OsWParam)SIZE_MINIMIZED);
    // When minimizing deactivates the window, the wParam carries WA_INACTIVE in its low word and 1
    // in its high word.
    EXPECT_EQ(RecordedOf({WM_ACTIVATE})[0].wParam, (OsWParam)(WA_INACTIVE | 0x10000));
    EXPECT_EQ(OsGetActiveWindow(), nullptr);
    Recorded().clear();
    // Restoring sends WM_SIZE again with the 640 x 480 client size and makes the window active
    // again.
    OsShowWindow(window, SW_RESTORE);
    EXPECT_EQ(OsIsIconic(window), 0);
    auto size = RecordedOf({WM_SIZE});
    ASSERT_FALSE(size.empty());
    EXPECT_EQ(size[0].wParam, (OsWParam)SIZE_RESTORED);
    EXPECT_EQ(size[0].lParam, OsMakeLParam(640, 480));
    EXPECT_EQ(OsGetActiveWindow(), window);
}

TEST_F(WindowTest, DestroySendsDestroyAndDropsQueuedMessages) {
    // The message is posted before the destroy so the test can check that destroying the window
    // removes it from the queue.
    OsPostMessage(window, WM_USER, 1, 2);
    Recorded().clear();
    EXPECT_EQ(OsDestroyWindow(window), 1);
    EXPECT_EQ(RecordedIds({WM_DESTROY}), std::vector<uint32_t>{WM_DESTROY});
    EXPECT_EQ(OsIsWindow(window), 0);
    EXPECT_EQ(DispatchAll(), 0);
    // Once the window is destroyed, its handle is invalid: a second destroy, a post and a
    // rectangle query all fail.
    EXPECT_EQ(OsDestroyWindow(window), 0);
    EXPECT_EQ(OsPostMessage(window, WM_USER, 0, 0), 0);
    OsRect rect;
    EXPECT_EQ(OsGetWindowRect(window, &rect), 0);
    // The class can go once its windows are gone.
    EXPECT_EQ(OsUnregisterClass("RecorderClass", nullptr), 1);
}

TEST_F(WindowTest, ActivationMovesBetweenWindows) {
    OsWindow* second = CreateRecorderWindow(0, 0, 100, 100);
    ASSERT_NE(second, nullptr);
    OsShowWindow(window, SW_SHOW);
    // SW_SHOWNA shows the second window without activating it, so the first window stays active.
    OsShowWindow(second, SW_SHOWNA);
    EXPECT_EQ(OsGetActiveWindow(), window);
    Recorded().clear();
    // OsSetActiveWindow returns the window that was active before the call.
    EXPECT_EQ(OsSetActiveWindow(second), window);
    // Within the program: no WM_ACTIVATEAPP, the old window hears first.
    auto activations = RecordedOf({WM_ACTIVATE, WM_ACTIVATEAPP});
    ASSERT_EQ(activations.size(), 2u);
    EXPECT_EQ(activations[0].window, window);
    EXPECT_EQ(activations[0].wParam, (OsWParam)WA_INACTIVE);
    EXPECT_EQ(activations[1].window, second);
    EXPECT_EQ(activations[1].wParam, (OsWParam)WA_ACTIVE);
    EXPECT_EQ(OsGetForegroundWindow(), second);
}

TEST(Window, BadCalls) {
    EXPECT_EQ(OsCreateWindowEx(0, "NoSuchClass", "x", 0, 0, 0, 10, 10, nullptr), nullptr);
    // The address of a function is never a window, so the calls must reject it rather than use it.
    OsWindow* bogus = reinterpret_cast<OsWindow*>(&Recorded);
    EXPECT_EQ(OsIsWindow(bogus), 0);
    EXPECT_EQ(OsShowWindow(bogus, SW_SHOW), 0);
    EXPECT_EQ(OsMoveWindow(nullptr, 0, 0, 1, 1, 1), 0);
    EXPECT_EQ(OsSetWindowPos(bogus, nullptr, 0, 0, 1, 1, 0), 0);
    EXPECT_EQ(OsDestroyWindow(nullptr), 0);
}

TEST(Window, WindowTableRunsFull) {
    RegisterRecorderClass();
    int made = 0;
    while (made < 100 && CreateRecorderWindow(0, 0, 50, 50) != nullptr) ++made;
    EXPECT_GT(made, 1);
    EXPECT_LT(made, 100);
}
