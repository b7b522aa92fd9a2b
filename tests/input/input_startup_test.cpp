// Input start-up and shutdown with the library: the DirectInput 7 and 8
// paths, the path without DirectInput, the fatal failures, the refused
// keyboard notification, the re-entry guard and the two input messages.
#include <gtest/gtest.h>

#include "framework/core/system_state.h"
#include "framework/input/input_activation.h"
#include "framework/input/input_devices.h"
#include "input_test_support.h"
#include "platform/input/direct_input.h"
#include "platform/input/input_test_hooks.h"
#include "platform/window/def_window_proc.h"
#include "platform/window/message_queue.h"
#include "platform/window/module_facts.h"
#include "platform/window/window.h"
#include "platform/window/window_class.h"
#include "zavik/zavik.h"

namespace {

// The mouse step's line on the DirectInput 7 path; on the DirectInput 8 path the same step logs
// other Debug Output numbers, so this text holds only when version 7 was obtained.
const char* const MOUSE_DONE =
    "\tマウスデバイスの初期化... Debug Output 3Debug Output 4Debug Output 8Debug Output 9Debug Output 16Debug "
    "Output 17初期化成功";

// SetUp and TearDown both clear every refusal, so a refusal set by one test can never reach the
// next; TearDown ends the library first, and dir gives each test a fresh directory and so a fresh
// Log.txt.
class InputStartup : public ::testing::Test {
protected:
    void SetUp() override { OsInputRefuseNothing(); }
    void TearDown() override {
        EndLibrary();
        OsInputRefuseNothing();
    }
    // Windowed mode is chosen before each start, as RunningInputTest does.
    int Start() {
        ChangeWindowMode(1);
        return InitLibrary();
    }
    zt::ScopedTempDir dir;
};

// The start-up lines must match in order and with their exact tab depths; after the start the
// input pointers are set, and after the end they are null.
TEST_F(InputStartup, DirectInput7StartsEveryDeviceAndEndsThem) {
    ASSERT_EQ(Start(), 0);
    std::vector<std::string> lines = InputLogLines();
    std::vector<std::string> expected = {
        "DirectInput関係初期化処理",
        "\tDirectInput7 の取得中... 成功",
        "\t\t引き続き初期化処理... 初期化成功",
        "\tジョイパッドの初期化... ",
        "\tジョイパッドの初期化は正常に終了しました",
        MOUSE_DONE,
        "\tキーボードデバイスの初期化... 初期化成功",
        "DirectInput 関連の初期化は正常に終了しました",
    };
    // LinesBetween returns an empty list when either end is missing, so a missing header or
    // closing line fails as a mismatch of the whole block.
    EXPECT_EQ(LinesBetween(lines, expected.front(), expected.back()), expected);
    EXPECT_EQ(g_Input.directInput8, 0);
    EXPECT_NE(g_Input.mouse, nullptr);
    EXPECT_NE(g_Input.keyboard, nullptr);
    EXPECT_NE(g_Input.keyboardEvent, nullptr);
    // Started already: nothing happens.
    EXPECT_EQ(InitInput(), 0);
    // The second InitInput returned 0 without running again: the header line was written only
    // once.
    EXPECT_EQ(CountLines(InputLogLines(), "DirectInput関係初期化処理"), 1);

    EXPECT_EQ(EndLibrary(), 0);
    lines = InputLogLines();
    EXPECT_EQ(CountLines(lines, "DirectInput 関連の終了処理... 完了"), 1);
    EXPECT_EQ(g_Input.directInput, nullptr);
    EXPECT_EQ(g_Input.keyboard, nullptr);
    EXPECT_EQ(g_Input.mouse, nullptr);
    // The log's last line after the trim reports Alloc num:0, so nothing allocated during the run
    // was left unfreed.
    EXPECT_NE(lines.back().find("Alloc num:0"), std::string::npos);
}

// Version 7 cannot be created: the failure, its error code and an empty line are logged, then
// version 8 is obtained, which sets directInput8 and changes the mouse step's Debug Output
// numbers.
TEST_F(InputStartup, DirectInput8WhenVersion7CannotBeHad) {
    OsInputRefuse(OS_INPUT_CREATE, OS_INPUT_TARGET_DI7, -1, 0, -1, DIERR_DEVICENOTREG);
    ASSERT_EQ(Start(), 0);
    std::vector<std::string> expected = {
        "DirectInput関係初期化処理",
        "\tDirectInput7 の取得中... 取得に失敗。",
        "\tエラーコード 0x80040154",
        "",
        "\tDirectInput8 の取得を試みます...成功",
        "\t\t引き続き初期化処理... 初期化成功",
        "\tジョイパッドの初期化... ",
        "\tジョイパッドの初期化は正常に終了しました",
        "\tマウスデバイスの初期化... Debug Output 1Debug Output 2Debug Output 8Debug Output 9Debug Output "
        "16Debug Output 17初期化成功",
        "\tキーボードデバイスの初期化... 初期化成功",
        "DirectInput 関連の初期化は正常に終了しました",
    };
    EXPECT_EQ(LinesBetween(InputLogLines(), expected.front(), expected.back()), expected);
    EXPECT_EQ(g_Input.directInput8, 1);
}

// Here version 7 is created but refuses to initialize; the switch to version 8 continues the
// double-tab line, the next step keeps that depth, and ending at the DirectSound line proves
// nothing else comes between input and sound start-up.
TEST_F(InputStartup, AVersion7ThatWillNotInitializeLeavesTheLaterLinesAtTheirDepth) {
    OsInputRefuse(OS_INPUT_INITIALIZE, OS_INPUT_TARGET_DI7, -1, 0, -1, DIERR_GENERIC);
    ASSERT_EQ(Start(), 0);
    std::vector<std::string> expected = {
        "DirectInput関係初期化処理",
        "\tDirectInput7 の取得中... 成功",
        "\t\t引き続き初期化処理... 初期化に失敗。DirectInput8 の取得を試みます...成功",
        "\t\t引き続き初期化処理... 初期化成功",
        "\tジョイパッドの初期化... ",
        "\tジョイパッドの初期化は正常に終了しました",
        "\tマウスデバイスの初期化... Debug Output 1Debug Output 2Debug Output 8Debug Output 9Debug Output "
        "16Debug Output 17初期化成功",
        "\tキーボードデバイスの初期化... 初期化成功",
        "DirectInput 関連の初期化は正常に終了しました",
        "DirectSound の初期化を行います",
    };
    EXPECT_EQ(LinesBetween(InputLogLines(), expected.front(), expected.back()), expected);
    EXPECT_EQ(g_Input.directInput8, 1);
}

// The test holds SDL's joystick subsystem itself, as AttachPad requires. With both versions
// unusable the library counts the two pads and marks DirectInput unavailable; after EndInput the
// joypad calls refuse with -1, and a later InitInput neither logs the DirectInput header again nor
// uses DirectInput, though it is allowed again, while it counts the pads a second time.
TEST_F(InputStartup, WithoutDirectInputTheJoysticksAreCountedAndLaterStartsSkipIt) {
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_JOYSTICK), 0);
    ASSERT_GE(AttachPad("Pad A"), 0);
    ASSERT_GE(AttachPad("Pad B"), 0);
    // Version 7 is there but will not initialize; version 8 is missing.
    OsInputRefuse(OS_INPUT_INITIALIZE, OS_INPUT_TARGET_DI7, -1, 0, -1, DIERR_GENERIC);
    OsInputRefuse(OS_INPUT_CREATE, OS_INPUT_TARGET_DI8, -1, 0, -1, DIERR_DEVICENOTREG);
    ASSERT_EQ(Start(), 0);
    std::vector<std::string> lines = InputLogLines();
    std::vector<std::string> expected = {
        "DirectInput関係初期化処理",
        "\tDirectInput7 の取得中... 成功",
        "\t\t引き続き初期化処理... 初期化に失敗。DirectInput8 の取得を試みます...取得に失敗。DirectInput "
        "を使用しません。",
        "\tパッドの数は 2 個です",
        "",
        "入力関連の初期化をしました",
    };
    EXPECT_EQ(LinesBetween(lines, expected.front(), expected.back()), expected);
    EXPECT_EQ(g_Input.directInput, INPUT_WITHOUT_DIRECT_INPUT);
    EXPECT_EQ(g_Input.directInputUnavailable, 1);
    EXPECT_EQ(InitJoypads(), 0);
    // InitJoypads succeeds without DirectInput yet finds no pads to set up, so padCount stays 0
    // although two are attached.
    EXPECT_EQ(g_Input.padCount, 0);

    EXPECT_EQ(EndInput(), 0);
    EXPECT_EQ(CountLines(InputLogLines(), "入力関連の終了処理... 完了"), 1);
    EXPECT_EQ(g_Input.directInput, nullptr);
    EXPECT_EQ(InitJoypads(), -1);
    EXPECT_EQ(ReleaseJoypads(), -1);

    // DirectInput would be there now, but is not asked again.
    OsInputRefuseNothing();
    EXPECT_EQ(InitInput(), 0);
    lines = InputLogLines();
    EXPECT_EQ(CountLines(lines, "DirectInput関係初期化処理"), 1);
    EXPECT_EQ(CountLines(lines, "\tパッドの数は 2 個です"), 2);
    EXPECT_EQ(g_Input.directInput, INPUT_WITHOUT_DIRECT_INPUT);
    // Matches the SDL_InitSubSystem at the start of the test, which the fixture's TearDown does
    // not undo.
    SDL_QuitSubSystem(SDL_INIT_JOYSTICK);
}

