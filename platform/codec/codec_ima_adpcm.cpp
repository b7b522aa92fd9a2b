// IMA ADPCM to 16-bit PCM. A block starts with a header per channel (the
// first sample and the step index) and continues with 4-byte groups per
// channel, eight 4-bit codes each, low nibble first.
#include "platform/codec/codec.h"
#include "platform/codec/codec_internal.h"

static const int kStepSizes[89] = {
    7,     8,     9,     10,    11,    12,    13,    14,    16,    17,    19,    21,    23,    25,    28,
    31,    34,    37,    41,    45,    50,    55,    60,    66,    73,    80,    88,    97,    107,   118,
    130,   143,   157,   173,   190,   209,   230,   253,   279,   307,   337,   371,   408,   449,   494,
    544,   598,   658,   724,   796,   876,   963,   1060,  1166,  1282,  1411,  1552,  1707,  1878,  2066,
    2272,  2499,  2749,  3024,  3327,  3660,  4026,  4428,  4871,  5358,  5894,  6484,  7132,  7845,  8630,
    9493,  10442, 11487, 12635, 13899, 15289, 16818, 18500, 20350, 22385, 24623, 27086, 29794, 32767};
// Indexed by the code's three magnitude bits: codes 0 to 3 lower the step index by one, and larger
// ones raise it by 2 to 8.
static const int kIndexChange[8] = {-1, -1, -1, -1, 2, 4, 6, 8};

static int HeaderBytes(int channels) { return 4 * channels; }

// Samples per channel of a block: the header sample, then 8 per 4-byte group.
static int SamplesForBytes(int bytes, int channels) {
    // Integer division drops an incomplete group at the end, as in a trailing part of a block;
    // mono with 36 bytes gives (36 - 4) / 4 = 8 groups, so 65 samples.
    int groups = (bytes - HeaderBytes(channels)) / (4 * channels);
    return 1 + groups * 8;
}

static int ImaAccepts(const WaveFormat* source) {
    if (source->formatTag != OS_WAVE_FORMAT_IMA_ADPCM || source->bitsPerSample != 4) return 0;
    // FindKind has already refused zero channels, so the modulo below cannot divide by zero; a
    // block must be the headers plus whole groups.
    if (source->channels > 2 || source->blockAlign < HeaderBytes(source->channels)) return 0;
    return (source->blockAlign - HeaderBytes(source->channels)) % (4 * source->channels) == 0;
}

static int DecodeBlock(const OsAcmStream* stream, const uint8_t* block, int bytes, uint8_t* dest);

static int ImaOpen(OsAcmStream* stream, const WaveFormat* source) {
    stream->samplesPerBlock = SamplesForBytes(source->blockAlign, source->channels);
    stream->decodeBlock = DecodeBlock;
    // CodecConvertBlocks decodes a trailing part only when it holds at least these header bytes.
    stream->headerBytes = HeaderBytes(source->channels);
    return OS_ACM_OK;
}

static int ClampIndex(int index) { return index < 0 ? 0 : (index > 88 ? 88 : index); }

static int DecodeBlock(const OsAcmStream* stream, const uint8_t* block, int bytes, uint8_t* dest) {
    int channels = stream->channels;
    int samples = SamplesForBytes(bytes, channels);
    for (int c = 0; c < channels; c++) {
        // The header holds the first sample in bytes 0 and 1 and the step index in byte 2; byte 3
        // is not read.
        const uint8_t* header = block + c * 4;
        int predicted = CodecLoadSample(header);
        int index = ClampIndex(header[2]);
        CodecStoreSample(dest + c * 2, int16_t(predicted));
        const uint8_t* group = block + HeaderBytes(channels) + c * 4;
        for (int s = 1; s < samples; s++) {
            int k = s - 1;
            // Groups of all channels alternate, so code k of channel c lies in round k / 8, which
            // is 4 * channels bytes on; stereo k = 9 reads group[8] and, k being odd, its high
            // nibble.
            int byte = group[(k / 8) * 4 * channels + (k % 8) / 2];
            int code = (k & 1) ? (byte >> 4) : (byte & 0x0F);
            int step = kStepSizes[index];
            // Adds step/8 and then step, step/2 and step/4 for each set magnitude bit; step 7 with
            // code 5 gives 0 + 7 + 1 = 8.
            int difference = step >> 3;
            if (code & 4) difference += step;
            if (code & 2) difference += step >> 1;
            if (code & 1) difference += step >> 2;
            predicted = CodecClampSample((code & 8) ? predicted - difference : predicted + difference);
            // The step above came from the old index; the new one serves the next code.
            index = ClampIndex(index + kIndexChange[code & 7]);
            CodecStoreSample(dest + (s * channels + c) * 2, int16_t(predicted));
        }
    }
    return samples;
}

const CodecKind g_ImaAdpcmCodec = {ImaAccepts, ImaOpen, CodecConvertBlocks,
                                   CodecBlockOutputSize, nullptr, CodecBlockSeek};
