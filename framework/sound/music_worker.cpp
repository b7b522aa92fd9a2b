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

// A seam with a loop other than the last one's starts a new stretch of
// positions; one that repeats the last loop is already counted by it.
void PublishSeam(MusicState* music, int64_t at, int64_t to, int64_t end) {
    OsEnterCriticalSection(music->seamLock);
    const MusicSeam* last = music->seamCount > 0 ? &music->seams[music->seamCount - 1] : nullptr;
    if (!last || last->to != to || last->end != end) {
        // The oldest seam, long heard, makes room.
        if (music->seamCount == MUSIC_SEAMS) {
            for (int i = 1; i < MUSIC_SEAMS; ++i) music->seams[i - 1] = music->seams[i];
            music->seamCount -= 1;
        }
        music->seams[music->seamCount++] = {at, to, end};
    }
    OsLeaveCriticalSection(music->seamLock);
}

// Decodes the next block, which the stream will play from frame `queued`
// on; what the application reads of seams and damage is published here.
// Gives the frames decoded.
int DecodeBlock(MusicState* music, uint8_t* block, int64_t queued) {
    int64_t loopStart = music->looping ? MusicLoad(&music->loopStart) : -1;
    int frames = ReadMusicSource(&music->source, block, BLOCK_FRAMES, loopStart);
    if (music->source.seamAt >= 0) {
        PublishSeam(music, queued + music->source.seamAt, music->source.seamTo, music->source.endFrame);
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
    int64_t queued = 0;
    while (!QuitSet(music, 0)) {
        if (pending == 0 && ended) {
            AudioStreamFinish(music->buffer);
            QuitSet(music, OS_WAIT_INFINITE);
            break;
        }
        if (pending == 0) {
            int frames = DecodeBlock(music, block, queued);
            queued += frames;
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