// A failing step of the mouse or keyboard ends the program with -1.
struct FatalCase {
    // step and target pick the call to refuse; times is the refusal count given to OsInputRefuse
    // (2 for the keyboard acquire, -1 elsewhere); version8 first refuses version 7's creation so
    // the version 8 path runs; line is the log line expected.
    int step, target, times;
    bool version8;
    const char* line;
};

// Runs in the child. If InitLibrary returned instead of ending the process, _exit(1) would give
// exit code 1, so the 255 the parent expects (an exit status of -1 cut to 8 bits) shows the
// library itself ended the program.
void StartWithRefusal(void* context) {
    const FatalCase* c = static_cast<const FatalCase*>(context);
    if (c->version8) OsInputRefuse(OS_INPUT_CREATE, OS_INPUT_TARGET_DI7, -1, 0, -1, DIERR_DEVICENOTREG);
    OsInputRefuse(c->step, c->target, -1, 0, c->times, DIERR_GENERIC);
    ChangeWindowMode(1);
    InitLibrary();
    _exit(1);
}

// Each case runs in its own child inside a fresh directory that RunInChild enters, so the ended
// process leaves a log of its own for the parent to read.
TEST(InputFatal, DeviceFailuresEndTheProgram) {
    const FatalCase cases[] = {
        {OS_INPUT_CREATE_DEVICE, OS_INPUT_TARGET_MOUSE, -1, false,
         "\tマウスデバイスの初期化... Debug Output 3Debug Output 4Debug Output 5Debug Output 6Debug Output "
         "7マウスデバイスの取得に失敗しました"},
        {OS_INPUT_CREATE_DEVICE, OS_INPUT_TARGET_MOUSE, -1, true,
         "\tマウスデバイスの初期化... Debug Output 1Debug Output 2Debug Output 5Debug Output 6Debug Output "
         "7マウスデバイスの取得に失敗しました"},
        {OS_INPUT_SET_DATA_FORMAT, OS_INPUT_TARGET_MOUSE, -1, false,
         "\tマウスデバイスの初期化... Debug Output 3Debug Output 4Debug Output 8Debug Output 9Debug Output "
         "10Debug Output 11Debug Output 12Debug Output 13Debug Output 14Debug Output "
         "15マウスデバイスのデータ形式の設定に失敗しました"},
        {OS_INPUT_SET_COOPERATIVE_LEVEL, OS_INPUT_TARGET_MOUSE, -1, false,
         "\tマウスデバイスの初期化... Debug Output 3Debug Output 4Debug Output 8Debug Output 9Debug Output "
         "16Debug Output 17Debug Output 18Debug Output 19Debug Output 20Debug Output 21Debug Output 22Debug "
         "Output 23マウスデバイスの協調レベルの設定に失敗しました"},
        {OS_INPUT_CREATE_DEVICE, OS_INPUT_TARGET_KEYBOARD, -1, false,
         "\tキーボードデバイスの初期化... キーボードデバイスの取得に失敗しました"},
        {OS_INPUT_SET_DATA_FORMAT, OS_INPUT_TARGET_KEYBOARD, -1, false,
         "\tキーボードデバイスの初期化... キーボードデバイスのデータ形式の設定に失敗しました"},
        {OS_INPUT_SET_COOPERATIVE_LEVEL, OS_INPUT_TARGET_KEYBOARD, -1, false,
         "\tキーボードデバイスの初期化... キーボードデバイスの協調レベルの設定に失敗しました"},
        {OS_INPUT_ACQUIRE, OS_INPUT_TARGET_KEYBOARD, 2, false,
         "\tキーボードデバイスの初期化... キーボードデバイスの取得に失敗しました"},
    };
    for (const FatalCase& c : cases) {
        SCOPED_TRACE(c.line);
        zt::ScopedTempDir dir;
        // RunInChild takes a void pointer, so the const is cast away; StartWithRefusal only reads
        // the case.
        EXPECT_EQ(RunInChild(dir.path(), StartWithRefusal, const_cast<FatalCase*>(&c)), 255);
        std::vector<std::string> lines = InputLogLines();
        EXPECT_EQ(CountLines(lines, c.line), 1);
        // Everything was released before the exit: the shutdown finds no input.
        EXPECT_EQ(CountLines(lines, "\tDirectInput 関連の終了処理... 完了"), 0);
        // At least two lines are required before the last two are indexed below.
        ASSERT_GE(lines.size(), 2u);
        // The exit leaves the step's indentation in place.
        EXPECT_EQ(lines[lines.size() - 2], "\tAlloc memory dump");
        EXPECT_NE(lines.back().find("Alloc num:0"), std::string::npos) << lines.back();
    }
}

