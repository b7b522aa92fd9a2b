// Volume, pan and frequency of a sound handle: a value set goes to every
// buffer of the handle, so whichever buffer the next start uses sounds the
// same; the getters read the handle's first buffer.
#include <cstdint>

#include "framework/diag/log.h"
#include "framework/sound/sound_handles.h"
#include "zavik/zavik.h"

namespace {

enum { LOWEST_FREQUENCY = 100, HIGHEST_FREQUENCY = 100000 };

typedef int (*BufferSetter)(AudioBuffer* buffer, int32_t value);

// Gives every buffer of the handle the value; -1 when the device refuses.
int SetOnEveryBuffer(SoundRecord* record, BufferSetter set, int32_t value) {
    for (int i = 0; i < record->bufferCount; ++i) {
        if (record->buffers[i].valid && set(record->buffers[i].buffer, value) != AUDIO_OK) return -1;
    }
    return 0;
}

int SetFrequencyOf(AudioBuffer* buffer, int32_t frequency) {
    return AudioBufferSetFrequency(buffer, uint32_t(frequency));
}

// The first buffer of a valid handle that has one, or null.
AudioBuffer* FirstBuffer(int handle) {
    SoundRecord* record = GetSoundRecord(handle);
    if (!record || record->bufferCount == 0 || !record->buffers[0].valid) return nullptr;
    return record->buffers[0].buffer;
}

}  // namespace

int SetSoundVolume(int volume, int handle) {
    SoundRecord* record = GetSoundRecord(handle);
    if (!record) return -1;
    if (volume < AUDIO_VOLUME_MIN || volume > AUDIO_VOLUME_MAX) {
        return WriteLogFormat("SetSoundVolume の音量 %d が -10000 から 0 の範囲にありません\n", volume);
    }
    if (SetOnEveryBuffer(record, AudioBufferSetVolume, volume) != 0) {
        return WriteLog("サウンドの音量を変更できませんでした\n");
    }
    return 0;
}

int SetSoundPan(int pan, int handle) {
    SoundRecord* record = GetSoundRecord(handle);
    if (!record) return -1;
    if (pan < AUDIO_PAN_LEFT || pan > AUDIO_PAN_RIGHT) {
        return WriteLogFormat("SetSoundPan のパン %d が -10000 から 10000 の範囲にありません\n", pan);
    }
    if (SetOnEveryBuffer(record, AudioBufferSetPan, pan) != 0)
        return WriteLog("サウンドのパンを変更できませんでした\n");
    return 0;
}

int SetSoundFrequency(int frequency, int handle) {
    SoundRecord* record = GetSoundRecord(handle);
    if (!record) return -1;
    if (frequency != 0 && (frequency < LOWEST_FREQUENCY || frequency > HIGHEST_FREQUENCY)) {
        return WriteLogFormat("SetSoundFrequency の周波数 %d が 100 から 100000 の範囲になく 0 でもありません\n",
                              frequency);
    }
    if (SetOnEveryBuffer(record, SetFrequencyOf, frequency) != 0) {
        return WriteLog("サウンドの再生周波数を変更できませんでした\n");
    }
    return 0;
}

int GetSoundVolume(int handle, int* volume) {
    AudioBuffer* buffer = FirstBuffer(handle);
    int32_t value = 0;
    if (buffer && !volume) return WriteLog("GetSoundVolume に結果の格納先が渡されませんでした\n");
    if (!buffer || AudioBufferGetVolume(buffer, &value) != AUDIO_OK) return -1;
    *volume = value;
    return 0;
}

int GetSoundPan(int handle, int* pan) {
    AudioBuffer* buffer = FirstBuffer(handle);
    int32_t value = 0;
    if (buffer && !pan) return WriteLog("GetSoundPan に結果の格納先が渡されませんでした\n");
    if (!buffer || AudioBufferGetPan(buffer, &value) != AUDIO_OK) return -1;
    *pan = value;
    return 0;
}

int GetSoundFrequency(int handle) {
    AudioBuffer* buffer = FirstBuffer(handle);
    uint32_t value = 0;
    if (!buffer || AudioBufferGetFrequency(buffer, &value) != AUDIO_OK) return -1;
    return int(value);
}
