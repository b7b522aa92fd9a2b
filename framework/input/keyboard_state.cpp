// The keyboard query: a 256-byte table of DirectInput scan codes, refreshed
// by the query itself at most once per millisecond tick (sooner when the
// keyboard reports a change), from the DirectInput keyboard or, where that
// is not used, from the window system's keyboard state.
#include <cstring>

#include "framework/core/system_state.h"
#include "framework/input/input_devices.h"
#include "framework/window/message_pump.h"
#include "platform/input/direct_input.h"
#include "platform/os/clock.h"
#include "platform/os/event.h"
#include "platform/window/keyboard_state.h"
#include "zavik/zavik.h"

// Windows virtual key -> scan code, in order; 0xFFFF ends the table. The
// Return key has two rows: the main key and the numeric pad's Enter share
// one virtual key, so both read as down together.
struct VirtualKeyRow {
    uint16_t virtualKey;
    uint16_t keyCode;
};
static const VirtualKeyRow VirtualKeyMapTable[] = {
    // Letters
    {0x41, 0x1E}, {0x42, 0x30}, {0x43, 0x2E}, {0x44, 0x20}, {0x45, 0x12}, {0x46, 0x21}, {0x47, 0x22},
    {0x48, 0x23}, {0x49, 0x17}, {0x4A, 0x24}, {0x4B, 0x25}, {0x4C, 0x26}, {0x4D, 0x32}, {0x4E, 0x31},
    {0x4F, 0x18}, {0x50, 0x19}, {0x51, 0x10}, {0x52, 0x13}, {0x53, 0x1F}, {0x54, 0x14}, {0x55, 0x16},
    {0x56, 0x2F}, {0x57, 0x11}, {0x58, 0x2D}, {0x59, 0x15}, {0x5A, 0x2C},
    // Digits
    {0x30, 0x0B}, {0x31, 0x02}, {0x32, 0x03}, {0x33, 0x04}, {0x34, 0x05}, {0x35, 0x06}, {0x36, 0x07},
    {0x37, 0x08}, {0x38, 0x09}, {0x39, 0x0A},
    // Arrows
    {0x25, 0xCB}, {0x26, 0xC8}, {0x27, 0xCD}, {0x28, 0xD0},
    // Punctuation (Japanese layout)
    {0xBB, 0x27}, {0xBA, 0x92}, {0xDB, 0x1A}, {0xDD, 0x1B}, {0xC0, 0x91}, {0xE2, 0x2B}, {0xBC, 0x33},
    {0xBD, 0x0C}, {0xDC, 0x7D}, {0xBE, 0x34}, {0xBF, 0x35},
    // Editing
    {0x2E, 0xD3}, {0x1B, 0x01}, {0x20, 0x39}, {0x08, 0x0E}, {0x09, 0x0F}, {0x0D, 0x1C},
    // Numeric pad
    {0x60, 0x52}, {0x61, 0x4F}, {0x62, 0x50}, {0x63, 0x51}, {0x64, 0x4B}, {0x65, 0x4C}, {0x66, 0x4D},
    {0x67, 0x47}, {0x68, 0x48}, {0x69, 0x49}, {0x6A, 0x37}, {0x6B, 0x4E}, {0x6D, 0x4A}, {0x6E, 0x53},
    {0x6F, 0xB5}, {0x0D, 0x9C},
    // Modifiers
    {0xA0, 0x2A}, {0xA1, 0x36}, {0xA2, 0x1D}, {0xA3, 0x9D}, {0xA4, 0x38}, {0xA5, 0xB8},
    // Navigation
    {0x21, 0xC9}, {0x22, 0xD1}, {0x23, 0xCF}, {0x24, 0xC7}, {0x2D, 0xD2},
    // Locks and Pause
    {0x91, 0x46}, {0x14, 0x3A}, {0x13, 0xC5},
    // Function keys
    {0x70, 0x3B}, {0x71, 0x3C}, {0x72, 0x3D}, {0x73, 0x3E}, {0x74, 0x3F}, {0x75, 0x40}, {0x76, 0x41},
    {0x77, 0x42}, {0x78, 0x43}, {0x79, 0x44}, {0x7A, 0x57}, {0x7B, 0x58},
    {0xFFFF, 0},
};
static_assert(sizeof VirtualKeyMapTable / sizeof VirtualKeyMapTable[0] == 100, "99 rows and the end row");

enum { OS_CODE_VISTA = 0x108 };
enum { VK_RSHIFT = 0xA1, KEY_RSHIFT = 0x36 };

static int KeyboardEventSignalled(void) {
    return g_Input.keyboardEvent != nullptr && OsWaitEvent(g_Input.keyboardEvent, 0) == OS_WAIT_SIGNALLED;
}

static int RefreshFromDirectInput(void) {
    uint32_t now = OsMultimediaTime();
    if (now == g_Input.lastRefreshTime && !KeyboardEventSignalled()) return 0;
    if (PumpMessagesBody() != 0) return 0;
    // The messages may have ended input.
    if (g_Input.directInput == nullptr || g_Input.keyboard == nullptr) return 0;
    if (OsInputDeviceGetDeviceState(g_Input.keyboard, 256, g_Input.keyStates) < 0) {
        if (OsInputDeviceAcquire(g_Input.keyboard) < 0) return 0;
        if (OsInputDeviceGetDeviceState(g_Input.keyboard, 256, g_Input.keyStates) < 0) return 0;
    }
    g_Input.lastRefreshTime = now;
    if (KeyboardEventSignalled()) OsResetEvent(g_Input.keyboardEvent);
    unsigned char virtualKeys[256];
    OsGetKeyboardState(virtualKeys);
    g_Input.keyStates[KEY_RSHIFT] = virtualKeys[VK_RSHIFT];
    return 1;
}

static int RefreshFromKeyboardState(void) {
    uint32_t now = OsMultimediaTime();
    if (now == g_Input.lastRefreshTime) return 0;
    g_Input.lastRefreshTime = now;
    if (PumpMessagesBody() != 0) return 0;
    unsigned char virtualKeys[256];
    OsGetKeyboardState(virtualKeys);
    memset(g_Input.keyStates, 0, sizeof g_Input.keyStates);
    for (const VirtualKeyRow* row = VirtualKeyMapTable; row->virtualKey != 0xFFFF; ++row) {
        g_Input.keyStates[row->keyCode] = virtualKeys[row->virtualKey];
    }
    return 1;
}

int RefreshKeyboardState(void) {
    // From Windows Vista on the keyboard is read from the keyboard state;
    // a system the report does not know (code 0) reads DirectInput.
    int directInputPath = !g_Input.directInputUnavailable && g_Input.keyboard != nullptr &&
                          g_System.report.osCode < OS_CODE_VISTA;
    return directInputPath ? RefreshFromDirectInput() : RefreshFromKeyboardState();
}

int IsKeyDown(int keyCode) {
    if (!IsLibraryRunning()) return 0;
    WaitWhileInactive();
    if (g_Input.directInput == nullptr) {
        if (g_System.window.closePosted) return 0;
        return InitInput();
    }
    RefreshKeyboardState();
    if (keyCode < 0 || keyCode > 255) return 0;
    return (g_Input.keyStates[keyCode] & 0x80) != 0 ? 1 : 0;
}
