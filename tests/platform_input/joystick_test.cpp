// Joysticks through SDL's virtual joysticks: enumeration with names, the
// joystick format, ranges and dead zones, exclusive ownership, effects
// refused without force feedback, the multimedia count, and the drain that
// keeps SDL's queue from filling with joystick events.
#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/input/direct_input.h"
#include "platform/input/input_test_hooks.h"
#include "platform/window/def_window_proc.h"
#include "platform/window/message_queue.h"
#include "platform/window/module_facts.h"
#include "platform/window/window.h"
#include "platform/window/window_class.h"
#include "platform/window/window_constants.h"
#include "platform/window/window_show.h"

namespace {

// Every message goes to the default procedure; the cases use the window only as the owner for
// cooperative levels and as the target of a pushed window event.
OsResult PlainProc(OsWindow* window, uint32_t message, OsWParam wParam, OsLParam lParam) {
    return OsDefWindowProc(window, message, wParam, lParam);
}

// A virtual game pad with a name of its own; -1 when SDL refuses.
int AttachPad(const char* name, int axes = 6, int buttons = 15, int hats = 1) {
    // Zeroing the descriptor leaves every callback and optional field unset, and SDL reads the
    // version field to know the layout. By default the pad gets 6 axes, 15 buttons and 1 hat. The
    // controller type is what the mapping-order case depends on.
    SDL_VirtualJoystickDesc desc = {};
    desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
    desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
    desc.naxes = (Uint16)axes;
    desc.nbuttons = (Uint16)buttons;
    desc.nhats = (Uint16)hats;
    desc.name = name;
    // The result is SDL's device index, which later goes to SDL_JoystickGetDeviceInstanceID and
    // SDL_JoystickDetachVirtual.
    return SDL_JoystickAttachVirtualEx(&desc);
}

class JoystickTest : public ::testing::Test {
protected:
    void SetUp() override {
        OsInputRefuseNothing();
        // The test's own hold on the joystick subsystem keeps its virtual
        // devices attached while the layer starts and stops it.
        ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_JOYSTICK), 0) << SDL_GetError();
        // The class is registered fresh in each case and unregistered in TearDown, so a failed
        // registration here means an earlier case left it behind.
        OsWindowClass windowClass = {};
        windowClass.procedure = PlainProc;
        windowClass.instance = OsGetModuleHandle();
        windowClass.className = "ZvJoystickTest";
        ASSERT_NE(OsRegisterClass(&windowClass), 0);
        window = OsCreateWindowEx(0, "ZvJoystickTest", "pads", WS_CAPTION | WS_SYSMENU, 0, 0, 320, 240,
                                  OsGetModuleHandle());
        ASSERT_NE(window, nullptr);
        OsShowWindow(window, SW_SHOW);
        // The DirectInput object is created and initialised with the program's module handle
        // before any case enumerates or opens a device through it.
        ASSERT_EQ(OsCreateDirectInput(&CLSID_DirectInput8, &IID_IDirectInput8A, &input), DI_OK);
        ASSERT_EQ(OsDirectInputInitialize(input, OsGetModuleHandle(), 0x0800), DI_OK);
    }
    // Devices are released before the DirectInput object they came from. The SDL hold is dropped
    // last, matching the order of SetUp. Each case counts its pads from none, which relies on the
    // previous case's pads being gone once this hold ends.
    void TearDown() override {
        for (OsInputDevice* device : devices) OsInputDeviceRelease(device);
        if (input != nullptr) OsDirectInputRelease(input);
        OsDestroyWindow(window);
        // The next case, in this process too, registers the class again.
        OsUnregisterClass("ZvJoystickTest", OsGetModuleHandle());
        SDL_QuitSubSystem(SDL_INIT_JOYSTICK);
    }
    // Copies every instance the callback sees, in enumeration order. The lambda captures nothing,
    // so it converts to the plain callback pointer. EXPECT rather than ASSERT is used because
    // ASSERT cannot return a value from a non-void function.
    std::vector<OsDeviceInstance> Enumerate() {
        std::vector<OsDeviceInstance> found;
        auto collect = [](const OsDeviceInstance* device, void* context) {
            static_cast<std::vector<OsDeviceInstance>*>(context)->push_back(*device);
            return (int)DIENUM_CONTINUE;
        };
        EXPECT_EQ(OsDirectInputEnumDevices(input, DI_DEVTYPE_JOYSTICK, collect, &found, DIEDFL_ATTACHEDONLY), DI_OK);
        return found;
    }
    // A device that opened is recorded so TearDown releases it; on failure nullptr comes back and
    // nothing is recorded.
    OsInputDevice* Open(const OsDeviceInstance& instance) {
        OsInputDevice* device = nullptr;
        EXPECT_EQ(OsDirectInputCreateDevice(input, &instance.instance, &device), DI_OK);
        if (device != nullptr) devices.push_back(device);
        return device;
    }
    // Draining the window queue is also where the layer takes in SDL events: the queue-drain and
    // arrival cases only see their effect after a Pump.
    static void Pump() {
        OsMessage message;
        while (OsPeekMessage(&message, nullptr, 0, 0, PM_REMOVE)) OsDispatchMessage(&message);
    }

    OsWindow* window = nullptr;
    OsDirectInput* input = nullptr;
    // Owned by the fixture; every entry is released exactly once in TearDown.
    std::vector<OsInputDevice*> devices;
};

