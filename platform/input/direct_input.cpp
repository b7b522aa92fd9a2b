// The object, its devices and what they share: data formats, cooperative
// levels, properties, acquisition, notification and the device state. The
// keyboard and the mouse read the window system's tables; joysticks read
// SDL through joystick_sdl.cpp.
#include <cstdlib>
#include <cstring>

#include "platform/input/input_internal.h"
#include "platform/os/event.h"
#include "platform/window/keyboard_state.h"
#include "platform/window/mouse_state.h"
#include "platform/window/window.h"
#include "platform/window/window_activation.h"

// OsCreateDirectInput accepts each class identifier only together with its own interface
// identifier, and it compares them with OsSameGuid.
const OsGuid CLSID_DirectInput = {0x5A560001, 0x7A56, 0x4E49, {'Z', 'V', 'D', 'I', 'C', 'L', 0, 7}};
const OsGuid CLSID_DirectInput8 = {0x5A560002, 0x7A56, 0x4E49, {'Z', 'V', 'D', 'I', 'C', 'L', 0, 8}};
const OsGuid IID_IDirectInput7A = {0x5A560003, 0x7A56, 0x4E49, {'Z', 'V', 'D', 'I', 'I', 'F', 0, 7}};
const OsGuid IID_IDirectInput8A = {0x5A560004, 0x7A56, 0x4E49, {'Z', 'V', 'D', 'I', 'I', 'F', 0, 8}};
const OsGuid IID_IDirectInputDevice7A = {0x5A560005, 0x7A56, 0x4E49, {'Z', 'V', 'D', 'I', 'D', 'V', 0, 7}};
// MakeDevice picks the mouse or the keyboard by these two identifiers; it hands any other instance
// GUID to JoystickOpen. EnumSystemDevice reports the same value as both instance and product.
const OsGuid GUID_SysMouse = {0x5A560010, 0x7A56, 0x4E49, {'Z', 'V', 'M', 'O', 'U', 'S', 'E', 0}};
const OsGuid GUID_SysKeyboard = {0x5A560011, 0x7A56, 0x4E49, {'Z', 'V', 'K', 'E', 'Y', 'B', 'D', 0}};
const OsGuid GUID_ConstantForce = {0x5A560020, 0x7A56, 0x4E49, {'Z', 'V', 'F', 'F', 'C', 'O', 'N', 0}};
const OsGuid GUID_Sine = {0x5A560021, 0x7A56, 0x4E49, {'Z', 'V', 'F', 'F', 'S', 'I', 'N', 0}};

// The table of open devices, where a null slot is free. AddToDeviceTable and RemoveFromDeviceTable
// keep it current. SignalKeyboards and the exclusivity check in OsInputDeviceAcquire walk it. When
// every slot is full, MakeDevice fails with DIERR_OUTOFMEMORY.
OsInputDevice* g_inputDevices[INPUT_MAX_DEVICES];
// Counts the OsDirectInput objects alive. JoysticksStart runs when the count goes from 0 to 1, and
// JoysticksStop runs when it returns to 0.
static int s_liveObjects;

// The mouse from the window system's record: motion and wheel since the
// last read as the relative X, Y and Z axes, and the buttons.
static void MouseRead(RawState* state) {
    int dx = 0, dy = 0, wheel = 0;
    // The window system hands over the motion gathered since the previous take, so every MouseRead
    // consumes it. That is why OsInputDeviceAcquire can throw it away with one read.
    OsTakeMouseMotion(&dx, &dy, &wheel);
    state->axes[0] = dx;
    state->axes[1] = dy;
    state->axes[2] = wheel;
    uint32_t buttons = OsGetMouseButtons();
    // Only bits 0-4 of the mask are read. Bit b becomes 0x80 or 0 in buttons[b]; for example, mask
    // 0x5 sets buttons 0 and 2 to 0x80.
    for (int button = 0; button < 5; ++button) state->buttons[button] = (buttons >> button) & 1 ? 0x80 : 0;
}

// ---- Refusals asked for by tests ----

struct Refusal {
    // step and target pick the operation and device class. A detail of -1 matches any detail. skip
    // counts matching calls to let through first. times of 0 marks a free slot, and a negative
    // times never runs out because only positive counts are decremented.
    int step, target, detail, skip, times;
    OsHResult result;
};
static Refusal s_refusals[8];

// Takes the first free slot. When all eight are in use, the request is dropped without a result.
void OsInputRefuse(int step, int target, int detail, int skip, int times, OsHResult result) {
    for (Refusal& refusal : s_refusals) {
        if (refusal.times != 0) continue;
        refusal = {step, target, detail, skip, times, result};
        return;
    }
}

// Zeroing sets every times to 0, which frees all slots, so RefusedResult returns DI_OK until the
// next OsInputRefuse.
void OsInputRefuseNothing(void) { memset(s_refusals, 0, sizeof s_refusals); }

// Slots are tried in order. Take a slot with skip 2 and times 1: the first two matching calls only
// decrement skip and go on to later slots. The third call returns the slot's result and drops
// times to 0, which frees the slot. Callers act only on negative results.
OsHResult RefusedResult(int step, int target, int detail) {
    for (Refusal& refusal : s_refusals) {
        if (refusal.times == 0 || refusal.step != step) continue;
        if (refusal.target != OS_INPUT_TARGET_ANY && refusal.target != target) continue;
        if (refusal.detail != -1 && refusal.detail != detail) continue;
        if (refusal.skip > 0) {
            refusal.skip--;
            continue;
        }
        if (refusal.times > 0) refusal.times--;
        return refusal.result;
    }
    return DI_OK;
}

