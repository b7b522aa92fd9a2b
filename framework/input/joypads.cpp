// Joypads: every attached game controller is set up as a joystick with
// ranges of -1000..1000, a dead zone of a quarter (or the program's) and,
// where it has force feedback, a constant and a sine effect; at most
// sixteen are registered.
#include <cstring>

#include "framework/diag/log.h"
#include "framework/input/input_activation.h"
#include "framework/input/input_devices.h"
#include "framework/window/main_window.h"
#include "platform/input/direct_input.h"
#include "platform/os/clock.h"
#include "platform/os/event.h"

// Pads are held exclusively from the start; ReacquireInput drops them to shared use while the main
// window is inactive.
enum { EXCLUSIVE_BACKGROUND = DISCL_EXCLUSIVE | DISCL_BACKGROUND };

// Every axis set up here reports from -1000 to 1000, so the stick values GetJoypadStick passes on
// use this range.
static OsHResult SetAxisRange(OsInputDevice* device, uint32_t offset) {
    OsPropertyRange range = {{sizeof(OsPropertyRange), sizeof(OsPropertyHeader), offset, DIPH_BYOFFSET}, -1000, 1000};
    return OsInputDeviceSetProperty(device, DIPROP_RANGE, &range.header);
}

// SetJoypadDeadZone stores its 0..1000 argument times ten, so a chosen 250 gives 2500, the same as
// the default.
uint32_t JoypadDeadZone(void) { return g_Input.joypadDeadZoneChosen ? (uint32_t)g_Input.joypadDeadZone : 2500; }

// This runs for each pad as it is set up; SetJoypadDeadZone later writes the same property to the
// pads already registered.
static OsHResult SetDeadZone(OsInputDevice* device, uint32_t offset) {
    OsPropertyDword zone = {{sizeof(OsPropertyDword), sizeof(OsPropertyHeader), offset, DIPH_BYOFFSET},
                            JoypadDeadZone()};
    return OsInputDeviceSetProperty(device, DIPROP_DEADZONE, &zone.header);
}

// Ranges and dead zones of X, Y, Z and Z rotation; only X and Y must take
// them. 0, or the failure's log text.
static const char* SetUpAxes(OsInputDevice* device) {
    if (SetAxisRange(device, PAD_OFFSET_X) < 0) return "ジョイパッドデバイスのＸ軸関係の設定に失敗しました\n";
    if (SetAxisRange(device, PAD_OFFSET_Y) < 0) return "ジョイパッドデバイスのＹ軸関係の設定に失敗しました\n";
    SetAxisRange(device, PAD_OFFSET_Z);
    SetAxisRange(device, PAD_OFFSET_RZ);
    if (SetDeadZone(device, PAD_OFFSET_X) < 0) return "ジョイパッドデバイスのＸ軸の無効ゾーンの設定に失敗しました\n";
    if (SetDeadZone(device, PAD_OFFSET_Y) < 0) return "ジョイパッドデバイスのＹ軸の無効ゾーンの設定に失敗しました\n";
    SetDeadZone(device, PAD_OFFSET_Z);
    SetDeadZone(device, PAD_OFFSET_RZ);
    return nullptr;
}

// The sine and the constant force on X and Y; a pad without them still counts.
static void CreateEffects(JoypadRecord* pad) {
    static const uint32_t axes[2] = {PAD_OFFSET_X, PAD_OFFSET_Y};
    static const int32_t direction[2] = {0, 0};
    // One effect record serves both creations: after the sine is made, its flags, envelope and
    // type-specific part are overwritten for the constant force.
    OsEffect effect = {};
    effect.size = sizeof effect;
    effect.duration = DI_INFINITE;
    effect.gain = DI_FFNOMINALMAX;
    effect.triggerButton = DIEB_NOTRIGGER;
    effect.axisCount = 2;
    effect.axes = axes;
    effect.direction = direction;

    OsEnvelope envelope = {sizeof envelope, 0, 500000, 0, 1000000};
    OsPeriodic wave = {DI_FFNOMINALMAX, 0, 0, 1500000};
    effect.flags = DIEFF_OBJECTOFFSETS | DIEFF_POLAR;
    effect.envelope = &envelope;
    effect.typeSpecificSize = sizeof wave;
    effect.typeSpecific = &wave;
    // Cleared first so a failed creation leaves null, which SyncEffects and ReleaseEffect take as
    // no effect.
    pad->periodicEffect = nullptr;
    OsInputDeviceCreateEffect(pad->device, &GUID_Sine, &effect, &pad->periodicEffect);

    OsConstantForce force = {DI_FFNOMINALMAX};
    effect.flags = DIEFF_OBJECTOFFSETS | DIEFF_CARTESIAN;
    effect.envelope = nullptr;
    effect.typeSpecificSize = sizeof force;
    effect.typeSpecific = &force;
    pad->constantEffect = nullptr;
    if (OsInputDeviceCreateEffect(pad->device, &GUID_ConstantForce, &effect, &pad->constantEffect) < 0) {
        WriteLog("周期的エフェクトの作成に失敗しました。\n");
    }
}