TEST_F(JoystickTest, EnumerationNamesEveryAttachedPad) {
    // Nothing is attached yet, so an empty list confirms the previous case left no pads behind.
    EXPECT_TRUE(Enumerate().empty());
    ASSERT_GE(AttachPad("Zavik Pad One"), 0);
    // SDL names are UTF-8.
    ASSERT_GE(AttachPad(reinterpret_cast<const char*>(u8"ジョイパッド二")), 0);
    std::vector<OsDeviceInstance> found = Enumerate();
    ASSERT_EQ(found.size(), 2u);
    // Pads come back in the order they were attached.
    EXPECT_STREQ(found[0].instanceName, "Zavik Pad One");
    // Names reach the program in Shift-JIS.
    EXPECT_STREQ(found[1].instanceName, "ジョイパッド二");
    // Only the low byte carries the device type, so the subtype bits are masked off before
    // comparing.
    EXPECT_EQ(found[0].deviceType & 0xFF, (uint32_t)DI_DEVTYPE_JOYSTICK);
    // Each pad needs a distinct instance GUID, because that GUID is what OsDirectInputCreateDevice
    // opens.
    EXPECT_FALSE(OsSameGuid(found[0].instance, found[1].instance));
    EXPECT_NE(found[0].productName[0], '\0');

    OsInputDevice* device = Open(found[1]);
    ASSERT_NE(device, nullptr);
    OsDeviceInstance info = {};
    // The size field must be set to the instance size before the call.
    info.size = DI_DEVICE_INSTANCE_SIZE;
    ASSERT_EQ(OsInputDeviceGetInfo(device, &info), DI_OK);
    EXPECT_STREQ(info.instanceName, "ジョイパッド二");
    EXPECT_STREQ(info.productName, found[1].productName);
    // A size other than DI_DEVICE_INSTANCE_SIZE, here 324, is refused.
    info.size = 324;
    EXPECT_EQ(OsInputDeviceGetInfo(device, &info), DIERR_INVALIDPARAM);

    // An enumeration stops when the callback says so.
    int calls = 0;
    auto stop = [](const OsDeviceInstance*, void* context) {
        ++*static_cast<int*>(context);
        return (int)DIENUM_STOP;
    };
    // The callback returns DIENUM_STOP on its first call, so with two pads attached exactly one
    // call shows that the stop was honoured.
    OsDirectInputEnumDevices(input, DI_DEVTYPE_JOYSTICK, stop, &calls, DIEDFL_ATTACHEDONLY);
    EXPECT_EQ(calls, 1);
}

