// Test hooks of the sound device: calls that fail as a broken driver's
// would, and capabilities other than the real ones. Only tests include this;
// the device's own files read the faults through audio_internal.h.
#pragma once

#include "platform/audio/audio.h"

// Makes calls fail as a broken driver would. After `skip`
// successful calls of the kind, the next `count` calls fail.
enum AudioFaultCall {
    AUDIO_FAULT_CREATE_DEVICE,
    AUDIO_FAULT_INITIALIZE,
    AUDIO_FAULT_COOPERATIVE_LEVEL,
    AUDIO_FAULT_CREATE_BUFFER,
    AUDIO_FAULT_DUPLICATE,
    AUDIO_FAULT_SET_FORMAT,
    AUDIO_FAULT_LOCK,
    AUDIO_FAULT_UNLOCK,
    AUDIO_FAULT_GET_STATUS,
    AUDIO_FAULT_LOAD_LIBRARY,
    AUDIO_FAULT_GET_PROC,
    AUDIO_FAULT_OPEN_OUTPUT,      // the default output cannot be opened
    AUDIO_FAULT_CALL_KINDS
};
void AudioInjectFault(AudioFaultCall call, int skip, int count);
// The capabilities the next devices report (null: the real ones).
void AudioOverrideCaps(const AudioCaps* caps);