// Any kind other than mouse or keyboard counts as a joystick target.
int TargetOfDevice(const OsInputDevice* device) {
    switch (device->kind) {
    case DEVICE_MOUSE: return OS_INPUT_TARGET_MOUSE;
    case DEVICE_KEYBOARD: return OS_INPUT_TARGET_KEYBOARD;
    default: return OS_INPUT_TARGET_JOYSTICK;
    }
}

// ---- Standard data formats ----

static OsObjectFormat s_keyboardObjects[256];
// X, Y and Z are four-byte axes at offsets 0, 4 and 8, and eight one-byte buttons sit at 12-19.
// Only Z and buttons 2-7 are optional. This fits the 20-byte size in c_dfDIMouse2 and the mouse's
// 3 axes and 8 buttons.
static const OsObjectFormat s_mouseObjects[11] = {
    {nullptr, 0, DIDFT_AXIS | DIDFT_ANYINSTANCE, 0},
    {nullptr, 4, DIDFT_AXIS | DIDFT_ANYINSTANCE, 0},
    {nullptr, 8, DIDFT_AXIS | DIDFT_ANYINSTANCE | DIDFT_OPTIONAL, 0},
    {nullptr, 12, DIDFT_BUTTON | DIDFT_ANYINSTANCE, 0},
    {nullptr, 13, DIDFT_BUTTON | DIDFT_ANYINSTANCE, 0},
    {nullptr, 14, DIDFT_BUTTON | DIDFT_ANYINSTANCE | DIDFT_OPTIONAL, 0},
    {nullptr, 15, DIDFT_BUTTON | DIDFT_ANYINSTANCE | DIDFT_OPTIONAL, 0},
    {nullptr, 16, DIDFT_BUTTON | DIDFT_ANYINSTANCE | DIDFT_OPTIONAL, 0},
    {nullptr, 17, DIDFT_BUTTON | DIDFT_ANYINSTANCE | DIDFT_OPTIONAL, 0},
    {nullptr, 18, DIDFT_BUTTON | DIDFT_ANYINSTANCE | DIDFT_OPTIONAL, 0},
    {nullptr, 19, DIDFT_BUTTON | DIDFT_ANYINSTANCE | DIDFT_OPTIONAL, 0},
};
// 8 axes, 4 points of view and 32 buttons make the 44 entries; BuildStandardFormats fills them in.
static OsObjectFormat s_joystickObjects[44];

// One byte per scan code, so both the object count and the data size are 256.
const OsDataFormat c_dfDIKeyboard = {sizeof(OsDataFormat), sizeof(OsObjectFormat), DIDF_RELAXIS, 256, 256,
                                     s_keyboardObjects};
const OsDataFormat c_dfDIMouse2 = {sizeof(OsDataFormat), sizeof(OsObjectFormat), DIDF_RELAXIS, 20, 11, s_mouseObjects};
// Axes take bytes 0-31 (8 x 4), points of view 32-47 (4 x 4) and buttons 48-79, which gives the
// 80-byte size.
const OsDataFormat c_dfDIJoystick = {sizeof(OsDataFormat), sizeof(OsObjectFormat), DIDF_ABSAXIS, 80, 44,
                                     s_joystickObjects};

// Keys are instances 0-255 (the scan codes), all optional. A joystick must
// have X and Y; the other axes, points of view and buttons are optional.
static void BuildStandardFormats(void) {
    // Static storage starts zeroed, and the first build sets key 1's offset to 1, so the tables
    // are built once. Entry 0 cannot be the test because its offset is 0 either way.
    if (s_keyboardObjects[1].offset == 1) return;
    for (uint32_t key = 0; key < 256; ++key) {
        // The scan code goes in at bit 8 as the instance, and MapFormat shifts it back. Key 0x1E
        // thus maps to device button 0x1E.
        s_keyboardObjects[key] = {nullptr, key, DIDFT_BUTTON | (key << 8) | DIDFT_OPTIONAL, 0};
    }
    int n = 0;
    for (uint32_t axis = 0; axis < 8; ++axis) {
        // Axes 0 and 1 (X and Y) are required, so a joystick without them fails
        // OsInputDeviceSetDataFormat.
        uint32_t optional = axis < 2 ? 0u : (uint32_t)DIDFT_OPTIONAL;
        s_joystickObjects[n++] = {nullptr, axis * 4, DIDFT_AXIS | DIDFT_ANYINSTANCE | optional, 0};
    }
    for (uint32_t pov = 0; pov < 4; ++pov) {
        s_joystickObjects[n++] = {nullptr, 32 + pov * 4, DIDFT_POV | DIDFT_ANYINSTANCE | DIDFT_OPTIONAL, 0};
    }
    for (uint32_t button = 0; button < 32; ++button) {
        s_joystickObjects[n++] = {nullptr, 48 + button, DIDFT_BUTTON | DIDFT_ANYINSTANCE | DIDFT_OPTIONAL, 0};
    }
}

// ---- The object ----

