// Joypads for real: SDL virtual pads attached before start-up are
// registered with their names, ranges and dead zones, up to sixteen; pads
// that fail a step are skipped and the next ones fill the records.
#include <gtest/gtest.h>

#include <string>

#include "framework/core/system_state.h"
#include "framework/input/input_devices.h"
#include "input_test_support.h"
#include "platform/input/direct_input.h"
#include "platform/input/input_test_hooks.h"
#include "zavik/zavik.h"

namespace {

// Fixture for the joypad tests: each test attaches its SDL virtual pads, then calls Start, so the
// pads exist before the library enumerates devices.
class Joypads : public ::testing::Test {
protected:
    void SetUp() override {
        // Clears any refusal that an earlier test left behind, so that no device step fails unless
        // this test asks for it.
        OsInputRefuseNothing();
        // The joystick subsystem must be up before AttachPad can create virtual pads; if it fails,
        // the test stops here.
        ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_JOYSTICK), 0) << SDL_GetError();
    }
    void TearDown() override {
        // The library is ended first, while the virtual pads and the subsystem still exist, and
        // only then are refusals cleared and the subsystem shut down.
        EndLibrary();
        OsInputRefuseNothing();
        SDL_QuitSubSystem(SDL_INIT_JOYSTICK);
    }
    // Start-up runs in a window. The result is InitLibrary's own, and the tests expect 0.
    int Start() {
        ChangeWindowMode(1);
        return InitLibrary();
    }
    // A temporary directory that lives as long as the test and goes away with the fixture.
    zt::ScopedTempDir dir;
};

// Reads one property of the axis at the given byte offset. For DIPROP_RANGE it returns the minimum
// and, if asked, stores the maximum; for any other property it returns the dword as a signed
// value. A failed read is reported, and the zeroed starting values come back.
int32_t AxisProperty(OsInputDevice* device, uintptr_t property, uint32_t offset, int32_t* maximum = nullptr) {
    if (property == DIPROP_RANGE) {
        // The header gives the size of the whole struct, the size of the header, and the offset
        // with DIPH_BYOFFSET, so the offset selects the axis.
        OsPropertyRange range = {{sizeof(OsPropertyRange), sizeof(OsPropertyHeader), offset, DIPH_BYOFFSET}, 0, 0};
        EXPECT_EQ(OsInputDeviceGetProperty(device, property, &range.header), DI_OK);
        if (maximum != nullptr) *maximum = range.maximum;
        return range.minimum;
    }
    OsPropertyDword value = {{sizeof(OsPropertyDword), sizeof(OsPropertyHeader), offset, DIPH_BYOFFSET}, 0};
    EXPECT_EQ(OsInputDeviceGetProperty(device, property, &value.header), DI_OK);
    return (int32_t)value.data;
}

TEST_F(Joypads, SixteenOfSeventeenPadsAreRegistered) {
    // AttachPad gives a negative result on failure. Seventeen pads are one more than the records
    // can hold.
    for (int i = 0; i < 17; ++i) ASSERT_GE(AttachPad(("Pad " + std::to_string(i)).c_str()), 0);
    ASSERT_EQ(Start(), 0);
    ASSERT_EQ(g_Input.padCount, 16);
    std::vector<std::string> lines = InputLogLines();
    EXPECT_EQ(CountLines(lines, "\t入力装置を見つけました"), 16);
    EXPECT_EQ(CountLines(lines, "\tジョイパッドの追加は正常に終了しました"), 16);
    // The pads have no force feedback: the effect's failure is logged and
    // start-up goes on.
    EXPECT_EQ(CountLines(lines, "\t周期的エフェクトの作成に失敗しました。"), 16);
    // From Pad 0's name line, the lines around it must come in exactly this order for one pad.
    int first = FindLine(lines, "\t\tデバイスの登録名:Pad 0");
    ASSERT_GE(first, 0);
    // Guards the index first + 3 used below.
    ASSERT_LT(first + 3, (int)lines.size());
    EXPECT_EQ(lines[first - 1], "\t入力装置を見つけました");
    EXPECT_EQ(lines[first + 1], "\t\tデバイスの製品登録名:Pad 0");
    EXPECT_EQ(lines[first + 2], "\t周期的エフェクトの作成に失敗しました。");
    EXPECT_EQ(lines[first + 3], "\tジョイパッドの追加は正常に終了しました");
    EXPECT_GE(FindLine(lines, "\t\tデバイスの登録名:Pad 15"), 0);
    EXPECT_EQ(FindLine(lines, "\t\tデバイスの登録名:Pad 16"), -1);
    // The pads come before the mouse.
    int padsDone = FindLine(lines, "\tジョイパッドの初期化は正常に終了しました");
    ASSERT_GE(padsDone, 0);
    // rfind at position 0 tests whether the line after the pads' end starts with the mouse's start
    // line.
    EXPECT_EQ(lines[padsDone + 1].rfind("\tマウスデバイスの初期化... ", 0), 0u);

    for (int i = 0; i < 16; ++i) {
        const JoypadRecord& pad = g_Input.pads[i];
        SCOPED_TRACE(i);
        EXPECT_EQ(std::string(pad.instanceName), "Pad " + std::to_string(i));
        EXPECT_NE(pad.productName[0], '\0');
        ASSERT_NE(pad.device, nullptr);
        EXPECT_NE(pad.event, nullptr);
        EXPECT_EQ(pad.constantEffect, nullptr);
        EXPECT_EQ(pad.periodicEffect, nullptr);
        EXPECT_EQ(pad.vibrationOn, 0);
        // Each of these four axis offsets must report a range of -1000 to 1000 and a dead zone of
        // 2500.
        for (uint32_t offset : {0u, 4u, 8u, 20u}) {
            int32_t maximum = 0;
            EXPECT_EQ(AxisProperty(pad.device, DIPROP_RANGE, offset, &maximum), -1000);
            EXPECT_EQ(maximum, 1000);
            EXPECT_EQ(AxisProperty(pad.device, DIPROP_DEADZONE, offset), 2500);
        }
    }

    // InitJoypads again finds the same pads; ReleaseJoypads clears every record.
    EXPECT_EQ(InitJoypads(), 0);
    EXPECT_EQ(g_Input.padCount, 16);
    EXPECT_EQ(ReleaseJoypads(), 0);
    EXPECT_EQ(g_Input.padCount, 0);
    EXPECT_EQ(g_Input.pads[0].device, nullptr);
    EXPECT_EQ(g_Input.pads[0].instanceName[0], '\0');
}

