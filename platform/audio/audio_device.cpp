// The device object and its buffers: creation, formats, the shared sound
// data, locking, play state and the test faults. The output itself lives in
// audio_sdl.cpp; the mix in audio_mixer.cpp.
#include <cstdlib>
#include <cstring>
#include <strings.h>

#include "platform/audio/audio_internal.h"

// The token AudioLoadLibrary hands out: the driver has no other state.
struct AudioLibrary {
    // Counts loads not yet freed; AudioFreeLibrary never takes it below zero.
    int loaded;
};

namespace {

// A scripted failure for one kind of call: the first `skip` calls pass, the next `count` fail, and
// every call after that passes again.
struct FaultCounter {
    int skip;
    int count;
};

// One counter per call kind, indexed by AudioFaultCall; as a global it starts zeroed, so nothing
// fails until a test injects a fault.
FaultCounter g_faults[AUDIO_FAULT_CALL_KINDS];
// Set by AudioOverrideCaps; AudioInitialize then copies g_capsOverride into the device instead of
// kMixerCaps, so only devices initialized afterwards see it.
int g_capsOverridden;
AudioCaps g_capsOverride;

// What the mixer offers: any PCM rate in this range, 8 or 16 bit, mono or
// stereo, for the output and for every buffer. Sound memory is ordinary
// memory, so no hardware memory is reported.
const AudioCaps kMixerCaps = {
    AUDIO_CAPS_PRIMARY_MONO | AUDIO_CAPS_PRIMARY_STEREO | AUDIO_CAPS_PRIMARY_8BIT | AUDIO_CAPS_PRIMARY_16BIT |
        AUDIO_CAPS_CONTINUOUS_RATE | AUDIO_CAPS_SECONDARY_MONO | AUDIO_CAPS_SECONDARY_STEREO |
        AUDIO_CAPS_SECONDARY_8BIT | AUDIO_CAPS_SECONDARY_16BIT,
    100, 200000, 0, 0};

// The output AudioInitialize opens, in MixFormat's field order: 2 channels, 16 bits, 44100 Hz.
const MixFormat kStartFormat = {2, 16, 44100};

// The single token that every successful AudioLoadLibrary returns; its count rises with each load.
AudioLibrary g_driverLibrary;

// Returns 1 for PCM with 1 or 2 channels, 8 or 16 bits, a blockAlign of exactly one frame (stereo
// 16-bit needs 2 * 16 / 8 = 4), a rate in range and the caps flags for its channels and depth on
// the requested side; a null format gives 0.
int FormatAllowed(const AudioCaps* caps, const WaveFormat* format, int primary) {
    if (!format || format->formatTag != WAVE_FORMAT_PCM) return 0;
    if (format->channels != 1 && format->channels != 2) return 0;
    if (format->bitsPerSample != 8 && format->bitsPerSample != 16) return 0;
    if (format->blockAlign != format->channels * format->bitsPerSample / 8) return 0;
    // The secondary rate range bounds the primary format as well.
    if (format->samplesPerSec < caps->minSecondarySampleRate || format->samplesPerSec > caps->maxSecondarySampleRate) {
        return 0;
    }
    uint32_t mono = primary ? AUDIO_CAPS_PRIMARY_MONO : AUDIO_CAPS_SECONDARY_MONO;
    uint32_t stereo = primary ? AUDIO_CAPS_PRIMARY_STEREO : AUDIO_CAPS_SECONDARY_STEREO;
    uint32_t bits8 = primary ? AUDIO_CAPS_PRIMARY_8BIT : AUDIO_CAPS_SECONDARY_8BIT;
    uint32_t bits16 = primary ? AUDIO_CAPS_PRIMARY_16BIT : AUDIO_CAPS_SECONDARY_16BIT;
    if (!(caps->flags & (format->channels == 2 ? stereo : mono))) return 0;
    if (!(caps->flags & (format->bitsPerSample == 16 ? bits16 : bits8))) return 0;
    return 1;
}

// A device takes calls only between a successful AudioInitialize and AudioReleaseDevice.
int Usable(AudioDevice* device) { return device && device->initialized && !device->released; }

// Zeroed, so a new buffer starts stopped with volume and pan 0; it holds one reference and counts
// toward bufferCount, which keeps a released device allocated until its matching
// AudioBufferRelease.
AudioBuffer* NewBuffer(AudioDevice* device) {
    AudioBuffer* buffer = static_cast<AudioBuffer*>(calloc(1, sizeof(AudioBuffer)));
    if (!buffer) return nullptr;
    buffer->device = device;
    buffer->references = 1;
    device->bufferCount += 1;
    return buffer;
}

// The device memory goes only once its owner has released it and its last buffer is gone, so
// whichever of AudioReleaseDevice and AudioBufferRelease comes last frees it.
void FreeDeviceIfDone(AudioDevice* device) {
    if (!device->released || device->bufferCount > 0) return;
    free(device->active);
    free(device);
}

// A device has at most one primary buffer: a second request returns the same object with one more
// reference, which AudioBufferRelease takes back.
int CreatePrimary(AudioDevice* device, AudioBuffer** result) {
    if (device->primaryBuffer) {
        device->primaryBuffer->references += 1;
        *result = device->primaryBuffer;
        return AUDIO_OK;
    }
    AudioBuffer* buffer = NewBuffer(device);
    if (!buffer) return AUDIO_ERR_OUT_OF_MEMORY;
    buffer->primary = 1;
    buffer->flags = AUDIO_BUFFER_PRIMARY;
    // The primary's format mirrors the open output, not the caller's descriptor, and it owns no
    // sound data.
    buffer->format = PcmWaveFormat(device->output.channels, int(device->output.rate), device->output.bits);
    device->primaryBuffer = buffer;
    *result = buffer;
    return AUDIO_OK;
}

// Format and size are checked before anything is allocated, so a rejected descriptor leaves
// nothing to free.
int CreateSecondary(AudioDevice* device, const AudioBufferDesc* desc, AudioBuffer** result) {
    if (!FormatAllowed(&device->caps, desc->format, 0)) return AUDIO_ERR_BAD_FORMAT;
    if (desc->bufferBytes < AUDIO_BUFFER_MIN_BYTES || desc->bufferBytes > AUDIO_BUFFER_MAX_BYTES) {
        return AUDIO_ERR_INVALID_PARAM;
    }
    AudioSoundData* data = static_cast<AudioSoundData*>(calloc(1, sizeof(AudioSoundData)));
    uint8_t* bytes = static_cast<uint8_t*>(malloc(desc->bufferBytes));
    // Either allocation may fail alone; freeing a null pointer does nothing, so both are freed
    // together.
    if (!data || !bytes) {
        free(data);
        free(bytes);
        return AUDIO_ERR_OUT_OF_MEMORY;
    }
    // NewBuffer counts the buffer only when it succeeds, so this path leaves bufferCount
    // unchanged.
    AudioBuffer* buffer = NewBuffer(device);
    if (!buffer) {
        free(data);
        free(bytes);
        return AUDIO_ERR_OUT_OF_MEMORY;
    }
    // A new buffer holds silence.
    memset(bytes, desc->format->bitsPerSample == 8 ? 0x80 : 0, desc->bufferBytes);
    data->references = 1;
    data->bytes = bytes;
    data->size = desc->bufferBytes;
    buffer->flags = desc->flags;
    buffer->format = *desc->format;
    // Only the base PCM fields are kept, so the copy reports no extra bytes.
    buffer->format.extraSize = 0;
    buffer->data = data;
    buffer->voice.data = bytes;
    // Whole frames only: 1001 bytes of 16-bit stereo (blockAlign 4) give 250 frames, and the last
    // byte is never played.
    buffer->voice.frames = desc->bufferBytes / desc->format->blockAlign;
    buffer->voice.channels = desc->format->channels;
    buffer->voice.bits = desc->format->bitsPerSample;
    buffer->voice.rate = desc->format->samplesPerSec;
    // Unity gains match the zeroed volume and pan, since AudioGainsOf gives full level at 0 with
    // no pan.
    ResetMixGains(&buffer->voice);
    *result = buffer;
    return AUDIO_OK;
}

// Doubles the list when full, starting at 64 slots; if realloc fails the old list stays valid and
// the voice is not added. The caller holds the audio lock.
int AddActive(AudioDevice* device, MixVoice* voice) {
    if (device->activeCount == device->activeCapacity) {
        int capacity = device->activeCapacity ? device->activeCapacity * 2 : 64;
        MixVoice** grown = static_cast<MixVoice**>(realloc(device->active, sizeof(MixVoice*) * size_t(capacity)));
        if (!grown) return AUDIO_ERR_OUT_OF_MEMORY;
        device->active = grown;
        device->activeCapacity = capacity;
    }
    device->active[device->activeCount++] = voice;
    return AUDIO_OK;
}

void RemoveActive(AudioDevice* device, MixVoice* voice) {
    for (int i = 0; i < device->activeCount; ++i) {
        if (device->active[i] == voice) {
            // Order is not kept: the last entry moves into the freed slot. A voice not in the list
            // is ignored.
            device->active[i] = device->active[--device->activeCount];
            return;
        }
    }
}

// Stops a secondary buffer; the caller holds the audio lock.
void StopLocked(AudioBuffer* buffer) {
    // Stopping a stopped buffer returns here, so the list is searched only for a voice that is in
    // it.
    if (!buffer->voice.playing) return;
    buffer->voice.playing = 0;
    buffer->voice.fading = 0;
    RemoveActive(buffer->device, &buffer->voice);
}

// 1 when `bytes` bytes from region lie inside the data; region may equal the end only with 0
// bytes. The pointer tests run first, so the subtraction is never negative.
int InsideData(const AudioSoundData* data, const void* region, uint32_t bytes) {
    const uint8_t* p = static_cast<const uint8_t*>(region);
    return p >= data->bytes && p <= data->bytes + data->size && bytes <= uint32_t(data->bytes + data->size - p);
}

// The integer half of the 32.32 position is the frame, and blockAlign makes it a byte offset:
// position 3.5 at blockAlign 4 gives 12.
uint32_t FrameCursor(const AudioBuffer* buffer) {
    return uint32_t(buffer->voice.position >> 32) * buffer->format.blockAlign;
}

}  // namespace