OsHResult OsCreateDirectInput(const OsGuid* classId, const OsGuid* interfaceId, OsDirectInput** out) {
    if (out == nullptr || classId == nullptr || interfaceId == nullptr) return DIERR_INVALIDPARAM;
    *out = nullptr;
    int version;
    // The version comes from the class and interface pair together; a mixed pair such as
    // CLSID_DirectInput with IID_IDirectInput8A gets DIERR_NOINTERFACE.
    if (OsSameGuid(*classId, CLSID_DirectInput) && OsSameGuid(*interfaceId, IID_IDirectInput7A)) {
        version = 7;
    } else if (OsSameGuid(*classId, CLSID_DirectInput8) && OsSameGuid(*interfaceId, IID_IDirectInput8A)) {
        version = 8;
    } else {
        return DIERR_NOINTERFACE;
    }
    // The refusal is checked before allocation, so a refused create allocates nothing and leaves
    // s_liveObjects unchanged.
    OsHResult refused = RefusedResult(OS_INPUT_CREATE, version == 7 ? OS_INPUT_TARGET_DI7 : OS_INPUT_TARGET_DI8, -1);
    if (refused < 0) return refused;
    // calloc leaves initialized at 0, so enumeration and device creation return
    // DIERR_NOTINITIALIZED until OsDirectInputInitialize succeeds.
    OsDirectInput* input = static_cast<OsDirectInput*>(calloc(1, sizeof(OsDirectInput)));
    if (input == nullptr) return DIERR_OUTOFMEMORY;
    input->references = 1;
    input->version = version;
    BuildStandardFormats();
    if (s_liveObjects++ == 0) JoysticksStart();
    *out = input;
    return DI_OK;
}

OsHResult OsDirectInputInitialize(OsDirectInput* input, void* instance, uint32_t version) {
    if (input == nullptr || instance == nullptr) return DIERR_INVALIDPARAM;
    OsHResult refused =
        RefusedResult(OS_INPUT_INITIALIZE, input->version == 7 ? OS_INPUT_TARGET_DI7 : OS_INPUT_TARGET_DI8, -1);
    if (refused < 0) return refused;
    // A version-7 object accepts 0x0300 through 0x0700 inclusive, and a version-8 object accepts
    // only 0x0800. For example, 0x0500 passes on 7 but is old on 8.
    if (input->version == 7) {
        if (version < 0x0300) return DIERR_OLDDIRECTINPUTVERSION;
        if (version > 0x0700) return DIERR_BETADIRECTINPUTVERSION;
    } else {
        if (version < 0x0800) return DIERR_OLDDIRECTINPUTVERSION;
        if (version > 0x0800) return DIERR_BETADIRECTINPUTVERSION;
    }
    input->initialized = 1;
    return DI_OK;
}

uint32_t OsDirectInputRelease(OsDirectInput* input) {
    // A zero count returns 0 untouched. Every device holds a reference on its owner, so the object
    // is freed only after its last device.
    if (input == nullptr || input->references == 0) return 0;
    uint32_t left = --input->references;
    if (left == 0) {
        free(input);
        if (--s_liveObjects == 0) JoysticksStop();
    }
    return left;
}

// Describes the mouse for DEVICE_MOUSE and the keyboard for any other kind, and returns the
// callback's answer.
static int EnumSystemDevice(int kind, OsEnumDevicesCallback callback, void* context) {
    OsDeviceInstance device = {};
    device.size = DI_DEVICE_INSTANCE_SIZE;
    device.instance = kind == DEVICE_MOUSE ? GUID_SysMouse : GUID_SysKeyboard;
    device.product = device.instance;
    device.deviceType = kind == DEVICE_MOUSE ? DI_DEVTYPE_MOUSE : DI_DEVTYPE_KEYBOARD;
    strcpy(device.instanceName, kind == DEVICE_MOUSE ? "Mouse" : "Keyboard");
    strcpy(device.productName, device.instanceName);
    return callback(&device, context);
}

OsHResult OsDirectInputEnumDevices(OsDirectInput* input, uint32_t deviceType, OsEnumDevicesCallback callback,
                                   void* context, uint32_t flags) {
    // DIEDFL_ATTACHEDONLY is the only flag accepted. A deviceType other than the four tested
    // values enumerates nothing and still returns DI_OK.
    if (input == nullptr || callback == nullptr || (flags & ~(uint32_t)DIEDFL_ATTACHEDONLY) != 0) {
        return DIERR_INVALIDPARAM;
    }
    if (!input->initialized) return DIERR_NOTINITIALIZED;
    // The order is mouse, then keyboard, then joysticks. A DIENUM_STOP from the callback ends the
    // whole enumeration with DI_OK.
    if (deviceType == DI_DEVTYPE_ALL || deviceType == DI_DEVTYPE_MOUSE) {
        if (EnumSystemDevice(DEVICE_MOUSE, callback, context) == DIENUM_STOP) return DI_OK;
    }
    if (deviceType == DI_DEVTYPE_ALL || deviceType == DI_DEVTYPE_KEYBOARD) {
        if (EnumSystemDevice(DEVICE_KEYBOARD, callback, context) == DIENUM_STOP) return DI_OK;
    }
    if (deviceType == DI_DEVTYPE_ALL || deviceType == DI_DEVTYPE_JOYSTICK) {
        // Taken from a snapshot: the callback may open devices, which does
        // not change the list, but a detach during it would.
        int count = JoystickCount();
        for (int i = 0; i < count; ++i) {
            OsDeviceInstance device;
            // A joystick that cannot be described is skipped rather than ending the enumeration.
            if (JoystickDescribe(i, &device) != 0) continue;
            if (callback(&device, context) == DIENUM_STOP) break;
        }
    }
    return DI_OK;
}

// ---- Devices ----

static int AddToDeviceTable(OsInputDevice* device) {
    // Takes the first free slot and returns 0 when none is left.
    for (OsInputDevice*& slot : g_inputDevices) {
        if (slot == nullptr) {
            slot = device;
            return 1;
        }
    }
    return 0;
}

