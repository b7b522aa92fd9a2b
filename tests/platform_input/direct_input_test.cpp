// The DirectInput-like object and the system keyboard and mouse: creation in
// both versions, data formats, cooperative levels, properties, acquisition,
// the key table read through the keyboard and its change notification.
#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <cstring>

#include "platform/input/direct_input.h"
#include "platform/input/input_test_hooks.h"
#include "platform/os/event.h"
#include "platform/window/message_queue.h"
#include "platform/window/module_facts.h"
#include "platform/window/window.h"
#include "platform/window/window_activation.h"
#include "platform/window/window_class.h"
#include "platform/window/def_window_proc.h"
#include "platform/window/window_constants.h"
#include "platform/window/window_show.h"
#include "platform/window/window_system.h"

namespace {

// It is declared ahead so SetUp can register it. It hands every message to the default procedure,
// so the window acts as a plain captioned window.
OsResult PlainProc(OsWindow* window, uint32_t message, OsWParam wParam, OsLParam lParam);

// Each case gets a newly shown window and an initialized version-8 input object. The keyboard
// exists only in cases that create it, and TearDown releases whatever they left.
class DirectInputTest : public ::testing::Test {
protected:
    void SetUp() override {
        // This clears any refusals set through the test hooks, so the calls in SetUp run normally.
        OsInputRefuseNothing();
        OsWindowClass windowClass = {};
        windowClass.procedure = PlainProc;
        windowClass.instance = OsGetModuleHandle();
        windowClass.className = "ZvInputTest";
        // Registration returns zero on failure, which ends the case here before a window is made.
        ASSERT_NE(OsRegisterClass(&windowClass), 0);
        window = OsCreateWindowEx(0, "ZvInputTest", "input", WS_CAPTION | WS_SYSMENU, 0, 0, 320, 240,
                                OsGetModuleHandle());
        ASSERT_NE(window, nullptr);
        OsShowWindow(window, SW_SHOW);
        // This delivers the messages that showing the window queued, so its state is settled
        // before any device is tied to it.
        Pump();
        // Class and interface must both be the version-8 ones. 0x0800 is the version that object
        // accepts, and a version-8 object refuses 0x0700 as old.
        ASSERT_EQ(OsCreateDirectInput(&CLSID_DirectInput8, &IID_IDirectInput8A, &input), DI_OK);
        ASSERT_EQ(OsDirectInputInitialize(input, OsGetModuleHandle(), 0x0800), DI_OK);
    }
    void TearDown() override {
        // The keyboard is released before the input object because a device holds a reference on
        // it. In the other order the object's count would not reach zero and the check below would
        // fail.
        if (keyboard != nullptr) OsInputDeviceRelease(keyboard);
        if (input != nullptr) {
            // Zero means this was the last reference. A case that left a device unreleased would
            // make this check fail.
            EXPECT_EQ(OsDirectInputRelease(input), 0u);
        }
        OsDestroyWindow(window);
        // Pumping after destruction delivers the window's closing messages before its class is
        // unregistered.
        Pump();
        // The next case, in this process too, registers the class again.
        OsUnregisterClass("ZvInputTest", OsGetModuleHandle());
        // Refusals a case set are cleared so they cannot reach the next case.
        OsInputRefuseNothing();
    }
    // The loop dispatches until the queue is empty. Each case pumps after pushing SDL events and
    // before reading device state, so the devices have seen those events.
    static void Pump() {
        OsMessage message;
        while (OsPeekMessage(&message, nullptr, 0, 0, PM_REMOVE)) OsDispatchMessage(&message);
    }
    // The event is addressed by the window's SDL id so it goes to this window. Type and key state
    // are set together so a press and a release stay consistent.
    void PushKey(SDL_Scancode code, bool down) {
        SDL_Event event = {};
        event.type = down ? SDL_KEYDOWN : SDL_KEYUP;
        event.key.windowID = OsGetWindowEventId(window);
        event.key.state = down ? SDL_PRESSED : SDL_RELEASED;
        event.key.keysym.scancode = code;
        // Push returns 1 when the event was queued. An ASSERT in a void helper ends only the
        // helper, not the case that called it.
        ASSERT_EQ(SDL_PushEvent(&event), 1);
    }
    // The focus change is built as the display would report it, addressed to the test window.
    void PushFocus(bool gained) {
        SDL_Event event = {};
        event.type = SDL_WINDOWEVENT;
        event.window.windowID = OsGetWindowEventId(window);
        event.window.event = gained ? SDL_WINDOWEVENT_FOCUS_GAINED : SDL_WINDOWEVENT_FOCUS_LOST;
        ASSERT_EQ(SDL_PushEvent(&event), 1);
    }
    // A keyboard in the standard format at the given level.
    void MakeKeyboard(uint32_t level) {
        // The order is device, then format, then level: a device cannot be acquired without a
        // format, and the level needs the window. The keyboard is left unacquired.
        ASSERT_EQ(OsDirectInputCreateDevice(input, &GUID_SysKeyboard, &keyboard), DI_OK);
        ASSERT_EQ(OsInputDeviceSetDataFormat(keyboard, &c_dfDIKeyboard), DI_OK);
        ASSERT_EQ(OsInputDeviceSetCooperativeLevel(keyboard, window, level), DI_OK);
    }

