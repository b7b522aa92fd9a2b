// Input start-up and shutdown: the DirectInput object (version 7, else 8),
// the system mouse and keyboard, the joypads; or, without DirectInput, the
// joystick count alone.
#include "framework/input/input_devices.h"

#include <cstdio>
#include <cstring>

#include "framework/core/system_state.h"
#include "framework/diag/fatal_exit.h"
#include "framework/diag/log.h"
#include "framework/window/main_window.h"
#include "framework/window/message_pump.h"
#include "platform/input/direct_input.h"
#include "platform/os/clock.h"
#include "platform/os/event.h"
#include "platform/window/module_facts.h"
#include "platform/window/window_activation.h"

InputState g_Input;

// Start-up runs message processing in its middle; a nested InitInput (a key
// query from a message handler) must return at once.
static int s_startingUp;

enum { SHARED_BACKGROUND = DISCL_NONEXCLUSIVE | DISCL_BACKGROUND };

static void ReleaseDirectInput(void) {
    if (g_Input.directInput != nullptr && g_Input.directInput != INPUT_WITHOUT_DIRECT_INPUT) {
        OsDirectInputRelease(g_Input.directInput);
    }
    g_Input.directInput = nullptr;
}

static void ReleaseDevice(OsInputDevice** device) {
    if (*device == nullptr) return;
    OsInputDeviceUnacquire(*device);
    OsInputDeviceRelease(*device);
    *device = nullptr;
}

// Everything made so far goes (the pads stay), then the program ends.
[[noreturn]] static void FailFatally(const char* message) {
    ReleaseDevice(&g_Input.keyboard);
    if (g_Input.keyboardEvent != nullptr) OsCloseEvent(g_Input.keyboardEvent);
    g_Input.keyboardEvent = nullptr;
    ReleaseDevice(&g_Input.mouse);
    ReleaseDirectInput();
    s_startingUp = 0;
    FatalExit(message);
}

static void WriteMarker(int number) {
    char marker[32];
    snprintf(marker, sizeof marker, "Debug Output %d", number);
    WriteLog(marker);
}

// A refused mouse setting releases the mouse and the object, with a marker
// before each release, after it and after the field is cleared.
[[noreturn]] static void FailMouseStep(int firstMarker, const char* message) {
    WriteMarker(firstMarker);
    OsInputDeviceRelease(g_Input.mouse);
    WriteMarker(firstMarker + 1);
    g_Input.mouse = nullptr;
    WriteMarker(firstMarker + 2);
    WriteMarker(firstMarker + 3);
    OsDirectInputRelease(g_Input.directInput);
    WriteMarker(firstMarker + 4);
    g_Input.directInput = nullptr;
    WriteMarker(firstMarker + 5);
    FailFatally(message);
}

static OsHResult CreateSystemDevice(const OsGuid* guid, OsInputDevice** device) {
    if (g_Input.directInput8) return OsDirectInputCreateDevice(g_Input.directInput, guid, device);
    return OsDirectInputCreateDeviceEx(g_Input.directInput, guid, &IID_IDirectInputDevice7A, device);
}

static void SetUpMouse(void) {
    WriteLog("マウスデバイスの初期化... ");
    WriteMarker(g_Input.directInput8 ? 1 : 3);
    OsHResult created = CreateSystemDevice(&GUID_SysMouse, &g_Input.mouse);
    WriteMarker(g_Input.directInput8 ? 2 : 4);
    if (created < 0) {
        WriteMarker(5);
        OsDirectInputRelease(g_Input.directInput);
        WriteMarker(6);
        g_Input.directInput = nullptr;
        WriteMarker(7);
        FailFatally("マウスデバイスの取得に失敗しました");
    }
    WriteMarker(8);
    OsHResult formatted = OsInputDeviceSetDataFormat(g_Input.mouse, &c_dfDIMouse2);
    WriteMarker(9);
    if (formatted < 0) FailMouseStep(10, "マウスデバイスのデータ形式の設定に失敗しました");
    WriteMarker(16);
    OsHResult level = OsInputDeviceSetCooperativeLevel(g_Input.mouse, GetMainWindow(), SHARED_BACKGROUND);
    WriteMarker(17);
    if (level < 0) FailMouseStep(18, "マウスデバイスの協調レベルの設定に失敗しました");
    WriteLog("初期化成功\n");
    g_Input.lastRefreshTime = OsMultimediaTime();
}

// 0, or -1 when the keyboard's event notification cannot be set up.
static int SetUpKeyboard(void) {
    WriteLog("キーボードデバイスの初期化... ");
    if (CreateSystemDevice(&GUID_SysKeyboard, &g_Input.keyboard) < 0) {
        FailFatally("キーボードデバイスの取得に失敗しました");
    }
    if (OsInputDeviceSetDataFormat(g_Input.keyboard, &c_dfDIKeyboard) < 0) {
        FailFatally("キーボードデバイスのデータ形式の設定に失敗しました");
    }
    if (OsInputDeviceSetCooperativeLevel(g_Input.keyboard, GetMainWindow(), SHARED_BACKGROUND) < 0) {
        FailFatally("キーボードデバイスの協調レベルの設定に失敗しました");
    }
    OsPropertyDword buffer = {{sizeof(OsPropertyDword), sizeof(OsPropertyHeader), 0, DIPH_DEVICE}, 100};
    if (OsInputDeviceSetProperty(g_Input.keyboard, DIPROP_BUFFERSIZE, &buffer.header) < 0) {
        WriteLog("キーボードのプロパティ設定に失敗しました\n");
    }
    OsEvent* event = OsCreateEvent(0);
    OsHResult notified = event != nullptr ? OsInputDeviceSetEventNotification(g_Input.keyboard, event) : DIERR_OUTOFMEMORY;
    if (notified != DI_OK && notified != DI_POLLEDDEVICE) {
        // The event is nobody's now; the devices stay for the shutdown.
        OsCloseEvent(event);
        WriteLog("キーボードイベントのセットアップが失敗しました\n");
        s_startingUp = 0;
        return -1;
    }
    g_Input.keyboardEvent = event;
    if (OsInputDeviceAcquire(g_Input.keyboard) < 0 && OsInputDeviceAcquire(g_Input.keyboard) < 0) {
        FailFatally("キーボードデバイスの取得に失敗しました");
    }
    WriteLog("初期化成功\n");
    g_Input.lastRefreshTime = OsMultimediaTime();
    return 0;
}

