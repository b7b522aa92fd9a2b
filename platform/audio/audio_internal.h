// State shared by the pieces of the sound device, and the mixer. Not for the
// framework: it includes only audio.h.
//
// The mixer (MixVoices) is a pure function over voices and an output block:
// no lock, no thread, no SDL. The device calls it on SDL's audio thread with
// the audio lock held.
#pragma once

#include <cstdint>

#include "platform/audio/audio.h"

// One playing buffer as the mixer sees it. The position is in frames of the
// voice's own rate, 32.32 fixed point, so resampling keeps its fraction from
// one block to the next.
struct MixVoice {
    const uint8_t* data;
    uint32_t frames;       // whole frames in data
    uint16_t channels;     // 1 or 2
    uint16_t bits;         // 8 (unsigned) or 16 (signed little-endian)
    uint32_t rate;
    uint64_t position;
    int playing;
    int looping;
};

struct MixFormat {
    uint16_t channels;
    uint16_t bits;
    uint32_t rate;
};

enum { MIX_BLOCK_FRAMES = 1024 };

// Writes `frames` frames of the output format to dest: the sum of every
// playing voice, each resampled to the output rate by linear interpolation,
// clipped to the sample range. Each voice's position advances by what was
// mixed; a voice that plays once and reaches its end stops with its
// position back at 0, a looping one wraps.
void MixVoices(MixVoice* const* voices, int count, const MixFormat* out, void* dest, int frames);

// The shared sound data of a buffer and its duplicates.
struct AudioSoundData {
    int references;
    uint8_t* bytes;
    uint32_t size;
};

struct AudioBuffer {
    AudioDevice* device;
    int primary;
    int references;         // the primary buffer is handed out again
    uint32_t flags;
    WaveFormat format;
    AudioSoundData* data;   // null for the primary buffer
    // Play state, read and changed under the audio lock. The voice is in
    // the device's active list exactly while it plays (outside the lock).
    MixVoice voice;
};

struct AudioDevice {
    int initialized;
    int released;                // by its owner; freed with its last buffer
    int cooperativeLevel;
    uint32_t outputId;           // the SDL audio device, 0 while closed
    const char* driverName;      // SDL's static text
    char fallbackReason[256];    // empty when the default output opened
    MixFormat output;
    AudioCaps caps;
    AudioBuffer* primaryBuffer;
    int bufferCount;             // live buffers of this device
    // The voices of the playing buffers, mixed by the audio thread.
    MixVoice** active;
    int activeCount;
    int activeCapacity;
};

// The one file that talks to SDL audio.
// Starts SDL audio and opens the output with the format: the default
// driver first, then "dummy"; the reason of a fallback is kept in the
// device. AUDIO_OK or AUDIO_ERR_NO_DRIVER.
int AudioOutputStart(AudioDevice* device, const MixFormat* format);
// Reopens the output with another format on the same driver; on failure
// the old format is restored and an error returned.
int AudioOutputReformat(AudioDevice* device, const MixFormat* format);
void AudioOutputStop(AudioDevice* device);
// The audio lock: the audio thread mixes only while nobody holds it.
void AudioOutputLock(AudioDevice* device);
void AudioOutputUnlock(AudioDevice* device);
// The outputs of the running driver (the default one first), or of the
// drivers SDL knows when no output is open.
int AudioOutputEnumerate(AudioEnumerateCallback callback, void* context);
int AudioOutputAvailable(void);

// The audio thread's work: mix the device's active buffers into dest and
// drop the ones that stopped. Called with the audio lock held.
void AudioMixDevice(AudioDevice* device, uint8_t* dest, int bytes);

// Test faults: 1 when this call of the kind is to fail.
int AudioFaultHit(AudioFaultCall call);