// Four pads are attached. The second is refused a step and the third is attached with other
// arguments; both are skipped, and "Last" takes the second record.
TEST_F(Joypads, PadsThatFailAStepAreSkipped) {
    ASSERT_GE(AttachPad("First"), 0);
    ASSERT_GE(AttachPad("Refuses Y"), 0);
    ASSERT_GE(AttachPad("No Axes", 0, 4, 0), 0);
    ASSERT_GE(AttachPad("Last"), 0);
    // The second pad's Y range is refused (the first pad's passes).
    OsInputRefuse(OS_INPUT_SET_PROPERTY, OS_INPUT_TARGET_JOYSTICK, (int)(DIPROP_RANGE << 16 | 4), 1, 1, DIERR_GENERIC);
    ASSERT_EQ(Start(), 0);
    ASSERT_EQ(g_Input.padCount, 2);
    EXPECT_STREQ(g_Input.pads[0].instanceName, "First");
    EXPECT_STREQ(g_Input.pads[1].instanceName, "Last");
    // The third record stays empty, since only two pads got through.
    EXPECT_EQ(g_Input.pads[2].device, nullptr);
    std::vector<std::string> lines = InputLogLines();
    EXPECT_EQ(CountLines(lines, "\tジョイパッドデバイスのＹ軸関係の設定に失敗しました"), 1);
    EXPECT_EQ(CountLines(lines, "\tジョイパッドデバイスではありませんでした、又は設定に失敗しました"), 1);
    // All four pads are found, but only two get as far as being added.
    EXPECT_EQ(CountLines(lines, "\t入力装置を見つけました"), 4);
    EXPECT_EQ(CountLines(lines, "\tジョイパッドの追加は正常に終了しました"), 2);
}

TEST_F(Joypads, ActivationChangesTakeThePadsAgain) {
    ASSERT_GE(AttachPad("Pad"), 0);
    ASSERT_EQ(Start(), 0);
    ASSERT_EQ(g_Input.padCount, 1);
    OsJoystickState state;
    // Before any focus change, reading the pad succeeds, which shows it was acquired at start-up.
    ASSERT_EQ(OsInputDeviceGetDeviceState(g_Input.pads[0].device, sizeof state, &state), DI_OK);
    // Inactive: the pad is shared; active again: exclusive, and still acquired.
    PushFocus(false);
    PushFocus(true);
    // Handles both pushed focus events in order, so the window ends up active.
    PumpMessages();
    EXPECT_EQ(g_System.window.active, 1);
    EXPECT_EQ(OsInputDeviceGetDeviceState(g_Input.pads[0].device, sizeof state, &state), DI_OK);
    // The keyboard must also still be readable after the two changes.
    EXPECT_EQ(OsInputDeviceGetDeviceState(g_Input.keyboard, 256, g_Input.keyStates), DI_OK);
}

}  // namespace
