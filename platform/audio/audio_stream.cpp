// Stream buffers: a secondary buffer whose data is a ring. The producer
// copies into the free part of the ring outside the audio lock (the mix
// reads only the queued part) and counts what it added under the lock.
#include <cstring>

#include "platform/audio/audio_internal.h"

namespace {

int IsStream(const AudioBuffer* buffer) { return buffer && !buffer->primary && buffer->voice.streamed; }

}  // namespace

int AudioCreateStreamBuffer(AudioDevice* device, const AudioBufferDesc* desc, AudioBuffer** buffer) {
    if (desc && (desc->flags & AUDIO_BUFFER_PRIMARY)) return AUDIO_ERR_INVALID_PARAM;
    int result = AudioCreateSoundBuffer(device, desc, buffer);
    // Not yet playing: the mix does not see the voice.
    if (result == AUDIO_OK) (*buffer)->voice.streamed = 1;
    return result;
}

int AudioStreamWrite(AudioBuffer* buffer, const void* pcm, uint32_t bytes) {
    if (!IsStream(buffer)) return AUDIO_ERR_INVALID_CALL;
    if (!pcm && bytes > 0) return AUDIO_ERR_INVALID_PARAM;
    const uint32_t frameBytes = buffer->format.blockAlign;
    const uint32_t ring = buffer->voice.frames;
    AudioOutputLock(buffer->device);
    // The frame after the last queued one stays where it is while the mix
    // moves on: position and queued change together.
    uint32_t queued = buffer->voice.queued;
    uint32_t at = uint32_t(((buffer->voice.position >> 32) + queued) % ring);
    int finished = buffer->voice.finished;
    AudioOutputUnlock(buffer->device);
    if (finished) return AUDIO_ERR_INVALID_CALL;
    uint32_t frames = bytes / frameBytes;
    if (frames > ring - queued) frames = ring - queued;
    uint32_t first = frames < ring - at ? frames : ring - at;
    const uint8_t* from = static_cast<const uint8_t*>(pcm);
    uint8_t* data = buffer->data->bytes;
    memcpy(data + size_t(at) * frameBytes, from, size_t(first) * frameBytes);
    memcpy(data, from + size_t(first) * frameBytes, size_t(frames - first) * frameBytes);
    AudioOutputLock(buffer->device);
    buffer->voice.queued += frames;
    AudioOutputUnlock(buffer->device);
    return int(frames * frameBytes);
}

int AudioStreamFinish(AudioBuffer* buffer) {
    if (!IsStream(buffer)) return AUDIO_ERR_INVALID_CALL;
    AudioOutputLock(buffer->device);
    buffer->voice.finished = 1;
    AudioOutputUnlock(buffer->device);
    return AUDIO_OK;
}

int AudioStreamGetCounts(AudioBuffer* buffer, uint64_t* played, uint32_t* queued) {
    if (!IsStream(buffer)) return AUDIO_ERR_INVALID_CALL;
    AudioOutputLock(buffer->device);
    if (played) *played = buffer->voice.played;
    if (queued) *queued = buffer->voice.queued;
    AudioOutputUnlock(buffer->device);
    return AUDIO_OK;
}