static void RemoveFromDeviceTable(OsInputDevice* device) {
    // Clears every slot that holds this device.
    for (OsInputDevice*& slot : g_inputDevices)
        if (slot == device) slot = nullptr;
}

// Every acquired keyboard's event goes up with each key change.
static void SignalKeyboards(void) {
    // Installed as the key-change listener by MakeDevice. Keyboards that are unacquired or have no
    // event are passed over.
    for (OsInputDevice* device : g_inputDevices) {
        if (device != nullptr && device->kind == DEVICE_KEYBOARD && device->acquired && device->event != nullptr) {
            OsSetEvent(device->event);
        }
    }
}


static OsHResult MakeDevice(OsDirectInput* input, const OsGuid* instance, OsInputDevice** out) {
    if (input == nullptr || instance == nullptr || out == nullptr) return DIERR_INVALIDPARAM;
    *out = nullptr;
    if (!input->initialized) return DIERR_NOTINITIALIZED;
    int kind = OsSameGuid(*instance, GUID_SysMouse)      ? DEVICE_MOUSE
               : OsSameGuid(*instance, GUID_SysKeyboard) ? DEVICE_KEYBOARD
                                                         : DEVICE_JOYSTICK;
    // TargetOfDevice reads only the kind, so a zeroed temporary lets the refusal be checked before
    // anything is allocated.
    OsInputDevice probe = {};
    probe.kind = kind;
    OsHResult refused = RefusedResult(OS_INPUT_CREATE_DEVICE, TargetOfDevice(&probe), -1);
    if (refused < 0) return refused;

    OsInputDevice* device = static_cast<OsInputDevice*>(calloc(1, sizeof(OsInputDevice)));
    if (device == nullptr) return DIERR_OUTOFMEMORY;
    device->references = 1;
    device->kind = kind;
    device->instance = *instance;
    device->joystickId = -1;
    // rangeMin stays 0 from calloc, so every axis starts with the range 0..65535.
    for (int axis = 0; axis < INPUT_MAX_AXES; ++axis) device->rangeMax[axis] = 65535;
    if (kind == DEVICE_MOUSE) {
        device->axisCount = 3;
        device->buttonCount = 8;
        // Relative axes skip ScaleAxis and make the range and dead-zone properties unsupported.
        device->relativeAxes = 1;
    } else if (kind == DEVICE_KEYBOARD) {
        device->buttonCount = 256;
        // Installed on every keyboard creation.
        OsSetKeyChangeListener(SignalKeyboards);
    } else {
        // JoystickOpen decides whether the GUID names a joystick. On failure its result is
        // returned and the device is freed.
        OsHResult opened = JoystickOpen(device, instance);
        if (opened < 0) {
            free(device);
            return opened;
        }
    }
    // When the device table is full, the joystick is closed and the device freed, and the caller
    // sees DIERR_OUTOFMEMORY.
    if (!AddToDeviceTable(device)) {
        JoystickClose(device);
        free(device);
        return DIERR_OUTOFMEMORY;
    }
    // The owner's reference is taken only on success, so no failure path changes input's count.
    device->owner = input;
    input->references++;
    *out = device;
    return DI_OK;
}

OsHResult OsDirectInputCreateDevice(OsDirectInput* input, const OsGuid* instance, OsInputDevice** out) {
    // Only version-8 objects create devices this way. A null input reaches MakeDevice, which
    // returns DIERR_INVALIDPARAM.
    if (input != nullptr && input->version != 8) return DIERR_NOINTERFACE;
    return MakeDevice(input, instance, out);
}

OsHResult OsDirectInputCreateDeviceEx(OsDirectInput* input, const OsGuid* instance, const OsGuid* interfaceId,
                                      OsInputDevice** out) {
    if (input != nullptr && input->version != 7) return DIERR_NOINTERFACE;
    // A version-7 object creates devices only for IID_IDirectInputDevice7A; any other interface
    // clears *out and returns DIERR_NOINTERFACE.
    if (interfaceId == nullptr || !OsSameGuid(*interfaceId, IID_IDirectInputDevice7A)) {
        if (out != nullptr) *out = nullptr;
        return DIERR_NOINTERFACE;
    }
    return MakeDevice(input, instance, out);
}

uint32_t OsInputDeviceRelease(OsInputDevice* device) {
    if (device == nullptr || device->references == 0) return 0;
    uint32_t left = --device->references;
    if (left == 0) {
        // Leaving the table before the free keeps SignalKeyboards and the exclusivity check off
        // freed memory. The owner is saved first because its release may free it and stop
        // joysticks.
        RemoveFromDeviceTable(device);
        JoystickClose(device);
        OsDirectInput* owner = device->owner;
        free(device);
        OsDirectInputRelease(owner);
    }
    return left;
}

OsHResult OsInputDeviceGetInfo(OsInputDevice* device, OsDeviceInstance* info) {
    if (device == nullptr || info == nullptr || info->size != DI_DEVICE_INSTANCE_SIZE) return DIERR_INVALIDPARAM;
    // For the mouse and keyboard, EnumSystemDevice is reused with a callback that copies the one
    // description into info and stops.
    if (device->kind != DEVICE_JOYSTICK) {
        OsDeviceInstance* found = info;
        EnumSystemDevice(device->kind,
                         [](const OsDeviceInstance* d, void* context) {
                             *static_cast<OsDeviceInstance*>(context) = *d;
                             return (int)DIENUM_STOP;
                         },
                         found);
        return DI_OK;
    }
    // A joystick is looked up by instance GUID in the current list. If it has gone, the caller
    // gets DIERR_INPUTLOST.
    int count = JoystickCount();
    for (int i = 0; i < count; ++i) {
        OsDeviceInstance candidate;
        if (JoystickDescribe(i, &candidate) == 0 && OsSameGuid(candidate.instance, device->instance)) {
            *info = candidate;
            return DI_OK;
        }
    }
    return DIERR_INPUTLOST;
}

