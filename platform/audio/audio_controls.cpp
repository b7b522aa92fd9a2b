// Volume, pan and frequency of a secondary buffer: the values are kept in
// the buffer and turned into the voice's gains and rate, which the mixer
// applies with its ramp.
#include <cmath>

#include "platform/audio/audio_internal.h"

namespace {

int32_t GainOf(int32_t hundredthsOfDecibel) {
    if (hundredthsOfDecibel <= AUDIO_VOLUME_MIN) return 0;
    if (hundredthsOfDecibel >= 0) return MIX_UNITY_GAIN;
    return int32_t(std::lround(double(MIX_UNITY_GAIN) * std::pow(10.0, hundredthsOfDecibel / 2000.0)));
}

// The buffer is a secondary one made with the control flag; the caller
// then changes its play state under the audio lock.
int Controllable(AudioBuffer* buffer, uint32_t control) {
    if (!buffer) return AUDIO_ERR_INVALID_PARAM;
    if (buffer->primary || !(buffer->flags & control)) return AUDIO_ERR_INVALID_CALL;
    return AUDIO_OK;
}

// A playing voice ramps to its new gains; a silent one starts at them.
void UpdateGains(AudioBuffer* buffer) {
    int32_t gains[2];
    AudioGainsOf(buffer->volume, buffer->pan, gains);
    MixVoice* voice = &buffer->voice;
    AudioOutputLock(buffer->device);
    for (int side = 0; side < 2; ++side) {
        voice->target[side] = gains[side];
        if (!voice->playing) voice->gain[side] = voice->rampFrom[side] = voice->rampTo[side] = gains[side];
    }
    if (!voice->playing) voice->rampDone = MIX_RAMP_FRAMES;
    AudioOutputUnlock(buffer->device);
}

}  // namespace

void AudioGainsOf(int32_t volume, int32_t pan, int32_t gains[2]) {
    gains[0] = GainOf(volume - (pan > 0 ? pan : 0));
    gains[1] = GainOf(volume - (pan < 0 ? -pan : 0));
}

int AudioBufferSetVolume(AudioBuffer* buffer, int32_t volume) {
    if (int result = Controllable(buffer, AUDIO_BUFFER_CTRL_VOLUME)) return result;
    if (volume < AUDIO_VOLUME_MIN || volume > AUDIO_VOLUME_MAX) return AUDIO_ERR_INVALID_PARAM;
    buffer->volume = volume;
    UpdateGains(buffer);
    return AUDIO_OK;
}

int AudioBufferGetVolume(AudioBuffer* buffer, int32_t* volume) {
    if (int result = Controllable(buffer, AUDIO_BUFFER_CTRL_VOLUME)) return result;
    if (!volume) return AUDIO_ERR_INVALID_PARAM;
    *volume = buffer->volume;
    return AUDIO_OK;
}

int AudioBufferSetPan(AudioBuffer* buffer, int32_t pan) {
    if (int result = Controllable(buffer, AUDIO_BUFFER_CTRL_PAN)) return result;
    if (pan < AUDIO_PAN_LEFT || pan > AUDIO_PAN_RIGHT) return AUDIO_ERR_INVALID_PARAM;
    buffer->pan = pan;
    UpdateGains(buffer);
    return AUDIO_OK;
}

int AudioBufferGetPan(AudioBuffer* buffer, int32_t* pan) {
    if (int result = Controllable(buffer, AUDIO_BUFFER_CTRL_PAN)) return result;
    if (!pan) return AUDIO_ERR_INVALID_PARAM;
    *pan = buffer->pan;
    return AUDIO_OK;
}

int AudioBufferSetFrequency(AudioBuffer* buffer, uint32_t frequency) {
    if (int result = Controllable(buffer, AUDIO_BUFFER_CTRL_FREQUENCY)) return result;
    const AudioCaps* caps = &buffer->device->caps;
    if (frequency == AUDIO_FREQUENCY_ORIGINAL) frequency = buffer->format.samplesPerSec;
    if (frequency < caps->minSecondarySampleRate || frequency > caps->maxSecondarySampleRate) {
        return AUDIO_ERR_INVALID_PARAM;
    }
    AudioOutputLock(buffer->device);
    buffer->voice.rate = frequency;
    // A silent voice starts at its new speed; a playing one ramps to it.
    if (!buffer->voice.playing) buffer->voice.step = 0;
    AudioOutputUnlock(buffer->device);
    return AUDIO_OK;
}

int AudioBufferGetFrequency(AudioBuffer* buffer, uint32_t* frequency) {
    if (int result = Controllable(buffer, AUDIO_BUFFER_CTRL_FREQUENCY)) return result;
    if (!frequency) return AUDIO_ERR_INVALID_PARAM;
    AudioOutputLock(buffer->device);
    *frequency = buffer->voice.rate;
    AudioOutputUnlock(buffer->device);
    return AUDIO_OK;
}