// With skip 2 and count 1, two calls pass, the third fails, and all later calls pass.
int AudioFaultHit(AudioFaultCall call) {
    FaultCounter* fault = &g_faults[call];
    if (fault->skip > 0) {
        fault->skip -= 1;
        return 0;
    }
    if (fault->count > 0) {
        fault->count -= 1;
        return 1;
    }
    return 0;
}

// Out-of-range kinds are ignored; a new call replaces the kind's earlier skip and count.
void AudioInjectFault(AudioFaultCall call, int skip, int count) {
    if (call < 0 || call >= AUDIO_FAULT_CALL_KINDS) return;
    g_faults[call].skip = skip;
    g_faults[call].count = count;
}

// A null pointer brings back the mixer caps for later AudioInitialize calls.
void AudioOverrideCaps(const AudioCaps* caps) {
    g_capsOverridden = caps != nullptr;
    if (caps) g_capsOverride = *caps;
}

// *device is cleared first, so every failure leaves it null; a new device is zeroed:
// uninitialized, cooperative level 0, no buffers.
int AudioCreateDevice(AudioDevice** device) {
    if (!device) return AUDIO_ERR_INVALID_PARAM;
    *device = nullptr;
    if (AudioFaultHit(AUDIO_FAULT_CREATE_DEVICE)) return AUDIO_ERR_NO_DRIVER;
    *device = static_cast<AudioDevice*>(calloc(1, sizeof(AudioDevice)));
    return *device ? AUDIO_OK : AUDIO_ERR_OUT_OF_MEMORY;
}

