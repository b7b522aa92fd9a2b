// Kind 1 from RIFF WAVE: any format the ACM-like layer turns into PCM, and
// the ACM conversion that kind 1 shares with MPEG audio.
#include <cstring>

#include "framework/diag/tracked_memory.h"
#include "framework/sound/sound_converter.h"

// Source bytes per conversion step; a block larger than this is one step.
static const int kStepBytes = 2048;

static void ReleaseSource(SoundConverter* converter) {
    for (OsAcmStream*& stream : converter->acmStreams) {
        if (stream != nullptr) OsAcmStreamClose(stream);
        stream = nullptr;
    }
    TrackedFree(converter->sourceFormat);
    converter->sourceFormat = nullptr;
    TrackedFree(converter->sourceBlock);
    converter->sourceBlock = nullptr;
}

static int AcmStep(const SoundConverter* converter) {
    return converter->sourceFormat->blockAlign > kStepBytes ? converter->sourceFormat->blockAlign : kStepBytes;
}

// The source is read through a window of two steps, so that an hour of
// music takes no more memory than a second of it.
static int WindowSize(const SoundConverter* converter) { return 2 * AcmStep(converter); }

// Starts the conversion at the first source byte with fresh codec streams.
// 0, or -1 with the source format and window released.
static int StartAcmStreams(SoundConverter* converter) {
    converter->sourcePosition = 0;
    converter->windowStart = 0;
    converter->windowFill = 0;
    for (OsAcmStream*& stream : converter->acmStreams) {
        if (stream != nullptr) OsAcmStreamClose(stream);
        stream = nullptr;
        if (OsAcmStreamOpen(&stream, converter->sourceFormat, &converter->outputFormat,
                            OS_ACM_STREAMOPENF_NONREALTIME) != OS_ACM_OK) {
            ReleaseSource(converter);
            return -1;
        }
    }
    return 0;
}

int OpenAcmConversion(SoundConverter* converter) {
    std::memset(&converter->outputFormat, 0, sizeof converter->outputFormat);
    converter->outputFormat.formatTag = OS_WAVE_FORMAT_PCM;
    if (OsAcmFormatSuggest(converter->sourceFormat, &converter->outputFormat, int(sizeof converter->outputFormat),
                           OS_ACM_FORMATSUGGESTF_WFORMATTAG) != OS_ACM_OK) {
        ReleaseSource(converter);
        return -1;
    }
    converter->sourceBlock = static_cast<uint8_t*>(TrackedAlloc(WindowSize(converter), "", 0));
    if (converter->sourceBlock == nullptr) {
        ReleaseSource(converter);
        return -1;
    }
    converter->sourceSize = converter->dataSize > 0 ? converter->dataSize : 0;
    if (StartAcmStreams(converter) != 0) return -1;
    converter->kind = SOUND_KIND_ACM;
    return 0;
}

// Makes the window hold the `want` source bytes from the conversion's
// position, reading on from the stream; gives how many it holds, fewer only
// where the stream ends (the source then ends there too).
static int FillWindow(SoundConverter* converter, int want) {
    int offset = converter->sourcePosition - converter->windowStart;
    int held = converter->windowFill - offset;
    if (held >= want) return want;
    std::memmove(converter->sourceBlock, converter->sourceBlock + offset, size_t(held));
    converter->windowStart = converter->sourcePosition;
    converter->windowFill = held;
    int readFrom = converter->windowStart + held;
    int room = WindowSize(converter) - held;
    if (room > converter->sourceSize - readFrom) room = converter->sourceSize - readFrom;
    int got = 0;
    if (room > 0 && SoundStreamSeek(converter, int64_t(converter->dataOffset) + readFrom, SEEK_FROM_START) == 0)
        got = SoundStreamRead(converter, converter->sourceBlock + held, room);
    if (got < 0) got = 0;
    converter->windowFill += got;
    if (got < room) converter->sourceSize = readFrom + got;
    return converter->windowFill < want ? converter->windowFill : want;
}

static int OpenRiffAcm(SoundConverter* converter) {
    int chunkSize = 0;
    if (ReadRiffFormat(converter, &converter->sourceFormat, &chunkSize) != 0) return -1;
    MendShortPcmFormat(converter->sourceFormat, chunkSize);
    if (FindRiffData(converter) != 0) {
        ReleaseSource(converter);
        return -1;
    }
    converter->totalSamples = -1;
    return OpenAcmConversion(converter);
}

