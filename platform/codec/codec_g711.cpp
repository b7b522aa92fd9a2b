// A-law and mu-law (8-bit logarithmic samples) to 16-bit PCM.
#include "platform/codec/codec.h"
#include "platform/codec/codec_internal.h"

// After the flip, bit 7 is the sign (set means positive), bits 4 to 6 the segment and the low four
// bits the step within it; code 0xD5 flips to 0x80, segment 0 and step 0, and decodes to +8.
static int16_t AlawToLinear(uint8_t code) {
    code ^= 0x55;
    int exponent = (code >> 4) & 7;
    int mantissa = code & 0x0F;
    int magnitude = exponent == 0 ? (mantissa << 4) + 8 : ((mantissa << 4) + 0x108) << (exponent - 1);
    return int16_t((code & 0x80) ? magnitude : -magnitude);
}

// Here the bits are inverted and a set bit 7 means negative; code 0xFF inverts to 0, and (0x84 <<
// 0) - 0x84 gives 0.
static int16_t MulawToLinear(uint8_t code) {
    code = uint8_t(~code);
    int exponent = (code >> 4) & 7;
    int mantissa = code & 0x0F;
    int magnitude = (((mantissa << 3) + 0x84) << exponent) - 0x84;
    return int16_t((code & 0x80) ? -magnitude : magnitude);
}

static int G711Accepts(const WaveFormat* source) {
    if (source->formatTag != OS_WAVE_FORMAT_ALAW && source->formatTag != OS_WAVE_FORMAT_MULAW) return 0;
    return source->bitsPerSample == 8 && source->blockAlign == source->channels;
}

static int G711Open(OsAcmStream* stream, const WaveFormat* source) {
    stream->formatTag = source->formatTag;
    stream->samplesPerBlock = 1;
    return OS_ACM_OK;
}

// Converts whole frames only, as many as both buffers hold, and ignores partialBlocks; stereo with
// 101 source and 100 dest bytes gives 25 frames, 50 bytes used and 100 made, and the rest is left
// for the next call.
static int G711Convert(OsAcmStream* stream, const uint8_t* source, uint32_t sourceLength, uint8_t* dest,
                       uint32_t destLength, int, uint32_t* used, uint32_t* made) {
    uint32_t frame = uint32_t(stream->channels);
    uint32_t frames = sourceLength / frame;
    if (frames > destLength / (frame * 2)) frames = destLength / (frame * 2);
    uint32_t count = frames * frame;
    int16_t (*decode)(uint8_t) = stream->formatTag == OS_WAVE_FORMAT_ALAW ? AlawToLinear : MulawToLinear;
    for (uint32_t i = 0; i < count; i++) CodecStoreSample(dest + i * 2, decode(source[i]));
    *used = count;
    *made = count * 2;
    return OS_ACM_OK;
}

static uint64_t G711OutputSize(const OsAcmStream*, uint32_t sourceBytes) { return uint64_t(sourceBytes) * 2; }

// The block seek works here because G711Open sets one sample per block and G711Accepts makes
// blockAlign equal channels, so the offset is frame times channels and nothing is dropped.
const CodecKind g_G711Codec = {G711Accepts, G711Open, G711Convert, G711OutputSize, nullptr, CodecBlockSeek};
