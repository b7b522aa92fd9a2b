// The message pump and the window procedure on a started framework.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "framework/core/system_state.h"
#include "framework/window/message_pump.h"
#include "platform/os/clock.h"
#include "platform/os/sleep.h"
#include "platform/window/message_queue.h"
#include "platform/window/system_parameters.h"
#include "platform/window/window.h"
#include "platform/window/window_class.h"
#include "platform/window/window_constants.h"
#include "window_test_support.h"
#include "zavik/zavik.h"

// The three lines each close of the main window logs, in this order. Each must appear exactly
// once.
static const char* const kCloseLines[] = {
    "ウインドウを閉じようとしています",
    "ウインドウが破棄されようとしています",
    "ソフトを終了する準備が整いました",
};

// Turns the pushed display events into messages without pumping (an
// inactive window would hold the pump).
static void TakeDisplayEvents(void) {
    OsMessage message;
    // PM_NOREMOVE leaves any message on the queue for the pump the test calls later.
    OsPeekMessage(&message, nullptr, 0, 0, PM_NOREMOVE);
}

static void ExpectCloseLinesInOrder(const std::vector<std::string>& lines) {
    // The first line may be anywhere, but the other two must follow it directly. An ASSERT here
    // returns only from this helper, not from the calling test.
    int closing = FindLogLine(lines, kCloseLines[0]);
    ASSERT_GE(closing, 0);
    ASSERT_LT(closing + 2, (int)lines.size());
    EXPECT_EQ(lines[closing + 1], kCloseLines[1]);
    EXPECT_EQ(lines[closing + 2], kCloseLines[2]);
    for (const char* line : kCloseLines) EXPECT_EQ(CountLogLines(lines, line), 1) << line;
}

TEST(MessagePump, CloseButtonEndsTheProgramInOrder) {
    zt::ScopedTempDir dir;
    ChangeWindowMode(1);
    ASSERT_EQ(InitLibrary(), 0);
    // A close event from the display runs the whole close. The pump returns -1, quit and
    // windowDestroyed are set, and the window no longer exists.
    PushMainWindowEvent(SDL_WINDOWEVENT_CLOSE);
    EXPECT_EQ(PumpMessages(), -1);
    EXPECT_EQ(g_System.window.quit, 1);
    EXPECT_EQ(g_System.window.windowDestroyed, 1);
    EXPECT_EQ(OsIsWindow(g_System.window.mainWindow), 0);
    // Once quit is set, later pumps keep returning -1.
    EXPECT_EQ(PumpMessages(), -1);
    EXPECT_EQ(EndLibrary(), 0);
    std::vector<std::string> lines = WindowLogLines();
    ExpectCloseLinesInOrder(lines);
    ASSERT_GE(lines.size(), 2u);
    // The log ends with the allocation dump, whose last line must report no allocations left.
    EXPECT_EQ(lines[lines.size() - 2], "Alloc memory dump");
    EXPECT_NE(lines.back().find("Alloc num:0"), std::string::npos) << lines.back();
}

TEST(MessagePump, EndLibraryClosesTheWindowItself) {
    zt::ScopedTempDir dir;
    ChangeWindowMode(1);
    ASSERT_EQ(InitLibrary(), 0);
    OsWindow* window = g_System.window.mainWindow;
    // No close event is sent here, so EndLibrary must run the same three-line close on its own.
    EXPECT_EQ(EndLibrary(), 0);
    EXPECT_EQ(OsIsWindow(window), 0);
    std::vector<std::string> lines = WindowLogLines();
    ExpectCloseLinesInOrder(lines);
    // The window goes before COM ends.
    EXPECT_LT(FindLogLine(lines, kCloseLines[2]), FindLogLine(lines, "ＣＯＭを終了... 完了"));
}

