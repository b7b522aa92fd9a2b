// MS ADPCM and IMA ADPCM blocks from arbitrary bytes: the first bytes make
// the format (tag, channels, block align, samples per block, coefficients),
// the rest is converted in steps of varying size into destinations of
// varying size. The converters stay inside both and report what they used.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/codec/codec.h"

static const size_t kFormatBytes = 18 + 4 + 7 * 4 + 4;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < kFormatBytes + 2 || size > 1 << 16) return 0;
    // The format with its extra bytes, in a block of exactly their size.
    std::vector<uint8_t> formatBytes(data, data + kFormatBytes);
    WaveFormat* format = reinterpret_cast<WaveFormat*>(formatBytes.data());
    format->formatTag = (data[0] & 1) ? OS_WAVE_FORMAT_IMA_ADPCM : OS_WAVE_FORMAT_ADPCM;
    format->channels = uint16_t(1 + (data[1] & 1));
    format->samplesPerSec = 8000;
    format->bitsPerSample = 4;
    if (format->extraSize > kFormatBytes - 18) format->extraSize = uint16_t(kFormatBytes - 18);
    // Half the time the MS ADPCM coefficients are the fixed ones, so that
    // the format is taken and the blocks are decoded.
    static const int16_t kFixed[14] = {256, 0, 512, -256, 0, 0, 192, 64, 240, 0, 460, -208, 392, -232};
    if (format->formatTag == OS_WAVE_FORMAT_ADPCM && (data[0] & 2)) {
        formatBytes[20] = 7;
        formatBytes[21] = 0;
        std::memcpy(formatBytes.data() + 22, kFixed, sizeof kFixed);
        format->extraSize = 4 + 7 * 4;
    }
    WaveFormat pcm = {};
    pcm.formatTag = OS_WAVE_FORMAT_PCM;
    if (OsAcmFormatSuggest(format, &pcm, sizeof pcm, OS_ACM_FORMATSUGGESTF_WFORMATTAG) != OS_ACM_OK) return 0;
    OsAcmStream* stream = nullptr;
    if (OsAcmStreamOpen(&stream, format, &pcm, OS_ACM_STREAMOPENF_NONREALTIME) != OS_ACM_OK) std::abort();
    const uint8_t* source = data + kFormatBytes;
    size_t length = size - kFormatBytes;
    size_t at = 0;
    int round = 0;
    while (at < length && round < 1000) {
        uint32_t step = 1 + uint32_t(source[at % length]) * 37 + uint32_t(round) * 11;
        uint32_t destSize = 1 + uint32_t(source[(at + 1) % length]) * 97;
        std::vector<uint8_t> piece(source + at, source + at + (length - at < step ? length - at : step));
        std::vector<uint8_t> dest(destSize);
        OsAcmStreamHeader header = {};
        header.source = piece.data();
        header.sourceLength = uint32_t(piece.size());
        header.dest = dest.data();
        header.destLength = destSize;
        OsAcmStreamPrepareHeader(stream, &header, 0);
        OsAcmStreamConvert(stream, &header, (round & 1) ? 0 : OS_ACM_STREAMCONVERTF_BLOCKALIGN);
        OsAcmStreamUnprepareHeader(stream, &header, 0);
        if (header.sourceLengthUsed > header.sourceLength || header.destLengthUsed > header.destLength) std::abort();
        // The size query covers what the stream made of the bytes it used.
        uint32_t estimate = 0;
        if (OsAcmStreamSize(stream, header.sourceLengthUsed, &estimate, OS_ACM_STREAMSIZEF_SOURCE) != OS_ACM_OK ||
            header.destLengthUsed > estimate)
            std::abort();
        at += header.sourceLengthUsed;
        round++;
    }
    OsAcmStreamClose(stream);
    return 0;
}