// ---- Data format ----

static int ObjectKindOf(uint32_t type) {
    // The axis bit wins over the others. A type with no kind bit gets OBJECT_NONE, which MapFormat
    // rejects.
    if (type & DIDFT_AXIS) return OBJECT_AXIS;
    if (type & DIDFT_BUTTON) return OBJECT_BUTTON;
    if (type & DIDFT_POV) return OBJECT_POV;
    return OBJECT_NONE;
}

static int CountOf(const OsInputDevice* device, int kind) {
    // Any kind other than axis or button counts as a point of view.
    return kind == OBJECT_AXIS ? device->axisCount : kind == OBJECT_BUTTON ? device->buttonCount : device->povCount;
}

// Each object of the format takes the device object its instance names, or
// the next one of its kind not taken yet.
static OsHResult MapFormat(OsInputDevice* device, const OsDataFormat* format, FormatObject* objects) {
    // A per-kind counter for objects that name any instance, indexed by the object kind.
    int next[4] = {};
    for (uint32_t i = 0; i < format->objectCount; ++i) {
        const OsObjectFormat& object = format->objects[i];
        int kind = ObjectKindOf(object.type);
        // Buttons take one byte, and axes and points of view take four. Each must lie inside
        // dataSize and be aligned to its width. In a 20-byte format, a button at 18 fits, but an
        // axis at 18 fails because 18 % 4 is 2 and only 2 bytes remain.
        uint32_t width = kind == OBJECT_BUTTON ? 1 : 4;
        // Testing offset > dataSize first keeps the subtraction from wrapping around.
        if (kind == OBJECT_NONE || object.offset > format->dataSize || format->dataSize - object.offset < width ||
            object.offset % width != 0) {
            return DIERR_INVALIDPARAM;
        }
        // An instance field of all ones (0xFFFF after the shift) means any instance; any other
        // value names the exact device object.
        uint32_t instance = (object.type & DIDFT_ANYINSTANCE) >> 8;
        // The counter advances even for an object the device lacks. For the mouse format, the axes
        // get 0, 1, 2 and the buttons 0 to 7.
        int index = instance == 0xFFFF ? next[kind]++ : (int)instance;
        int present = index < CountOf(device, kind);
        // A missing required object fails the whole format. A missing optional one is stored as
        // not present with index 0.
        if (!present && !(object.type & DIDFT_OPTIONAL)) return DIERR_INVALIDPARAM;
        objects[i] = {(uint8_t)kind, (uint8_t)present, (uint16_t)(present ? index : 0), object.offset};
    }
    return DI_OK;
}

OsHResult OsInputDeviceSetDataFormat(OsInputDevice* device, const OsDataFormat* format) {
    if (device == nullptr || format == nullptr) return DIERR_INVALIDPARAM;
    // The format cannot change while acquired.
    if (device->acquired) return DIERR_ACQUIRED;
    OsHResult refused = RefusedResult(OS_INPUT_SET_DATA_FORMAT, TargetOfDevice(device), -1);
    if (refused < 0) return refused;
    // dataSize must be a nonzero multiple of 4 up to 0x10000. objectCount is bounded by
    // INPUT_MAX_OBJECTS, which sizes the local array below.
    if (format->size != sizeof(OsDataFormat) || format->objectSize != sizeof(OsObjectFormat) ||
        format->dataSize == 0 || format->dataSize % 4 != 0 || format->dataSize > 0x10000 ||
        format->objectCount > INPUT_MAX_OBJECTS || (format->objectCount > 0 && format->objects == nullptr)) {
        return DIERR_INVALIDPARAM;
    }
    // Mapping goes into a local array first, so a format that fails leaves the device's previous
    // format in place.
    FormatObject objects[INPUT_MAX_OBJECTS];
    OsHResult mapped = MapFormat(device, format, objects);
    if (mapped < 0) return mapped;
    memcpy(device->objects, objects, format->objectCount * sizeof(FormatObject));
    device->objectCount = (int)format->objectCount;
    device->dataSize = format->dataSize;
    device->formatSet = 1;
    return DI_OK;
}

// ---- Cooperative level ----

static int OwnsExclusively(const OsInputDevice* other, const OsInputDevice* device) {
    // Conflicts only with another device that is acquired exclusively and has the same kind and
    // instance GUID. Two keyboard devices always share GUID_SysKeyboard, so they conflict.
    if (other == device || !other->acquired || !(other->level & DISCL_EXCLUSIVE)) return 0;
    return other->kind == device->kind && OsSameGuid(other->instance, device->instance);
}

