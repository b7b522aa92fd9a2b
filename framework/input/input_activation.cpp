// What the window procedure asks of the input devices when the main
// window's activation changes, and the input subsystem's two message flags.
#include "framework/input/input_activation.h"

#include "framework/input/input_devices.h"
#include "framework/window/main_window.h"
#include "platform/input/direct_input.h"

static int s_messageFlags[2];

void ReacquireInput(void) {
    if (g_Input.directInput == nullptr || g_Input.directInput == INPUT_WITHOUT_DIRECT_INPUT) return;
    // Joypads are held exclusively only while the window is active.
    uint32_t level = IsMainWindowActive() ? DISCL_EXCLUSIVE | DISCL_BACKGROUND : DISCL_NONEXCLUSIVE | DISCL_BACKGROUND;
    for (int i = 0; i < g_Input.padCount; ++i) {
        OsInputDevice* device = g_Input.pads[i].device;
        if (device == nullptr) continue;
        OsInputDeviceUnacquire(device);
        OsInputDeviceSetCooperativeLevel(device, GetMainWindow(), level);
        OsInputDeviceAcquire(device);
    }
    if (g_Input.keyboard != nullptr) {
        OsInputDeviceUnacquire(g_Input.keyboard);
        OsInputDeviceAcquire(g_Input.keyboard);
    }
}

void SetInputMessageFlag(uint32_t message, uintptr_t wParam) {
    if (message != WM_INPUT_FLAG_FIRST && message != WM_INPUT_FLAG_SECOND) return;
    s_messageFlags[message - WM_INPUT_FLAG_FIRST] = wParam == 1 ? 1 : 0;
}

int GetInputMessageFlag(uint32_t message) {
    if (message != WM_INPUT_FLAG_FIRST && message != WM_INPUT_FLAG_SECOND) return 0;
    return s_messageFlags[message - WM_INPUT_FLAG_FIRST];
}