// MPEG audio counts its frames. A RIFF source of blocks that decode on
// their own states its length in its data size: its whole blocks decode to
// this much at least. MPEG audio inside RIFF states nothing.
int64_t AcmLength(SoundConverter* converter) {
    if (converter->totalSamples >= 0) return int64_t(converter->totalSamples) * converter->outputFormat.blockAlign;
    if (converter->sourceFormat->formatTag == OS_WAVE_FORMAT_MPEGLAYER3) return -1;
    uint32_t perBlock = 0;
    if (OsAcmStreamSize(converter->acmStreams[0], converter->sourceFormat->blockAlign, &perBlock,
                        OS_ACM_STREAMSIZEF_SOURCE) != OS_ACM_OK)
        return -1;
    return int64_t(converter->sourceSize / converter->sourceFormat->blockAlign) * perBlock;
}

int64_t EstimateAcm(SoundConverter* converter) {
    if (converter->totalSamples >= 0) return AcmLength(converter);
    uint32_t size = 0;
    if (OsAcmStreamSize(converter->acmStreams[0], uint32_t(converter->sourceSize), &size, OS_ACM_STREAMSIZEF_SOURCE) !=
        OS_ACM_OK)
        return -1;
    return size;
}

int64_t AcmStepOutput(SoundConverter* converter) {
    uint32_t size = 0;
    if (OsAcmStreamSize(converter->acmStreams[0], uint32_t(AcmStep(converter)), &size, OS_ACM_STREAMSIZEF_SOURCE) !=
        OS_ACM_OK)
        return 0;
    return size;
}

// A step may take source without giving sound yet (an MPEG info frame, a
// tag or other bytes between frames, a frame that ends in the next step):
// the conversion goes on until a step gives sound, and ends only at the end
// of the source or when a step takes nothing.
int RefillAcm(SoundConverter* converter) {
    while (converter->sourcePosition < converter->sourceSize) {
        int left = converter->sourceSize - converter->sourcePosition;
        int step = FillWindow(converter, left < AcmStep(converter) ? left : AcmStep(converter));
        if (step == 0) break;
        OsAcmStreamHeader header = {};
        header.source = converter->sourceBlock + (converter->sourcePosition - converter->windowStart);
        header.sourceLength = uint32_t(step);
        header.dest = converter->buffer;
        header.destLength = uint32_t(converter->bufferSize);
        if (OsAcmStreamPrepareHeader(converter->acmStreams[0], &header, 0) != OS_ACM_OK) {
            converter->damaged = 1;
            return -1;
        }
        // The step that reaches the end of the data converts the short block
        // the data may end in too, as the common decoders do.
        int last = converter->sourcePosition + step >= converter->sourceSize;
        OsAcmStreamConvert(converter->acmStreams[0], &header, last ? 0 : OS_ACM_STREAMCONVERTF_BLOCKALIGN);
        OsAcmStreamUnprepareHeader(converter->acmStreams[0], &header, 0);
        converter->sourcePosition += int(header.sourceLengthUsed);
        converter->validBytes = int(header.destLengthUsed);
        if (converter->validBytes > 0) return 0;
        if (header.sourceLengthUsed == 0) break;
    }
    converter->sourcePosition = converter->sourceSize;
    if (converter->cutAtDamage) converter->damaged = 1;
    return -1;
}

void CloseAcm(SoundConverter* converter) { ReleaseSource(converter); }

// The codec says which source byte to go on from; the window starts over
// there.
int SeekAcm(SoundConverter* converter, int64_t frame) {
    uint64_t offset = 0;
    if (OsAcmStreamSeek(converter->acmStreams[0], uint64_t(frame), &offset) != OS_ACM_OK) return -1;
    if (offset > uint64_t(converter->sourceSize)) return -1;
    converter->sourcePosition = int(offset);
    converter->windowStart = int(offset);
    converter->windowFill = 0;
    converter->damaged = 0;
    return 0;
}

const SoundReader g_RiffAcmReader = {OpenRiffAcm, EstimateAcm, AcmLength, RefillAcm, CloseAcm, SeekAcm};