TEST(MessagePump, AtMostFiveMessagesPerCall) {
    StartedFramework framework;
    ASSERT_EQ(framework.initResult, 0);
    OsWindow* window = g_System.window.mainWindow;
    // Posts seven messages with wParam 0 to 6, and each post must succeed.
    for (int i = 0; i < 7; ++i) ASSERT_EQ(OsPostMessage(window, WM_USER, i, 0), 1);
    EXPECT_EQ(PumpMessages(), 0);
    OsMessage message;
    ASSERT_EQ(OsPeekMessage(&message, nullptr, 0, 0, PM_NOREMOVE), 1);
    EXPECT_EQ(message.message, (uint32_t)WM_USER);
    // One pump takes five messages, so wParam 5 is next. The second pump takes the last two and
    // leaves the queue empty.
    EXPECT_EQ(message.wParam, 5u);
    EXPECT_EQ(PumpMessages(), 0);
    EXPECT_EQ(OsPeekMessage(&message, nullptr, 0, 0, PM_NOREMOVE), 0);
}

TEST(MessagePump, QuitMessageEndsWithoutDestroyingTheWindow) {
    StartedFramework framework;
    ASSERT_EQ(framework.initResult, 0);
    OsPostQuitMessage(0);
    EXPECT_EQ(PumpMessages(), -1);
    EXPECT_EQ(g_System.window.quit, 1);
    // A quit message sets quit but destroys nothing, so the window still exists.
    EXPECT_EQ(g_System.window.windowDestroyed, 0);
    EXPECT_EQ(OsIsWindow(g_System.window.mainWindow), 1);
    EXPECT_EQ(PumpMessages(), -1);
}

// The quit message leaves the window standing; the end still closes it the
// usual way, gives the class and its lock back, and a new start works.
TEST(MessagePump, EndLibraryAfterAQuitMessageClosesTheWindowAndStartsAgain) {
    zt::ScopedTempDir dir;
    ChangeWindowMode(1);
    ASSERT_EQ(InitLibrary(), 0);
    OsWindow* window = g_System.window.mainWindow;
    OsPostQuitMessage(0);
    EXPECT_EQ(PumpMessages(), -1);
    ASSERT_EQ(OsIsWindow(window), 1);
    EXPECT_EQ(EndLibrary(), 0);
    EXPECT_EQ(OsIsWindow(window), 0);
    ExpectCloseLinesInOrder(WindowLogLines());
    // The end releases the single-instance lock.
    EXPECT_EQ(g_System.lock.created, 0);
    // No class of this process and no lock left for another instance to find.
    EXPECT_EQ(OsFindWindow("Z123987V", nullptr), nullptr);

    ASSERT_EQ(InitLibrary(), 0);
    EXPECT_EQ(PumpMessages(), 0);
    EXPECT_EQ(EndLibrary(), 0);
    ExpectCloseLinesInOrder(WindowLogLines());
}

TEST(MessagePump, InactiveWindowHoldsTheCallerUntilActiveAgain) {
    StartedFramework framework;
    ASSERT_EQ(framework.initResult, 0);
    // The focus loss makes the main-thread pump block, and another thread restores focus after 300
    // ms.
    PushMainWindowEvent(SDL_WINDOWEVENT_FOCUS_LOST);
    // This is atomic because the other thread writes it while this one is blocked. Reading true
    // afterwards shows the pump waited for the focus event.
    std::atomic<bool> reactivated{false};
    std::thread other([&] {
        OsSleep(300);
        reactivated = true;
        PushMainWindowEvent(SDL_WINDOWEVENT_FOCUS_GAINED);
    });
    EXPECT_EQ(PumpMessages(), 0);
    EXPECT_TRUE(reactivated.load());
    EXPECT_EQ(g_System.window.active, 1);
    other.join();
}

TEST(MessagePump, InactiveWindowReleasesTheCallerWhenClosed) {
    StartedFramework framework;
    ASSERT_EQ(framework.initResult, 0);
    PushMainWindowEvent(SDL_WINDOWEVENT_FOCUS_LOST);
    std::thread other([&] {
        OsSleep(200);
        PushMainWindowEvent(SDL_WINDOWEVENT_CLOSE);
    });
    // A close during the wait releases the pump with -1, while active stays 0.
    EXPECT_EQ(PumpMessages(), -1);
    EXPECT_EQ(g_System.window.active, 0);
    EXPECT_EQ(g_System.window.windowDestroyed, 1);
    other.join();
}

