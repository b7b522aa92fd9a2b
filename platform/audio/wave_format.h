// The wave format record shared by the sound device and the sound
// converters: the 18-byte layout of a RIFF "fmt " chunk, packed so that it
// can be copied to and from file bytes as it stands.
#pragma once

#include <cstdint>

enum {
    WAVE_FORMAT_PCM = 1,
    WAVE_FORMAT_RECORD_SIZE = 18,
};

struct __attribute__((packed)) WaveFormat {
    uint16_t formatTag;        // 1 for PCM
    uint16_t channels;
    uint32_t samplesPerSec;
    uint32_t avgBytesPerSec;
    uint16_t blockAlign;       // bytes of one frame (all channels)
    uint16_t bitsPerSample;
    uint16_t extraSize;        // bytes of format data after this record
};
static_assert(sizeof(WaveFormat) == WAVE_FORMAT_RECORD_SIZE, "wave format layout");

// The record of plain PCM: frames of channels x bits, at the rate.
inline WaveFormat PcmWaveFormat(int channels, int rate, int bits) {
    WaveFormat format = {};
    format.formatTag = WAVE_FORMAT_PCM;
    format.channels = uint16_t(channels);
    format.samplesPerSec = uint32_t(rate);
    format.bitsPerSample = uint16_t(bits);
    format.blockAlign = uint16_t(channels * bits / 8);
    format.avgBytesPerSec = format.blockAlign * uint32_t(rate);
    return format;
}