OsHResult OsInputDeviceSetCooperativeLevel(OsInputDevice* device, OsWindow* window, uint32_t flags) {
    if (device == nullptr) return DIERR_INVALIDPARAM;
    // The refusal is checked before any argument check.
    OsHResult refused = RefusedResult(OS_INPUT_SET_COOPERATIVE_LEVEL, TargetOfDevice(device), -1);
    if (refused < 0) return refused;
    uint32_t known = DISCL_EXCLUSIVE | DISCL_NONEXCLUSIVE | DISCL_FOREGROUND | DISCL_BACKGROUND | DISCL_NOWINKEY;
    int exclusive = (flags & DISCL_EXCLUSIVE) != 0, shared = (flags & DISCL_NONEXCLUSIVE) != 0;
    int foreground = (flags & DISCL_FOREGROUND) != 0, background = (flags & DISCL_BACKGROUND) != 0;
    // Exactly one of exclusive and nonexclusive, and exactly one of foreground and background,
    // must be set; any unknown bit is rejected.
    if ((flags & ~known) != 0 || exclusive == shared || foreground == background) return DIERR_INVALIDPARAM;
    // DISCL_NOWINKEY is allowed only for a nonexclusive keyboard.
    if ((flags & DISCL_NOWINKEY) && (device->kind != DEVICE_KEYBOARD || exclusive)) return DIERR_INVALIDPARAM;
    if (!OsIsWindow(window)) return DIERR_INVALIDPARAM;
    // The system keyboard and mouse cannot be held from the background
    // against every other program.
    if (exclusive && background && device->kind != DEVICE_JOYSTICK) return DIERR_UNSUPPORTED;
    // The validity checks come first, so a bad level returns DIERR_INVALIDPARAM even while
    // acquired; a valid one cannot be set until unacquired.
    if (device->acquired) return DIERR_ACQUIRED;
    device->window = window;
    device->level = flags;
    return DI_OK;
}

// ---- Properties ----

// The device axis a by-offset property names, or -1.
static int AxisAtOffset(const OsInputDevice* device, uint32_t offset) {
    // Returns the device axis index of the first present axis whose format offset matches.
    for (int i = 0; i < device->objectCount; ++i) {
        const FormatObject& object = device->objects[i];
        if (object.offset == offset && object.kind == OBJECT_AXIS && object.present) return object.index;
    }
    return -1;
}

// The axes a range or dead-zone property applies to: [first, last).
static OsHResult AxesOf(const OsInputDevice* device, const OsPropertyHeader* header, int* first, int* last) {
    // A device-wide header must use object 0 and covers every axis. By offset, with the joystick
    // format, offset 4 gives axis 1, while offset 48, a present button, gives DIERR_UNSUPPORTED.
    if (header->how == DIPH_DEVICE) {
        if (header->object != 0) return DIERR_INVALIDPARAM;
        *first = 0;
        *last = device->axisCount;
        return DI_OK;
    }
    if (header->how != DIPH_BYOFFSET) return DIERR_INVALIDPARAM;
    if (!device->formatSet) return DIERR_OBJECTNOTFOUND;
    int axis = AxisAtOffset(device, header->object);
    if (axis < 0) {
        for (int i = 0; i < device->objectCount; ++i)
            if (device->objects[i].offset == header->object && device->objects[i].present)
                return DIERR_UNSUPPORTED;
        return DIERR_OBJECTNOTFOUND;
    }
    *first = axis;
    *last = axis + 1;
    return DI_OK;
}

static OsHResult CheckHeader(const OsPropertyHeader* header, uint32_t size) {
    // header->size must match the structure the property uses, and headerSize must be
    // sizeof(OsPropertyHeader).
    if (header == nullptr || header->size != size || header->headerSize != sizeof(OsPropertyHeader)) {
        return DIERR_INVALIDPARAM;
    }
    return DI_OK;
}

OsHResult OsInputDeviceSetProperty(OsInputDevice* device, uintptr_t property, const OsPropertyHeader* header) {
    if (device == nullptr) return DIERR_INVALIDPARAM;
    // DIPROP_RANGE expects the range structure, and every other property expects the single-value
    // one.
    uint32_t size = property == DIPROP_RANGE ? sizeof(OsPropertyRange) : sizeof(OsPropertyDword);
    if (CheckHeader(header, size) < 0) return DIERR_INVALIDPARAM;
    OsHResult refused =
        RefusedResult(OS_INPUT_SET_PROPERTY, TargetOfDevice(device), (int)(property << 16 | (header->object & 0xFFFF)));
    if (refused < 0) return refused;
    if (property == DIPROP_BUFFERSIZE) {
        // The buffer size is device-wide only and fixed while acquired.
        if (header->how != DIPH_DEVICE || header->object != 0) return DIERR_INVALIDPARAM;
        if (device->acquired) return DIERR_ACQUIRED;
        device->bufferSize = reinterpret_cast<const OsPropertyDword*>(header)->data;
        return DI_OK;
    }
    if (property != DIPROP_RANGE && property != DIPROP_DEADZONE) return DIERR_UNSUPPORTED;
    // The mouse's relative axes and devices with no axes reject both range and dead zone.
    if (device->relativeAxes || device->axisCount == 0) return DIERR_UNSUPPORTED;
    int first = 0, last = 0;
    OsHResult found = AxesOf(device, header, &first, &last);
    if (found < 0) return found;
    if (property == DIPROP_RANGE) {
        const OsPropertyRange* range = reinterpret_cast<const OsPropertyRange*>(header);
        // The minimum must be strictly below the maximum.
        if (range->minimum >= range->maximum) return DIERR_INVALIDPARAM;
        for (int axis = first; axis < last; ++axis) {
            device->rangeMin[axis] = range->minimum;
            device->rangeMax[axis] = range->maximum;
        }
    } else {
        uint32_t zone = reinterpret_cast<const OsPropertyDword*>(header)->data;
        // The dead zone is in ten-thousandths of the half travel, as ScaleAxis uses it, so it runs
        // from 0 to 10000.
        if (zone > 10000) return DIERR_INVALIDPARAM;
        for (int axis = first; axis < last; ++axis) device->deadZone[axis] = zone;
    }
    return DI_OK;
}

