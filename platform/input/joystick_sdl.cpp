// The part of the input layer that talks to SDL: joysticks and game
// controllers (SDL's joystick, game-controller and haptic support) and the
// multimedia joystick count.
#include <SDL2/SDL.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/input/input_internal.h"
#include "platform/os/event.h"
#include "platform/window/window_system.h"

// Set once SDL's joystick and controller subsystems are up; JoystickCount, JoystickOpen and
// OsJoyGetDevCaps check it before touching SDL.
static int s_joysticksStarted;
// Haptic start may fail without failing the joysticks; when this is 0, JoystickOpen opens no
// haptic device and JoysticksStop quits no haptic subsystem.
static int s_hapticStarted;
// Grows by one for each SDL joystick arrival or departure drained from the queue, wrapping as an
// unsigned counter.
static uint32_t s_deviceListChanges;

// Joystick instance GUIDs carry SDL's instance id; the product GUID is SDL's
// device GUID.
static const uint8_t s_joystickMark[6] = {'Z', 'V', 'J', 'O', 'Y', 0};

// data1 carries SDL's instance id and the other fields a fixed mark, so InstanceIdOf can give the
// id back even after device indexes have shifted.
static OsGuid InstanceGuid(SDL_JoystickID id) {
    OsGuid guid = {(uint32_t)id, 0x7A56, 0x4A53, {}};
    memcpy(guid.data4, s_joystickMark, sizeof s_joystickMark);
    return guid;
}

// Returns 0 for any GUID without the mark, such as GUID_SysMouse, which JoystickOpen turns into
// DIERR_DEVICENOTREG; on 1 the id is written to *id.
static int InstanceIdOf(const OsGuid* guid, SDL_JoystickID* id) {
    if (guid->data2 != 0x7A56 || guid->data3 != 0x4A53 || memcmp(guid->data4, s_joystickMark, 6) != 0) return 0;
    *id = (SDL_JoystickID)guid->data1;
    return 1;
}

static void DrainJoystickEvents(void);

int JoysticksStart(void) {
    // A second start succeeds without doing anything, so OsJoyGetDevCaps and object creation can
    // both call it.
    if (s_joysticksStarted) return 0;
    // The devices are set to the background level: their state counts also
    // while another program has the focus.
    SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
    // Only this failure stops the start; s_joysticksStarted stays 0 and the result is -1.
    if (SDL_InitSubSystem(SDL_INIT_JOYSTICK | SDL_INIT_GAMECONTROLLER) != 0) return -1;
    s_hapticStarted = SDL_InitSubSystem(SDL_INIT_HAPTIC) == 0;
    s_joysticksStarted = 1;
    // From here the window system calls DrainJoystickEvents on each pass, which signals devices
    // and counts arrivals.
    OsSetInputEventDrain(DrainJoystickEvents);
    return 0;
}

void JoysticksStop(void) {
    if (!s_joysticksStarted) return;
    // Unhooked first so the window system cannot drain while the subsystems go down; the drain
    // right after still counts and signals what was already queued.
    OsSetInputEventDrain(nullptr);
    DrainJoystickEvents();
    if (s_hapticStarted) SDL_QuitSubSystem(SDL_INIT_HAPTIC);
    SDL_QuitSubSystem(SDL_INIT_JOYSTICK | SDL_INIT_GAMECONTROLLER);
    s_joysticksStarted = 0;
    s_hapticStarted = 0;
}

uint32_t OsInputDeviceListChanges(void) { return s_deviceListChanges; }

int JoystickCount(void) {
    if (!s_joysticksStarted) return 0;
    int count = SDL_NumJoysticks();
    // SDL reports a negative count on error, read here as no joysticks.
    return count > 0 ? count : 0;
}

int JoystickDescribe(int index, OsDeviceInstance* out) {
    // The instance id is negative for an index beyond the attached pads; the description then ends
    // with -1 and out is left untouched.
    SDL_JoystickID id = SDL_JoystickGetDeviceInstanceID(index);
    if (id < 0) return -1;
    memset(out, 0, sizeof *out);
    out->size = DI_DEVICE_INSTANCE_SIZE;
    out->instance = InstanceGuid(id);
    SDL_JoystickGUID product = SDL_JoystickGetDeviceGUID(index);
    // SDL's 16-byte joystick GUID is copied byte for byte into the 16-byte OsGuid.
    memcpy(&out->product, product.data, sizeof out->product);
    out->deviceType = DI_DEVTYPE_JOYSTICK;
    const char* name = SDL_JoystickNameForIndex(index);
    NameToShiftJis(name != nullptr ? name : "Joystick", out->instanceName, sizeof out->instanceName);
    // A game controller's product is what its mapping calls it.
    const char* product_name = SDL_IsGameController(index) ? SDL_GameControllerNameForIndex(index) : nullptr;
    // The product name falls back first to the joystick name, then to the fixed name.
    NameToShiftJis(product_name != nullptr ? product_name : (name != nullptr ? name : "Joystick"), out->productName,
                   sizeof out->productName);
    out->usagePage = 0x01;   // generic desktop
    out->usage = SDL_IsGameController(index) ? 0x05 : 0x04;   // game pad : joystick
    return 0;
}