int AudioInitialize(AudioDevice* device, const void* deviceId) {
    if (!device || device->released) return AUDIO_ERR_INVALID_PARAM;
    if (device->initialized) return AUDIO_ERR_ALREADY_INITIALIZED;
    // Only the default output (a null id) opens; any specific id fails as no driver.
    if (deviceId) return AUDIO_ERR_NO_DRIVER;
    if (AudioFaultHit(AUDIO_FAULT_INITIALIZE)) return AUDIO_ERR_NO_DRIVER;
    device->caps = g_capsOverridden ? g_capsOverride : kMixerCaps;
    if (AudioOutputStart(device, &kStartFormat) != AUDIO_OK) return AUDIO_ERR_NO_DRIVER;
    // Set only once the output has opened, so a failed start leaves the device free to try
    // AudioInitialize again.
    device->initialized = 1;
    return AUDIO_OK;
}

int AudioSetCooperativeLevel(AudioDevice* device, void*, int level) {
    if (!Usable(device)) return AUDIO_ERR_UNINITIALIZED;
    // Levels outside AUDIO_COOP_NORMAL..AUDIO_COOP_WRITEPRIMARY are rejected before any fault
    // counter is consumed.
    if (level < AUDIO_COOP_NORMAL || level > AUDIO_COOP_WRITEPRIMARY) return AUDIO_ERR_INVALID_PARAM;
    if (AudioFaultHit(AUDIO_FAULT_COOPERATIVE_LEVEL)) return AUDIO_ERR_GENERIC;
    device->cooperativeLevel = level;
    return AUDIO_OK;
}

