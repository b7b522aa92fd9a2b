// The sound subsystem's one state record: the device, its primary and
// silent buffers, the sound handle table with the records behind it, and
// the music stream.
#pragma once

#include <cstdint>

#include "framework/core/handle_table.h"
#include "framework/sound/music_state.h"
#include "platform/audio/audio.h"

enum {
    MaxSoundHandles = 4096,
    MaxSoundBuffers = 10,
    SOUND_HANDLE_KIND = 2,
};

// One buffer of a sound; valid is 1 while the buffer exists.
struct SoundBufferEntry {
    int valid;
    AudioBuffer* buffer;
};

// What a sound handle stands for: up to ten buffers with the same PCM data
// (entry 0 made from the data, the rest duplicates of it).
struct SoundRecord {
    SoundBufferEntry buffers[MaxSoundBuffers];
    WaveFormat format;
    uint8_t* pcmData;    // TrackedAlloc block owned by the record
    int pcmSize;
    int bufferCount;
    int currentBuffer;   // the buffer the last start used
};

struct SoundSystem {
    AudioDevice* device;          // null while sound is not started
    AudioBuffer* primaryBuffer;
    AudioBuffer* silentBuffer;    // null when it could not be made
    HandleTable handles;          // of SoundRecord
    MusicState music;
};

// Plain data: zero at process start, but for what its handle table describes.
extern SoundSystem g_Sound;