// A game controller's axes in the order X, Y, Z, Rx, Ry, Rz: left stick,
// right stick across, the triggers, right stick down.
static const SDL_GameControllerAxis s_controllerAxes[6] = {
    SDL_CONTROLLER_AXIS_LEFTX,        SDL_CONTROLLER_AXIS_LEFTY,         SDL_CONTROLLER_AXIS_RIGHTX,
    SDL_CONTROLLER_AXIS_TRIGGERLEFT, SDL_CONTROLLER_AXIS_TRIGGERRIGHT, SDL_CONTROLLER_AXIS_RIGHTY,
};

// Device indexes renumber as pads come and go, so the current index of an instance id is found by
// scanning; -1 once the pad is gone.
static int DeviceIndexOf(SDL_JoystickID id) {
    int count = JoystickCount();
    for (int i = 0; i < count; ++i)
        if (SDL_JoystickGetDeviceInstanceID(i) == id) return i;
    return -1;
}

OsHResult JoystickOpen(OsInputDevice* device, const OsGuid* instance) {
    SDL_JoystickID id;
    // A GUID without the mark, a stopped subsystem, or (next line) a pad that left after
    // enumeration all answer DIERR_DEVICENOTREG.
    if (!s_joysticksStarted || !InstanceIdOf(instance, &id)) return DIERR_DEVICENOTREG;
    int index = DeviceIndexOf(id);
    if (index < 0) return DIERR_DEVICENOTREG;
    SDL_Joystick* joystick = SDL_JoystickOpen(index);
    if (joystick == nullptr) return DIERR_GENERIC;
    device->joystick = joystick;
    // Only an open controller answers through its mapping; without it the
    // axes would come in the device's own order.
    if (SDL_IsGameController(index)) device->controller = SDL_GameControllerOpen(index);
    device->joystickId = id;
    int axes = SDL_JoystickNumAxes(joystick);
    // Counts are clamped to RawState's arrays: a pad with 10 axes reads 8, one with 200 buttons
    // reads 128.
    device->axisCount = axes < INPUT_MAX_AXES ? axes : INPUT_MAX_AXES;
    int buttons = SDL_JoystickNumButtons(joystick);
    device->buttonCount = buttons < INPUT_MAX_BUTTONS ? buttons : INPUT_MAX_BUTTONS;
    int hats = SDL_JoystickNumHats(joystick);
    device->povCount = hats < INPUT_MAX_POVS ? hats : INPUT_MAX_POVS;
    // haptic stays null when the haptic subsystem is missing, the pad lacks force feedback or
    // opening fails; HapticStart and HapticStop then answer DIERR_GENERIC.
    if (s_hapticStarted && SDL_JoystickIsHaptic(joystick) == SDL_TRUE) device->haptic = SDL_HapticOpenFromJoystick(joystick);
    return DI_OK;
}

void JoystickClose(OsInputDevice* device) {
    // Closed in reverse of opening, haptic device and controller before the joystick; all three
    // pointers end null, so a second close does nothing.
    if (device->haptic != nullptr) SDL_HapticClose(static_cast<SDL_Haptic*>(device->haptic));
    if (device->controller != nullptr) SDL_GameControllerClose(static_cast<SDL_GameController*>(device->controller));
    device->controller = nullptr;
    if (device->joystick != nullptr) SDL_JoystickClose(static_cast<SDL_Joystick*>(device->joystick));
    device->haptic = nullptr;
    device->joystick = nullptr;
}

// SDL hat bits become hundredths of degrees clockwise from up: SDL_HAT_RIGHTDOWN gives 13500;
// centred and any other combination give 0xFFFFFFFF.
static uint32_t PovOfHat(Uint8 hat) {
    switch (hat) {
    case SDL_HAT_UP: return 0;
    case SDL_HAT_RIGHTUP: return 4500;
    case SDL_HAT_RIGHT: return 9000;
    case SDL_HAT_RIGHTDOWN: return 13500;
    case SDL_HAT_DOWN: return 18000;
    case SDL_HAT_LEFTDOWN: return 22500;
    case SDL_HAT_LEFT: return 27000;
    case SDL_HAT_LEFTUP: return 31500;
    default: return 0xFFFFFFFF;
    }
}

