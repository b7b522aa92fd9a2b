// State shared by the pieces of the input layer. Not for the framework.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/input/direct_input.h"
#include "platform/input/input_test_hooks.h"

enum {
    INPUT_MAX_DEVICES = 64,
    INPUT_MAX_OBJECTS = 256,   // the keyboard format's 256 keys
    INPUT_MAX_AXES = 8,        // X, Y, Z, Rx, Ry, Rz and two sliders
    INPUT_MAX_BUTTONS = 128,
    INPUT_MAX_POVS = 4,
};

enum DeviceKind { DEVICE_MOUSE = 1, DEVICE_KEYBOARD, DEVICE_JOYSTICK };
enum ObjectKind { OBJECT_NONE = 0, OBJECT_AXIS, OBJECT_BUTTON, OBJECT_POV };

struct OsDirectInput {
    uint32_t references;
    int version;        // 7 or 8: the interface the object was made with
    int initialized;
};

// Where one object of the data format takes its value from.
struct FormatObject {
    uint8_t kind;       // ObjectKind
    uint8_t present;    // 0 for an optional object the device lacks
    uint16_t index;     // the device's axis, button or point of view
    uint32_t offset;
};

// The device's own state, before the data format places it.
struct RawState {
    int32_t axes[INPUT_MAX_AXES];   // -32768..32767 for absolute axes, motion for relative ones
    uint8_t buttons[INPUT_MAX_BUTTONS];
    uint32_t povs[INPUT_MAX_POVS];  // hundredths of degrees, 0xFFFFFFFF centred
};

struct OsInputDevice {
    uint32_t references;
    OsDirectInput* owner;
    int kind;                        // DeviceKind
    OsGuid instance;
    int axisCount, buttonCount, povCount;
    int relativeAxes;
    int32_t rangeMin[INPUT_MAX_AXES], rangeMax[INPUT_MAX_AXES];
    uint32_t deadZone[INPUT_MAX_AXES];   // 0..10000 of the half range
    uint32_t bufferSize;
    OsWindow* window;
    uint32_t level;                  // DISCL_* flags, 0 before SetCooperativeLevel
    int formatSet;
    uint32_t dataSize;
    int objectCount;
    FormatObject objects[INPUT_MAX_OBJECTS];
    OsEvent* event;
    int acquired;
    int lost;                        // a foreground device whose window went inactive
    // Joysticks: the SDL device behind the record.
    int32_t joystickId;
    void* joystick;                  // SDL_Joystick*
    void* controller;                // SDL_GameController*, null for a plain joystick
    void* haptic;                    // SDL_Haptic*, null without force feedback
};

struct OsInputEffect {
    uint32_t references;
    OsInputDevice* device;
    int hapticEffect;                // SDL's effect id, -1 when none
    int running;
};

// Live devices, for the key-change signal and the exclusive check.
extern OsInputDevice* g_inputDevices[INPUT_MAX_DEVICES];

// The failure a test asked for, if this call is one of them; else DI_OK.
OsHResult RefusedResult(int step, int target, int detail);
int TargetOfDevice(const OsInputDevice* device);

// The joysticks and game controllers (the one file that talks to SDL).
// Started with the first object, stopped with the last: once started, the
// joysticks' SDL events are drained on every pass of the window system.
int JoysticksStart(void);
void JoysticksStop(void);
int JoystickCount(void);
// Fills the description of attached joystick `index`; 0 on success.
int JoystickDescribe(int index, OsDeviceInstance* out);
// Opens the SDL device named by the instance GUID into the record.
OsHResult JoystickOpen(OsInputDevice* device, const OsGuid* instance);
void JoystickClose(OsInputDevice* device);
void JoystickRead(OsInputDevice* device, RawState* state);
OsHResult HapticCreateEffect(OsInputEffect* effect, const OsGuid* kind, const OsEffect* parameters);
OsHResult HapticStart(OsInputEffect* effect, uint32_t iterations);
OsHResult HapticStop(OsInputEffect* effect);
void HapticDestroy(OsInputEffect* effect);

// SDL names are UTF-8; the program's texts are Shift-JIS. A name is cut on
// a character boundary when it does not fit.
void NameToShiftJis(const char* utf8, char* out, size_t size);