int AudioGetCaps(AudioDevice* device, AudioCaps* caps) {
    if (!Usable(device)) return AUDIO_ERR_UNINITIALIZED;
    if (!caps) return AUDIO_ERR_INVALID_PARAM;
    *caps = device->caps;
    return AUDIO_OK;
}

int AudioCreateSoundBuffer(AudioDevice* device, const AudioBufferDesc* desc, AudioBuffer** buffer) {
    if (!Usable(device)) return AUDIO_ERR_UNINITIALIZED;
    if (!desc || !buffer) return AUDIO_ERR_INVALID_PARAM;
    *buffer = nullptr;
    // Level 0 means AudioSetCooperativeLevel has not succeeded yet; buffers need it first.
    if (device->cooperativeLevel == 0) return AUDIO_ERR_INVALID_CALL;
    if (AudioFaultHit(AUDIO_FAULT_CREATE_BUFFER)) return AUDIO_ERR_GENERIC;
    // The primary flag decides: for a primary, no other field of the descriptor is read.
    if (desc->flags & AUDIO_BUFFER_PRIMARY) return CreatePrimary(device, buffer);
    return CreateSecondary(device, desc, buffer);
}

int AudioDuplicateSoundBuffer(AudioDevice* device, AudioBuffer* original, AudioBuffer** duplicate) {
    if (!Usable(device)) return AUDIO_ERR_UNINITIALIZED;
    if (!original || !duplicate || original->device != device) return AUDIO_ERR_INVALID_PARAM;
    *duplicate = nullptr;
    // A stream's ring has one reader.
    if (original->primary || original->voice.streamed) return AUDIO_ERR_INVALID_CALL;
    if (AudioFaultHit(AUDIO_FAULT_DUPLICATE)) return AUDIO_ERR_GENERIC;
    // The duplicate shares the sound data (one more reference) and copies the voice's rate, gains
    // and ramp state, but starts stopped at frame 0 and not looping.
    AudioBuffer* buffer = NewBuffer(device);
    if (!buffer) return AUDIO_ERR_OUT_OF_MEMORY;
    buffer->flags = original->flags;
    buffer->format = original->format;
    buffer->data = original->data;
    buffer->data->references += 1;
    buffer->voice = original->voice;
    buffer->voice.position = 0;
    buffer->voice.playing = 0;
    buffer->voice.fading = 0;
    buffer->voice.looping = 0;
    *duplicate = buffer;
    return AUDIO_OK;
}

int AudioReleaseDevice(AudioDevice* device) {
    if (!device || device->released) return AUDIO_ERR_INVALID_PARAM;
    // Voices leave the list under the lock, so the audio thread stops mixing them before the
    // output closes; the buffers stay allocated until released.
    if (device->initialized) {
        AudioOutputLock(device);
        for (int i = 0; i < device->activeCount; ++i) device->active[i]->playing = 0;
        device->activeCount = 0;
        AudioOutputUnlock(device);
        AudioOutputStop(device);
    }
    // From here Usable fails, and Stop, FadeOut and Release skip the audio lock.
    device->released = 1;
    FreeDeviceIfDone(device);
    return AUDIO_OK;
}

const char* AudioGetFallbackReason(AudioDevice* device) {
    // Null rather than empty text when the default output opened.
    if (!device || !device->fallbackReason[0]) return nullptr;
    return device->fallbackReason;
}

