// State shared by the pieces of the sound device, and the mixer. Not for the
// framework: it includes only audio.h.
//
// The mixer (MixVoices) is a pure function over voices and an output block:
// no lock, no thread, no SDL. The device calls it on SDL's audio thread with
// the audio lock held.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/audio/audio.h"
#include "platform/audio/audio_test_hooks.h"

enum {
    MIX_UNITY_GAIN = 65536,  // gains are in 1/65536 of full level
    MIX_RAMP_SHIFT = 8,
    MIX_RAMP_FRAMES = 1 << MIX_RAMP_SHIFT,  // about 6 ms at 44.1 kHz
};

// One playing buffer as the mixer sees it. The position is in frames of the
// voice's own rate, 32.32 fixed point, so resampling keeps its fraction from
// one block to the next. The rate is the speed it plays at, which need not
// be the rate its data was made at.
struct MixVoice {
    const uint8_t* data;
    uint32_t frames;       // whole frames in data
    uint16_t channels;     // 1 or 2
    uint16_t bits;         // 8 (unsigned) or 16 (signed little-endian)
    uint32_t rate;
    uint64_t position;
    int playing;
    int looping;
    // Left and right gains. The owner sets target; the mixer moves gain to
    // it linearly over MIX_RAMP_FRAMES output frames (rampFrom, rampTo and
    // rampDone hold that ramp), so a new level never clicks.
    int32_t target[2];
    int32_t gain[2];
    int32_t rampFrom[2];
    int32_t rampTo[2];
    int32_t rampDone;
    // Set to stop the voice after its gains have ramped to silence; the
    // mixer then stops it and clears the flag. The gains stay at silence,
    // so the next play ramps up from it.
    int fading;
    // Speed: the step (frames of the voice per output frame, 32.32) the
    // mix has reached, moved to the rate's step over MIX_RAMP_FRAMES frames
    // when the rate changes; 0 until the voice is first mixed, which starts
    // at the rate's step.
    uint64_t step;
    uint64_t stepFrom;
    uint64_t stepTo;
    int32_t stepDone;
    // A stream: data is a ring of `frames` frames that a producer fills.
    // queued counts the frames from the current one on that are written and
    // not yet passed; once finished is set no more come, and the voice stops
    // when it has played them. played counts the frames passed.
    int streamed;
    int finished;
    uint32_t queued;
    uint64_t played;
};

// Full level on both sides, no ramp under way.
inline void ResetMixGains(MixVoice* voice) {
    for (int side = 0; side < 2; ++side) {
        voice->target[side] = voice->gain[side] = voice->rampFrom[side] = voice->rampTo[side] = MIX_UNITY_GAIN;
    }
    voice->rampDone = MIX_RAMP_FRAMES;
}

struct MixFormat {
    uint16_t channels;
    uint16_t bits;
    uint32_t rate;
};

enum { MIX_BLOCK_FRAMES = 1024 };

// Writes `frames` frames of the output format to dest: the sum of every
// playing voice, each resampled from its rate to the output rate by linear
// interpolation (the speed ramped to a new rate as the gains are), scaled
// by its gains, clipped to the sample range. Each
// voice's position advances by what was mixed; a voice that plays once and
// reaches its end stops with its position back at 0, a looping one wraps.
// A stream that runs out of queued frames before it is finished is silent
// until more arrive (it needs its next frames written to move on).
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
    // As set, in hundredths of a decibel; the voice holds the gains.
    int32_t volume;
    int32_t pan;
};

// The left and right gains (0..MIX_UNITY_GAIN) of a volume and pan in
// hundredths of a decibel: each side at volume less what the pan takes off
// it, AUDIO_VOLUME_MIN and below being silence.
void AudioGainsOf(int32_t volume, int32_t pan, int32_t gains[2]);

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

// 1 when a test asked this call of the kind to fail.
int AudioFaultHit(AudioFaultCall call);

// SDL names devices in UTF-8; the report is Shift-JIS (code page 932). A
// character without a Shift-JIS form becomes '?'.
void Utf8ToShiftJis(const char* text, char* out, size_t size);
// Keeps the sound system's own error lines off standard error while SDL
// probes it (device_name_text.cpp and alsa_quiet.cpp have the Linux forms).
void QuietAlsaErrors(void);
