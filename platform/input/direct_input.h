// A DirectInput-like input layer: one object in the version 7 or version 8
// shape, the system keyboard and mouse, and the joysticks and game
// controllers SDL finds, with their standard data formats, cooperative
// levels, properties, event notification and force-feedback effects; and
// the multimedia joystick count (joyGetDevCaps) for programs without it.
//
// Threads: every call belongs to the thread that runs the window system (the
// application thread). The keyboard's notification event is signalled and
// the joysticks' SDL events are drained on that thread too, while the window
// system turns display events into messages (OsPeekMessage). Results are
// HRESULT-like: 0 or positive succeeds, negative fails.
#pragma once

#include <cstdint>

struct OsWindow;
struct OsEvent;
struct OsDirectInput;
struct OsInputDevice;
struct OsInputEffect;

typedef int32_t OsHResult;

constexpr OsHResult DI_OK = 0;
constexpr OsHResult DI_NOEFFECT = 1;
constexpr OsHResult DI_POLLEDDEVICE = 2;
constexpr OsHResult DIERR_INVALIDPARAM = (OsHResult)0x80070057;
constexpr OsHResult DIERR_NOINTERFACE = (OsHResult)0x80004002;
constexpr OsHResult DIERR_UNSUPPORTED = (OsHResult)0x80004001;
constexpr OsHResult DIERR_GENERIC = (OsHResult)0x80004005;
constexpr OsHResult DIERR_OUTOFMEMORY = (OsHResult)0x8007000E;
constexpr OsHResult DIERR_NOTINITIALIZED = (OsHResult)0x80070015;
constexpr OsHResult DIERR_ALREADYINITIALIZED = (OsHResult)0x800704DF;
constexpr OsHResult DIERR_OLDDIRECTINPUTVERSION = (OsHResult)0x8007047E;
constexpr OsHResult DIERR_BETADIRECTINPUTVERSION = (OsHResult)0x80070481;
constexpr OsHResult DIERR_DEVICENOTREG = (OsHResult)0x80040154;
constexpr OsHResult DIERR_OBJECTNOTFOUND = (OsHResult)0x80070002;
constexpr OsHResult DIERR_ACQUIRED = (OsHResult)0x800700AA;
constexpr OsHResult DIERR_NOTACQUIRED = (OsHResult)0x8007000C;
constexpr OsHResult DIERR_INPUTLOST = (OsHResult)0x8007001E;
constexpr OsHResult DIERR_OTHERAPPHASPRIO = (OsHResult)0x80070005;
constexpr OsHResult DIERR_NOTEXCLUSIVEACQUIRED = (OsHResult)0x80040205;

struct OsGuid {
    uint32_t data1;
    uint16_t data2, data3;
    uint8_t data4[8];
};
inline bool OsSameGuid(const OsGuid& a, const OsGuid& b) {
    if (a.data1 != b.data1 || a.data2 != b.data2 || a.data3 != b.data3) return false;
    for (int i = 0; i < 8; ++i)
        if (a.data4[i] != b.data4[i]) return false;
    return true;
}

// The object's classes and interfaces, the system devices and the effect kinds.
extern const OsGuid CLSID_DirectInput, CLSID_DirectInput8;
extern const OsGuid IID_IDirectInput7A, IID_IDirectInput8A, IID_IDirectInputDevice7A;
extern const OsGuid GUID_SysMouse, GUID_SysKeyboard;
extern const OsGuid GUID_ConstantForce, GUID_Sine;

// Creates an object as CoCreateInstance of the class (in process) with the
// interface does: DirectInput 7 or DirectInput 8. It must be initialized
// before devices can be made from it.
OsHResult OsCreateDirectInput(const OsGuid* classId, const OsGuid* interfaceId, OsDirectInput** out);
// instance: the program's module handle; version 0x0300-0x0700 for a
// version 7 object, 0x0800 for a version 8 one.
OsHResult OsDirectInputInitialize(OsDirectInput* input, void* instance, uint32_t version);
// Releases one reference; returns the references left. The object lives on
// while devices made from it do.
uint32_t OsDirectInputRelease(OsDirectInput* input);

// Device types of the enumeration: all, mouse, keyboard, joystick/game controller.
enum { DI_DEVTYPE_ALL = 0, DI_DEVTYPE_MOUSE = 2, DI_DEVTYPE_KEYBOARD = 3, DI_DEVTYPE_JOYSTICK = 4 };
enum { DIEDFL_ALLDEVICES = 0, DIEDFL_ATTACHEDONLY = 1 };
enum { DIENUM_STOP = 0, DIENUM_CONTINUE = 1 };
enum { DI_DEVICE_INSTANCE_SIZE = 580, DI_NAME_SIZE = 260 };

