// The mouse calls with display events pushed at the main window: the
// position in the screen's coordinates through every presentation (window
// scales, a small screen, both drawing paths), the buttons, the wheel,
// the cursor switch, a restart of input, and the calls outside the library.
#include <gtest/gtest.h>

#include "framework/core/system_state.h"
#include "framework/graphics/graphics_device.h"
#include "framework/input/input_devices.h"
#include "input_test_support.h"
#include "platform/input/direct_input.h"
#include "platform/input/input_test_hooks.h"
#include "platform/window/cursor.h"
#include "platform/window/window.h"
#include "zavik/zavik.h"

namespace {

void PushMotion(int x, int y) {
    SDL_Event event = {};
    event.type = SDL_MOUSEMOTION;
    event.motion.windowID = OsGetWindowEventId(g_System.window.mainWindow);
    event.motion.x = x;
    event.motion.y = y;
    SDL_PushEvent(&event);
}

void PushButton(Uint8 button, bool down) {
    SDL_Event event = {};
    event.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
    event.button.windowID = OsGetWindowEventId(g_System.window.mainWindow);
    event.button.button = button;
    SDL_PushEvent(&event);
}

void PushWheel(int notches) {
    SDL_Event event = {};
    event.type = SDL_MOUSEWHEEL;
    event.wheel.windowID = OsGetWindowEventId(g_System.window.mainWindow);
    event.wheel.y = notches;
    SDL_PushEvent(&event);
}

struct PointCase {
    const char* name;
    double scaleX, scaleY;
    int smallScreen;  // 320 x 240
    int clientX, clientY;
    int screenX, screenY;  // worked out by hand from the presentation
};

const PointCase kPoints[] = {
    {"Plain", 1, 1, 0, 100, 50, 100, 50},
    {"PlainCorner", 1, 1, 0, 639, 479, 639, 479},
    // 640 x 480 shown on 1280 x 960: each screen pixel covers two.
    {"Doubled", 2, 2, 0, 201, 101, 100, 50},
    {"DoubledLastPixel", 2, 2, 0, 1279, 959, 639, 479},
    // Left of and above the picture (a drag out of the window) rounds down.
    {"DoubledOutside", 2, 2, 0, -3, -1, -2, -1},
    // 960 client pixels for 640: 301 * 640 / 960 = 200.67.
    {"OneAndAHalfAcross", 1.5, 1, 0, 301, 7, 200, 7},
    // In a window a 320 x 240 screen is a window of that size, scaled as any.
    {"SmallScreen", 1, 1, 1, 319, 239, 319, 239},
    {"SmallScreenDoubled", 2, 2, 1, 639, 479, 319, 239},
};

void PrintTo(const PointCase& c, std::ostream* out) { *out << c.name; }

class MousePoint : public ::testing::TestWithParam<std::tuple<int, PointCase>> {
protected:
    void TearDown() override { EndLibrary(); }
    zt::ScopedTempDir dir;
};

TEST_P(MousePoint, IsInTheScreensCoordinates) {
    const PointCase& c = std::get<1>(GetParam());
    AllowDirect3D9(std::get<0>(GetParam()));
    g_System.settings.windowScaleX = c.scaleX;
    g_System.settings.windowScaleY = c.scaleY;
    ChangeWindowMode(1);
    ASSERT_EQ(InitLibrary(), 0);
    if (c.smallScreen) {
        ASSERT_EQ(ChangeScreenMode(320, 240, 32, 0, -1), 0);
    }
    int x = -7, y = -7;
    // Nothing is known before the pointer has been over the window.
    EXPECT_EQ(GetMousePoint(&x, &y), -1);
    EXPECT_EQ(x, -7);
    PushMotion(c.clientX, c.clientY);
    ASSERT_EQ(PumpMessages(), 0);
    ASSERT_EQ(GetMousePoint(&x, &y), 0);
    EXPECT_EQ(x, c.screenX);
    EXPECT_EQ(y, c.screenY);
    EXPECT_EQ(GetMousePoint(nullptr, &y), 0);
    EXPECT_EQ(GetMousePoint(&x, nullptr), 0);
}

INSTANTIATE_TEST_SUITE_P(Presentations, MousePoint,
                         ::testing::Combine(::testing::Values(1, 0), ::testing::ValuesIn(kPoints)),
                         [](const ::testing::TestParamInfo<std::tuple<int, PointCase>>& info) {
                             return std::string(std::get<0>(info.param) ? "Device" : "Software") +
                                    std::get<1>(info.param).name;
                         });

using MouseCalls = RunningInputTest;

TEST_F(MouseCalls, ButtonsAreHeldBits) {
    EXPECT_EQ(GetMouseInput(), 0);
    PushButton(SDL_BUTTON_LEFT, true);
    PushButton(SDL_BUTTON_MIDDLE, true);
    ASSERT_EQ(PumpMessages(), 0);
    EXPECT_EQ(GetMouseInput(), ZV_MOUSE_INPUT_LEFT | ZV_MOUSE_INPUT_MIDDLE);
    EXPECT_EQ(GetMouseInput(), ZV_MOUSE_INPUT_LEFT | ZV_MOUSE_INPUT_MIDDLE);
    PushButton(SDL_BUTTON_LEFT, false);
    PushButton(SDL_BUTTON_RIGHT, true);
    PushButton(SDL_BUTTON_X2, true);
    ASSERT_EQ(PumpMessages(), 0);
    EXPECT_EQ(GetMouseInput(), ZV_MOUSE_INPUT_RIGHT | ZV_MOUSE_INPUT_MIDDLE | ZV_MOUSE_INPUT_X2);
    EXPECT_EQ(ZV_MOUSE_INPUT_LEFT, 1);
    EXPECT_EQ(ZV_MOUSE_INPUT_RIGHT, 2);
    EXPECT_EQ(ZV_MOUSE_INPUT_MIDDLE, 4);
}

TEST_F(MouseCalls, TheWheelCountsNotchesSinceTheLastCall) {
    EXPECT_EQ(GetMouseWheelRotation(), 0);
    PushWheel(1);
    PushWheel(2);
    ASSERT_EQ(PumpMessages(), 0);
    // A button read in between keeps the turn for the wheel's call.
    EXPECT_EQ(GetMouseInput(), 0);
    EXPECT_EQ(GetMouseWheelRotation(), 3);
    EXPECT_EQ(GetMouseWheelRotation(), 0);
    PushWheel(-1);
    ASSERT_EQ(PumpMessages(), 0);
    EXPECT_EQ(GetMouseWheelRotation(), -1);
}

TEST_F(MouseCalls, AStoppedInputStartsAgainForTheMouse) {
    // A graphics device rebuild ends input; the next mouse call starts it.
    EndInput();
    ASSERT_EQ(g_Input.directInput, nullptr);
    PushButton(SDL_BUTTON_RIGHT, true);
    ASSERT_EQ(PumpMessages(), 0);
    EXPECT_EQ(GetMouseInput(), ZV_MOUSE_INPUT_RIGHT);
    EXPECT_NE(g_Input.directInput, nullptr);
    PushButton(SDL_BUTTON_RIGHT, false);
}

TEST_F(MouseCalls, AMouseThatCannotBeReadIsLogged) {
    OsInputRefuse(OS_INPUT_GET_DEVICE_STATE, OS_INPUT_TARGET_MOUSE, -1, 0, -1, DIERR_INPUTLOST);
    EXPECT_EQ(GetMouseInput(), -1);
    EXPECT_EQ(GetMouseWheelRotation(), 0);
    EXPECT_EQ(CountLines(InputLogLines(), "マウスの状態の取得に失敗しました"), 2);
}

TEST_F(MouseCalls, TheCursorIsShownAndHidden) {
    ASSERT_EQ(OsIsCursorShown(), 1);
    EXPECT_EQ(SetMouseCursorVisible(0), 0);
    EXPECT_EQ(OsIsCursorShown(), 0);
    EXPECT_EQ(SetMouseCursorVisible(0), 0);
    EXPECT_EQ(OsIsCursorShown(), 0);
    EXPECT_EQ(SetMouseCursorVisible(1), 0);
    EXPECT_EQ(OsIsCursorShown(), 1);
    EXPECT_EQ(SetMouseCursorVisible(2), -1);
    EXPECT_EQ(SetMouseCursorVisible(-1), -1);
    EXPECT_EQ(OsIsCursorShown(), 1);
    EXPECT_EQ(CountLines(InputLogLines(), "マウスカーソルの表示フラグが 0 でも 1 でもありません (2)"), 1);
}

TEST(MouseWithoutDirectInput, TheWindowSystemAnswers) {
    zt::ScopedTempDir dir;
    OsInputRefuse(OS_INPUT_CREATE, OS_INPUT_TARGET_ANY, -1, 0, -1, DIERR_DEVICENOTREG);
    ChangeWindowMode(1);
    ASSERT_EQ(InitLibrary(), 0);
    ASSERT_EQ(g_Input.directInput, INPUT_WITHOUT_DIRECT_INPUT);
    PushButton(SDL_BUTTON_LEFT, true);
    PushWheel(2);
    ASSERT_EQ(PumpMessages(), 0);
    EXPECT_EQ(GetMouseInput(), ZV_MOUSE_INPUT_LEFT);
    EXPECT_EQ(GetMouseWheelRotation(), 2);
    EXPECT_EQ(GetJoypadCount(), 0);
    PushButton(SDL_BUTTON_LEFT, false);
    EndLibrary();
    OsInputRefuseNothing();
}

TEST(MouseOutsideTheLibrary, EveryCallRefuses) {
    zt::ScopedTempDir dir;
    int x = 3, y = 4;
    EXPECT_EQ(GetMousePoint(&x, &y), -1);
    EXPECT_EQ(x, 3);
    EXPECT_EQ(GetMouseInput(), -1);
    EXPECT_EQ(GetMouseWheelRotation(), 0);
    EXPECT_EQ(SetMouseCursorVisible(1), -1);
    ChangeWindowMode(1);
    ASSERT_EQ(InitLibrary(), 0);
    EXPECT_EQ(EndLibrary(), 0);
    EXPECT_EQ(GetMouseInput(), -1);
    EXPECT_EQ(SetMouseCursorVisible(0), -1);
}

}  // namespace
