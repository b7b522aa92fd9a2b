// The sound device: a DirectSound-like device with one primary buffer and
// any number of static secondary buffers, mixed into one output through SDL
// audio. Duplicated buffers share one copy of the sound data.
//
// Threads: every call is made from one application thread (the one that
// created the device). The mix runs on SDL's audio thread; it touches only
// the play state of the playing buffers (cursor, playing flag) and their
// sound data, under the device's audio lock, which every call that reads or
// changes the play state takes too. Lock/Unlock hand out the sound data
// itself without the lock: write a buffer while it is not playing.
//
// Results are AUDIO_OK (0) or a negative AUDIO_ERR_ code, as the calls they
// stand for return a result code.
#pragma once

#include <cstdint>

#include "platform/audio/wave_format.h"

struct AudioDevice;
struct AudioBuffer;

enum {
    AUDIO_OK = 0,
    AUDIO_ERR_GENERIC = -1,
    AUDIO_ERR_INVALID_PARAM = -2,
    AUDIO_ERR_OUT_OF_MEMORY = -3,
    AUDIO_ERR_UNINITIALIZED = -4,
    AUDIO_ERR_ALREADY_INITIALIZED = -5,
    AUDIO_ERR_NO_DRIVER = -6,
    AUDIO_ERR_BAD_FORMAT = -7,
    AUDIO_ERR_INVALID_CALL = -8,
};

// Cooperative levels.
enum { AUDIO_COOP_NORMAL = 1, AUDIO_COOP_PRIORITY = 2, AUDIO_COOP_EXCLUSIVE = 3, AUDIO_COOP_WRITEPRIMARY = 4 };

// Buffer description flags.
enum {
    AUDIO_BUFFER_PRIMARY = 0x1,
    AUDIO_BUFFER_STATIC = 0x2,
    AUDIO_BUFFER_CTRL_FREQUENCY = 0x20,
    AUDIO_BUFFER_CTRL_PAN = 0x40,
    AUDIO_BUFFER_CTRL_VOLUME = 0x80,
    AUDIO_BUFFER_GLOBAL_FOCUS = 0x8000,
};

// Device capability flags (AudioCaps::flags).
enum {
    AUDIO_CAPS_PRIMARY_MONO = 0x1,
    AUDIO_CAPS_PRIMARY_STEREO = 0x2,
    AUDIO_CAPS_PRIMARY_8BIT = 0x4,
    AUDIO_CAPS_PRIMARY_16BIT = 0x8,
    AUDIO_CAPS_CONTINUOUS_RATE = 0x10,
    AUDIO_CAPS_SECONDARY_MONO = 0x100,
    AUDIO_CAPS_SECONDARY_STEREO = 0x200,
    AUDIO_CAPS_SECONDARY_8BIT = 0x400,
    AUDIO_CAPS_SECONDARY_16BIT = 0x800,
};

// Play flags, status bits and lock flags.
enum { AUDIO_PLAY_LOOPING = 0x1 };
enum { AUDIO_STATUS_PLAYING = 0x1, AUDIO_STATUS_LOOPING = 0x4 };
enum { AUDIO_LOCK_FROM_WRITE_CURSOR = 0x1, AUDIO_LOCK_ENTIRE_BUFFER = 0x2 };

// Limits of a secondary buffer.
enum { AUDIO_BUFFER_MIN_BYTES = 4, AUDIO_BUFFER_MAX_BYTES = 0x0FFFFFFF };

struct AudioCaps {
    uint32_t flags;
    uint32_t minSecondarySampleRate;
    uint32_t maxSecondarySampleRate;
    uint32_t totalHardwareMemoryBytes;
    uint32_t freeHardwareMemoryBytes;
};

struct AudioBufferDesc {
    uint32_t flags;
    uint32_t bufferBytes;        // 0 for the primary buffer
    const WaveFormat* format;    // null for the primary buffer
};

// The device object: created empty, then Initialize opens the output.
int AudioCreateDevice(AudioDevice** device);
// Opens the output of the default driver, or SDL's "dummy" driver when no
// other output can be opened (AudioGetFallbackReason then says why).
// deviceId must be null: only the default device exists.
int AudioInitialize(AudioDevice* device, const void* deviceId);
int AudioSetCooperativeLevel(AudioDevice* device, void* window, int level);
int AudioGetCaps(AudioDevice* device, AudioCaps* caps);
int AudioCreateSoundBuffer(AudioDevice* device, const AudioBufferDesc* desc, AudioBuffer** buffer);
// A new buffer over the same sound data, stopped at cursor 0.
int AudioDuplicateSoundBuffer(AudioDevice* device, AudioBuffer* original, AudioBuffer** duplicate);
// Closes the output. Buffers still alive stop sounding and only accept
// AudioBufferRelease.
int AudioReleaseDevice(AudioDevice* device);
// Null when the default output opened; otherwise the library's reason why
// it did not (the device then plays into SDL's "dummy" driver).
const char* AudioGetFallbackReason(AudioDevice* device);
// The SDL driver the output runs on; null before Initialize.
const char* AudioGetDriverName(AudioDevice* device);