void JoystickRead(OsInputDevice* device, RawState* state) {
    // Starts from rest (axes 0, buttons up, points of view centred), which is what a missing or
    // detached pad returns.
    memset(state, 0, sizeof *state);
    for (uint32_t& pov : state->povs) pov = 0xFFFFFFFF;
    SDL_Joystick* joystick = static_cast<SDL_Joystick*>(device->joystick);
    if (joystick == nullptr || !SDL_JoystickGetAttached(joystick)) return;
    SDL_GameController* controller = static_cast<SDL_GameController*>(device->controller);
    for (int axis = 0; axis < device->axisCount; ++axis) {
        // With a mapping, axes 0-5 come through s_controllerAxes (axis 2 is right stick X); axes 6
        // and 7, and every axis of a plain joystick, are read in the device's own order.
        state->axes[axis] = controller != nullptr && axis < 6 ? SDL_GameControllerGetAxis(controller, s_controllerAxes[axis])
                                                             : SDL_JoystickGetAxis(joystick, axis);
    }
    for (int button = 0; button < device->buttonCount; ++button)
        state->buttons[button] = SDL_JoystickGetButton(joystick, button) ? 0x80 : 0;
    for (int hat = 0; hat < device->povCount; ++hat) state->povs[hat] = PovOfHat(SDL_JoystickGetHat(joystick, hat));
}

// Joystick and controller events carry the instance id at the same place;
// the device whose state moved has its event signalled.
static void SignalDeviceOf(const SDL_Event& event) {
    SDL_JoystickID id;
    // Joystick events from axis motion to button up, and controller events likewise, are
    // contiguous in SDL's numbering; device added and removed events fall outside and signal
    // nothing.
    if (event.type >= SDL_JOYAXISMOTION && event.type <= SDL_JOYBUTTONUP) {
        id = event.jaxis.which;
    } else if (event.type >= SDL_CONTROLLERAXISMOTION && event.type <= SDL_CONTROLLERBUTTONUP) {
        id = event.caxis.which;
    } else {
        return;
    }
    // Every acquired record of that pad with an event set is signalled, so two records of one pad
    // both wake.
    for (OsInputDevice* device : g_inputDevices) {
        if (device != nullptr && device->kind == DEVICE_JOYSTICK && device->joystickId == id && device->acquired &&
            device->event != nullptr) {
            OsSetEvent(device->event);
        }
    }
}

// Everything in SDL's joystick, controller and sensor ranges leaves the
// queue; SDL keeps the states the devices read.
static void DrainJoystickEvents(void) {
    // The first range runs from joystick axis motion to just before touch events, taking all
    // joystick and controller events; sensor updates are taken so they do not pile up.
    static const Uint32 ranges[][2] = {
        {SDL_JOYAXISMOTION, SDL_FINGERDOWN - 1},
        {SDL_SENSORUPDATE, SDL_SENSORUPDATE},
    };
    for (const auto& range : ranges) {
        SDL_Event events[64];
        int taken;
        // Taken 64 at a time until the range is empty.
        while ((taken = SDL_PeepEvents(events, 64, SDL_GETEVENT, range[0], range[1])) > 0) {
            for (int i = 0; i < taken; ++i) {
                // Only joystick-level arrivals and departures count; a game controller's own added
                // and removed events pass uncounted, so one pad adds one change.
                if (events[i].type == SDL_JOYDEVICEADDED || events[i].type == SDL_JOYDEVICEREMOVED)
                    s_deviceListChanges++;
                SignalDeviceOf(events[i]);
            }
        }
    }
}

// ---- Force feedback ----

static Uint32 Milliseconds(uint32_t microseconds) {
    // DI_INFINITE maps to SDL's infinite length; other values truncate, e.g. 1500000 µs gives 1500
    // ms and 999 µs gives 0.
    return microseconds == DI_INFINITE ? SDL_HAPTIC_INFINITY : microseconds / 1000;
}
static Uint16 Milliseconds16(uint32_t microseconds) {
    // Clamped to SDL's 16-bit field: 70000000 µs is 70000 ms and becomes 65535.
    uint32_t ms = microseconds / 1000;
    return (Uint16)(ms > 0xFFFF ? 0xFFFF : ms);
}
// 0..10000 of full force, scaled by the effect's gain, as SDL's 0..32767.
static Sint16 Level(int64_t magnitude, uint32_t gain) {
    // Gain is capped at 10000 and applied before scaling to 32767: magnitude 5000 at gain 5000
    // gives 2500, then 2500*32767/10000 = 8191; the result is clamped to ±32767.
    int64_t value = magnitude * (gain > 10000 ? 10000 : gain) / 10000 * 32767 / 10000;
    return (Sint16)(value > 32767 ? 32767 : value < -32767 ? -32767 : value);
}

