// Test hooks of the input layer: calls that fail as on a system without
// DirectInput or with a refusing device. Only tests include this; the
// layer's own files read the refusals through input_internal.h.
#pragma once

#include "platform/input/direct_input.h"

// The next calls of a step fail with a result, as a system
// without DirectInput or with a refusing device would answer.
enum OsInputStep {
    OS_INPUT_CREATE,             // target: OS_INPUT_TARGET_DI7 or _DI8
    OS_INPUT_INITIALIZE,         // target: _DI7 or _DI8
    OS_INPUT_CREATE_DEVICE,      // target: the device kind
    OS_INPUT_SET_DATA_FORMAT,
    OS_INPUT_SET_COOPERATIVE_LEVEL,
    OS_INPUT_SET_PROPERTY,       // detail: property << 16 | object (offset)
    OS_INPUT_SET_EVENT_NOTIFICATION,
    OS_INPUT_ACQUIRE,
    OS_INPUT_GET_DEVICE_STATE,
    OS_INPUT_CREATE_EFFECT,
    OS_INPUT_STEP_COUNT,
};
enum {
    OS_INPUT_TARGET_ANY = 0,
    OS_INPUT_TARGET_DI7,
    OS_INPUT_TARGET_DI8,
    OS_INPUT_TARGET_MOUSE,
    OS_INPUT_TARGET_KEYBOARD,
    OS_INPUT_TARGET_JOYSTICK,
};
// After `skip` matching calls have passed, `times` calls (-1: all) fail
// with result. detail -1 matches every detail.
void OsInputRefuse(int step, int target, int detail, int skip, int times, OsHResult result);
void OsInputRefuseNothing(void);