// Makes and initializes one object; 0 on success. The log lines of the two
// versions differ only in what they say before the attempt and on failure.
static int ObtainDirectInput(const OsGuid* classId, const OsGuid* interfaceId, uint32_t version) {
    OsDirectInput* input = nullptr;
    OsHResult created = OsCreateDirectInput(classId, interfaceId, &input);
    if (created < 0) {
        if (version == 0x0700) {
            WriteLog("取得に失敗。\n");
            WriteLogFormat("エラーコード 0x%x\n", (unsigned)created);
        } else {
            WriteLog("取得に失敗。");
        }
        return -1;
    }
    g_Input.directInput = input;
    WriteLog("成功\n");
    LogIndent();
    WriteLog("引き続き初期化処理... ");
    if (OsDirectInputInitialize(input, OsGetModuleHandle(), version) < 0) {
        WriteLog("初期化に失敗。");
        // The level raised for this attempt's sub-step goes back, so the
        // lines after a failed attempt keep their depth.
        LogOutdent();
        ReleaseDirectInput();
        return -1;
    }
    WriteLog("初期化成功\n");
    return 0;
}

static int StartWithDirectInput(void) {
    OsBringWindowToTop(GetMainWindow());
    PumpMessagesBody();
    InitJoypads();
    // A window closed meanwhile (the close button during start-up) leaves
    // no window to tie the mouse and keyboard to: the program is ending, so
    // it goes on without them instead of failing fatally.
    if (g_System.window.quit) {
        LogOutdent();
        s_startingUp = 0;
        return 0;
    }
    SetUpMouse();
    if (SetUpKeyboard() != 0) return -1;
    LogOutdent();
    WriteLog("DirectInput 関連の初期化は正常に終了しました\n");
    s_startingUp = 0;
    return 0;
}

static int StartWithoutDirectInput(void) {
    LogIndent();
    int answered = 0;
    while (answered < MAX_JOYPADS) {
        OsJoyCaps caps = {};
        if (OsJoyGetDevCaps((uintptr_t)answered, &caps, sizeof caps) != JOYERR_NOERROR) break;
        answered++;
    }
    WriteLogFormat("パッドの数は %d 個です\n", answered);
    LogOutdent();
    g_Input.directInput = INPUT_WITHOUT_DIRECT_INPUT;
    WriteLog("入力関連の初期化をしました\n");
    s_startingUp = 0;
    return 0;
}

int InitInput(void) {
    if (g_Input.directInput != nullptr || s_startingUp) return 0;
    s_startingUp = 1;
    int unavailable = g_Input.directInputUnavailable;
    int zoneChosen = g_Input.joypadDeadZoneChosen, zone = g_Input.joypadDeadZone;
    memset(&g_Input, 0, sizeof g_Input);
    g_Input.directInputUnavailable = unavailable;
    g_Input.joypadDeadZoneChosen = zoneChosen;
    g_Input.joypadDeadZone = zone;
    if (unavailable) return StartWithoutDirectInput();

    WriteLog("DirectInput関係初期化処理\n");
    LogIndent();
    WriteLog("DirectInput7 の取得中... ");
    if (ObtainDirectInput(&CLSID_DirectInput, &IID_IDirectInput7A, 0x0700) == 0) {
        LogOutdent();
        return StartWithDirectInput();
    }
    WriteLog("DirectInput8 の取得を試みます...");
    if (ObtainDirectInput(&CLSID_DirectInput8, &IID_IDirectInput8A, 0x0800) == 0) {
        g_Input.directInput8 = 1;
        LogOutdent();
        return StartWithDirectInput();
    }
    WriteLog("DirectInput を使用しません。\n");
    LogOutdent();
    ReleaseDirectInput();
    g_Input.directInputUnavailable = 1;
    return StartWithoutDirectInput();
}

int StartInputForQuery(void) {
    if (!IsLibraryRunning()) return -1;
    if (g_Input.directInput != nullptr) return 0;
    if (g_System.window.closePosted) return -1;
    return InitInput() == 0 && g_Input.directInput != nullptr ? 0 : -1;
}

int EndInput(void) {
    if (g_Input.directInput == nullptr) return 0;
    if (g_Input.directInput == INPUT_WITHOUT_DIRECT_INPUT) {
        WriteLog("入力関連の終了処理... 完了\n");
        g_Input.directInput = nullptr;
        return 0;
    }
    WriteLog("DirectInput 関連の終了処理... 完了\n");
    ReleaseJoypads();
    if (g_Input.keyboard != nullptr) {
        ReleaseDevice(&g_Input.keyboard);
        OsCloseEvent(g_Input.keyboardEvent);
        g_Input.keyboardEvent = nullptr;
    }
    ReleaseDevice(&g_Input.mouse);
    ReleaseDirectInput();
    return 0;
}