// One device as the enumeration and GetDeviceInfo describe it (580 bytes).
struct OsDeviceInstance {
    uint32_t size;
    OsGuid instance;
    OsGuid product;
    uint32_t deviceType;   // DI_DEVTYPE_* in the low byte
    char instanceName[DI_NAME_SIZE];
    char productName[DI_NAME_SIZE];
    OsGuid forceFeedbackDriver;
    uint16_t usagePage, usage;
};
static_assert(sizeof(OsDeviceInstance) == DI_DEVICE_INSTANCE_SIZE, "device instance layout");

typedef int (*OsEnumDevicesCallback)(const OsDeviceInstance* device, void* context);
OsHResult OsDirectInputEnumDevices(OsDirectInput* input, uint32_t deviceType, OsEnumDevicesCallback callback,
                                   void* context, uint32_t flags);
// The version 8 way to make a device from an instance GUID.
OsHResult OsDirectInputCreateDevice(OsDirectInput* input, const OsGuid* instance, OsInputDevice** out);
// The version 7 way: the same, asking for IID_IDirectInputDevice7A.
OsHResult OsDirectInputCreateDeviceEx(OsDirectInput* input, const OsGuid* instance, const OsGuid* interfaceId,
                                      OsInputDevice** out);

// Data formats. Object types: axes, buttons, points of view; the instance
// in bits 8-23 (0xFFFF = any); optional objects may be missing on a device.
enum : uint32_t {
    DIDFT_RELAXIS = 0x01,
    DIDFT_ABSAXIS = 0x02,
    DIDFT_AXIS = 0x03,
    DIDFT_PSHBUTTON = 0x04,
    DIDFT_TGLBUTTON = 0x08,
    DIDFT_BUTTON = 0x0C,
    DIDFT_POV = 0x10,
    DIDFT_ANYINSTANCE = 0x00FFFF00,
    DIDFT_OPTIONAL = 0x80000000,
};
enum : uint32_t { DIDF_ABSAXIS = 1, DIDF_RELAXIS = 2 };
struct OsObjectFormat {
    const OsGuid* guid;   // unused here: objects are matched by type and instance
    uint32_t offset;
    uint32_t type;
    uint32_t flags;
};
struct OsDataFormat {
    uint32_t size;         // sizeof(OsDataFormat)
    uint32_t objectSize;   // sizeof(OsObjectFormat)
    uint32_t flags;        // DIDF_ABSAXIS or DIDF_RELAXIS
    uint32_t dataSize;
    uint32_t objectCount;
    const OsObjectFormat* objects;
};
// Keyboard: 256 bytes, 256 keys. Mouse: 20 bytes, 3 axes and 8 buttons.
// Joystick: 80 bytes (OsJoystickState), 8 axes, 4 points of view, 32 buttons.
extern const OsDataFormat c_dfDIKeyboard, c_dfDIMouse2, c_dfDIJoystick;

struct OsMouseState2 {
    int32_t x, y, z;
    uint8_t buttons[8];
};
struct OsJoystickState {
    int32_t x, y, z, rx, ry, rz;
    int32_t sliders[2];
    uint32_t povs[4];
    uint8_t buttons[32];
};
static_assert(sizeof(OsMouseState2) == 20 && sizeof(OsJoystickState) == 80, "state layouts");

uint32_t OsInputDeviceRelease(OsInputDevice* device);
// info->size must be DI_DEVICE_INSTANCE_SIZE.
OsHResult OsInputDeviceGetInfo(OsInputDevice* device, OsDeviceInstance* info);
OsHResult OsInputDeviceSetDataFormat(OsInputDevice* device, const OsDataFormat* format);

enum : uint32_t {
    DISCL_EXCLUSIVE = 0x01,
    DISCL_NONEXCLUSIVE = 0x02,
    DISCL_FOREGROUND = 0x04,
    DISCL_BACKGROUND = 0x08,
    DISCL_NOWINKEY = 0x10,
};
// A foreground device is lost while its window is not the active window;
// an exclusive one refuses a second exclusive owner of the same device.
OsHResult OsInputDeviceSetCooperativeLevel(OsInputDevice* device, OsWindow* window, uint32_t flags);

