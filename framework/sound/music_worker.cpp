// The music decode worker: the one thread that touches the music's decoder.
// It decodes a block at a time and queues it into the stream buffer,
// waiting while the ring is full, until the music ends or it is told to
// quit.
#include "framework/sound/music_state.h"

namespace {

enum {
    BLOCK_FRAMES = 4096,     // about 93 ms at 44.1 kHz
    MOST_FRAME_BYTES = 4,    // 16-bit stereo
    FULL_RING_WAIT_MS = 10,  // a tenth of the ring at most
};

int QuitSet(MusicState* music, int milliseconds) { return OsWaitEvent(music->quit, milliseconds) == OS_WAIT_SIGNALLED; }

// Decodes the next block; what the application reads of the seam and of
// damage is published here. Gives the frames decoded.
int DecodeBlock(MusicState* music, uint8_t* block) {
    int64_t loopStart = music->looping ? MusicLoad(&music->loopStart) : -1;
    int frames = ReadMusicSource(&music->source, block, BLOCK_FRAMES, loopStart);
    int64_t end = music->source.endFrame;
    if (end >= 0 && MusicLoad(&music->seamEnd) < 0) {
        MusicStore(&music->seamTo, loopStart >= 0 && loopStart < end ? loopStart : 0);
        MusicStore(&music->seamEnd, end);
    }
    if (music->source.damaged) MusicStore(&music->damaged, 1);
    return frames;
}

}  // namespace

unsigned int RunMusicWorker(void* argument) {
    MusicState* music = static_cast<MusicState*>(argument);
    uint8_t block[BLOCK_FRAMES * MOST_FRAME_BYTES];
    const int frameBytes = music->source.format.blockAlign;
    int pending = 0, offset = 0, ended = 0;
    while (!QuitSet(music, 0)) {
        if (pending == 0 && ended) {
            AudioStreamFinish(music->buffer);
            QuitSet(music, OS_WAIT_INFINITE);
            break;
        }
        if (pending == 0) {
            int frames = DecodeBlock(music, block);
            ended = frames < BLOCK_FRAMES;
            pending = frames * frameBytes;
            offset = 0;
            continue;
        }
        int taken = AudioStreamWrite(music->buffer, block + offset, uint32_t(pending));
        if (taken < 0) break;
        offset += taken;
        pending -= taken;
        if (pending > 0) QuitSet(music, FULL_RING_WAIT_MS);
    }
    return 0;
}