TEST_F(JoystickTest, RangesDeadZonesAndTheJoystickState) {
    int index = AttachPad("Zavik Pad");
    ASSERT_GE(index, 0);
    std::vector<OsDeviceInstance> found = Enumerate();
    ASSERT_EQ(found.size(), 1u);
    OsInputDevice* device = Open(found[0]);
    ASSERT_NE(device, nullptr);
    // By offset needs the format first.
    OsPropertyRange range = {{sizeof(OsPropertyRange), sizeof(OsPropertyHeader), 0, DIPH_BYOFFSET}, -1000, 1000};
    // Byte offsets only mean something once a data format is set, so before that no object is
    // found at offset 0.
    EXPECT_EQ(OsInputDeviceSetProperty(device, DIPROP_RANGE, &range.header), DIERR_OBJECTNOTFOUND);
    ASSERT_EQ(OsInputDeviceSetDataFormat(device, &c_dfDIJoystick), DI_OK);
    ASSERT_EQ(OsInputDeviceSetCooperativeLevel(device, window, DISCL_EXCLUSIVE | DISCL_BACKGROUND), DI_OK);
    // In the joystick format these offsets are X, Y, Z and Rz. Each gets the range -1000..1000 and
    // a dead zone of 2500, which is a quarter of the 0..10000 scale.
    for (uint32_t offset : {0u, 4u, 8u, 20u}) {
        range.header.object = offset;
        EXPECT_EQ(OsInputDeviceSetProperty(device, DIPROP_RANGE, &range.header), DI_OK) << offset;
        OsPropertyDword zone = {{sizeof(OsPropertyDword), sizeof(OsPropertyHeader), offset, DIPH_BYOFFSET}, 2500};
        EXPECT_EQ(OsInputDeviceSetProperty(device, DIPROP_DEADZONE, &zone.header), DI_OK) << offset;
    }
    OsPropertyRange read = {{sizeof(OsPropertyRange), sizeof(OsPropertyHeader), 4, DIPH_BYOFFSET}, 0, 0};
    ASSERT_EQ(OsInputDeviceGetProperty(device, DIPROP_RANGE, &read.header), DI_OK);
    EXPECT_EQ(read.minimum, -1000);
    EXPECT_EQ(read.maximum, 1000);
    // A range whose minimum equals its maximum is empty and is refused.
    OsPropertyRange empty = {{sizeof(OsPropertyRange), sizeof(OsPropertyHeader), 0, DIPH_BYOFFSET}, 5, 5};
    EXPECT_EQ(OsInputDeviceSetProperty(device, DIPROP_RANGE, &empty.header), DIERR_INVALIDPARAM);
    // Dead zones run from 0 to 10000, so 10001 is out of range.
    OsPropertyDword tooWide = {{sizeof(OsPropertyDword), sizeof(OsPropertyHeader), 0, DIPH_BYOFFSET}, 10001};
    EXPECT_EQ(OsInputDeviceSetProperty(device, DIPROP_DEADZONE, &tooWide.header), DIERR_INVALIDPARAM);
    // A button's offset names no axis.
    OsPropertyRange onButton = {{sizeof(OsPropertyRange), sizeof(OsPropertyHeader), 48, DIPH_BYOFFSET}, -1, 1};
    EXPECT_EQ(OsInputDeviceSetProperty(device, DIPROP_RANGE, &onButton.header), DIERR_UNSUPPORTED);

    ASSERT_EQ(OsInputDeviceAcquire(device), DI_OK);
    // The test never opens the pad itself, so a non-null handle means the layer holds it open by
    // now. The virtual setters need that open handle.
    SDL_Joystick* pad = SDL_JoystickFromInstanceID(SDL_JoystickGetDeviceInstanceID(index));
    ASSERT_NE(pad, nullptr);
    SDL_JoystickSetVirtualAxis(pad, SDL_CONTROLLER_AXIS_LEFTX, 32767);
    // 4000 out of 32767 is about 12% of the half range. That is below the 25% dead zone, so Y
    // reads 0 instead of a scaled value.
    SDL_JoystickSetVirtualAxis(pad, SDL_CONTROLLER_AXIS_LEFTY, 4000);   // inside the dead zone
    SDL_JoystickSetVirtualButton(pad, 0, 1);
    SDL_JoystickSetVirtualHat(pad, 0, SDL_HAT_RIGHT);
    // The virtual values only take effect once SDL updates its joysticks.
    SDL_JoystickUpdate();
    OsJoystickState state;
    ASSERT_EQ(OsInputDeviceGetDeviceState(device, sizeof state, &state), DI_OK);
    // Full deflection, 32767, lands on the set maximum of 1000.
    EXPECT_EQ(state.x, 1000);
    EXPECT_EQ(state.y, 0);
    // A pressed button reads 0x80 and a released one reads 0.
    EXPECT_EQ(state.buttons[0], 0x80);
    EXPECT_EQ(state.buttons[1], 0);
    // POV values are hundredths of a degree clockwise from north, so a hat pushed right reads
    // 9000.
    EXPECT_EQ(state.povs[0], 9000u);
    EXPECT_EQ(state.povs[1], 0xFFFFFFFFu);   // no second hat: centred
    SDL_JoystickSetVirtualAxis(pad, SDL_CONTROLLER_AXIS_LEFTX, -32768);
    SDL_JoystickUpdate();
    ASSERT_EQ(OsInputDeviceGetDeviceState(device, sizeof state, &state), DI_OK);
    // The negative extreme, -32768, maps onto the set minimum of -1000.
    EXPECT_EQ(state.x, -1000);
}

