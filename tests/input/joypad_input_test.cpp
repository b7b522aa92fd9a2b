// The joypad calls on SDL virtual pads: count, buttons, sticks on -1000..1000
// with the dead zone, hats, the dead-zone call, pads that arrive and leave
// while the program runs, and the arguments refused.
#include <gtest/gtest.h>

#include <cstdlib>

#include "framework/input/input_devices.h"
#include "input_test_support.h"
#include "platform/input/direct_input.h"
#include "platform/os/sleep.h"
#include "pump_until.h"
#include "zavik/zavik.h"

namespace {

class JoypadCalls : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_JOYSTICK), 0) << SDL_GetError(); }
    void TearDown() override {
        EndLibrary();
        for (SDL_Joystick* pad : held) SDL_JoystickClose(pad);
        SDL_QuitSubSystem(SDL_INIT_JOYSTICK);
    }
    int Start() {
        ChangeWindowMode(1);
        return InitLibrary();
    }
    // The test's own handle on a virtual pad, to move its sticks and buttons.
    SDL_Joystick* Hold(int index) {
        SDL_Joystick* pad = SDL_JoystickOpen(index);
        if (pad != nullptr) held.push_back(pad);
        return pad;
    }
    std::vector<SDL_Joystick*> held;
    zt::ScopedTempDir dir;
};

using zt::PumpUntil;

int StickX(int pad, int stick) {
    int x = -5000;
    return GetJoypadStick(pad, stick, &x, nullptr) == 0 ? x : -5000;
}

TEST_F(JoypadCalls, SticksReadOnTheFixedRangeWithTheDeadZone) {
    int index = AttachPad("Stick Pad");
    ASSERT_GE(index, 0);
    ASSERT_EQ(Start(), 0);
    ASSERT_EQ(GetJoypadCount(), 1);
    SDL_Joystick* pad = Hold(index);
    ASSERT_NE(pad, nullptr);
    // Raw SDL values and what they read as: the quarter of the half travel
    // around the centre reads 0, the rest spans 0..1000 linearly, so raw r
    // beyond the zone reads (r - 8192) / (32767 - 8192) * 1000.
    struct Case {
        Sint16 raw;
        int value;
    } cases[] = {{0, 0}, {8000, 0}, {-8000, 0}, {16384, 333}, {-16384, -333}, {32767, 1000}, {-32768, -1000}};
    // The left stick's X takes the raw value, the right stick's Y its mirror.
    auto tilt = [&](Sint16 raw) {
        SDL_JoystickSetVirtualAxis(pad, SDL_CONTROLLER_AXIS_LEFTX, raw);
        SDL_JoystickSetVirtualAxis(pad, SDL_CONTROLLER_AXIS_RIGHTY, (Sint16)(raw == -32768 ? 32767 : -raw));
    };
    int x = 0, y = 0;
    auto readsAs = [&](int value) {
        return PumpUntil([&] {
            return GetJoypadStick(0, 0, &x, nullptr) == 0 && abs(x - value) <= 1 &&
                   GetJoypadStick(0, 1, nullptr, &y) == 0 && abs(y + value) <= 1;
        });
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.raw);
        // First a full tilt that reads otherwise, so that the case never
        // passes on the value the case before it left.
        const bool right = c.value != 1000;
        tilt(right ? 32767 : -32768);
        ASSERT_TRUE(readsAs(right ? 1000 : -1000)) << x << " " << y;
        tilt(c.raw);
        EXPECT_TRUE(readsAs(c.value)) << x << " " << y;
    }
    // Without a dead zone the same raw 8000 is 8000 / 32767 of the way.
    ASSERT_EQ(SetJoypadDeadZone(0), 0);
    SDL_JoystickSetVirtualAxis(pad, SDL_CONTROLLER_AXIS_LEFTX, 8000);
    EXPECT_TRUE(PumpUntil([] { return abs(StickX(0, 0) - 244) <= 1; })) << StickX(0, 0);
    // A zone of half the travel swallows raw 8000 again; full tilt still reads 1000.
    ASSERT_EQ(SetJoypadDeadZone(500), 0);
    EXPECT_TRUE(PumpUntil([] { return StickX(0, 0) == 0; })) << StickX(0, 0);
    SDL_JoystickSetVirtualAxis(pad, SDL_CONTROLLER_AXIS_RIGHTX, 32767);
    EXPECT_TRUE(PumpUntil([] { return StickX(0, 1) == 1000; })) << StickX(0, 1);
}

TEST_F(JoypadCalls, ButtonsAndHatsOfEachPad) {
    int first = AttachPad("First Pad");
    int second = AttachPad("Second Pad", 6, 32, 2);
    ASSERT_GE(first, 0);
    ASSERT_GE(second, 0);
    ASSERT_EQ(Start(), 0);
    ASSERT_EQ(GetJoypadCount(), 2);
    SDL_Joystick* a = Hold(first);
    SDL_Joystick* b = Hold(second);
    SDL_JoystickSetVirtualButton(a, 0, 1);
    SDL_JoystickSetVirtualButton(a, 3, 1);
    SDL_JoystickSetVirtualButton(b, 31, 1);
    uint32_t buttons = 0;
    EXPECT_TRUE(PumpUntil([&] { return GetJoypadButtons(0, &buttons) == 0 && buttons == 0x9u; })) << buttons;
    EXPECT_TRUE(PumpUntil([&] { return GetJoypadButtons(1, &buttons) == 0 && buttons == 0x80000000u; })) << buttons;
    EXPECT_EQ(GetJoypadButtons(0, nullptr), 0);

    struct Case {
        Uint8 hat;
        int angle;
    } cases[] = {{SDL_HAT_CENTERED, -1},     {SDL_HAT_UP, 0},       {SDL_HAT_RIGHTUP, 4500},   {SDL_HAT_RIGHT, 9000},
                 {SDL_HAT_RIGHTDOWN, 13500}, {SDL_HAT_DOWN, 18000}, {SDL_HAT_LEFTDOWN, 22500}, {SDL_HAT_LEFT, 27000},
                 {SDL_HAT_LEFTUP, 31500}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.angle);
        SDL_JoystickSetVirtualHat(b, 1, c.hat);
        int angle = -2;
        EXPECT_TRUE(PumpUntil([&] { return GetJoypadHat(1, 1, &angle) == 0 && angle == c.angle; })) << angle;
    }
    // The first pad has one hat: the others read centred.
    int angle = 0;
    EXPECT_EQ(GetJoypadHat(0, 3, &angle), 0);
    EXPECT_EQ(angle, -1);
}