OsHResult OsInputDeviceGetProperty(OsInputDevice* device, uintptr_t property, OsPropertyHeader* header) {
    if (device == nullptr) return DIERR_INVALIDPARAM;
    uint32_t size = property == DIPROP_RANGE ? sizeof(OsPropertyRange) : sizeof(OsPropertyDword);
    if (CheckHeader(header, size) < 0) return DIERR_INVALIDPARAM;
    // No refusal is consulted on reads. The buffer size, like the setter's, is only device-wide.
    if (property == DIPROP_BUFFERSIZE) {
        if (header->how != DIPH_DEVICE || header->object != 0) return DIERR_INVALIDPARAM;
        reinterpret_cast<OsPropertyDword*>(header)->data = device->bufferSize;
        return DI_OK;
    }
    if (property != DIPROP_RANGE && property != DIPROP_DEADZONE) return DIERR_UNSUPPORTED;
    if (device->relativeAxes || device->axisCount == 0) return DIERR_UNSUPPORTED;
    int first = 0, last = 0;
    OsHResult found = AxesOf(device, header, &first, &last);
    if (found < 0) return found;
    // A device-wide read reports the first axis's values, which the loop in the setter made equal
    // for all axes.
    if (first >= last) return DIERR_OBJECTNOTFOUND;
    if (property == DIPROP_RANGE) {
        OsPropertyRange* range = reinterpret_cast<OsPropertyRange*>(header);
        range->minimum = device->rangeMin[first];
        range->maximum = device->rangeMax[first];
    } else {
        reinterpret_cast<OsPropertyDword*>(header)->data = device->deadZone[first];
    }
    return DI_OK;
}

// ---- Notification and acquisition ----

OsHResult OsInputDeviceSetEventNotification(OsInputDevice* device, OsEvent* event) {
    if (device == nullptr) return DIERR_INVALIDPARAM;
    // The event cannot change while acquired. SignalKeyboards sets it for acquired keyboards.
    if (device->acquired) return DIERR_ACQUIRED;
    OsHResult refused = RefusedResult(OS_INPUT_SET_EVENT_NOTIFICATION, TargetOfDevice(device), -1);
    if (refused < 0) return refused;
    device->event = event;
    return DI_OK;
}

static int WindowAllowsForeground(const OsInputDevice* device) {
    // A background device is always allowed; a foreground one only while its own window is the
    // active one.
    return !(device->level & DISCL_FOREGROUND) || OsGetActiveWindow() == device->window;
}

OsHResult OsInputDeviceAcquire(OsInputDevice* device) {
    if (device == nullptr) return DIERR_INVALIDPARAM;
    OsHResult refused = RefusedResult(OS_INPUT_ACQUIRE, TargetOfDevice(device), -1);
    if (refused < 0) return refused;
    // A format must be set first. Acquiring again while acquired and not lost gives DI_NOEFFECT,
    // and a lost device is taken back.
    if (!device->formatSet) return DIERR_INVALIDPARAM;
    if (device->acquired && !device->lost) return DI_NOEFFECT;
    if (!WindowAllowsForeground(device)) return DIERR_OTHERAPPHASPRIO;
    if (device->level & DISCL_EXCLUSIVE) {
        for (OsInputDevice* other : g_inputDevices) {
            if (other != nullptr && OwnsExclusively(other, device)) return DIERR_OTHERAPPHASPRIO;
        }
    }
    device->acquired = 1;
    device->lost = 0;
    // Motion gathered before the acquisition is not reported.
    if (device->kind == DEVICE_MOUSE) {
        RawState discarded;
        // Consumes the motion gathered so far, so the first read after acquisition reports only
        // later motion.
        MouseRead(&discarded);
    }
    return DI_OK;
}

OsHResult OsInputDeviceUnacquire(OsInputDevice* device) {
    if (device == nullptr) return DIERR_INVALIDPARAM;
    if (!device->acquired) return DI_NOEFFECT;
    device->acquired = 0;
    // Clears lost too, so a later Acquire starts afresh.
    device->lost = 0;
    return DI_OK;
}

// ---- Device state ----

// An absolute axis from SDL's -32768..32767 into the axis's range, with the
// dead zone around the centre.
static int32_t ScaleAxis(const OsInputDevice* device, int axis, int32_t raw) {
    // Folding -32768 onto -32767 makes the raw travel symmetric, -32767..32767.
    int64_t value = raw < -32767 ? -32767 : raw;   // symmetric around 0
    // For example, a dead zone of 2500 gives 32767 * 2500 / 10000 = 8191 after truncation.
    int64_t zone = (int64_t)device->deadZone[axis] * 32767 / 10000;
    if (value > -zone && value < zone) {
        value = 0;
    } else if (zone > 0 && zone < 32767) {
        // The rest of the travel still spans the whole half range.
        value = (value > 0 ? value - zone : value + zone) * 32767 / (32767 - zone);
    }
    int64_t minimum = device->rangeMin[axis], maximum = device->rangeMax[axis];
    // Maps -32767 to the minimum and 32767 to the maximum. With the default 0..65535, a centred 0
    // gives 32767 * 65535 / 65534 = 32767.
    return (int32_t)(minimum + (value + 32767) * (maximum - minimum) / 65534);
}