static void Direction(const OsEffect* p, SDL_HapticDirection* out) {
    memset(out, 0, sizeof *out);
    // At most three direction values are copied; further axes are ignored, and a null direction
    // leaves all zero.
    int count = p->axisCount < 3 ? (int)p->axisCount : 3;
    out->type = (p->flags & DIEFF_POLAR) ? SDL_HAPTIC_POLAR : SDL_HAPTIC_CARTESIAN;
    for (int i = 0; i < count && p->direction != nullptr; ++i) out->dir[i] = p->direction[i];
    // Cartesian (0, 0) points nowhere; SDL needs some direction.
    if (out->type == SDL_HAPTIC_CARTESIAN && out->dir[0] == 0 && out->dir[1] == 0 && out->dir[2] == 0) out->dir[0] = 1;
}

// The DirectInput description of a constant or sine effect as SDL's. 0 when
// the kind or parameters do not fit.
static int BuildHapticEffect(const OsGuid* kind, const OsEffect* p, SDL_HapticEffect* out) {
    memset(out, 0, sizeof *out);
    // Trigger buttons pass one higher, so button 0 becomes 1, while DIEB_NOTRIGGER becomes 0.
    Uint16 button = p->triggerButton == DIEB_NOTRIGGER ? 0 : (Uint16)(p->triggerButton + 1);
    if (OsSameGuid(*kind, GUID_ConstantForce)) {
        // The type-specific block must be exactly one OsConstantForce; another size or a null
        // pointer refuses the effect.
        if (p->typeSpecificSize != sizeof(OsConstantForce) || p->typeSpecific == nullptr) return 0;
        const OsConstantForce* force = static_cast<const OsConstantForce*>(p->typeSpecific);
        SDL_HapticConstant& c = out->constant;
        c.type = SDL_HAPTIC_CONSTANT;
        Direction(p, &c.direction);
        c.length = Milliseconds(p->duration);
        c.delay = Milliseconds16(p->startDelay);
        c.button = button;
        c.interval = Milliseconds16(p->triggerRepeatInterval);
        c.level = Level(force->magnitude, p->gain);
        if (p->envelope != nullptr) {
            c.attack_length = Milliseconds16(p->envelope->attackTime);
            // Envelope levels use a gain of 10000 so the effect's gain does not scale them: attack
            // level 10000 becomes 32767.
            c.attack_level = (Uint16)Level(p->envelope->attackLevel, 10000);
            c.fade_length = Milliseconds16(p->envelope->fadeTime);
            c.fade_level = (Uint16)Level(p->envelope->fadeLevel, 10000);
        }
        return 1;
    }
    if (OsSameGuid(*kind, GUID_Sine)) {
        if (p->typeSpecificSize != sizeof(OsPeriodic) || p->typeSpecific == nullptr) return 0;
        const OsPeriodic* wave = static_cast<const OsPeriodic*>(p->typeSpecific);
        SDL_HapticPeriodic& s = out->periodic;
        s.type = SDL_HAPTIC_SINE;
        Direction(p, &s.direction);
        s.length = Milliseconds(p->duration);
        s.delay = Milliseconds16(p->startDelay);
        s.button = button;
        s.interval = Milliseconds16(p->triggerRepeatInterval);
        s.period = Milliseconds16(wave->period);
        s.magnitude = Level(wave->magnitude, p->gain);
        s.offset = Level(wave->offset, p->gain);
        // Phase is kept below a full turn in hundredths of degrees: 45000 becomes 9000.
        s.phase = (Uint16)(wave->phase % 36000);
        if (p->envelope != nullptr) {
            s.attack_length = Milliseconds16(p->envelope->attackTime);
            s.attack_level = (Uint16)Level(p->envelope->attackLevel, 10000);
            s.fade_length = Milliseconds16(p->envelope->fadeTime);
            s.fade_level = (Uint16)Level(p->envelope->fadeLevel, 10000);
        }
        return 1;
    }
    return 0;
}

