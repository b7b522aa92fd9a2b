// The converter over its four reader rows, tried in order.
#include <cstring>

#include "framework/diag/tracked_memory.h"
#include "framework/sound/sound_converter.h"

static const SoundReader* const kReaders[] = {&g_RiffPcmReader, &g_RiffAcmReader, &g_VorbisReader, &g_MpegReader};

// The row of an opened converter: kind 1 refills and closes alike for RIFF
// and MPEG sources.
static const SoundReader* ReaderOf(const SoundConverter* converter) {
    switch (converter->kind) {
    case SOUND_KIND_PCM: return &g_RiffPcmReader;
    case SOUND_KIND_ACM: return &g_RiffAcmReader;
    default: return &g_VorbisReader;
    }
}

// Conversion buffers never grow past this, whatever rate a file states.
static const int kLargestBuffer = 4 << 20;

// An ACM buffer holds at least what one step gives: a block that decodes to
// more than a second would otherwise never fit, and nothing would convert.
static int BufferSize(SoundConverter* converter) {
    int64_t size;
    if (converter->kind == SOUND_KIND_VORBIS) size = 4096;
    else if (converter->totalSamples >= 0) size = int64_t(converter->outputFormat.avgBytesPerSec) * 4 / 3;
    else size = converter->outputFormat.avgBytesPerSec;
    if (converter->kind == SOUND_KIND_ACM && size < AcmStepOutput(converter)) size = AcmStepOutput(converter);
    if (size < converter->outputFormat.blockAlign) size = converter->outputFormat.blockAlign;
    return size > kLargestBuffer ? kLargestBuffer : int(size);
}

// The formats a sound buffer takes: one or two channels at a rate between
// the device's limits. A reader whose output lies outside them leaves the
// stream to the next reader, so that such a file is refused rather than
// ending the program when its buffer cannot be made.
static const uint32_t kLowestRate = 100;
static const uint32_t kHighestRate = 200000;

static int IsPlayable(const WaveFormat* format) {
    return (format->channels == 1 || format->channels == 2) && format->samplesPerSec >= kLowestRate &&
           format->samplesPerSec <= kHighestRate;
}

int OpenSoundConverter(SoundConverter* converter, const StreamFunctionTable* functions, intptr_t stream) {
    std::memset(converter, 0, sizeof *converter);
    converter->stream = *functions;
    converter->streamHandle = stream;
    converter->totalSamples = -1;
    int found = 0;
    for (const SoundReader* reader : kReaders) {
        SoundStreamSeek(converter, 0, SEEK_FROM_START);
        if (reader->open(converter) != 0) continue;
        if (IsPlayable(&converter->outputFormat)) {
            found = 1;
            break;
        }
        reader->close(converter);
        converter->kind = 0;
        converter->totalSamples = -1;
    }
    if (!found) return -1;
    converter->bufferSize = BufferSize(converter);
    converter->buffer = static_cast<uint8_t*>(TrackedAlloc(converter->bufferSize, "", 0));
    if (converter->buffer == nullptr) {
        ReaderOf(converter)->close(converter);
        return -1;
    }
    converter->validBytes = 0;
    converter->bufferOffset = 0;
    converter->outputPosition = 0;
    converter->open = 1;
    return 0;
}

int64_t StatedSoundLength(SoundConverter* converter) { return ReaderOf(converter)->length(converter); }

int64_t EstimateConvertedSound(SoundConverter* converter) { return ReaderOf(converter)->estimate(converter); }

int ConvertWholeSound(SoundConverter* converter, WaveFormat* format, void** pcm, int* pcmSize) {
    int64_t estimate = EstimateConvertedSound(converter);
    if (estimate < 0 || estimate > 0x7FFFFFFF) return -1;
    // An allocation of 0 bytes still gives a block the caller can free.
    void* block = TrackedAlloc(estimate > 0 ? int(estimate) : 1, "", 0);
    if (block == nullptr) return -1;
    int size;
    if (converter->kind == SOUND_KIND_PCM) {
        SoundStreamSeek(converter, converter->dataOffset, SEEK_FROM_START);
        size = SoundStreamRead(converter, block, int(estimate));
    } else {
        size = ReadConvertedSound(converter, block, int(estimate));
    }
    *format = converter->outputFormat;
    *pcm = block;
    *pcmSize = size;
    return 0;
}

int ReadConvertedSound(SoundConverter* converter, void* dest, int count) {
    if (count <= 0 || converter->ended) return 0;
    uint8_t* out = static_cast<uint8_t*>(dest);
    int delivered = 0;
    while (count > 0) {
        if (converter->validBytes == 0) {
            converter->bufferOffset = 0;
            if (ReaderOf(converter)->refill(converter) != 0) {
                converter->ended = 1;
                return delivered;
            }
            continue;
        }
        int n = count < converter->validBytes ? count : converter->validBytes;
        std::memcpy(out + delivered, converter->buffer + converter->bufferOffset, size_t(n));
        converter->bufferOffset += n;
        converter->outputPosition += n;
        converter->validBytes -= n;
        delivered += n;
        count -= n;
    }
    return delivered;
}

int SeekConvertedSound(SoundConverter* converter, int64_t frame) {
    if (!converter->open || frame < 0) return -1;
    if (ReaderOf(converter)->seek(converter, frame) != 0) return -1;
    converter->validBytes = 0;
    converter->bufferOffset = 0;
    converter->ended = 0;
    converter->outputPosition = int(frame * converter->outputFormat.blockAlign);
    return 0;
}

int CloseSoundConverter(SoundConverter* converter) {
    if (!converter->open) return -1;
    TrackedFree(converter->buffer);
    converter->buffer = nullptr;
    ReaderOf(converter)->close(converter);
    converter->open = 0;
    return 0;
}

int SoundStreamRead(SoundConverter* converter, void* buffer, int bytes) {
    if (bytes <= 0) return 0;
    return int(converter->stream.read(buffer, 1, size_t(bytes), converter->streamHandle));
}

int SoundStreamSeek(SoundConverter* converter, int64_t offset, int origin) {
    return converter->stream.seek(converter->streamHandle, offset, origin);
}

int64_t SoundStreamTell(SoundConverter* converter) { return converter->stream.tell(converter->streamHandle); }

int64_t SoundStreamSize(SoundConverter* converter) {
    int64_t here = SoundStreamTell(converter);
    SoundStreamSeek(converter, 0, SEEK_FROM_END);
    int64_t size = SoundStreamTell(converter);
    SoundStreamSeek(converter, here, SEEK_FROM_START);
    return size;
}