// Stops before releasing, and clears the pointer so a second call for the same slot does nothing.
static void ReleaseEffect(OsInputEffect** effect) {
    if (*effect == nullptr) return;
    OsInputEffectStop(*effect);
    OsInputEffectRelease(*effect);
    *effect = nullptr;
}

// A device that fails a step goes, with what was made for it; the
// enumeration goes on.
static int Skip(JoypadRecord* pad, const char* message) {
    // Called at any stage, so each release checks what exists; the zeroed record leaves this slot
    // free for the next device found.
    ReleaseEffect(&pad->constantEffect);
    ReleaseEffect(&pad->periodicEffect);
    if (pad->device != nullptr) OsInputDeviceRelease(pad->device);
    memset(pad, 0, sizeof *pad);
    WriteLog(message);
    return DIENUM_CONTINUE;
}

static OsHResult CreatePadDevice(const OsGuid* instance, OsInputDevice** device) {
    if (g_Input.directInput8) return OsDirectInputCreateDevice(g_Input.directInput, instance, device);
    return OsDirectInputCreateDeviceEx(g_Input.directInput, instance, &IID_IDirectInputDevice7A, device);
}

// Enumeration callback for one attached joystick; it fills the slot at padCount, and padCount only
// grows once every required step has passed.
static int SetUpJoypad(const OsDeviceInstance* found, void*) {
    WriteLog("入力装置を見つけました\n");
    JoypadRecord* pad = &g_Input.pads[g_Input.padCount];
    memset(pad, 0, sizeof *pad);
    if (CreatePadDevice(&found->instance, &pad->device) < 0) return Skip(pad, "入力装置の取得に失敗しました\n");

    OsDeviceInstance info = {};
    info.size = DI_DEVICE_INSTANCE_SIZE;
    OsInputDeviceGetInfo(pad->device, &info);
    // The names are copied at their full fixed size and then cut at the last byte, so a name
    // without an end still prints within the buffer.
    memcpy(pad->instanceName, info.instanceName, JOYPAD_NAME_SIZE);
    memcpy(pad->productName, info.productName, JOYPAD_NAME_SIZE);
    pad->instanceName[JOYPAD_NAME_SIZE - 1] = pad->productName[JOYPAD_NAME_SIZE - 1] = '\0';
    LogIndent();
    WriteLogFormat("デバイスの登録名:%s", pad->instanceName);
    WriteLogFormat("デバイスの製品登録名:%s", pad->productName);
    LogOutdent();

    if (OsInputDeviceSetDataFormat(pad->device, &c_dfDIJoystick) < 0) {
        return Skip(pad, "ジョイパッドデバイスではありませんでした、又は設定に失敗しました\n");
    }
    // A refused cooperative level is only logged; the pad is still registered.
    if (OsInputDeviceSetCooperativeLevel(pad->device, GetMainWindow(), EXCLUSIVE_BACKGROUND) < 0) {
        WriteLog("ジョイパッドデバイスの協調レベルの設定に失敗しました\n");
    }
    const char* axisFailure = SetUpAxes(pad->device);
    if (axisFailure != nullptr) return Skip(pad, axisFailure);
    CreateEffects(pad);
    pad->vibrationOn = 0;
    pad->constantEffectRunning = pad->periodicEffectRunning = 0;

    // The event is handed over only on success; on failure it is closed here, since Skip does not
    // know it.
    OsEvent* event = OsCreateEvent(0);
    OsHResult notified = event != nullptr ? OsInputDeviceSetEventNotification(pad->device, event) : DIERR_OUTOFMEMORY;
    if (notified != DI_OK && notified != DI_POLLEDDEVICE) {
        OsCloseEvent(event);
        return Skip(pad, "ジョイパッドイベントのセットアップが失敗しました\n");
    }
    // The acquire result is not checked; ReadPad acquires again when reading the state fails.
    OsInputDeviceAcquire(pad->device);
    pad->event = event;
    memset(pad->state, 0, sizeof pad->state);
    // The count rises last, so a pad skipped at any earlier step leaves its slot to the next
    // device.
    g_Input.padCount++;
    WriteLog("ジョイパッドの追加は正常に終了しました\n");
    // Stops the enumeration once all sixteen slots are taken, so pads listed beyond that are never
    // set up.
    return g_Input.padCount < MAX_JOYPADS ? DIENUM_CONTINUE : DIENUM_STOP;
}