const char* AudioGetDriverName(AudioDevice* device) { return device ? device->driverName : nullptr; }

int AudioBufferSetFormat(AudioBuffer* buffer, const WaveFormat* format) {
    if (!buffer || !Usable(buffer->device)) return AUDIO_ERR_UNINITIALIZED;
    AudioDevice* device = buffer->device;
    // Only the primary buffer, at AUDIO_COOP_PRIORITY or above, may change the output format.
    if (!buffer->primary || device->cooperativeLevel < AUDIO_COOP_PRIORITY) return AUDIO_ERR_INVALID_CALL;
    if (AudioFaultHit(AUDIO_FAULT_SET_FORMAT)) return AUDIO_ERR_GENERIC;
    if (!FormatAllowed(&device->caps, format, 1)) return AUDIO_ERR_BAD_FORMAT;
    MixFormat wanted = {format->channels, format->bitsPerSample, format->samplesPerSec};
    // The output is reopened only when channels, bits or rate differ, so setting the current
    // format costs nothing.
    if (wanted.channels != device->output.channels || wanted.bits != device->output.bits ||
        wanted.rate != device->output.rate) {
        int result = AudioOutputReformat(device, &wanted);
        if (result != AUDIO_OK) return result;
    }
    // Read back from the output so the reported format matches what is actually open.
    buffer->format = PcmWaveFormat(device->output.channels, int(device->output.rate), device->output.bits);
    return AUDIO_OK;
}

int AudioBufferGetFormat(AudioBuffer* buffer, WaveFormat* format) {
    if (!buffer || !format) return AUDIO_ERR_INVALID_PARAM;
    *format = buffer->format;
    return AUDIO_OK;
}

// Hands out pointers straight into the shared data, and a span past the end wraps to the start:
// size 1000, offset 900, 300 bytes gives 100 bytes at 900 and 200 bytes at 0.
int AudioBufferLock(AudioBuffer* buffer, uint32_t offset, uint32_t bytes, void** region1, uint32_t* bytes1,
                    void** region2, uint32_t* bytes2, uint32_t flags) {
    if (!buffer || !region1 || !bytes1) return AUDIO_ERR_INVALID_PARAM;
    if (buffer->primary || buffer->voice.streamed) return AUDIO_ERR_INVALID_CALL;
    if (AudioFaultHit(AUDIO_FAULT_LOCK)) return AUDIO_ERR_GENERIC;
    AudioSoundData* data = buffer->data;
    if (flags & AUDIO_LOCK_ENTIRE_BUFFER) {
        offset = 0;
        bytes = data->size;
    } else if (flags & AUDIO_LOCK_FROM_WRITE_CURSOR) {
        // With this flag the offset argument is replaced by the write cursor.
        AudioBufferGetCurrentPosition(buffer, nullptr, &offset);
    }
    // Checked after the flags, so AUDIO_LOCK_ENTIRE_BUFFER ignores the caller's byte count.
    if (offset >= data->size || bytes == 0 || bytes > data->size) return AUDIO_ERR_INVALID_PARAM;
    uint32_t first = data->size - offset < bytes ? data->size - offset : bytes;
    // A lock that wraps needs both second-region outputs; otherwise they are optional and come
    // back as null and 0.
    if (first < bytes && (!region2 || !bytes2)) return AUDIO_ERR_INVALID_PARAM;
    *region1 = data->bytes + offset;
    *bytes1 = first;
    if (region2) *region2 = first < bytes ? data->bytes : nullptr;
    if (bytes2) *bytes2 = bytes - first;
    return AUDIO_OK;
}

// The mixer reads the data in place, so unlocking copies nothing and only checks that the regions
// lie within the data.
int AudioBufferUnlock(AudioBuffer* buffer, void* region1, uint32_t bytes1, void* region2, uint32_t bytes2) {
    if (!buffer || buffer->primary || buffer->voice.streamed) return AUDIO_ERR_INVALID_CALL;
    if (AudioFaultHit(AUDIO_FAULT_UNLOCK)) return AUDIO_ERR_GENERIC;
    if (!region1 || !InsideData(buffer->data, region1, bytes1)) return AUDIO_ERR_INVALID_PARAM;
    if (region2 && (region2 != buffer->data->bytes || bytes2 > buffer->data->size)) return AUDIO_ERR_INVALID_PARAM;
    return AUDIO_OK;
}

