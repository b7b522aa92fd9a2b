// Playback control of a sound handle: start (rotating through its buffers),
// stop, the playing state and the position in milliseconds.
#include <cstdint>

#include "framework/sound/sound_handles.h"
#include "framework/window/message_pump.h"
#include "platform/os/sleep.h"
#include "zavik/zavik.h"

namespace {

enum { PLAY_TYPE_WAIT = 0, PLAY_TYPE_LOOP = 3 };

uint32_t CurrentCursor(SoundRecord* record) {
    uint32_t cursor = 0;
    if (GetSoundBufferEntryPosition(&record->buffers[record->currentBuffer], &cursor) != 0) cursor = 0;
    return cursor;
}

// Plays until the sound ends or the program is to end.
void WaitUntilSilent(int handle) {
    for (;;) {
        if (PumpMessagesInFrame() != 0) return;
        if (IsSoundPlaying(handle) != 1) return;
        OsSleep(1);
    }
}

}  // namespace

int StartSound(int handle, int playType, int fromTop) {
    SoundRecord* record = GetSoundRecord(handle);
    if (!record) return -1;
    uint32_t cursor = CurrentCursor(record);
    record->currentBuffer += 1;
    if (record->currentBuffer >= record->bufferCount) record->currentBuffer = 0;
    SoundBufferEntry* entry = &record->buffers[record->currentBuffer];
    uint32_t status = 0;
    if (GetSoundBufferEntryStatus(entry, &status) != 0) return -1;
    if (status & AUDIO_STATUS_PLAYING) {
        if (fromTop == 0) return 0;
        StopSoundBufferEntry(entry);
    }
    SetSoundBufferEntryPosition(entry, fromTop == 1 ? 0 : cursor);
    if (PlaySoundBufferEntry(entry, playType == PLAY_TYPE_LOOP) != 0) return -1;
    if (playType == PLAY_TYPE_WAIT) WaitUntilSilent(handle);
    return 0;
}

int StopSound(int handle) {
    SoundRecord* record = GetSoundRecord(handle);
    if (!record) return -1;
    for (int i = 0; i < record->bufferCount; ++i) {
        uint32_t status = 0;
        if (GetSoundBufferEntryStatus(&record->buffers[i], &status) != 0) return -1;
        if (status & AUDIO_STATUS_PLAYING) StopSoundBufferEntry(&record->buffers[i]);
    }
    return 0;
}

int IsSoundPlaying(int handle) {
    SoundRecord* record = GetSoundRecord(handle);
    if (!record) return -1;
    for (int i = 0; i < record->bufferCount; ++i) {
        uint32_t status = 0;
        if (GetSoundBufferEntryStatus(&record->buffers[i], &status) == 0 && (status & AUDIO_STATUS_PLAYING)) return 1;
    }
    return 0;
}

int SetSoundPlayPosition(int milliseconds, int handle) {
    SoundRecord* record = GetSoundRecord(handle);
    if (!record) return -1;
    // Truncated toward zero, not rounded to a whole frame.
    double offset = double(record->format.samplesPerSec) * milliseconds * 0.001 * record->format.blockAlign;
    // A position before the start is no position; like one past the end,
    // the buffer keeps its cursor.
    if (offset >= 0 && offset < 4294967296.0) {
        SetSoundBufferEntryPosition(&record->buffers[record->currentBuffer], uint32_t(offset));
    }
    return 0;
}

int GetSoundPlayPosition(int handle) {
    SoundRecord* record = GetSoundRecord(handle);
    if (!record) return -1;
    double bytesPerSecond = double(record->format.blockAlign) * record->format.samplesPerSec;
    if (bytesPerSecond <= 0) return 0;
    return int(CurrentCursor(record) * 1000.0 / bytesPerSecond);
}