TEST_F(JoystickTest, AControllersAxesComeInItsMappingsOrder) {
    int index = AttachPad("Mapped Pad");
    ASSERT_GE(index, 0);
    std::vector<OsDeviceInstance> found = Enumerate();
    ASSERT_EQ(found.size(), 1u);
    OsInputDevice* device = Open(found[0]);
    ASSERT_NE(device, nullptr);
    ASSERT_EQ(OsInputDeviceSetDataFormat(device, &c_dfDIJoystick), DI_OK);
    // This case sets no ranges, so each axis keeps its unranged span. The raw SDL values keep
    // their order in the state, and the comparisons below can tell the axes apart.
    ASSERT_EQ(OsInputDeviceSetCooperativeLevel(device, window, DISCL_NONEXCLUSIVE | DISCL_BACKGROUND), DI_OK);
    ASSERT_EQ(OsInputDeviceAcquire(device), DI_OK);
    SDL_Joystick* pad = SDL_JoystickFromInstanceID(SDL_JoystickGetDeviceInstanceID(index));
    ASSERT_NE(pad, nullptr);
    // The sticks at rising values; the state's axes (unranged, 0..65535)
    // say where each went: X and Y the left stick, Z and Rz the right one.
    SDL_JoystickSetVirtualAxis(pad, SDL_CONTROLLER_AXIS_LEFTX, -30000);
    SDL_JoystickSetVirtualAxis(pad, SDL_CONTROLLER_AXIS_LEFTY, -10000);
    SDL_JoystickSetVirtualAxis(pad, SDL_CONTROLLER_AXIS_RIGHTX, 10000);
    SDL_JoystickSetVirtualAxis(pad, SDL_CONTROLLER_AXIS_RIGHTY, 30000);
    SDL_JoystickUpdate();
    OsJoystickState state;
    ASSERT_EQ(OsInputDeviceGetDeviceState(device, sizeof state, &state), DI_OK);
    EXPECT_LT(state.x, state.y);
    EXPECT_LT(state.y, state.z);
    EXPECT_LT(state.z, state.rz);
}

