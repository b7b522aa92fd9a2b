// The mouse: buttons and wheel from the DirectInput mouse (from the window
// system's mouse record where input runs without DirectInput), the position
// from the window system, mapped to the screen's coordinates by graphics.
#include "framework/input/mouse_input.h"

#include "framework/core/system_state.h"
#include "framework/diag/log.h"
#include "framework/input/input_devices.h"
#include "platform/input/direct_input.h"
#include "platform/window/mouse_state.h"
#include "zavik/zavik.h"

static ClientPointMapping s_pointMapping;

void SetMousePointMapping(ClientPointMapping mapping) { s_pointMapping = mapping; }

static int ReadMouseDevice(OsMouseState2* state) {
    if (OsInputDeviceGetDeviceState(g_Input.mouse, sizeof *state, state) >= 0) return 0;
    // Start-up leaves the mouse unacquired; a lost one comes back the same way.
    if (OsInputDeviceAcquire(g_Input.mouse) < 0) return -1;
    return OsInputDeviceGetDeviceState(g_Input.mouse, sizeof *state, state) >= 0 ? 0 : -1;
}

// The buttons held (bit n for button n) and the wheel's turn added to the
// input state's total; 0, or -1 with a log line.
static int ReadMouse(int* buttons) {
    if (StartInputForQuery() != 0) return -1;
    if (g_Input.mouse == nullptr) {
        int wheel = 0;
        OsTakeMouseMotion(nullptr, nullptr, &wheel);
        g_Input.mouseWheel += wheel;
        *buttons = (int)OsGetMouseButtons();
        return 0;
    }
    OsMouseState2 state = {};
    if (ReadMouseDevice(&state) != 0) return WriteLog("マウスの状態の取得に失敗しました\n");
    g_Input.mouseWheel += state.z;
    *buttons = 0;
    for (int i = 0; i < 8; ++i)
        if (state.buttons[i] & 0x80) *buttons |= 1 << i;
    return 0;
}

int GetMouseInput(void) {
    int buttons;
    return ReadMouse(&buttons) == 0 ? buttons : -1;
}

int GetMouseWheelRotation(void) {
    int buttons;
    if (ReadMouse(&buttons) != 0) return 0;
    // Whole notches go out; a part of one waits for the rest of its turn.
    int notches = g_Input.mouseWheel / OS_WHEEL_DELTA;
    g_Input.mouseWheel -= notches * OS_WHEEL_DELTA;
    return notches;
}

int GetMousePoint(int* x, int* y) {
    if (!IsLibraryRunning()) return -1;
    int clientX, clientY;
    if (OsGetMouseClientPosition(g_System.window.mainWindow, &clientX, &clientY) != 0) return -1;
    int screenX = clientX, screenY = clientY;
    if (s_pointMapping != nullptr && s_pointMapping(clientX, clientY, &screenX, &screenY) != 0) return -1;
    if (x != nullptr) *x = screenX;
    if (y != nullptr) *y = screenY;
    return 0;
}
