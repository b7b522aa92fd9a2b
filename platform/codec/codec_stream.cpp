// The ACM-like stream calls over the table of converter kinds.
#include <cstdlib>
#include <cstring>

#include "platform/codec/codec.h"
#include "platform/codec/codec_internal.h"

// FindKind takes the first kind in this order whose accepts returns 1.
static const CodecKind* const kKinds[] = {&g_MsAdpcmCodec, &g_ImaAdpcmCodec, &g_G711Codec, &g_WidePcmCodec,
                                          &g_MpegCodec};

// The largest format a converter reads is the extensible one (18 + 22
// bytes); the metric leaves room beyond it.
static const uint32_t kMaxFormatSize = 50;

static const CodecKind* FindKind(const WaveFormat* source) {
    if (source == nullptr) return nullptr;
    // Refusing zero channels, rate and blockAlign here lets every kind divide by them, as
    // CodecBlockOutputSize does by blockAlign.
    if (source->channels == 0 || source->samplesPerSec == 0 || source->blockAlign == 0) return nullptr;
    for (const CodecKind* kind : kKinds)
        if (kind->accepts(source)) return kind;
    return nullptr;
}

int OsAcmFormatSuggest(const WaveFormat* source, WaveFormat* dest, int destSize, uint32_t flags) {
    if (dest == nullptr || destSize < 16) return OS_ACM_INVALPARAM;
    // With this flag dest is read as well as written: its tag must already be PCM.
    if ((flags & OS_ACM_FORMATSUGGESTF_WFORMATTAG) && dest->formatTag != OS_WAVE_FORMAT_PCM) return OS_ACM_NOTPOSSIBLE;
    if (FindKind(source) == nullptr) return OS_ACM_NOTPOSSIBLE;
    WaveFormat pcm = PcmWaveFormat(source->channels, int(source->samplesPerSec), 16);
    // No more than destSize bytes are written, so a dest smaller than the record gets only its
    // front.
    std::memcpy(dest, &pcm, destSize < int(sizeof pcm) ? size_t(destSize) : sizeof pcm);
    return OS_ACM_OK;
}

static int IsSuggestedFor(const WaveFormat* source, const WaveFormat* dest) {
    // Holds exactly for what OsAcmFormatSuggest gives; avgBytesPerSec is not compared.
    return dest != nullptr && dest->formatTag == OS_WAVE_FORMAT_PCM && dest->bitsPerSample == 16 &&
           dest->channels == source->channels && dest->samplesPerSec == source->samplesPerSec &&
           dest->blockAlign == source->channels * 2;
}

int OsAcmStreamOpen(OsAcmStream** stream, const WaveFormat* source, const WaveFormat* dest, uint32_t) {
    if (stream == nullptr) return OS_ACM_INVALPARAM;
    *stream = nullptr;
    const CodecKind* kind = FindKind(source);
    if (kind == nullptr || !IsSuggestedFor(source, dest)) return OS_ACM_NOTPOSSIBLE;
    // calloc leaves skipBytes 0 and decoder and decodeBlock null for kinds that do not set them.
    OsAcmStream* opened = static_cast<OsAcmStream*>(std::calloc(1, sizeof(OsAcmStream)));
    if (opened == nullptr) return OS_ACM_NOMEM;
    opened->kind = kind;
    opened->channels = source->channels;
    opened->blockAlign = source->blockAlign;
    opened->sampleRate = static_cast<int>(source->samplesPerSec);
    opened->sourceBytesPerSec = static_cast<int>(source->avgBytesPerSec);
    // The shared fields are filled first so the kind's functions can rely on them; when open fails
    // the stream is freed without calling close.
    int result = kind->open(opened, source);
    if (result != OS_ACM_OK) {
        std::free(opened);
        return result;
    }
    *stream = opened;
    return OS_ACM_OK;
}

int OsAcmStreamClose(OsAcmStream* stream) {
    if (stream == nullptr) return OS_ACM_INVALPARAM;
    // Only kinds that hold something of their own, such as the MPEG decoder, have a close.
    if (stream->kind->close != nullptr) stream->kind->close(stream);
    std::free(stream);
    return OS_ACM_OK;
}

int OsAcmStreamSize(OsAcmStream* stream, uint32_t sourceBytes, uint32_t* destBytes, uint32_t flags) {
    if (stream == nullptr || destBytes == nullptr || flags != OS_ACM_STREAMSIZEF_SOURCE) return OS_ACM_INVALPARAM;
    uint64_t size = stream->kind->outputSize(stream, sourceBytes);
    // A size the caller cannot hold in 32 bits is no size at all.
    if (size > 0x7FFFFFFF) return OS_ACM_NOMEM;
    *destBytes = static_cast<uint32_t>(size);
    return OS_ACM_OK;
}

int OsAcmStreamPrepareHeader(OsAcmStream* stream, OsAcmStreamHeader* header, uint32_t) {
    if (stream == nullptr || header == nullptr) return OS_ACM_INVALPARAM;
    if ((header->source == nullptr && header->sourceLength > 0) || (header->dest == nullptr && header->destLength > 0))
        return OS_ACM_INVALPARAM;
    // Assigning the status clears DONE left from an earlier conversion.
    header->status = OS_ACM_STREAMHEADER_PREPARED;
    return OS_ACM_OK;
}

// After a seek into the middle of a block, the block's output up to the
// frame sought is not given.
static void DropSkippedOutput(OsAcmStream* stream, OsAcmStreamHeader* header) {
    // The drop can span calls: with 300 bytes to skip and 200 made, all 200 go and 100 remain for
    // the next convert.
    uint32_t drop = header->destLengthUsed < stream->skipBytes ? header->destLengthUsed : stream->skipBytes;
    if (drop == 0) return;
    std::memmove(header->dest, header->dest + drop, header->destLengthUsed - drop);
    header->destLengthUsed -= drop;
    stream->skipBytes -= drop;
}