TEST(MessagePump, WaitWhileInactive) {
    StartedFramework framework;
    ASSERT_EQ(framework.initResult, 0);
    WaitWhileInactive();   // active: returns at once
    PushMainWindowEvent(SDL_WINDOWEVENT_FOCUS_LOST);
    // Without applying the focus loss first, active would still be 1 and the wait below would
    // return at once.
    TakeDisplayEvents();
    ASSERT_EQ(g_System.window.active, 0);
    std::atomic<bool> reactivated{false};
    std::thread other([&] {
        OsSleep(200);
        reactivated = true;
        PushMainWindowEvent(SDL_WINDOWEVENT_FOCUS_GAINED);
    });
    WaitWhileInactive();
    EXPECT_TRUE(reactivated.load());
    EXPECT_EQ(g_System.window.active, 1);
    other.join();
}

TEST(MessagePump, WaitMillisecondsEndsWhenTheWindowCloses) {
    StartedFramework framework;
    ASSERT_EQ(framework.initResult, 0);
    std::thread other([&] {
        OsSleep(50);
        PushMainWindowEvent(SDL_WINDOWEVENT_CLOSE);
    });
    // The waits are long so that a busy machine cannot pass for an early end.
    uint32_t start = OsMultimediaTime();
    EXPECT_EQ(WaitMilliseconds(10000), 0);
    uint32_t waited = OsMultimediaTime() - start;
    other.join();
    EXPECT_EQ(g_System.window.quit, 1);
    // The close set quit, so the wait ended before the full 10 s, yet WaitMilliseconds still
    // returned 0.
    EXPECT_LT(waited, 10000u);
    // After the close a wait returns at once, and so does WaitWhileInactive.
    start = OsMultimediaTime();
    EXPECT_EQ(WaitMilliseconds(10000), 0);
    EXPECT_LT(OsMultimediaTime() - start, 10000u);
    // This must return at once, although the window is closed and no focus event will come.
    WaitWhileInactive();
}

TEST(MessagePump, OtherThreadsMakeOnePass) {
    StartedFramework framework;
    ASSERT_EQ(framework.initResult, 0);
    PushMainWindowEvent(SDL_WINDOWEVENT_FOCUS_LOST);
    TakeDisplayEvents();
    ASSERT_EQ(g_System.window.active, 0);
    // The two pump results seen in these tests are 0 and -1, so -2 remains only if the thread
    // never stored a result.
    int result = -2;
    // Inactive, but on another thread the pump does not wait for activation.
    std::thread other([&] { result = PumpMessages(); });
    other.join();
    EXPECT_EQ(result, 0);
    // Focus is restored so that the main-thread pump returns instead of blocking.
    PushMainWindowEvent(SDL_WINDOWEVENT_FOCUS_GAINED);
    EXPECT_EQ(PumpMessages(), 0);
}

TEST(MessagePump, ScreenSaverRequestsAreRefused) {
    StartedFramework framework;
    ASSERT_EQ(framework.initResult, 0);
    OsWindow* window = g_System.window.mainWindow;
    // Both system commands get 1 from the window and the window survives, while the screen saver
    // setting stays off.
    EXPECT_EQ(OsSendMessage(window, WM_SYSCOMMAND, SC_SCREENSAVE, 0), 1);
    EXPECT_EQ(OsSendMessage(window, WM_SYSCOMMAND, SC_MONITORPOWER, 2), 1);
    EXPECT_EQ(OsIsWindow(window), 1);
    int active = -1;
    OsSystemParametersInfo(SPI_GETSCREENSAVEACTIVE, 0, &active, 0);
    EXPECT_EQ(active, 0);
}

TEST(MessagePump, PumpWithoutWindow) {
    // No framework is started here. With no window the pump returns 0 and WaitWhileInactive
    // returns, and setting quit alone makes the pump return -1.
    EXPECT_EQ(PumpMessages(), 0);
    WaitWhileInactive();
    g_System.window.quit = 1;
    EXPECT_EQ(PumpMessages(), -1);
}