OsHResult HapticCreateEffect(OsInputEffect* effect, const OsGuid* kind, const OsEffect* parameters) {
    SDL_Haptic* haptic = static_cast<SDL_Haptic*>(effect->device->haptic);
    SDL_HapticEffect description;
    // A kind other than constant or sine, a wrong type-specific size or a null block becomes
    // DIERR_INVALIDPARAM before the device is asked anything.
    if (!BuildHapticEffect(kind, parameters, &description)) return DIERR_INVALIDPARAM;
    unsigned int wanted = OsSameGuid(*kind, GUID_Sine) ? SDL_HAPTIC_SINE : SDL_HAPTIC_CONSTANT;
    // The device must both list the kind and accept this exact description, including its
    // direction type and lengths.
    if ((SDL_HapticQuery(haptic) & wanted) == 0 || SDL_HapticEffectSupported(haptic, &description) != SDL_TRUE) {
        return DIERR_UNSUPPORTED;
    }
    int id = SDL_HapticNewEffect(haptic, &description);
    if (id < 0) return DIERR_GENERIC;
    effect->hapticEffect = id;
    return DI_OK;
}

OsHResult HapticStart(OsInputEffect* effect, uint32_t iterations) {
    SDL_Haptic* haptic = static_cast<SDL_Haptic*>(effect->device->haptic);
    Uint32 times = iterations == DI_INFINITE ? SDL_HAPTIC_INFINITY : iterations;
    if (haptic == nullptr || SDL_HapticRunEffect(haptic, effect->hapticEffect, times) != 0) return DIERR_GENERIC;
    effect->running = 1;
    return DI_OK;
}

OsHResult HapticStop(OsInputEffect* effect) {
    SDL_Haptic* haptic = static_cast<SDL_Haptic*>(effect->device->haptic);
    // Cleared before the call, so even a failed stop leaves the effect marked not running.
    effect->running = 0;
    if (haptic == nullptr || SDL_HapticStopEffect(haptic, effect->hapticEffect) != 0) return DIERR_GENERIC;
    return DI_OK;
}

void HapticDestroy(OsInputEffect* effect) {
    SDL_Haptic* haptic = static_cast<SDL_Haptic*>(effect->device->haptic);
    if (haptic != nullptr && effect->hapticEffect >= 0) SDL_HapticDestroyEffect(haptic, effect->hapticEffect);
    // -1 marks no SDL effect, so a second destroy does not call SDL again.
    effect->hapticEffect = -1;
}

// ---- The multimedia joystick interface ----

uint32_t OsJoyGetDevCaps(uintptr_t id, OsJoyCaps* caps, uint32_t size) {
    // Bad caps or size answer MMSYSERR_INVALPARAM and ids 16 and above JOYERR_PARMS, both before
    // SDL is touched.
    if (caps == nullptr || size != sizeof(OsJoyCaps)) return MMSYSERR_INVALPARAM;
    if (id >= 16) return JOYERR_PARMS;
    // Without an object the joysticks start for the question alone.
    int started = s_joysticksStarted;
    // A failing start answers JOYERR_UNPLUGGED; a successful one is undone at the end, leaving the
    // subsystems as found.
    if (!started && JoysticksStart() != 0) return JOYERR_UNPLUGGED;
    uint32_t result = JOYERR_NOERROR;
    // id is SDL's device index, so id 2 with two pads attached answers JOYERR_PARMS and caps is
    // left unwritten.
    if ((int)id >= JoystickCount()) {
        result = JOYERR_PARMS;
    } else {
        memset(caps, 0, sizeof *caps);
        int index = (int)id;
        NameToShiftJis(SDL_JoystickNameForIndex(index), caps->name, sizeof caps->name);
        caps->manufacturerId = SDL_JoystickGetDeviceVendor(index);
        caps->productId = SDL_JoystickGetDeviceProduct(index);
        // Every range is reported as 0..65535, the minimums left 0 by the memset, whatever the pad
        // reports.
        caps->xMax = caps->yMax = caps->zMax = caps->rMax = caps->uMax = caps->vMax = 65535;
        caps->periodMin = 10;
        caps->periodMax = 1000;
        caps->maxAxes = 6;
        caps->maxButtons = 32;
        // The pad is opened only to count its objects; if opening fails, axisCount and buttonCount
        // stay 0.
        SDL_Joystick* joystick = SDL_JoystickOpen(index);
        if (joystick != nullptr) {
            int axes = SDL_JoystickNumAxes(joystick), buttons = SDL_JoystickNumButtons(joystick);
            // Clamped to the reported maximums: 8 axes and 12 buttons give 6 and 12.
            caps->axisCount = axes < 6 ? axes : 6;
            caps->buttonCount = buttons < 32 ? buttons : 32;
            SDL_JoystickClose(joystick);
        }
    }
    if (!started) JoysticksStop();
    return result;
}