// The primary buffer's format is the output format; secondary buffers
// refuse it.
int AudioBufferSetFormat(AudioBuffer* buffer, const WaveFormat* format);
int AudioBufferGetFormat(AudioBuffer* buffer, WaveFormat* format);
// Offset and byte count are in bytes; a range that runs past the end
// continues at the start, in the second region (null and 0 otherwise).
int AudioBufferLock(AudioBuffer* buffer, uint32_t offset, uint32_t bytes, void** region1, uint32_t* bytes1,
                    void** region2, uint32_t* bytes2, uint32_t flags);
int AudioBufferUnlock(AudioBuffer* buffer, void* region1, uint32_t bytes1, void* region2, uint32_t bytes2);
// Plays from the play cursor, once (the buffer stops at its end, cursor
// back at 0) or looping. reserved and priority must be 0.
int AudioBufferPlay(AudioBuffer* buffer, uint32_t reserved, uint32_t priority, uint32_t flags);
int AudioBufferStop(AudioBuffer* buffer);
// Stops the buffer without a click: the mix ramps its level to silence
// over one ramp (about 6 ms) and then stops it. It counts as playing until
// then; a Play meanwhile ramps it back up, and the next Play after the stop
// ramps up from silence.
int AudioBufferFadeOut(AudioBuffer* buffer);
int AudioBufferGetStatus(AudioBuffer* buffer, uint32_t* status);
// Cursors in bytes, on whole frames. Either pointer may be null.
int AudioBufferGetCurrentPosition(AudioBuffer* buffer, uint32_t* playCursor, uint32_t* writeCursor);
int AudioBufferSetCurrentPosition(AudioBuffer* buffer, uint32_t playCursor);
// Level, balance and speed of a secondary buffer, each taken by the mix
// within one ramp (about 6 ms) without a click, also while it plays. A
// buffer made without the matching AUDIO_BUFFER_CTRL_ flag refuses them
// with AUDIO_ERR_INVALID_CALL.
enum {
    AUDIO_VOLUME_MIN = -10000,  // hundredths of a decibel: silence
    AUDIO_VOLUME_MAX = 0,       // full level
    AUDIO_PAN_LEFT = -10000,    // the right side at AUDIO_VOLUME_MIN
    AUDIO_PAN_CENTER = 0,
    AUDIO_PAN_RIGHT = 10000,  // the left side at AUDIO_VOLUME_MIN
    AUDIO_FREQUENCY_ORIGINAL = 0,
};
// Volume in hundredths of a decibel, AUDIO_VOLUME_MIN..AUDIO_VOLUME_MAX.
int AudioBufferSetVolume(AudioBuffer* buffer, int32_t volume);
int AudioBufferGetVolume(AudioBuffer* buffer, int32_t* volume);
// Pan in hundredths of a decibel taken off the other side.
int AudioBufferSetPan(AudioBuffer* buffer, int32_t pan);
int AudioBufferGetPan(AudioBuffer* buffer, int32_t* pan);
// The rate the data plays at, in Hz within the device's secondary rates;
// AUDIO_FREQUENCY_ORIGINAL goes back to the rate of the buffer's format.
int AudioBufferSetFrequency(AudioBuffer* buffer, uint32_t frequency);
int AudioBufferGetFrequency(AudioBuffer* buffer, uint32_t* frequency);

// Streams: a secondary buffer whose sound data is a ring of
// desc->bufferBytes that one producer thread refills while it plays. The
// mix plays what is queued, in order, and is silent (holding its place)
// when the ring runs dry; once the producer has said it is finished, the
// buffer stops after the last queued frame. Play, Stop, GetStatus, the
// level controls and Release work as for any buffer; Lock, Unlock,
// SetCurrentPosition and DuplicateSoundBuffer refuse a stream.
// Threads: AudioStreamWrite and AudioStreamFinish from the producer (it may
// be another thread than the application's), the others from the
// application thread while no producer runs.
int AudioCreateStreamBuffer(AudioDevice* device, const AudioBufferDesc* desc, AudioBuffer** buffer);
// Queues up to `bytes` of PCM (whole frames) into the ring's free room.
// Gives the bytes taken (0 when the ring is full), or a negative error.
int AudioStreamWrite(AudioBuffer* buffer, const void* pcm, uint32_t bytes);
// Nothing is queued after this.
int AudioStreamFinish(AudioBuffer* buffer);
// Frames played since the start, and frames queued and
// not yet played. Either pointer may be null.
int AudioStreamGetCounts(AudioBuffer* buffer, uint64_t* played, uint32_t* queued);

// Releases the buffer; the sound data goes with its last buffer. Returns
// the references left (0).
int AudioBufferRelease(AudioBuffer* buffer);

// Enumeration of the outputs for a report: the callback gets the
// description and the module (SDL audio driver) name of each output,
// first the default one; it returns 1 to go on, 0 to stop.
typedef int (*AudioEnumerateCallback)(const void* deviceId, const char* description, const char* module,
                                      void* context);
int AudioEnumerate(AudioEnumerateCallback callback, void* context);

// The sound driver library: "DSOUND.DLL" names this device's driver and
// loads when audio output is available. The enumeration entry is found by
// its name, "DirectSoundEnumerateA".
struct AudioLibrary;
AudioLibrary* AudioLoadLibrary(const char* name);
void* AudioGetProcAddress(AudioLibrary* library, const char* name);
void AudioFreeLibrary(AudioLibrary* library);