int AudioBufferPlay(AudioBuffer* buffer, uint32_t reserved, uint32_t priority, uint32_t flags) {
    if (!buffer || !Usable(buffer->device)) return AUDIO_ERR_UNINITIALIZED;
    if (reserved != 0 || priority != 0) return AUDIO_ERR_INVALID_PARAM;
    // The primary buffer sounds as long as the output is open.
    if (buffer->primary) return (flags & AUDIO_PLAY_LOOPING) ? AUDIO_OK : AUDIO_ERR_INVALID_PARAM;
    AudioDevice* device = buffer->device;
    int result = AUDIO_OK;
    AudioOutputLock(device);
    // Each Play call sets looping anew, so playing a looping buffer again without the flag makes
    // it run once to its end.
    buffer->voice.looping = (flags & AUDIO_PLAY_LOOPING) ? 1 : 0;
    // Played again while it fades out, it ramps back up.
    buffer->voice.fading = 0;
    // A buffer already playing keeps its slot and position; only a stopped one joins the list.
    if (!buffer->voice.playing) {
        result = AddActive(device, &buffer->voice);
        if (result == AUDIO_OK) buffer->voice.playing = 1;
    }
    AudioOutputUnlock(device);
    return result;
}

int AudioBufferStop(AudioBuffer* buffer) {
    if (!buffer) return AUDIO_ERR_INVALID_PARAM;
    // Stopping the primary does nothing, and after device release the list has already been
    // emptied.
    if (buffer->primary || buffer->device->released) return AUDIO_OK;
    AudioOutputLock(buffer->device);
    StopLocked(buffer);
    AudioOutputUnlock(buffer->device);
    return AUDIO_OK;
}

int AudioBufferFadeOut(AudioBuffer* buffer) {
    if (!buffer) return AUDIO_ERR_INVALID_PARAM;
    if (buffer->primary || buffer->device->released) return AUDIO_OK;
    AudioOutputLock(buffer->device);
    // Only a playing voice fades; the mixer stops it once its gains reach silence.
    if (buffer->voice.playing) buffer->voice.fading = 1;
    AudioOutputUnlock(buffer->device);
    return AUDIO_OK;
}

int AudioBufferGetStatus(AudioBuffer* buffer, uint32_t* status) {
    if (!buffer || !status) return AUDIO_ERR_INVALID_PARAM;
    if (AudioFaultHit(AUDIO_FAULT_GET_STATUS)) return AUDIO_ERR_GENERIC;
    // The primary always reports playing and looping, matching AudioBufferPlay's rule for it.
    if (buffer->primary) {
        *status = AUDIO_STATUS_PLAYING | AUDIO_STATUS_LOOPING;
        return AUDIO_OK;
    }
    AudioOutputLock(buffer->device);
    *status = buffer->voice.playing ? AUDIO_STATUS_PLAYING | (buffer->voice.looping ? AUDIO_STATUS_LOOPING : 0) : 0;
    AudioOutputUnlock(buffer->device);
    return AUDIO_OK;
}

int AudioBufferGetCurrentPosition(AudioBuffer* buffer, uint32_t* playCursor, uint32_t* writeCursor) {
    if (!buffer) return AUDIO_ERR_INVALID_PARAM;
    if (buffer->primary) {
        if (playCursor) *playCursor = 0;
        if (writeCursor) *writeCursor = 0;
        return AUDIO_OK;
    }
    AudioOutputLock(buffer->device);
    // Cursor and play state are read under one lock, so the lead fits the same moment.
    uint32_t play = FrameCursor(buffer);
    int playing = buffer->voice.playing;
    AudioOutputUnlock(buffer->device);
    if (playCursor) *playCursor = play;
    if (writeCursor) {
        // Writing is safe one mix block (at most 1024 frames of the output,
        // about 1/40 s) ahead of the play cursor.
        uint32_t lead = playing ? (buffer->format.samplesPerSec / 40 + 1) * buffer->format.blockAlign : 0;
        // At 44100 Hz and blockAlign 4 the lead is (1102 + 1) * 4 = 4412 bytes; with 10000 bytes
        // of frames and play at 8000, the write cursor wraps to 2412. A stopped buffer has no
        // lead.
        uint32_t frameBytes = buffer->voice.frames * buffer->format.blockAlign;
        *writeCursor = frameBytes ? (play + lead) % frameBytes : 0;
    }
    return AUDIO_OK;
}