// Properties: the buffer size (device-wide), axis range and dead zone
// (device-wide or by an object's offset in the data format).
enum : uintptr_t { DIPROP_BUFFERSIZE = 1, DIPROP_RANGE = 4, DIPROP_DEADZONE = 5 };
enum : uint32_t { DIPH_DEVICE = 0, DIPH_BYOFFSET = 1 };
struct OsPropertyHeader {
    uint32_t size;         // of the whole property record
    uint32_t headerSize;   // 16
    uint32_t object;       // 0 for the device, else the offset
    uint32_t how;          // DIPH_DEVICE or DIPH_BYOFFSET
};
struct OsPropertyDword {
    OsPropertyHeader header;
    uint32_t data;
};
struct OsPropertyRange {
    OsPropertyHeader header;
    int32_t minimum, maximum;
};
OsHResult OsInputDeviceSetProperty(OsInputDevice* device, uintptr_t property, const OsPropertyHeader* header);
OsHResult OsInputDeviceGetProperty(OsInputDevice* device, uintptr_t property, OsPropertyHeader* header);

// The event (or null) is signalled whenever the device's state changes while
// it is acquired: for the keyboard, every key press and release.
OsHResult OsInputDeviceSetEventNotification(OsInputDevice* device, OsEvent* event);
OsHResult OsInputDeviceAcquire(OsInputDevice* device);
OsHResult OsInputDeviceUnacquire(OsInputDevice* device);
// size must be the data format's size.
OsHResult OsInputDeviceGetDeviceState(OsInputDevice* device, uint32_t size, void* data);

// Force feedback.
constexpr uint32_t DI_INFINITE = 0xFFFFFFFF;
constexpr uint32_t DIEB_NOTRIGGER = 0xFFFFFFFF;
enum : uint32_t { DIEFF_OBJECTOFFSETS = 0x02, DIEFF_CARTESIAN = 0x10, DIEFF_POLAR = 0x20 };
enum { DI_FFNOMINALMAX = 10000 };
struct OsEnvelope {
    uint32_t size;
    uint32_t attackLevel, attackTime;   // times in microseconds
    uint32_t fadeLevel, fadeTime;
};
struct OsPeriodic {
    uint32_t magnitude;
    int32_t offset;
    uint32_t phase;
    uint32_t period;   // microseconds
};
struct OsConstantForce {
    int32_t magnitude;
};
struct OsEffect {
    uint32_t size;       // sizeof(OsEffect)
    uint32_t flags;      // DIEFF_OBJECTOFFSETS | DIEFF_CARTESIAN or DIEFF_POLAR
    uint32_t duration;   // microseconds or DI_INFINITE
    uint32_t samplePeriod;
    uint32_t gain;       // 0..10000
    uint32_t triggerButton;
    uint32_t triggerRepeatInterval;
    uint32_t axisCount;
    const uint32_t* axes;
    const int32_t* direction;
    const OsEnvelope* envelope;
    uint32_t typeSpecificSize;
    const void* typeSpecific;   // OsConstantForce or OsPeriodic
    uint32_t startDelay;
};
// DIERR_UNSUPPORTED on a device without force feedback, or without the kind.
OsHResult OsInputDeviceCreateEffect(OsInputDevice* device, const OsGuid* kind, const OsEffect* parameters,
                                    OsInputEffect** out);
OsHResult OsInputEffectStart(OsInputEffect* effect, uint32_t iterations);
OsHResult OsInputEffectStop(OsInputEffect* effect);
uint32_t OsInputEffectRelease(OsInputEffect* effect);

// How many joystick arrivals and departures the layer has seen (while an
// object lives, as the window system's events are turned into messages). A
// program that finds it changed enumerates the joysticks again, as one on
// Windows does when WM_DEVICECHANGE comes.
uint32_t OsInputDeviceListChanges(void);

// The multimedia joystick interface: capabilities of joystick id (0..15).
enum { JOYERR_NOERROR = 0, MMSYSERR_INVALPARAM = 11, JOYERR_PARMS = 165, JOYERR_UNPLUGGED = 167 };
struct OsJoyCaps {
    uint16_t manufacturerId, productId;
    char name[32];
    uint32_t xMin, xMax, yMin, yMax, zMin, zMax;
    uint32_t buttonCount;
    uint32_t periodMin, periodMax;
    uint32_t rMin, rMax, uMin, uMax, vMin, vMax;
    uint32_t caps;
    uint32_t maxAxes, axisCount, maxButtons;
    char registryKey[32];
    char driver[260];
};
static_assert(sizeof(OsJoyCaps) == 404, "joystick caps layout");
// size must be sizeof(OsJoyCaps).
uint32_t OsJoyGetDevCaps(uintptr_t id, OsJoyCaps* caps, uint32_t size);