// A refused keyboard event notification makes the start return -1 instead of ending the program;
// the shutdown line is searched only from the failure line onward, so it must come after the
// failure.
TEST_F(InputStartup, RefusedKeyboardNotificationFailsTheStart) {
    OsInputRefuse(OS_INPUT_SET_EVENT_NOTIFICATION, OS_INPUT_TARGET_KEYBOARD, -1, 0, -1, DIERR_GENERIC);
    EXPECT_EQ(Start(), -1);
    std::vector<std::string> lines = InputLogLines();
    int failed = FindLine(lines, "\tキーボードデバイスの初期化... キーボードイベントのセットアップが失敗しました");
    ASSERT_GE(failed, 0);
    // The devices made so far are released by the shutdown of the failed
    // start (still indented: the failure leaves the step's indentation).
    EXPECT_GE(FindLine(lines, "\tDirectInput 関連の終了処理... 完了", failed), 0);
    EXPECT_EQ(g_Input.directInput, nullptr);
}

// A refused buffer-size property is logged and then passed over, and one refused acquire is not
// logged at all: after the property message the success text moves to a line of its own at one
// tab, and the closing line follows directly.
TEST_F(InputStartup, RefusedBufferSizeAndOneRefusedAcquireAreTolerated) {
    OsInputRefuse(OS_INPUT_SET_PROPERTY, OS_INPUT_TARGET_KEYBOARD, -1, 0, -1, DIERR_GENERIC);
    OsInputRefuse(OS_INPUT_ACQUIRE, OS_INPUT_TARGET_KEYBOARD, -1, 0, 1, DIERR_GENERIC);
    ASSERT_EQ(Start(), 0);
    std::vector<std::string> lines = InputLogLines();
    int property = FindLine(lines, "\tキーボードデバイスの初期化... キーボードのプロパティ設定に失敗しました");
    ASSERT_GE(property, 0);
    EXPECT_EQ(lines[property + 1], "\t初期化成功");
    EXPECT_EQ(lines[property + 2], "DirectInput 関連の初期化は正常に終了しました");
}