int AudioBufferSetCurrentPosition(AudioBuffer* buffer, uint32_t playCursor) {
    if (!buffer) return AUDIO_ERR_INVALID_PARAM;
    if (buffer->primary || buffer->voice.streamed) return AUDIO_ERR_INVALID_CALL;
    // The cursor is in bytes; it is rounded down to a frame and any fraction of the position is
    // dropped, so 10 bytes at blockAlign 4 becomes frame 2, byte 8.
    if (playCursor >= buffer->data->size) return AUDIO_ERR_INVALID_PARAM;
    AudioOutputLock(buffer->device);
    buffer->voice.position = uint64_t(playCursor / buffer->format.blockAlign) << 32;
    AudioOutputUnlock(buffer->device);
    return AUDIO_OK;
}

// Returns the references still held, or 0 once the buffer is freed.
int AudioBufferRelease(AudioBuffer* buffer) {
    if (!buffer) return AUDIO_ERR_INVALID_PARAM;
    AudioDevice* device = buffer->device;
    buffer->references -= 1;
    if (buffer->references > 0) return buffer->references;
    if (buffer->primary) {
        device->primaryBuffer = nullptr;
    } else {
        // Once the device is released its list is already empty, so the lock is skipped.
        if (!device->released) {
            AudioOutputLock(device);
            StopLocked(buffer);
            AudioOutputUnlock(device);
        }
        // The sound data outlives this buffer while a duplicate still holds it.
        buffer->data->references -= 1;
        if (buffer->data->references == 0) {
            free(buffer->data->bytes);
            free(buffer->data);
        }
    }
    free(buffer);
    // The device pointer was saved before the free, so the count and the device check still work.
    device->bufferCount -= 1;
    FreeDeviceIfDone(device);
    return 0;
}

int AudioEnumerate(AudioEnumerateCallback callback, void* context) {
    if (!callback) return AUDIO_ERR_INVALID_PARAM;
    return AudioOutputEnumerate(callback, context);
}

AudioLibrary* AudioLoadLibrary(const char* name) {
    // Only this one name, in any letter case, loads, and only while an SDL output is available and
    // no fault is injected.
    if (!name || strcasecmp(name, "DSOUND.DLL") != 0) return nullptr;
    if (AudioFaultHit(AUDIO_FAULT_LOAD_LIBRARY) || !AudioOutputAvailable()) return nullptr;
    g_driverLibrary.loaded += 1;
    return &g_driverLibrary;
}

void* AudioGetProcAddress(AudioLibrary* library, const char* name) {
    // Only this exact name resolves, and it resolves to AudioEnumerate.
    if (!library || !name || strcmp(name, "DirectSoundEnumerateA") != 0) return nullptr;
    if (AudioFaultHit(AUDIO_FAULT_GET_PROC)) return nullptr;
    return reinterpret_cast<void*>(&AudioEnumerate);
}

void AudioFreeLibrary(AudioLibrary* library) {
    // Frees beyond the number of loads are ignored.
    if (library && library->loaded > 0) library->loaded -= 1;
}

void AudioMixDevice(AudioDevice* device, uint8_t* dest, int bytes) {
    // Bytes left over that do not fill a whole frame are written as silence: 0x80 for 8-bit
    // unsigned, 0 for 16-bit.
    int frameBytes = device->output.channels * device->output.bits / 8;
    int frames = bytes / frameBytes;
    MixVoices(device->active, device->activeCount, &device->output, dest, frames);
    memset(dest + frames * frameBytes, device->output.bits == 8 ? 0x80 : 0, size_t(bytes - frames * frameBytes));
    // Voices that played to their end leave the list.
    int kept = 0;
    // Compacts in place and keeps the order of the remaining voices; the mixer cleared playing on
    // those that ended or faded out.
    for (int i = 0; i < device->activeCount; ++i) {
        if (device->active[i]->playing) device->active[kept++] = device->active[i];
    }
    device->activeCount = kept;
}
