// PCM that a 16-bit sound buffer does not take as it stands: 24- and 32-bit
// integers, 32- and 64-bit IEEE floats, and either inside the extensible
// format (8 and 16 bits too). Integers keep their top 16 bits, rounded to
// the nearest value; floats are scaled by 32768 through the same 32-bit
// step; both clip at the 16-bit limits.
#include <cmath>
#include <cstring>

#include "platform/codec/codec.h"
#include "platform/codec/codec_internal.h"

// The extensible format's 22 extra bytes: valid bits, channel mask, and a
// sub-format identifier whose first two bytes are the plain format tag.
static const int kExtensibleExtra = 22;
static const int kSubFormatOffset = 6;
static const uint8_t kSubFormatTail[14] = {0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80,
                                           0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};

// The plain format tag the samples are in: the record's own, or for the
// extensible format the one of its sub-format; 0 when it has none.
static int SampleTag(const WaveFormat* source) {
    if (source->formatTag != OS_WAVE_FORMAT_EXTENSIBLE) return source->formatTag;
    if (source->extraSize < kExtensibleExtra) return 0;
    const uint8_t* subFormat = reinterpret_cast<const uint8_t*>(source + 1) + kSubFormatOffset;
    if (std::memcmp(subFormat + 2, kSubFormatTail, sizeof kSubFormatTail) != 0) return 0;
    return subFormat[0] | (subFormat[1] << 8);
}

static int WidePcmAccepts(const WaveFormat* source) {
    int tag = SampleTag(source);
    int bits = source->bitsPerSample;
    int extensible = source->formatTag == OS_WAVE_FORMAT_EXTENSIBLE;
    int fits = 0;
    if (tag == OS_WAVE_FORMAT_PCM) fits = bits == 24 || bits == 32 || (extensible && (bits == 8 || bits == 16));
    if (tag == OS_WAVE_FORMAT_IEEE_FLOAT) fits = bits == 32 || bits == 64;
    return fits && source->blockAlign == source->channels * (bits / 8);
}

static int WidePcmOpen(OsAcmStream* stream, const WaveFormat* source) {
    stream->sampleBytes = source->bitsPerSample / 8;
    stream->sampleKind = SampleTag(source) == OS_WAVE_FORMAT_IEEE_FLOAT ? CODEC_SAMPLE_FLOAT : CODEC_SAMPLE_INTEGER;
    stream->samplesPerBlock = 1;
    return OS_ACM_OK;
}

// A 32-bit sample to 16 bits: round to nearest (halves up), clip at the top.
static int16_t Narrow32(int64_t value) {
    if (value > 0x7FFF7FFF) return 32767;
    return int16_t((value + 0x8000) >> 16);
}

static int64_t IntegerSample(const uint8_t* bytes, int size) {
    switch (size) {
    case 1: return int64_t(int(bytes[0]) - 128) << 24;
    case 2: return int64_t(int16_t(uint16_t(bytes[0] | (bytes[1] << 8)))) << 16;
    case 3: return int64_t(int32_t(uint32_t(bytes[0] << 8) | uint32_t(bytes[1] << 16) | (uint32_t(bytes[2]) << 24)));
    default:
        return int64_t(int32_t(uint32_t(bytes[0]) | uint32_t(bytes[1] << 8) | uint32_t(bytes[2] << 16) |
                               (uint32_t(bytes[3]) << 24)));
    }
}

static int64_t FloatSample(const uint8_t* bytes, int size) {
    double value;
    if (size == 4) {
        float single;
        std::memcpy(&single, bytes, 4);
        value = single;
    } else {
        std::memcpy(&value, bytes, 8);
    }
    // Not-a-number reads as silence; the scale clips before it converts.
    if (std::isnan(value)) return 0;
    double scaled = value * 2147483648.0;
    if (scaled >= 2147483647.0) return 2147483647;
    if (scaled <= -2147483648.0) return -2147483648LL;
    return std::llround(scaled);
}

static int WidePcmConvert(OsAcmStream* stream, const uint8_t* source, uint32_t sourceLength, uint8_t* dest,
                          uint32_t destLength, int, uint32_t* used, uint32_t* made) {
    uint32_t size = uint32_t(stream->sampleBytes);
    uint32_t frameIn = size * uint32_t(stream->channels);
    uint32_t frameOut = 2 * uint32_t(stream->channels);
    uint32_t frames = sourceLength / frameIn;
    if (frames > destLength / frameOut) frames = destLength / frameOut;
    uint32_t count = frames * uint32_t(stream->channels);
    for (uint32_t i = 0; i < count; i++) {
        const uint8_t* bytes = source + i * size;
        int64_t value = stream->sampleKind == CODEC_SAMPLE_FLOAT ? FloatSample(bytes, int(size))
                                                                 : IntegerSample(bytes, int(size));
        CodecStoreSample(dest + i * 2, Narrow32(value));
    }
    *used = frames * frameIn;
    *made = frames * frameOut;
    return OS_ACM_OK;
}

static uint64_t WidePcmOutputSize(const OsAcmStream* stream, uint32_t sourceBytes) {
    return uint64_t(sourceBytes) / uint64_t(stream->sampleBytes) * 2;
}

const CodecKind g_WidePcmCodec = {WidePcmAccepts, WidePcmOpen, WidePcmConvert,
                                  WidePcmOutputSize, nullptr, CodecBlockSeek};
