// The joypad calls of the public header, read through the joypads'
// DirectInput devices. A pad that arrives or leaves while the program runs
// has the pads enumerated again at the next call, which numbers them anew
// in the order the system lists them.
#include <cstring>

#include "framework/diag/log.h"
#include "framework/input/input_devices.h"
#include "platform/input/direct_input.h"
#include "zavik/zavik.h"

struct AttachedPads {
    int count;
    OsGuid instances[MAX_JOYPADS];
};

static int CollectInstance(const OsDeviceInstance* found, void* context) {
    AttachedPads* attached = static_cast<AttachedPads*>(context);
    attached->instances[attached->count++] = found->instance;
    return attached->count < MAX_JOYPADS ? DIENUM_CONTINUE : DIENUM_STOP;
}

// Whether the registered pads are, in order, the devices attached now.
static int PadsMatchAttached(void) {
    AttachedPads attached = {};
    OsDirectInputEnumDevices(g_Input.directInput, DI_DEVTYPE_JOYSTICK, CollectInstance, &attached, DIEDFL_ATTACHEDONLY);
    if (attached.count != g_Input.padCount) return 0;
    for (int i = 0; i < g_Input.padCount; ++i) {
        OsDeviceInstance info = {};
        info.size = DI_DEVICE_INSTANCE_SIZE;
        if (OsInputDeviceGetInfo(g_Input.pads[i].device, &info) < 0) return 0;
        if (!OsSameGuid(info.instance, attached.instances[i])) return 0;
    }
    return 1;
}

// 0 when the pads are up to date with what is attached, -1 when input is
// not running (or runs without DirectInput, which has no pads).
static int RefreshPadList(void) {
    if (StartInputForQuery() != 0) return -1;
    if (g_Input.directInput == INPUT_WITHOUT_DIRECT_INPUT) return 0;
    uint32_t changes = OsInputDeviceListChanges();
    if (changes == g_Input.padListChanges) return 0;
    g_Input.padListChanges = changes;
    if (!PadsMatchAttached()) InitJoypads();
    return 0;
}

// The pad's fresh state, or null: a pad number beyond the table is the
// program's mistake and is logged; a pad that is not attached is not.
static const OsJoystickState* ReadPad(int pad, OsJoystickState* state) {
    if (pad < 0 || pad >= MAX_JOYPADS) {
        WriteLogFormat("ジョイパッドの番号 %d は 0 から %d の間ではありません\n", pad, MAX_JOYPADS - 1);
        return nullptr;
    }
    if (RefreshPadList() != 0 || pad >= g_Input.padCount) return nullptr;
    JoypadRecord* record = &g_Input.pads[pad];
    if (OsInputDeviceGetDeviceState(record->device, JOYPAD_STATE_SIZE, record->state) < 0) {
        // Exclusive pads are lost while another program holds them.
        if (OsInputDeviceAcquire(record->device) < 0 ||
            OsInputDeviceGetDeviceState(record->device, JOYPAD_STATE_SIZE, record->state) < 0) {
            WriteLogFormat("ジョイパッド %d の状態の取得に失敗しました\n", pad);
            return nullptr;
        }
    }
    memcpy(state, record->state, sizeof *state);
    return state;
}

int GetJoypadCount(void) {
    if (RefreshPadList() != 0) return -1;
    return g_Input.padCount;
}

int GetJoypadButtons(int pad, uint32_t* buttons) {
    OsJoystickState state;
    if (ReadPad(pad, &state) == nullptr) return -1;
    uint32_t held = 0;
    for (int i = 0; i < 32; ++i)
        if (state.buttons[i] & 0x80) held |= 1u << i;
    if (buttons != nullptr) *buttons = held;
    return 0;
}

int GetJoypadStick(int pad, int stick, int* x, int* y) {
    if (stick != 0 && stick != 1) return WriteLogFormat("ジョイパッドのスティック %d は 0 か 1 です\n", stick);
    OsJoystickState state;
    if (ReadPad(pad, &state) == nullptr) return -1;
    if (x != nullptr) *x = stick == 0 ? state.x : state.z;
    if (y != nullptr) *y = stick == 0 ? state.y : state.rz;
    return 0;
}

int GetJoypadHat(int pad, int hat, int* angle) {
    if (hat < 0 || hat > 3) return WriteLogFormat("ジョイパッドのハット %d は 0 から 3 の間ではありません\n", hat);
    OsJoystickState state;
    if (ReadPad(pad, &state) == nullptr) return -1;
    if (angle != nullptr) *angle = state.povs[hat] == 0xFFFFFFFF ? -1 : (int)state.povs[hat];
    return 0;
}

int SetJoypadDeadZone(int zone) {
    if (zone < 0 || zone > 1000)
        return WriteLogFormat("ジョイパッドの無効ゾーン %d は 0 から 1000 の間ではありません\n", zone);
    g_Input.joypadDeadZoneChosen = 1;
    g_Input.joypadDeadZone = zone * 10;
    if (g_Input.directInput == nullptr || g_Input.directInput == INPUT_WITHOUT_DIRECT_INPUT) return 0;
    static const uint32_t offsets[4] = {PAD_OFFSET_X, PAD_OFFSET_Y, PAD_OFFSET_Z, PAD_OFFSET_RZ};
    for (int i = 0; i < g_Input.padCount; ++i) {
        for (uint32_t offset : offsets) {
            OsPropertyDword property = {{sizeof(OsPropertyDword), sizeof(OsPropertyHeader), offset, DIPH_BYOFFSET},
                                        JoypadDeadZone()};
            // A pad without Z or Rz keeps the zone of the axes it has.
            OsInputDeviceSetProperty(g_Input.pads[i].device, DIPROP_DEADZONE, &property.header);
        }
    }
    return 0;
}