TEST_F(JoystickTest, APadWithoutAxesIsNoJoystick) {
    // No axes, 4 buttons and no hats: the pad is still enumerated, but the joystick format cannot
    // be applied to it.
    ASSERT_GE(AttachPad("Buttons Only", 0, 4, 0), 0);
    std::vector<OsDeviceInstance> found = Enumerate();
    ASSERT_EQ(found.size(), 1u);
    OsInputDevice* device = Open(found[0]);
    ASSERT_NE(device, nullptr);
    EXPECT_EQ(OsInputDeviceSetDataFormat(device, &c_dfDIJoystick), DIERR_INVALIDPARAM);
}

TEST_F(JoystickTest, OneExclusiveOwnerAndEffectsRefusedWithoutForceFeedback) {
    ASSERT_GE(AttachPad("Zavik Pad"), 0);
    std::vector<OsDeviceInstance> found = Enumerate();
    ASSERT_EQ(found.size(), 1u);
    OsInputDevice* first = Open(found[0]);
    // Two devices on the same instance compete for exclusive access to the same pad.
    OsInputDevice* second = Open(found[0]);
    ASSERT_TRUE(first != nullptr && second != nullptr);
    for (OsInputDevice* device : {first, second}) {
        ASSERT_EQ(OsInputDeviceSetDataFormat(device, &c_dfDIJoystick), DI_OK);
        ASSERT_EQ(OsInputDeviceSetCooperativeLevel(device, window, DISCL_EXCLUSIVE | DISCL_BACKGROUND), DI_OK);
    }
    EXPECT_EQ(OsInputDeviceAcquire(first), DI_OK);
    // While the first device holds exclusive access, the second is refused with
    // DIERR_OTHERAPPHASPRIO rather than a generic error.
    EXPECT_EQ(OsInputDeviceAcquire(second), DIERR_OTHERAPPHASPRIO);
    OsInputDeviceUnacquire(first);
    // Unacquiring releases the exclusive hold, so the second device can now acquire.
    EXPECT_EQ(OsInputDeviceAcquire(second), DI_OK);

    // A virtual pad has no force feedback: both kinds are refused.
    static const uint32_t axes[2] = {0, 4};
    static const int32_t direction[2] = {0, 0};
    OsConstantForce force = {10000};
    OsEffect effect = {};
    effect.size = sizeof effect;
    effect.flags = DIEFF_OBJECTOFFSETS | DIEFF_CARTESIAN;
    effect.duration = DI_INFINITE;
    effect.gain = 10000;
    effect.triggerButton = DIEB_NOTRIGGER;
    effect.axisCount = 2;
    effect.axes = axes;
    effect.direction = direction;
    effect.typeSpecificSize = sizeof force;
    effect.typeSpecific = &force;
    // The output is preset to a non-null value, so the check below proves that a refused creation
    // clears it.
    OsInputEffect* made = reinterpret_cast<OsInputEffect*>(1);
    EXPECT_EQ(OsInputDeviceCreateEffect(second, &GUID_ConstantForce, &effect, &made), DIERR_UNSUPPORTED);
    EXPECT_EQ(made, nullptr);
    OsPeriodic wave = {10000, 0, 0, 1500000};
    effect.flags = DIEFF_OBJECTOFFSETS | DIEFF_POLAR;
    effect.typeSpecificSize = sizeof wave;
    effect.typeSpecific = &wave;
    // The same refusal holds for a periodic effect with polar directions.
    EXPECT_EQ(OsInputDeviceCreateEffect(second, &GUID_Sine, &effect, &made), DIERR_UNSUPPORTED);
}