// A window of the test's own whose procedure starts input from inside the
// message processing that input start-up runs.
int s_nestedResult = -100;
// s_nestedResult starts at -100 so the test can tell whether the procedure ever handled the posted
// message; only message 0x8001, the one the test posts, starts input.
OsResult NestingProc(OsWindow* window, uint32_t message, OsWParam wParam, OsLParam lParam) {
    if (message == 0x8001) s_nestedResult = InitInput();
    return OsDefWindowProc(window, message, wParam, lParam);
}

// Input is ended, then started again with a message already waiting at the helper window;
// start-up's message processing dispatches it, and the nested InitInput returns 0 at once, so the
// header appears twice in all, once for each outer start, and the keyboard is set.
TEST_F(InputStartup, NestedStartDuringStartUpReturnsAtOnce) {
    ASSERT_EQ(Start(), 0);
    EndInput();
    OsWindowClass windowClass = {};
    windowClass.procedure = NestingProc;
    windowClass.instance = OsGetModuleHandle();
    windowClass.className = "ZvNesting";
    ASSERT_NE(OsRegisterClass(&windowClass), 0);
    OsWindow* helper = OsCreateWindowEx(0, "ZvNesting", "nest", 0, 0, 0, 10, 10, OsGetModuleHandle());
    ASSERT_NE(helper, nullptr);
    OsPostMessage(helper, 0x8001, 0, 0);
    EXPECT_EQ(InitInput(), 0);
    EXPECT_EQ(s_nestedResult, 0);
    EXPECT_EQ(CountLines(InputLogLines(), "DirectInput関係初期化処理"), 2);
    EXPECT_NE(g_Input.keyboard, nullptr);
    OsDestroyWindow(helper);
}

// Sent to the main window, wParam 1 sets a message's flag and 0 clears it; 2 clears 0x46F as well,
// so only 1 sets. Each message changes only its own flag.
TEST_F(InputStartup, TheTwoInputMessagesSetAndClearTheirFlags) {
    ASSERT_EQ(Start(), 0);
    OsWindow* window = g_System.window.mainWindow;
    OsSendMessage(window, 0x46F, 1, 0);
    EXPECT_EQ(GetInputMessageFlag(0x46F), 1);
    EXPECT_EQ(GetInputMessageFlag(0x470), 0);
    OsSendMessage(window, 0x470, 1, 0);
    EXPECT_EQ(GetInputMessageFlag(0x470), 1);
    OsSendMessage(window, 0x46F, 2, 0);
    EXPECT_EQ(GetInputMessageFlag(0x46F), 0);
    OsSendMessage(window, 0x470, 0, 0);
    EXPECT_EQ(GetInputMessageFlag(0x470), 0);
}

}  // namespace