TEST_F(JoypadCalls, APadArrivesAndLeavesWhileTheProgramRuns) {
    ASSERT_EQ(Start(), 0);
    EXPECT_EQ(GetJoypadCount(), 0);
    EXPECT_EQ(GetJoypadButtons(0, nullptr), -1);
    int index = AttachPad("Late Pad");
    ASSERT_GE(index, 0);
    EXPECT_TRUE(PumpUntil([] { return GetJoypadCount() == 1; }));
    SDL_Joystick* pad = Hold(index);
    ASSERT_NE(pad, nullptr);
    SDL_JoystickSetVirtualButton(pad, 2, 1);
    uint32_t buttons = 0;
    EXPECT_TRUE(PumpUntil([&] { return GetJoypadButtons(0, &buttons) == 0 && buttons == 0x4u; })) << buttons;
    ASSERT_EQ(SDL_JoystickDetachVirtual(index), 0);
    EXPECT_TRUE(PumpUntil([] { return GetJoypadCount() == 0; }));
    EXPECT_EQ(GetJoypadButtons(0, &buttons), -1);
    EXPECT_EQ(GetJoypadStick(0, 0, nullptr, nullptr), -1);
    EXPECT_EQ(GetJoypadHat(0, 0, nullptr), -1);
    // Start-up, the arrival and the departure each enumerated the pads.
    int enumerations = 0;
    for (const std::string& line : InputLogLines())
        enumerations += line.find("ジョイパッドの初期化... ") != std::string::npos;
    EXPECT_EQ(enumerations, 3);
}

TEST_F(JoypadCalls, TheDeadZoneChosenBeforeStartUpHoldsForEveryPad) {
    ASSERT_EQ(SetJoypadDeadZone(100), 0);
    ASSERT_GE(AttachPad("Zoned Pad"), 0);
    ASSERT_EQ(Start(), 0);
    ASSERT_EQ(GetJoypadCount(), 1);
    OsPropertyDword zone = {{sizeof(OsPropertyDword), sizeof(OsPropertyHeader), 0, DIPH_BYOFFSET}, 0};
    ASSERT_EQ(OsInputDeviceGetProperty(g_Input.pads[0].device, DIPROP_DEADZONE, &zone.header), DI_OK);
    EXPECT_EQ(zone.data, 1000u);
}

TEST_F(JoypadCalls, BadArgumentsAreRefusedAndLogged) {
    ASSERT_GE(AttachPad("Any Pad"), 0);
    ASSERT_EQ(Start(), 0);
    ASSERT_EQ(GetJoypadCount(), 1);
    int value = 7;
    uint32_t buttons = 7;
    EXPECT_EQ(GetJoypadButtons(-1, &buttons), -1);
    EXPECT_EQ(GetJoypadButtons(16, &buttons), -1);
    EXPECT_EQ(buttons, 7u);
    EXPECT_EQ(GetJoypadStick(0, 2, &value, &value), -1);
    EXPECT_EQ(GetJoypadStick(0, -1, &value, &value), -1);
    EXPECT_EQ(GetJoypadHat(0, 4, &value), -1);
    EXPECT_EQ(value, 7);
    EXPECT_EQ(SetJoypadDeadZone(-1), -1);
    EXPECT_EQ(SetJoypadDeadZone(1001), -1);
    // A pad number within the table that is not attached is no mistake.
    EXPECT_EQ(GetJoypadButtons(5, &buttons), -1);
    std::vector<std::string> lines = InputLogLines();
    EXPECT_EQ(CountLines(lines, "ジョイパッドの番号 -1 は 0 から 15 の間ではありません"), 1);
    EXPECT_EQ(CountLines(lines, "ジョイパッドの番号 16 は 0 から 15 の間ではありません"), 1);
    EXPECT_EQ(CountLines(lines, "ジョイパッドの番号 5 は 0 から 15 の間ではありません"), 0);
    EXPECT_EQ(CountLines(lines, "ジョイパッドのスティック 2 は 0 か 1 です"), 1);
    EXPECT_EQ(CountLines(lines, "ジョイパッドのハット 4 は 0 から 3 の間ではありません"), 1);
    EXPECT_EQ(CountLines(lines, "ジョイパッドの無効ゾーン 1001 は 0 から 1000 の間ではありません"), 1);
}

TEST(JoypadsOutsideTheLibrary, QueriesRefuse) {
    zt::ScopedTempDir dir;
    EXPECT_EQ(GetJoypadCount(), -1);
    EXPECT_EQ(GetJoypadButtons(0, nullptr), -1);
    EXPECT_EQ(GetJoypadStick(0, 0, nullptr, nullptr), -1);
    EXPECT_EQ(GetJoypadHat(0, 0, nullptr), -1);
}

}  // namespace
