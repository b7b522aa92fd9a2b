// Music sources: the file stream, the converter over it and the seam at the
// loop point.
#include "framework/sound/music_source.h"

#include <cstring>

#include "framework/diag/log.h"
#include "framework/diag/tracked_memory.h"
#include "framework/file/file_access.h"
#include "framework/file/stream.h"

int OpenMusicSource(MusicSource* source, const char* path) {
    std::memset(source, 0, sizeof *source);
    source->endFrame = -1;
    source->cachedFrom = -1;
    // Music is decoded as it plays; so is a compressed archive member it comes from.
    int file = FileOpenStreamed(path);
    if (file == 0 || file == -1) return WriteLogFormat("右記の音楽ファイルを開けませんでした：%s\n", path);
    source->stream = file;
    if (OpenSoundConverter(&source->converter, &g_FileStreamFunctions, source->stream) != 0) {
        CloseMusicSource(source);
        return WriteLogFormat("右記の音楽ファイルはどの形式としても読めませんでした：%s\n", path);
    }
    source->format = source->converter.outputFormat;
    return 0;
}

// A loop this short (two of the worker's blocks) is kept decoded after its
// first seam: a block of a shorter loop would otherwise seek at each of its
// many seams, and a loop of a few frames could not keep up with the sound.
static const int64_t kCachedLoopFrames = 8192;

// Decodes the loop from loopStart to the end into the cache; the converter
// is left at the end. Without room, or when the loop does not decode whole,
// the converter is put back at loopStart for reading as usual.
static void CacheLoop(MusicSource* source, int64_t loopStart) {
    const int frameBytes = source->format.blockAlign;
    if (source->loopCache == nullptr)
        source->loopCache = static_cast<uint8_t*>(TrackedAlloc(int(kCachedLoopFrames) * frameBytes, "", 0));
    if (source->loopCache == nullptr) return;
    int bytes = int(source->endFrame - loopStart) * frameBytes;
    if (ReadConvertedSound(&source->converter, source->loopCache, bytes) == bytes && !source->converter.damaged) {
        source->cachedFrom = loopStart;
        return;
    }
    if (SeekConvertedSound(&source->converter, loopStart) != 0) source->damaged = 1;
}

// Back to the loop point after the last frame; 0 when the reading goes on.
static int Rewind(MusicSource* source, int64_t loopStart, int done) {
    if (source->endFrame < 0) source->endFrame = source->frame;
    // An empty file has no frame to loop to.
    if (loopStart < 0 || source->endFrame == 0) return -1;
    if (loopStart >= source->endFrame) loopStart = 0;
    if (source->cachedFrom != loopStart) {
        source->cachedFrom = -1;
        if (SeekConvertedSound(&source->converter, loopStart) != 0) {
            source->damaged = 1;
            return -1;
        }
        if (source->endFrame - loopStart <= kCachedLoopFrames) CacheLoop(source, loopStart);
        if (source->damaged) return -1;
    }
    source->frame = loopStart;
    if (source->seamAt < 0) {
        source->seamAt = done;
        source->seamTo = loopStart;
    }
    return 0;
}

// Up to `frames` frames from the cached loop, up to the end of the file.
static int ReadCachedLoop(MusicSource* source, uint8_t* dest, int frames) {
    int64_t left = source->endFrame - source->frame;
    int count = left < frames ? int(left) : frames;
    const int frameBytes = source->format.blockAlign;
    std::memcpy(dest, source->loopCache + size_t(source->frame - source->cachedFrom) * frameBytes,
                size_t(count) * frameBytes);
    source->frame += count;
    return count;
}

// Up to `frames` frames from the converter; fewer at the end of the file.
static int ReadDecoded(MusicSource* source, uint8_t* dest, int frames) {
    const int frameBytes = source->format.blockAlign;
    int got = ReadConvertedSound(&source->converter, dest, frames * frameBytes);
    // A piece of a frame at the very end of a file is no frame.
    got /= frameBytes;
    source->frame += got;
    if (source->converter.damaged) source->damaged = 1;
    return got;
}

int ReadMusicSource(MusicSource* source, void* dest, int frames, int64_t loopStart) {
    if (!source->converter.open || frames <= 0) return 0;
    uint8_t* out = static_cast<uint8_t*>(dest);
    const int frameBytes = source->format.blockAlign;
    int done = 0;
    int rewound = 0;
    source->seamAt = -1;
    while (done < frames) {
        uint8_t* at = out + size_t(done) * frameBytes;
        int want = frames - done;
        int got = source->cachedFrom >= 0 ? ReadCachedLoop(source, at, want) : ReadDecoded(source, at, want);
        done += got;
        if (source->damaged) break;
        if (got > 0) rewound = 0;
        if (got == want) continue;
        // A loop point that gives nothing would rewind for ever.
        if (rewound || Rewind(source, loopStart, done) != 0) break;
        rewound = 1;
    }
    return done;
}

void CloseMusicSource(MusicSource* source) {
    TrackedFree(source->loopCache);
    source->loopCache = nullptr;
    source->cachedFrom = -1;
    if (source->converter.open) CloseSoundConverter(&source->converter);
    if (source->stream != 0) g_FileStreamFunctions.close(source->stream);
    source->stream = 0;
}