int OsAcmStreamConvert(OsAcmStream* stream, OsAcmStreamHeader* header, uint32_t flags) {
    if (stream == nullptr || header == nullptr) return OS_ACM_INVALPARAM;
    if (!(header->status & OS_ACM_STREAMHEADER_PREPARED)) return OS_ACM_UNPREPARED;
    // Kinds add to these counts, so they must start at zero on every call.
    header->sourceLengthUsed = 0;
    header->destLengthUsed = 0;
    int partial = (flags & OS_ACM_STREAMCONVERTF_BLOCKALIGN) ? 0 : 1;
    int result = stream->kind->convert(stream, header->source, header->sourceLength, header->dest, header->destLength,
                                       partial, &header->sourceLengthUsed, &header->destLengthUsed);
    // sourceLengthUsed still counts the bytes whose output is dropped here.
    DropSkippedOutput(stream, header);
    header->status |= OS_ACM_STREAMHEADER_DONE;
    return result;
}

int OsAcmStreamSeek(OsAcmStream* stream, uint64_t frame, uint64_t* sourceOffset) {
    if (stream == nullptr || sourceOffset == nullptr) return OS_ACM_INVALPARAM;
    uint64_t drop = 0;
    int result = stream->kind->seek(stream, frame, sourceOffset, &drop);
    if (result != OS_ACM_OK) return result;
    // Output is 16-bit, so an IMA mono seek to frame 200 gives offset 3 * 36 = 108 and 5 frames,
    // 10 bytes, to skip.
    uint64_t bytes = drop * uint64_t(stream->channels) * 2;
    if (bytes > 0xFFFFFFFFu) return OS_ACM_INVALPARAM;
    stream->skipBytes = uint32_t(bytes);
    return OS_ACM_OK;
}

int OsAcmStreamUnprepareHeader(OsAcmStream* stream, OsAcmStreamHeader* header, uint32_t) {
    if (stream == nullptr || header == nullptr) return OS_ACM_INVALPARAM;
    if (!(header->status & OS_ACM_STREAMHEADER_PREPARED)) return OS_ACM_UNPREPARED;
    // DONE stays set; only PREPARED is cleared.
    header->status &= ~uint32_t(OS_ACM_STREAMHEADER_PREPARED);
    return OS_ACM_OK;
}

int OsAcmMetrics(int metric, uint32_t* value) {
    if (value == nullptr || metric != OS_ACM_METRIC_MAX_SIZE_FORMAT) return OS_ACM_INVALPARAM;
    *value = kMaxFormatSize;
    return OS_ACM_OK;
}

int CodecConvertBlocks(OsAcmStream* stream, const uint8_t* source, uint32_t sourceLength, uint8_t* dest,
                       uint32_t destLength, int partialBlocks, uint32_t* used, uint32_t* made) {
    uint32_t blockAlign = uint32_t(stream->blockAlign);
    uint32_t blockOut = uint32_t(stream->samplesPerBlock) * uint32_t(stream->channels) * 2;
    // Each whole block counts samplesPerBlock; decodeBlock's return is only used for the trailing
    // part.
    while (sourceLength - *used >= blockAlign && destLength - *made >= blockOut) {
        stream->decodeBlock(stream, source + *used, int(blockAlign), dest + *made);
        *used += blockAlign;
        *made += blockOut;
    }
    uint32_t rest = sourceLength - *used;
    // The trailing part needs room for a whole block's output although it makes less; IMA mono
    // with 80 source bytes gives two blocks and then 8 bytes that decode to 9 samples, 278 bytes
    // in all.
    if (partialBlocks && rest >= uint32_t(stream->headerBytes) && rest < blockAlign && destLength - *made >= blockOut) {
        int samples = stream->decodeBlock(stream, source + *used, int(rest), dest + *made);
        *used += rest;
        *made += uint32_t(samples * stream->channels * 2);
    }
    return OS_ACM_OK;
}

int CodecBlockSeek(OsAcmStream* stream, uint64_t frame, uint64_t* sourceOffset, uint64_t* dropFrames) {
    uint64_t perBlock = uint64_t(stream->samplesPerBlock);
    // Refused here so the divisions below never divide by zero.
    if (perBlock == 0) return OS_ACM_NOTPOSSIBLE;
    *sourceOffset = frame / perBlock * uint64_t(stream->blockAlign);
    *dropFrames = frame % perBlock;
    return OS_ACM_OK;
}

uint64_t CodecBlockOutputSize(const OsAcmStream* stream, uint32_t sourceBytes) {
    // A trailing part of a block is counted as a whole block.
    uint64_t blocks = (uint64_t(sourceBytes) + uint64_t(stream->blockAlign) - 1) / uint64_t(stream->blockAlign);
    return blocks * uint64_t(stream->samplesPerBlock) * uint64_t(stream->channels) * 2;
}

int16_t CodecClampSample(int value) {
    if (value > 32767) return 32767;
    if (value < -32768) return -32768;
    return static_cast<int16_t>(value);
}

void CodecStoreSample(uint8_t* dest, int16_t sample) {
    uint16_t bits = static_cast<uint16_t>(sample);
    dest[0] = static_cast<uint8_t>(bits & 0xFF);
    dest[1] = static_cast<uint8_t>(bits >> 8);
}

int16_t CodecLoadSample(const uint8_t* source) {
    // Little-endian and signed: bytes 0x00, 0x80 load as -32768.
    return static_cast<int16_t>(static_cast<uint16_t>(source[0] | (source[1] << 8)));
}
