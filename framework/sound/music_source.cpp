// Music sources: the file stream, the converter over it and the seam at the
// loop point.
#include "framework/sound/music_source.h"

#include <cstring>

#include "framework/diag/log.h"
#include "framework/file/file_access.h"
#include "framework/file/stream.h"

int OpenMusicSource(MusicSource* source, const char* path) {
    std::memset(source, 0, sizeof *source);
    source->endFrame = -1;
    if (g_FileStreamFunctions.read == nullptr) FillFileStreamTable(&g_FileStreamFunctions);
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

// Back to the loop point after the last frame; 0 when the reading goes on.
static int Rewind(MusicSource* source, int64_t loopStart) {
    if (source->endFrame < 0) source->endFrame = source->frame;
    // An empty file has no frame to loop to.
    if (loopStart < 0 || source->endFrame == 0) return -1;
    if (loopStart >= source->endFrame) loopStart = 0;
    if (SeekConvertedSound(&source->converter, loopStart) != 0) {
        source->damaged = 1;
        return -1;
    }
    source->frame = loopStart;
    return 0;
}

int ReadMusicSource(MusicSource* source, void* dest, int frames, int64_t loopStart) {
    if (!source->converter.open || frames <= 0) return 0;
    const int frameBytes = source->format.blockAlign;
    uint8_t* out = static_cast<uint8_t*>(dest);
    int done = 0;
    int rewound = 0;
    while (done < frames) {
        int want = (frames - done) * frameBytes;
        int got = ReadConvertedSound(&source->converter, out + size_t(done) * frameBytes, want);
        // A piece of a frame at the very end of a file is no frame.
        got -= got % frameBytes;
        done += got / frameBytes;
        source->frame += got / frameBytes;
        if (source->converter.damaged) {
            source->damaged = 1;
            break;
        }
        if (got > 0) rewound = 0;
        if (got == want) continue;
        // A loop point that gives nothing would rewind for ever.
        if (rewound || Rewind(source, loopStart) != 0) break;
        rewound = 1;
    }
    return done;
}

void CloseMusicSource(MusicSource* source) {
    if (source->converter.open) CloseSoundConverter(&source->converter);
    if (source->stream != 0) g_FileStreamFunctions.close(source->stream);
    source->stream = 0;
}
