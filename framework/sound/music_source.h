// A music file opened to be played as it decodes: a file stream (from disk
// or an archive) and a sound converter over it. Reading gives the file's
// frames in order and, at the end, goes on from the loop point, so that the
// frame after the last one is the loop point's. One thread at a time.
#pragma once

#include <cstdint>

#include "framework/sound/sound_converter.h"

struct MusicSource {
    intptr_t stream;  // file access handle; 0 when closed
    SoundConverter converter;
    WaveFormat format;  // of the PCM read
    int64_t frame;      // the frame of the file the next read gives
    int64_t endFrame;   // frames in the file; -1 until the end is reached
    int damaged;        // the file held data that does not decode
    // The first seam of the last read: the frame of the read where the
    // file went on from frame seamTo; seamAt is -1 when there was none.
    int seamAt;
    int64_t seamTo;
    // A short loop, decoded once, from frame cachedFrom to the end of the
    // file; cachedFrom is -1 while the loop is read from the converter.
    uint8_t* loopCache;
    int64_t cachedFrom;
};

// 0, or -1 after a log line saying why the file cannot be played.
int OpenMusicSource(MusicSource* source, const char* path);
// Up to `frames` frames into dest. At the end of the file it goes on from
// frame loopStart, or stops there when loopStart is -1 (a loop point at or
// past the end loops to the start). Gives the frames read: fewer than asked
// only at the end of a source that does not loop, or when the file turned
// out damaged (damaged is set then).
int ReadMusicSource(MusicSource* source, void* dest, int frames, int64_t loopStart);
void CloseMusicSource(MusicSource* source);