int InitJoypads(void) {
    // Null means input has not started; without DirectInput the pad list is just emptied.
    if (g_Input.directInput == nullptr) return -1;
    // Releasing first lets RefreshPadList call this again when the attached pads change, without
    // keeping devices from the previous enumeration.
    ReleaseJoypads();
    WriteLog("ジョイパッドの初期化... \n");
    g_Input.padCount = 0;
    // Started without DirectInput there is no object to ask.
    if (g_Input.directInput != INPUT_WITHOUT_DIRECT_INPUT) {
        OsDirectInputEnumDevices(g_Input.directInput, DI_DEVTYPE_JOYSTICK, SetUpJoypad, nullptr, DIEDFL_ATTACHEDONLY);
    }
    WriteLog("ジョイパッドの初期化は正常に終了しました\n");
    return 0;
}

int ReleaseJoypads(void) {
    if (g_Input.directInput == nullptr) return -1;
    for (int i = 0; i < g_Input.padCount; ++i) {
        JoypadRecord* pad = &g_Input.pads[i];
        if (pad->device != nullptr) {
            OsInputDeviceUnacquire(pad->device);
            // Notification is cleared before the event is closed further down, so the device no
            // longer holds an event being closed.
            OsInputDeviceSetEventNotification(pad->device, nullptr);
        }
        ReleaseEffect(&pad->constantEffect);
        ReleaseEffect(&pad->periodicEffect);
        if (pad->device != nullptr) OsInputDeviceRelease(pad->device);
        if (pad->event != nullptr) OsCloseEvent(pad->event);
        memset(pad, 0, sizeof *pad);
    }
    g_Input.padCount = 0;
    return 0;
}

// One effect carries a switched-on vibration (the constant force, else the
// sine); every effect stops while the vibration is off or the window is
// inactive.
static void SyncEffects(JoypadRecord* pad, int wanted) {
    // The constant force is preferred; the sine carries the vibration only on a pad whose constant
    // effect was not created.
    OsInputEffect* carrier = pad->constantEffect != nullptr ? pad->constantEffect : pad->periodicEffect;
    int* carrierRunning = pad->constantEffect != nullptr ? &pad->constantEffectRunning : &pad->periodicEffectRunning;
    // Started once and marked running, so later passes do not restart an effect that is already
    // playing.
    if (wanted && carrier != nullptr && !*carrierRunning) {
        if (OsInputEffectStart(carrier, 1) >= 0) *carrierRunning = 1;
    }
    // Both effects are stopped by their running flags, so a stop is only sent to an effect this
    // code started.
    if (!wanted) {
        if (pad->constantEffectRunning) OsInputEffectStop(pad->constantEffect);
        if (pad->periodicEffectRunning) OsInputEffectStop(pad->periodicEffect);
        pad->constantEffectRunning = pad->periodicEffectRunning = 0;
    }
}

void UpdateJoypadVibration(void) {
    if (g_Input.directInput == nullptr || g_Input.directInput == INPUT_WITHOUT_DIRECT_INPUT) return;
    // The clock is cut to 31 bits so that the difference with lastTime is taken in int.
    int now = (int)(OsMultimediaTime() & 0x7FFFFFFF);
    for (int i = 0; i < g_Input.padCount; ++i) {
        JoypadRecord* pad = &g_Input.pads[i];
        if (pad->vibrationOn) {
            // Elapsed time grows by the time between passes: with a play time of 500 and passes 16
            // apart, the vibration ends on the pass where the sum first reaches 500.
            pad->elapsedTime += now - pad->lastTime;
            // A play time of -1 vibrates until switched off.
            if (pad->playTime >= 0 && pad->elapsedTime >= pad->playTime) pad->vibrationOn = 0;
        }
        // Updated on every pass, vibrating or not, so a vibration switched on later only counts
        // the time since the last pass.
        pad->lastTime = now;
        // An inactive window counts as not wanted, so every effect stops while the window is
        // inactive, and the vibration resumes when it is active again if vibrationOn is still set.
        SyncEffects(pad, pad->vibrationOn && IsMainWindowActive());
    }
}

// The same effect sync as a vibration pass, without advancing any play time, for an activation
// change.
void UpdateJoypadEffects(void) {
    if (g_Input.directInput == nullptr || g_Input.directInput == INPUT_WITHOUT_DIRECT_INPUT) return;
    for (int i = 0; i < g_Input.padCount; ++i) {
        SyncEffects(&g_Input.pads[i], g_Input.pads[i].vibrationOn && IsMainWindowActive());
    }
}