static void ReadRaw(OsInputDevice* device, RawState* state) {
    // Zeroed first, with every point of view all ones (centred), so anything the source leaves
    // untouched reads as released or centred.
    memset(state, 0, sizeof *state);
    for (uint32_t& pov : state->povs) pov = 0xFFFFFFFF;
    if (device->kind == DEVICE_MOUSE) {
        MouseRead(state);
    } else {
        JoystickRead(device, state);
    }
}

static void PlaceState(const OsInputDevice* device, const RawState* raw, const unsigned char* keys, unsigned char* out) {
    // Bytes no object covers stay zero.
    memset(out, 0, device->dataSize);
    for (int i = 0; i < device->objectCount; ++i) {
        const FormatObject& object = device->objects[i];
        unsigned char* at = out + object.offset;
        if (!object.present) {
            // A point of view the device lacks reads as centred.
            if (object.kind == OBJECT_POV) memset(at, 0xFF, 4);
        } else if (object.kind == OBJECT_BUTTON) {
            *at = keys != nullptr ? keys[object.index] : raw->buttons[object.index];
        } else if (object.kind == OBJECT_AXIS) {
            // Mouse axes pass through as counts; absolute axes go through the dead zone and range.
            int32_t value = device->relativeAxes ? raw->axes[object.index]
                                                 : ScaleAxis(device, object.index, raw->axes[object.index]);
            memcpy(at, &value, 4);
        } else if (object.kind == OBJECT_POV) {
            memcpy(at, &raw->povs[object.index], 4);
        }
    }
}

OsHResult OsInputDeviceGetDeviceState(OsInputDevice* device, uint32_t size, void* data) {
    if (device == nullptr || data == nullptr) return DIERR_INVALIDPARAM;
    // A lost device keeps failing with DIERR_NOTACQUIRED until OsInputDeviceAcquire takes it back.
    if (!device->acquired) return DIERR_NOTACQUIRED;
    if (device->lost) return DIERR_NOTACQUIRED;
    if (!WindowAllowsForeground(device)) {
        // Lost with the window's activation; Acquire takes it back later.
        device->lost = 1;
        return DIERR_INPUTLOST;
    }
    // The caller's size must equal the format's dataSize, for example 20 for c_dfDIMouse2.
    if (size != device->dataSize) return DIERR_INVALIDPARAM;
    OsHResult refused = RefusedResult(OS_INPUT_GET_DEVICE_STATE, TargetOfDevice(device), -1);
    if (refused < 0) return refused;
    if (device->kind == DEVICE_KEYBOARD) {
        unsigned char keys[256];
        // The keyboard reads the scan-code table, and PlaceState indexes it by each button's
        // device index.
        OsGetScanCodeKeyState(keys);
        PlaceState(device, nullptr, keys, static_cast<unsigned char*>(data));
        return DI_OK;
    }
    RawState raw;
    ReadRaw(device, &raw);
    PlaceState(device, &raw, nullptr, static_cast<unsigned char*>(data));
    return DI_OK;
}

// ---- Effects ----

OsHResult OsInputDeviceCreateEffect(OsInputDevice* device, const OsGuid* kind, const OsEffect* parameters,
                                    OsInputEffect** out) {
    // *out is cleared before any check, so every failure leaves it null.
    if (out != nullptr) *out = nullptr;
    if (device == nullptr || kind == nullptr || out == nullptr) return DIERR_INVALIDPARAM;
    OsHResult refused = RefusedResult(OS_INPUT_CREATE_EFFECT, TargetOfDevice(device), -1);
    if (refused < 0) return refused;
    // The refusal is checked before support, so a refusal reaches devices without haptic too.
    if (device->haptic == nullptr) return DIERR_UNSUPPORTED;
    if (parameters == nullptr || parameters->size != sizeof(OsEffect)) return DIERR_INVALIDPARAM;
    OsInputEffect* effect = static_cast<OsInputEffect*>(calloc(1, sizeof(OsInputEffect)));
    if (effect == nullptr) return DIERR_OUTOFMEMORY;
    effect->references = 1;
    effect->device = device;
    // Set to -1 before HapticCreateEffect fills it in.
    effect->hapticEffect = -1;
    OsHResult made = HapticCreateEffect(effect, kind, parameters);
    if (made < 0) {
        free(effect);
        return made;
    }
    // The effect holds a reference on its device, which OsInputEffectRelease gives back.
    device->references++;
    *out = effect;
    return DI_OK;
}

OsHResult OsInputEffectStart(OsInputEffect* effect, uint32_t iterations) {
    if (effect == nullptr) return DIERR_INVALIDPARAM;
    // Starting needs the device acquired at an exclusive level.
    if (!effect->device->acquired || !(effect->device->level & DISCL_EXCLUSIVE)) return DIERR_NOTEXCLUSIVEACQUIRED;
    return HapticStart(effect, iterations);
}

OsHResult OsInputEffectStop(OsInputEffect* effect) {
    if (effect == nullptr) return DIERR_INVALIDPARAM;
    return HapticStop(effect);
}

uint32_t OsInputEffectRelease(OsInputEffect* effect) {
    if (effect == nullptr || effect->references == 0) return 0;
    uint32_t left = --effect->references;
    // The last release destroys the haptic effect, frees it, and then releases the device, which
    // may in turn free the device and its owner.
    if (left == 0) {
        OsInputDevice* device = effect->device;
        HapticDestroy(effect);
        free(effect);
        OsInputDeviceRelease(device);
    }
    return left;
}