    // The window is destroyed in TearDown, and every device test ties its devices to it.
    OsWindow* window = nullptr;
    OsDirectInput* input = nullptr;
    // Cases that release the keyboard themselves set this to null so TearDown does not release it
    // twice.
    OsInputDevice* keyboard = nullptr;
};

OsResult PlainProc(OsWindow* window, uint32_t message, OsWParam wParam, OsLParam lParam) {
    return OsDefWindowProc(window, message, wParam, lParam);
}

TEST(DirectInputObject, VersionsAndInterfaces) {
    OsDirectInput* input = nullptr;
    // Class and interface must belong to the same version.
    EXPECT_EQ(OsCreateDirectInput(&CLSID_DirectInput, &IID_IDirectInput8A, &input), DIERR_NOINTERFACE);
    // A refused creation leaves the out pointer null.
    EXPECT_EQ(input, nullptr);

    // A version-7 object starts uninitialized, so creating a device before Initialize is refused.
    ASSERT_EQ(OsCreateDirectInput(&CLSID_DirectInput, &IID_IDirectInput7A, &input), DI_OK);
    OsInputDevice* device = nullptr;
    EXPECT_EQ(OsDirectInputCreateDeviceEx(input, &GUID_SysMouse, &IID_IDirectInputDevice7A, &device),
              DIERR_NOTINITIALIZED);
    // A null module is refused. A version number newer than the object reports a beta version
    // rather than success.
    EXPECT_EQ(OsDirectInputInitialize(input, nullptr, 0x0700), DIERR_INVALIDPARAM);
    EXPECT_EQ(OsDirectInputInitialize(input, OsGetModuleHandle(), 0x0800), DIERR_BETADIRECTINPUTVERSION);
    EXPECT_EQ(OsDirectInputInitialize(input, OsGetModuleHandle(), 0x0700), DI_OK);
    // Version 7 objects make devices through CreateDeviceEx only.
    EXPECT_EQ(OsDirectInputCreateDevice(input, &GUID_SysMouse, &device), DIERR_NOINTERFACE);
    // Passing an object interface id where a device interface is asked for is refused.
    EXPECT_EQ(OsDirectInputCreateDeviceEx(input, &GUID_SysMouse, &IID_IDirectInput7A, &device), DIERR_NOINTERFACE);
    ASSERT_EQ(OsDirectInputCreateDeviceEx(input, &GUID_SysMouse, &IID_IDirectInputDevice7A, &device), DI_OK);
    // The device keeps the object alive.
    EXPECT_EQ(OsDirectInputRelease(input), 1u);
    // The device's own count reaches zero here, and the device held the object's last reference.
    EXPECT_EQ(OsInputDeviceRelease(device), 0u);

    ASSERT_EQ(OsCreateDirectInput(&CLSID_DirectInput8, &IID_IDirectInput8A, &input), DI_OK);
    // A version-8 object refuses an older version number, the reverse of the beta answer a
    // version-7 object gives to 0x0800.
    EXPECT_EQ(OsDirectInputInitialize(input, OsGetModuleHandle(), 0x0700), DIERR_OLDDIRECTINPUTVERSION);
    EXPECT_EQ(OsDirectInputInitialize(input, OsGetModuleHandle(), 0x0800), DI_OK);
    // Version-8 objects do not hand out version-7 device interfaces.
    EXPECT_EQ(OsDirectInputCreateDeviceEx(input, &GUID_SysKeyboard, &IID_IDirectInputDevice7A, &device),
              DIERR_NOINTERFACE);
    EXPECT_EQ(OsDirectInputRelease(input), 0u);
}

TEST(DirectInputObject, RefusalsAskedForByTests) {
    OsInputRefuseNothing();
    OsDirectInput* input = nullptr;
    // This refuses creation of version-7 objects once, after skipping no calls, with the given
    // code.
    OsInputRefuse(OS_INPUT_CREATE, OS_INPUT_TARGET_DI7, -1, 0, 1, DIERR_DEVICENOTREG);
    EXPECT_EQ(OsCreateDirectInput(&CLSID_DirectInput, &IID_IDirectInput7A, &input), DIERR_DEVICENOTREG);
    // Used up: the next call succeeds; the other version was never refused.
    ASSERT_EQ(OsCreateDirectInput(&CLSID_DirectInput, &IID_IDirectInput7A, &input), DI_OK);
    // Any target covers both versions. One call is skipped, then every later Initialize is
    // refused, with -1 for no limit, until the refusals are cleared.
    OsInputRefuse(OS_INPUT_INITIALIZE, OS_INPUT_TARGET_ANY, -1, 1, -1, DIERR_GENERIC);
    EXPECT_EQ(OsDirectInputInitialize(input, OsGetModuleHandle(), 0x0700), DI_OK);   // skipped
    EXPECT_EQ(OsDirectInputInitialize(input, OsGetModuleHandle(), 0x0700), DIERR_GENERIC);
    EXPECT_EQ(OsDirectInputInitialize(input, OsGetModuleHandle(), 0x0700), DIERR_GENERIC);
    OsInputRefuseNothing();
    // Clearing ends the unlimited refusal, so the same call succeeds again.
    EXPECT_EQ(OsDirectInputInitialize(input, OsGetModuleHandle(), 0x0700), DI_OK);
    EXPECT_EQ(OsDirectInputRelease(input), 0u);
}

// The keyboard format is one byte for each of 256 keys. The mouse's 20 bytes are three 4-byte axes
// plus eight button bytes, which also gives its 11 objects. The joystick's 80 bytes are eight
// 4-byte axes, four 4-byte POVs and 32 buttons, 44 objects in all.
TEST(DirectInputObject, StandardFormatSizes) {
    EXPECT_EQ(c_dfDIKeyboard.dataSize, 256u);
    EXPECT_EQ(c_dfDIKeyboard.objectCount, 256u);
    EXPECT_EQ(c_dfDIKeyboard.flags, (uint32_t)DIDF_RELAXIS);
    EXPECT_EQ(c_dfDIMouse2.dataSize, 20u);
    EXPECT_EQ(c_dfDIMouse2.objectCount, 11u);
    EXPECT_EQ(c_dfDIMouse2.flags, (uint32_t)DIDF_RELAXIS);
    EXPECT_EQ(c_dfDIJoystick.dataSize, 80u);
    EXPECT_EQ(c_dfDIJoystick.objectCount, 44u);
    EXPECT_EQ(c_dfDIJoystick.flags, (uint32_t)DIDF_ABSAXIS);
}

TEST_F(DirectInputTest, EnumeratesTheSystemDevices) {
    int seen[5] = {};
    // The low byte of deviceType is the type and indexes seen, so seen needs a slot for every type
    // reported.
    auto count = [](const OsDeviceInstance* device, void* context) {
        EXPECT_EQ(device->size, (uint32_t)DI_DEVICE_INSTANCE_SIZE);
        static_cast<int*>(context)[device->deviceType & 0xFF]++;
        return (int)DIENUM_CONTINUE;
    };
    // With ATTACHEDONLY, exactly one system mouse and one keyboard are counted.
    EXPECT_EQ(OsDirectInputEnumDevices(input, DI_DEVTYPE_ALL, count, seen, DIEDFL_ATTACHEDONLY), DI_OK);
    EXPECT_EQ(seen[DI_DEVTYPE_MOUSE], 1);
    EXPECT_EQ(seen[DI_DEVTYPE_KEYBOARD], 1);
    // seen is cleared so the keyboard-only enumeration is counted on its own.
    memset(seen, 0, sizeof seen);
    EXPECT_EQ(OsDirectInputEnumDevices(input, DI_DEVTYPE_KEYBOARD, count, seen, DIEDFL_ATTACHEDONLY), DI_OK);
    EXPECT_EQ(seen[DI_DEVTYPE_KEYBOARD], 1);
    EXPECT_EQ(seen[DI_DEVTYPE_MOUSE], 0);
    // An unknown flag bit makes the whole call invalid.
    EXPECT_EQ(OsDirectInputEnumDevices(input, DI_DEVTYPE_ALL, count, seen, 0x100), DIERR_INVALIDPARAM);
}

TEST_F(DirectInputTest, DataFormatsMustFitTheDevice) {
    ASSERT_EQ(OsDirectInputCreateDevice(input, &GUID_SysKeyboard, &keyboard), DI_OK);
    // A keyboard has no axes for the mouse's X and Y.
    EXPECT_EQ(OsInputDeviceSetDataFormat(keyboard, &c_dfDIMouse2), DIERR_INVALIDPARAM);
    OsDataFormat broken = c_dfDIKeyboard;
    // One byte short of the 256 that the standard keyboard format needs is refused.
    broken.dataSize = 255;
    EXPECT_EQ(OsInputDeviceSetDataFormat(keyboard, &broken), DIERR_INVALIDPARAM);
    // An object at offset 256 would lie past a 256-byte data block, so the format is refused even
    // though its size field matches.
    OsObjectFormat outside = {nullptr, 256, DIDFT_BUTTON | DIDFT_ANYINSTANCE, 0};
    OsDataFormat overflowing = {sizeof(OsDataFormat), sizeof(OsObjectFormat), DIDF_RELAXIS, 256, 1, &outside};
    EXPECT_EQ(OsInputDeviceSetDataFormat(keyboard, &overflowing), DIERR_INVALIDPARAM);
    // Nothing can be acquired before a format is set.
    EXPECT_EQ(OsInputDeviceAcquire(keyboard), DIERR_INVALIDPARAM);
    EXPECT_EQ(OsInputDeviceSetDataFormat(keyboard, &c_dfDIKeyboard), DI_OK);
    EXPECT_EQ(OsInputDeviceAcquire(keyboard), DI_OK);
    // A second Acquire reports no effect rather than an error, and Unacquire behaves the same way.
    EXPECT_EQ(OsInputDeviceAcquire(keyboard), DI_NOEFFECT);
    // The format cannot change while the device is acquired.
    EXPECT_EQ(OsInputDeviceSetDataFormat(keyboard, &c_dfDIKeyboard), DIERR_ACQUIRED);
    EXPECT_EQ(OsInputDeviceUnacquire(keyboard), DI_OK);
    EXPECT_EQ(OsInputDeviceUnacquire(keyboard), DI_NOEFFECT);

    OsInputDevice* mouse = nullptr;
    ASSERT_EQ(OsDirectInputCreateDevice(input, &GUID_SysMouse, &mouse), DI_OK);
    EXPECT_EQ(OsInputDeviceSetDataFormat(mouse, &c_dfDIMouse2), DI_OK);
    EXPECT_EQ(OsInputDeviceSetCooperativeLevel(mouse, window, DISCL_NONEXCLUSIVE | DISCL_BACKGROUND), DI_OK);
    EXPECT_EQ(OsInputDeviceAcquire(mouse), DI_OK);
    OsMouseState2 state;
    EXPECT_EQ(OsInputDeviceGetDeviceState(mouse, sizeof state, &state), DI_OK);
    // The read size is checked against the format: 16 bytes is less than the mouse format's 20.
    EXPECT_EQ(OsInputDeviceGetDeviceState(mouse, 16, &state), DIERR_INVALIDPARAM);
    OsInputDeviceRelease(mouse);
}

TEST_F(DirectInputTest, TheMouseReadsMotionWheelAndButtonsOfTheDisplaysEvents) {
    OsInputDevice* mouse = nullptr;
    ASSERT_EQ(OsDirectInputCreateDevice(input, &GUID_SysMouse, &mouse), DI_OK);
    ASSERT_EQ(OsInputDeviceSetDataFormat(mouse, &c_dfDIMouse2), DI_OK);
    ASSERT_EQ(OsInputDeviceSetCooperativeLevel(mouse, window, DISCL_NONEXCLUSIVE | DISCL_BACKGROUND), DI_OK);
    // Motion before the acquisition is not reported.
    SDL_Event event = {};
    event.type = SDL_MOUSEMOTION;
    event.motion.windowID = OsGetWindowEventId(window);
    event.motion.xrel = 50;
    // An xrel of 50 is pushed and pumped while the mouse is unacquired. The later read showing x =
    // 4 proves it was dropped, not added.
    SDL_PushEvent(&event);
    Pump();
    ASSERT_EQ(OsInputDeviceAcquire(mouse), DI_OK);
    // x and y are the absolute position. The device reports the relative xrel and yrel.
    event.motion.x = 10, event.motion.y = 10, event.motion.xrel = 4, event.motion.yrel = -3;
    SDL_PushEvent(&event);
    SDL_Event wheel = {};
    wheel.type = SDL_MOUSEWHEEL;
    wheel.wheel.windowID = OsGetWindowEventId(window);
    wheel.wheel.y = -2;
    SDL_PushEvent(&wheel);
    SDL_Event click = {};
    click.type = SDL_MOUSEBUTTONDOWN;
    click.button.windowID = OsGetWindowEventId(window);
    click.button.button = SDL_BUTTON_RIGHT;
    SDL_PushEvent(&click);
    Pump();
    OsMouseState2 state;
    ASSERT_EQ(OsInputDeviceGetDeviceState(mouse, sizeof state, &state), DI_OK);
    EXPECT_EQ(state.x, 4);
    EXPECT_EQ(state.y, -3);
    EXPECT_EQ(state.z, -240);  // two notches towards the user, 120 each
    // DirectInput's order: left, right, middle.
    EXPECT_EQ(state.buttons[0], 0);
    EXPECT_EQ(state.buttons[1], 0x80);
    EXPECT_EQ(state.buttons[2], 0);
    // A second read gives only what changed since the last read, so motion and wheel are zero
    // while the held button still reads down.
    ASSERT_EQ(OsInputDeviceGetDeviceState(mouse, sizeof state, &state), DI_OK);
    EXPECT_EQ(state.x, 0);
    EXPECT_EQ(state.z, 0);
    EXPECT_EQ(state.buttons[1], 0x80);
    // The release balances the press pushed earlier, so the button is not left down at the
    // display.
    click.type = SDL_MOUSEBUTTONUP;
    SDL_PushEvent(&click);
    Pump();
    OsInputDeviceRelease(mouse);
}

// One keyboard is set to each level in turn while unacquired. A level needs exactly one of
// exclusive or nonexclusive and one of foreground or background, and unknown bits are refused.
TEST_F(DirectInputTest, CooperativeLevels) {
    ASSERT_EQ(OsDirectInputCreateDevice(input, &GUID_SysKeyboard, &keyboard), DI_OK);
    struct LevelCase {
        uint32_t flags;
        OsHResult result;
    } cases[] = {
        {DISCL_NONEXCLUSIVE | DISCL_BACKGROUND, DI_OK},
        {DISCL_NONEXCLUSIVE | DISCL_FOREGROUND, DI_OK},
        {DISCL_EXCLUSIVE | DISCL_FOREGROUND, DI_OK},
        {DISCL_NONEXCLUSIVE | DISCL_FOREGROUND | DISCL_NOWINKEY, DI_OK},
        {DISCL_EXCLUSIVE | DISCL_BACKGROUND, DIERR_UNSUPPORTED},   // not for the system keyboard
        {DISCL_EXCLUSIVE | DISCL_NONEXCLUSIVE | DISCL_BACKGROUND, DIERR_INVALIDPARAM},
        {DISCL_NONEXCLUSIVE, DIERR_INVALIDPARAM},
        {DISCL_BACKGROUND | DISCL_FOREGROUND | DISCL_NONEXCLUSIVE, DIERR_INVALIDPARAM},
        {0x100 | DISCL_NONEXCLUSIVE | DISCL_BACKGROUND, DIERR_INVALIDPARAM},
    };
    for (const LevelCase& c : cases) {
        EXPECT_EQ(OsInputDeviceSetCooperativeLevel(keyboard, window, c.flags), c.result) << std::hex << c.flags;
    }
    // A null window is refused even with a valid level.
    EXPECT_EQ(OsInputDeviceSetCooperativeLevel(keyboard, nullptr, DISCL_NONEXCLUSIVE | DISCL_BACKGROUND),
              DIERR_INVALIDPARAM);
}

TEST_F(DirectInputTest, BufferSizeProperty) {
    MakeKeyboard(DISCL_NONEXCLUSIVE | DISCL_BACKGROUND);
    // The header holds the whole structure's size, the header's own size, the object (0 for the
    // device) and how that object is addressed.
    OsPropertyDword size = {{sizeof(OsPropertyDword), sizeof(OsPropertyHeader), 0, DIPH_DEVICE}, 100};
    EXPECT_EQ(OsInputDeviceSetProperty(keyboard, DIPROP_BUFFERSIZE, &size.header), DI_OK);
    OsPropertyDword read = {{sizeof(OsPropertyDword), sizeof(OsPropertyHeader), 0, DIPH_DEVICE}, 0};
    EXPECT_EQ(OsInputDeviceGetProperty(keyboard, DIPROP_BUFFERSIZE, &read.header), DI_OK);
    EXPECT_EQ(read.data, 100u);
    // Header mistakes and the wrong addressing are refused.
    OsPropertyDword badHeader = {{sizeof(OsPropertyDword), 12, 0, DIPH_DEVICE}, 5};
    EXPECT_EQ(OsInputDeviceSetProperty(keyboard, DIPROP_BUFFERSIZE, &badHeader.header), DIERR_INVALIDPARAM);
    // Buffer size belongs to the device as a whole, so addressing it by offset is refused.
    OsPropertyDword byOffset = {{sizeof(OsPropertyDword), sizeof(OsPropertyHeader), 0, DIPH_BYOFFSET}, 5};
    EXPECT_EQ(OsInputDeviceSetProperty(keyboard, DIPROP_BUFFERSIZE, &byOffset.header), DIERR_INVALIDPARAM);
    // A keyboard has no axis to give a range.
    OsPropertyRange range = {{sizeof(OsPropertyRange), sizeof(OsPropertyHeader), 0, DIPH_DEVICE}, -10, 10};
    EXPECT_EQ(OsInputDeviceSetProperty(keyboard, DIPROP_RANGE, &range.header), DIERR_UNSUPPORTED);
    ASSERT_EQ(OsInputDeviceAcquire(keyboard), DI_OK);
    // Buffer size cannot change once the device is acquired.
    EXPECT_EQ(OsInputDeviceSetProperty(keyboard, DIPROP_BUFFERSIZE, &size.header), DIERR_ACQUIRED);
}

TEST_F(DirectInputTest, KeyboardReadsTheKeyTableAndSignalsEveryChange) {
    MakeKeyboard(DISCL_NONEXCLUSIVE | DISCL_BACKGROUND);
    // The case resets the event after each check, so each signal it sees comes from the change
    // just pushed.
    OsEvent* event = OsCreateEvent(0);
    // The notification has to be set before acquisition, because an acquired device refuses it.
    ASSERT_EQ(OsInputDeviceSetEventNotification(keyboard, event), DI_OK);
    unsigned char keys[256];
    // Reading the key table before acquisition is refused.
    EXPECT_EQ(OsInputDeviceGetDeviceState(keyboard, 256, keys), DIERR_NOTACQUIRED);
    ASSERT_EQ(OsInputDeviceAcquire(keyboard), DI_OK);
    EXPECT_EQ(OsInputDeviceSetEventNotification(keyboard, event), DIERR_ACQUIRED);

    PushKey(SDL_SCANCODE_ESCAPE, true);
    Pump();
    // A zero timeout only polls, so the event reads as signalled only if the pump delivered the
    // key change.
    EXPECT_EQ(OsWaitEvent(event, 0), OS_WAIT_SIGNALLED);
    ASSERT_EQ(OsInputDeviceGetDeviceState(keyboard, 256, keys), DI_OK);
    // The table is indexed by DirectInput scan code: Escape at 0x01 reads 0x80 when down, while P
    // at 0x19 stays 0.
    EXPECT_EQ(keys[0x01], 0x80);
    EXPECT_EQ(keys[0x19], 0);
    OsResetEvent(event);

    PushKey(SDL_SCANCODE_ESCAPE, false);
    Pump();
    EXPECT_EQ(OsWaitEvent(event, 0), OS_WAIT_SIGNALLED);
    ASSERT_EQ(OsInputDeviceGetDeviceState(keyboard, 256, keys), DI_OK);
    EXPECT_EQ(keys[0x01], 0);
    OsResetEvent(event);

    // Not acquired: no signal.
    OsInputDeviceUnacquire(keyboard);
    PushKey(SDL_SCANCODE_P, true);
    Pump();
    // A timeout at zero wait means the event was never signalled.
    EXPECT_EQ(OsWaitEvent(event, 0), OS_WAIT_TIMEOUT);
    // The case releases the keyboard itself and nulls it so TearDown skips it. The event is closed
    // only after the device that signals it is gone.
    OsInputDeviceRelease(keyboard);
    keyboard = nullptr;
    OsCloseEvent(event);
}

TEST_F(DirectInputTest, ForegroundKeyboardIsLostWithTheFocus) {
    MakeKeyboard(DISCL_NONEXCLUSIVE | DISCL_FOREGROUND);
    ASSERT_EQ(OsInputDeviceAcquire(keyboard), DI_OK);
    unsigned char keys[256];
    EXPECT_EQ(OsInputDeviceGetDeviceState(keyboard, 256, keys), DI_OK);
    PushFocus(false);
    Pump();
    // The first read after the focus goes reports the loss once, and later reads find the device
    // unacquired.
    EXPECT_EQ(OsInputDeviceGetDeviceState(keyboard, 256, keys), DIERR_INPUTLOST);
    EXPECT_EQ(OsInputDeviceGetDeviceState(keyboard, 256, keys), DIERR_NOTACQUIRED);
    // Without the focus, acquiring is refused as if another program held the keyboard.
    EXPECT_EQ(OsInputDeviceAcquire(keyboard), DIERR_OTHERAPPHASPRIO);
    PushFocus(true);
    Pump();
    // Once the focus is back, the same foreground level can be acquired again.
    EXPECT_EQ(OsInputDeviceAcquire(keyboard), DI_OK);
    EXPECT_EQ(OsInputDeviceGetDeviceState(keyboard, 256, keys), DI_OK);
}

TEST_F(DirectInputTest, KeysWithoutTheFocusAreNotSeenAndHeldKeysAreReleased) {
    MakeKeyboard(DISCL_NONEXCLUSIVE | DISCL_BACKGROUND);
    ASSERT_EQ(OsInputDeviceAcquire(keyboard), DI_OK);
    unsigned char keys[256];
    PushKey(SDL_SCANCODE_A, true);
    Pump();
    ASSERT_EQ(OsInputDeviceGetDeviceState(keyboard, 256, keys), DI_OK);
    // A is 0x1E in the key table.
    EXPECT_EQ(keys[0x1E], 0x80);
    // The focus goes: the held key reads as up, and a press meanwhile is
    // another program's.
    PushFocus(false);
    PushKey(SDL_SCANCODE_P, true);
    Pump();
    ASSERT_EQ(OsInputDeviceGetDeviceState(keyboard, 256, keys), DI_OK);
    EXPECT_EQ(keys[0x1E], 0);
    // The press of P while the focus was gone is not kept, so 0x19 stays 0.
    EXPECT_EQ(keys[0x19], 0);
    // Back with the focus, the display reports the keys held then.
    PushFocus(true);
    // The display's report of a key still held arrives as a new key-down event, pushed here for P.
    PushKey(SDL_SCANCODE_P, true);
    Pump();
    ASSERT_EQ(OsInputDeviceGetDeviceState(keyboard, 256, keys), DI_OK);
    EXPECT_EQ(keys[0x19], 0x80);
}

}  // namespace
