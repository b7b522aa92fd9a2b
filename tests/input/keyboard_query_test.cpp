// IsKeyDown and RefreshKeyboardState with display key events pushed at the
// main window: the DirectInput path, the path through the keyboard state
// (systems from Vista on), refreshes per millisecond tick, the restart after
// EndInput, and the pause while the window is inactive.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "framework/core/system_state.h"
#include "framework/input/input_devices.h"
#include "input_test_support.h"
#include "platform/input/direct_input.h"
#include "platform/input/input_test_hooks.h"
#include "platform/os/clock.h"
#include "platform/os/event.h"
#include "platform/os/sleep.h"
#include "platform/window/message_queue.h"
#include "platform/window/window_constants.h"
#include "zavik/zavik.h"

namespace {

using KeyQuery = RunningInputTest;

TEST_F(KeyQuery, EscapeHeldAndReleasedThroughDirectInput) {
    ASSERT_NE(g_Input.keyboard, nullptr);
    EXPECT_EQ(IsKeyDown(ZV_KEY_ESCAPE), 0);
    PushKey(SDL_SCANCODE_ESCAPE, true);
    EXPECT_EQ(KeyDownSoon(0x01, 1), 1);
    EXPECT_EQ(IsKeyDown(ZV_KEY_P), 0);
    PushKey(SDL_SCANCODE_ESCAPE, false);
    EXPECT_EQ(KeyDownSoon(0x01, 0), 0);
    PushKey(SDL_SCANCODE_P, true);
    EXPECT_EQ(KeyDownSoon(0x19, 1), 1);
    // Codes outside the table read as up.
    EXPECT_EQ(IsKeyDown(-1), 0);
    EXPECT_EQ(IsKeyDown(256), 0);
}

TEST_F(KeyQuery, OneRefreshPerTickUnlessTheKeyboardSignals) {
    // Two refreshes in one tick: the second leaves the table as it is.
    int sameTick = 0;
    for (int i = 0; i < 100 && !sameTick; ++i) {
        uint32_t now = OsMultimediaTime();
        g_Input.lastRefreshTime = now;
        OsResetEvent(g_Input.keyboardEvent);
        g_Input.keyStates[0x30] = 0x80;
        int refreshed = RefreshKeyboardState();
        if (OsMultimediaTime() != now) continue;
        sameTick = 1;
        EXPECT_EQ(refreshed, 0);
        EXPECT_EQ(g_Input.keyStates[0x30], 0x80);
    }
    EXPECT_TRUE(sameTick);
    // A signalled keyboard refreshes within the tick and is reset.
    g_Input.lastRefreshTime = OsMultimediaTime();
    OsSetEvent(g_Input.keyboardEvent);
    EXPECT_EQ(RefreshKeyboardState(), 1);
    EXPECT_EQ(g_Input.keyStates[0x30], 0);
    EXPECT_EQ(OsWaitEvent(g_Input.keyboardEvent, 0), OS_WAIT_TIMEOUT);
}

TEST_F(KeyQuery, RightShiftComesFromTheSystemState) {
    // Pressed and released once: up for DirectInput, toggled for the system.
    PushKey(SDL_SCANCODE_RSHIFT, true);
    PushKey(SDL_SCANCODE_RSHIFT, false);
    PushKey(SDL_SCANCODE_LSHIFT, true);
    PushKey(SDL_SCANCODE_LSHIFT, false);
    EXPECT_EQ(KeyDownSoon(0x36, 0), 0);
    OsSleep(2);
    RefreshKeyboardState();
    EXPECT_EQ(g_Input.keyStates[0x36], 0x01);
    EXPECT_EQ(g_Input.keyStates[0x2A], 0x00);   // left Shift: as DirectInput reads it
}

TEST_F(KeyQuery, FromVistaOnTheKeyboardStateIsReadThroughTheTable) {
    g_System.report.osCode = 0x108;
    PushKey(SDL_SCANCODE_KP_ENTER, true);
    PushKey(SDL_SCANCODE_NUMLOCKCLEAR, true);
    EXPECT_EQ(KeyDownSoon(0x9C, 1), 1);
    // Both Return rows read the one virtual key.
    EXPECT_EQ(IsKeyDown(ZV_KEY_RETURN), 1);
    // No row produces Num Lock.
    EXPECT_EQ(IsKeyDown(ZV_KEY_NUM_LOCK), 0);
    PushKey(SDL_SCANCODE_KP_ENTER, false);
    EXPECT_EQ(KeyDownSoon(0x1C, 0), 0);
    EXPECT_EQ(IsKeyDown(ZV_KEY_PAD_ENTER), 0);
    // Whole bytes of the keyboard state: the toggle bit stays.
    EXPECT_EQ(g_Input.keyStates[0x1C], 0x01);
    PushKey(SDL_SCANCODE_P, true);
    EXPECT_EQ(KeyDownSoon(0x19, 1), 1);
    EXPECT_EQ(g_Input.keyStates[0x19], 0x81);
}

TEST_F(KeyQuery, FirstQueryAfterEndInputStartsInputAndReadsNothing) {
    PushKey(SDL_SCANCODE_ESCAPE, true);
    EXPECT_EQ(KeyDownSoon(0x01, 1), 1);
    EndInput();
    EXPECT_EQ(IsKeyDown(ZV_KEY_ESCAPE), 0);   // InitInput's result
    EXPECT_NE(g_Input.keyboard, nullptr);
    EXPECT_EQ(KeyDownSoon(0x01, 1), 1);

    // A start that fails hands its -1 to the query.
    EndInput();
    OsInputRefuse(OS_INPUT_SET_EVENT_NOTIFICATION, OS_INPUT_TARGET_KEYBOARD, -1, 0, 1, DIERR_GENERIC);
    EXPECT_EQ(IsKeyDown(ZV_KEY_ESCAPE), -1);

    // Once the framework has posted its close, stopped input stays stopped.
    EndInput();
    g_System.window.closePosted = 1;
    EXPECT_EQ(IsKeyDown(ZV_KEY_ESCAPE), 0);
    EXPECT_EQ(g_Input.directInput, nullptr);
    g_System.window.closePosted = 0;
}

TEST_F(KeyQuery, WaitsWhileTheWindowIsInactiveAndMissesKeysOfThatTime) {
    PushKey(SDL_SCANCODE_A, true);
    EXPECT_EQ(KeyDownSoon(0x1E, 1), 1);
    // The window system turns the focus loss into WM_ACTIVATE at once.
    PushFocus(false);
    OsMessage message;
    OsPeekMessage(&message, nullptr, 0, 0, PM_NOREMOVE);
    ASSERT_EQ(g_System.window.active, 0);
    std::atomic<bool> focusBack{false};
    std::thread other([&] {
        OsSleep(300);
        // Keys pressed while the window lacks the focus are another program's.
        PushKey(SDL_SCANCODE_P, true);
        PushKey(SDL_SCANCODE_P, false);
        PushKey(SDL_SCANCODE_Q, true);
        PushKey(SDL_SCANCODE_ESCAPE, true);
        OsSleep(50);
        focusBack = true;
        // The display reports a key still held when the focus comes back.
        PushFocus(true);
        PushKey(SDL_SCANCODE_ESCAPE, true);
    });
    int p = IsKeyDown(ZV_KEY_P);
    EXPECT_TRUE(focusBack.load());
    EXPECT_EQ(g_System.window.active, 1);
    other.join();
    EXPECT_EQ(p, 0);
    EXPECT_EQ(KeyDownSoon(0x01, 1), 1);
    // The key held when the focus went reads as up: its release was not seen.
    EXPECT_EQ(IsKeyDown(ZV_KEY_A), 0);
    EXPECT_EQ(IsKeyDown(ZV_KEY_P), 0);
    EXPECT_EQ(IsKeyDown(ZV_KEY_Q), 0);
}

}  // namespace
