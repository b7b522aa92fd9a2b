// MS ADPCM to 16-bit PCM. A block starts with a header per channel (predictor
// index, step, the two newest samples) and continues with 4-bit codes,
// high nibble first, channels interleaved code by code.
#include <cstring>

#include "platform/codec/codec.h"
#include "platform/codec/codec_internal.h"

static const int kAdaptation[16] = {230, 230, 230, 230, 307, 409, 512, 614, 768, 614, 512, 409, 307, 230, 230, 230};
static const int16_t kStandardCoefficients[7][2] = {{256, 0}, {512, -256}, {0, 0}, {192, 64},
                                                    {240, 0}, {460, -208}, {392, -232}};
// The extra bytes hold samples per block and the coefficient count first.
static const int kExtraHeader = 4;
static const int kLargestDelta = 1 << 20;

static int HeaderBytes(int channels) { return 7 * channels; }

// The samples per channel a block of blockAlign bytes can hold.
static int MaxSamplesPerBlock(int blockAlign, int channels) {
    int header = HeaderBytes(channels);
    if (blockAlign < header) return 0;
    return (blockAlign - header) * 2 / channels + 2;
}

static uint16_t ExtraWord(const WaveFormat* source, int index) {
    const uint8_t* extra = reinterpret_cast<const uint8_t*>(source + 1);
    return static_cast<uint16_t>(extra[index * 2] | (extra[index * 2 + 1] << 8));
}

static int MsAdpcmAccepts(const WaveFormat* source) {
    if (source->formatTag != OS_WAVE_FORMAT_ADPCM || source->bitsPerSample != 4) return 0;
    if (source->channels > 2 || source->extraSize < kExtraHeader) return 0;
    int samples = ExtraWord(source, 0);
    int count = ExtraWord(source, 1);
    if (count < 7 || count > 256 || source->extraSize < kExtraHeader + count * 4) return 0;
    // The fixed seven coefficient pairs come first in every valid format.
    for (int i = 0; i < 7; i++)
        if (int16_t(ExtraWord(source, 2 + i * 2)) != kStandardCoefficients[i][0] ||
            int16_t(ExtraWord(source, 3 + i * 2)) != kStandardCoefficients[i][1])
            return 0;
    return samples >= 2 && samples <= MaxSamplesPerBlock(source->blockAlign, source->channels);
}

static int DecodeBlock(const OsAcmStream* stream, const uint8_t* block, int bytes, uint8_t* dest);

static int MsAdpcmOpen(OsAcmStream* stream, const WaveFormat* source) {
    stream->samplesPerBlock = ExtraWord(source, 0);
    stream->decodeBlock = DecodeBlock;
    stream->headerBytes = HeaderBytes(source->channels);
    stream->coefficientCount = ExtraWord(source, 1);
    for (int i = 0; i < stream->coefficientCount; i++) {
        stream->coefficients[i][0] = int16_t(ExtraWord(source, 2 + i * 2));
        stream->coefficients[i][1] = int16_t(ExtraWord(source, 3 + i * 2));
    }
    return OS_ACM_OK;
}

struct MsAdpcmChannel {
    int coefficient1, coefficient2;
    int delta;
    int sample1, sample2;
};

static int16_t DecodeCode(MsAdpcmChannel* channel, int code) {
    int signedCode = code >= 8 ? code - 16 : code;
    int predicted = (channel->sample1 * channel->coefficient1 + channel->sample2 * channel->coefficient2) >> 8;
    int16_t sample = CodecClampSample(predicted + signedCode * channel->delta);
    channel->sample2 = channel->sample1;
    channel->sample1 = sample;
    channel->delta = (kAdaptation[code] * channel->delta) >> 8;
    if (channel->delta < 16) channel->delta = 16;
    // Far above any step a real encoder reaches; keeps crafted blocks from
    // growing the step past what an int holds.
    if (channel->delta > kLargestDelta) channel->delta = kLargestDelta;
    return sample;
}

// Decodes one block of bytes (a whole block, or the trailing part of one
// that still holds its headers) and gives the samples per channel made.
static int DecodeBlock(const OsAcmStream* stream, const uint8_t* block, int bytes, uint8_t* dest) {
    int channels = stream->channels;
    MsAdpcmChannel state[2];
    for (int c = 0; c < channels; c++) {
        int index = block[c];
        // A predictor the format does not list falls back to the first pair.
        if (index >= stream->coefficientCount) index = 0;
        state[c].coefficient1 = stream->coefficients[index][0];
        state[c].coefficient2 = stream->coefficients[index][1];
        state[c].delta = CodecLoadSample(block + channels + c * 2);
        state[c].sample1 = CodecLoadSample(block + channels * 3 + c * 2);
        state[c].sample2 = CodecLoadSample(block + channels * 5 + c * 2);
    }
    int samples = 2 + (bytes - HeaderBytes(channels)) * 2 / channels;
    if (samples > stream->samplesPerBlock) samples = stream->samplesPerBlock;
    uint8_t* out = dest;
    for (int c = 0; c < channels; c++, out += 2) CodecStoreSample(out, int16_t(state[c].sample2));
    for (int c = 0; c < channels; c++, out += 2) CodecStoreSample(out, int16_t(state[c].sample1));
    const uint8_t* codes = block + HeaderBytes(channels);
    int codeCount = (samples - 2) * channels;
    for (int i = 0; i < codeCount; i++, out += 2) {
        int byte = codes[i >> 1];
        int code = (i & 1) ? (byte & 0x0F) : (byte >> 4);
        CodecStoreSample(out, DecodeCode(&state[i % channels], code));
    }
    return samples;
}

const CodecKind g_MsAdpcmCodec = {MsAdpcmAccepts, MsAdpcmOpen, CodecConvertBlocks,
                                  CodecBlockOutputSize, nullptr, CodecBlockSeek};