TEST_F(JoystickTest, MultimediaCountAnswersForAttachedIds) {
    OsJoyCaps caps;
    // With no pad attached, id 0 is invalid.
    EXPECT_EQ(OsJoyGetDevCaps(0, &caps, sizeof caps), (uint32_t)JOYERR_PARMS);
    ASSERT_GE(AttachPad("Zavik Pad", 4, 10, 0), 0);
    ASSERT_GE(AttachPad("Zavik Pad 2"), 0);
    EXPECT_EQ(OsJoyGetDevCaps(0, &caps, sizeof caps), (uint32_t)JOYERR_NOERROR);
    EXPECT_STREQ(caps.name, "Zavik Pad");
    EXPECT_EQ(caps.axisCount, 4u);
    EXPECT_EQ(caps.buttonCount, 10u);
    EXPECT_EQ(OsJoyGetDevCaps(1, &caps, sizeof caps), (uint32_t)JOYERR_NOERROR);
    // Two pads occupy ids 0 and 1, so 2 and 16 are beyond the attached ids.
    EXPECT_EQ(OsJoyGetDevCaps(2, &caps, sizeof caps), (uint32_t)JOYERR_PARMS);
    EXPECT_EQ(OsJoyGetDevCaps(16, &caps, sizeof caps), (uint32_t)JOYERR_PARMS);
    // A buffer smaller than the caps structure gets MMSYSERR_INVALPARAM rather than JOYERR_PARMS.
    EXPECT_EQ(OsJoyGetDevCaps(0, &caps, sizeof caps - 4), (uint32_t)MMSYSERR_INVALPARAM);
    // Without any object.
    OsDirectInputRelease(input);
    input = nullptr;
    EXPECT_EQ(OsJoyGetDevCaps(1, &caps, sizeof caps), (uint32_t)JOYERR_NOERROR);
}

TEST_F(JoystickTest, JoystickEventsNeverFillTheQueue) {
    int index = AttachPad("Zavik Pad");
    ASSERT_GE(index, 0);
    std::vector<OsDeviceInstance> found = Enumerate();
    ASSERT_EQ(found.size(), 1u);
    Pump();
    // Far more joystick events than SDL's queue holds, pumped now and then
    // as a frame loop does.
    SDL_Event motion = {};
    motion.type = SDL_JOYAXISMOTION;
    motion.jaxis.which = SDL_JoystickGetDeviceInstanceID(index);
    // 100 rounds of 1000 events each make 100000 motion events in all, pushed with a Pump after
    // every round.
    for (int round = 0; round < 100; ++round) {
        for (int i = 0; i < 1000; ++i) {
            motion.jaxis.value = (Sint16)i;
            SDL_PushEvent(&motion);
        }
        Pump();
    }
    // SDL's joystick and controller event types lie between these two bounds, and none of them may
    // be left queued.
    EXPECT_EQ(SDL_PeepEvents(nullptr, 0, SDL_PEEKEVENT, SDL_JOYAXISMOTION, SDL_CONTROLLERDEVICEREMAPPED), 0);
    // The window's events still arrive.
    SDL_Event close = {};
    close.type = SDL_WINDOWEVENT;
    close.window.windowID = OsGetWindowEventId(window);
    close.window.event = SDL_WINDOWEVENT_CLOSE;
    // The push succeeds only if SDL's queue has room, which the drain above preserves.
    ASSERT_EQ(SDL_PushEvent(&close), 1);
    OsMessage message;
    ASSERT_TRUE(OsPeekMessage(&message, nullptr, 0, 0, PM_REMOVE));
    // The pushed close event reaches the program as WM_CLOSE on the first peek.
    EXPECT_EQ(message.message, (uint32_t)WM_CLOSE);
}

TEST_F(JoystickTest, ArrivalsAndDeparturesAreCounted) {
    Pump();
    // The counter is read after a Pump, so an arrival still waiting in SDL's queue is not counted
    // in the baseline.
    uint32_t before = OsInputDeviceListChanges();
    int index = AttachPad("Arriving Pad");
    ASSERT_GE(index, 0);
    Pump();
    // An arrival adds one only after the queue is pumped.
    EXPECT_EQ(OsInputDeviceListChanges(), before + 1);
    EXPECT_EQ(Enumerate().size(), 1u);
    ASSERT_EQ(SDL_JoystickDetachVirtual(index), 0);
    Pump();
    // A departure adds one more, bringing the total to two.
    EXPECT_EQ(OsInputDeviceListChanges(), before + 2);
    EXPECT_TRUE(Enumerate().empty());
}

}  // namespace
