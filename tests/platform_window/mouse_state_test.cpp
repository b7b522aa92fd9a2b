// The mouse record kept from the display's mouse events: the position over
// a window in its client coordinates, the buttons held, and the motion and
// wheel turn gathered until taken.
#include "platform/window/mouse_state.h"

#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include "platform/window/window.h"
#include "platform/window/window_constants.h"
#include "platform/window/window_show.h"
#include "window_recorder.h"

namespace {

// Each test gets a fresh recorder window at 100,100 sized 650 by 509, shown and with its pending
// events dispatched, so mouse events pushed with its event id are taken as over one of our
// windows.
class MouseState : public ::testing::Test {
protected:
    void SetUp() override {
        RegisterRecorderClass();
        window = CreateRecorderWindow(100, 100, 650, 509);
        ASSERT_NE(window, nullptr);
        OsShowWindow(window, SW_SHOW);
        DispatchAll();
        // Taking with null pointers throws away whatever motion and wheel turn showing the window
        // gathered, so each test counts from zero.
        OsTakeMouseMotion(nullptr, nullptr, nullptr);
    }
    void TearDown() override { OsDestroyWindow(window); }
    void PushMotion(int x, int y, int dx, int dy) {
        SDL_Event event = {};
        event.type = SDL_MOUSEMOTION;
        event.motion.windowID = OsGetWindowEventId(window);
        // x and y give the client position; xrel and yrel give the relative move that the motion
        // total adds up.
        event.motion.x = x, event.motion.y = y, event.motion.xrel = dx, event.motion.yrel = dy;
        ASSERT_EQ(SDL_PushEvent(&event), 1);
    }
    void PushButton(Uint8 button, bool down, uint32_t windowId) {
        SDL_Event event = {};
        event.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
        event.button.windowID = windowId;
        event.button.button = button;
        // Every button event lands at client point 7,9. The window id is a parameter so a test can
        // pass 0 for an event over none of our windows.
        event.button.x = 7, event.button.y = 9;
        ASSERT_EQ(SDL_PushEvent(&event), 1);
    }
    void PushWheel(int notches, bool flipped) {
        SDL_Event event = {};
        event.type = SDL_MOUSEWHEEL;
        event.wheel.windowID = OsGetWindowEventId(window);
        event.wheel.y = notches;
        event.wheel.direction = flipped ? SDL_MOUSEWHEEL_FLIPPED : SDL_MOUSEWHEEL_NORMAL;
        ASSERT_EQ(SDL_PushEvent(&event), 1);
    }
    OsWindow* window = nullptr;
};

TEST_F(MouseState, ThePositionIsTheLastSeenOverTheWindow) {
    int x = -5, y = -5;
    // Before any motion over the window the call fails with -1 and leaves the outputs as they
    // were, which the -5 sentinel shows.
    EXPECT_EQ(OsGetMouseClientPosition(window, &x, &y), -1);
    EXPECT_EQ(x, -5);
    PushMotion(10, 20, 3, 4);
    PushMotion(30, 45, 20, 25);
    DispatchAll();
    // Only the last motion counts: 30,45 replaces 10,20, and the relative parts play no role in
    // the position.
    ASSERT_EQ(OsGetMouseClientPosition(window, &x, &y), 0);
    EXPECT_EQ(x, 30);
    EXPECT_EQ(y, 45);
    // A null window and a window the pointer has never been over both fail with -1.
    EXPECT_EQ(OsGetMouseClientPosition(nullptr, &x, &y), -1);
    OsWindow* other = CreateRecorderWindow(0, 0, 100, 100);
    ASSERT_NE(other, nullptr);
    EXPECT_EQ(OsGetMouseClientPosition(other, &x, &y), -1);
    OsDestroyWindow(other);
    // A click moves it too: the pointer is where it clicked.
    PushButton(SDL_BUTTON_LEFT, true, OsGetWindowEventId(window));
    DispatchAll();
    ASSERT_EQ(OsGetMouseClientPosition(window, &x, &y), 0);
    EXPECT_EQ(x, 7);
    EXPECT_EQ(y, 9);
}

TEST_F(MouseState, ButtonsAreBitsInDirectInputsOrder) {
    struct Case {
        Uint8 sdlButton;
        uint32_t bit;
    };
    // Presses accumulate, so once the loop ends all five bits are held: 0x1F.
    const Case cases[] = {{SDL_BUTTON_LEFT, 0x01},
                          {SDL_BUTTON_RIGHT, 0x02},
                          {SDL_BUTTON_MIDDLE, 0x04},
                          {SDL_BUTTON_X1, 0x08},
                          {SDL_BUTTON_X2, 0x10}};
    uint32_t id = OsGetWindowEventId(window);
    uint32_t held = 0;
    for (const Case& c : cases) {
        PushButton(c.sdlButton, true, id);
        DispatchAll();
        held |= c.bit;
        EXPECT_EQ(OsGetMouseButtons(), held) << (int)c.sdlButton;
    }
    // A release over no window of ours still counts; a press there does not.
    PushButton(SDL_BUTTON_RIGHT, false, 0);
    PushButton(SDL_BUTTON_LEFT, false, id);
    DispatchAll();
    // The release at window id 0 clears right and the one at our window clears left: 0x1F less
    // 0x03 leaves 0x1C.
    EXPECT_EQ(OsGetMouseButtons(), 0x1Cu);
    PushButton(SDL_BUTTON_LEFT, true, 0);
    DispatchAll();
    EXPECT_EQ(OsGetMouseButtons(), 0x1Cu);
}

TEST_F(MouseState, MotionAndWheelGatherUntilTaken) {
    PushMotion(10, 10, 3, -4);
    PushMotion(12, 5, 2, -5);
    PushWheel(1, false);
    PushWheel(2, false);
    PushWheel(1, true);  // a flipped wheel reports the other way round
    DispatchAll();
    int dx = 0, dy = 0, wheel = 0;
    OsTakeMouseMotion(&dx, &dy, &wheel);
    // The relative moves add up: 3 + 2 = 5 and -4 + -5 = -9.
    EXPECT_EQ(dx, 5);
    EXPECT_EQ(dy, -9);
    // The notches sum to 1 + 2 - 1 = 2, with the flipped notch counting as -1, and each notch is
    // worth OS_WHEEL_DELTA.
    EXPECT_EQ(wheel, 2 * OS_WHEEL_DELTA);
    // Taking resets the totals, so a second take with no new events yields zeros.
    OsTakeMouseMotion(&dx, &dy, &wheel);
    EXPECT_EQ(dx, 0);
    EXPECT_EQ(dy, 0);
    EXPECT_EQ(wheel, 0);
}

}  // namespace
