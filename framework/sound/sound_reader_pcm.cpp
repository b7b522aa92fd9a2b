// Kind 0: RIFF WAVE holding 8- or 16-bit PCM, delivered as it stands.
#include "framework/diag/tracked_memory.h"
#include "framework/sound/sound_converter.h"

// A format a sound buffer plays as it is: whole samples of 8 or 16 bits
// that fill the block exactly. Other PCM goes through the ACM reader.
static int IsPlainPcm(const WaveFormat* format) {
    if (format->formatTag != OS_WAVE_FORMAT_PCM || format->channels == 0) return 0;
    if (format->samplesPerSec == 0) return 0;
    if (format->bitsPerSample != 8 && format->bitsPerSample != 16) return 0;
    return format->blockAlign == format->channels * format->bitsPerSample / 8;
}

static int OpenRiffPcm(SoundConverter* converter) {
    WaveFormat* format = nullptr;
    int chunkSize = 0;
    if (ReadRiffFormat(converter, &format, &chunkSize) != 0) return -1;
    MendShortPcmFormat(format, chunkSize);
    int plain = IsPlainPcm(format);
    WaveFormat output = *format;
    TrackedFree(format);
    if (!plain) return -1;
    output.extraSize = 0;
    // The buffer size follows the rate, not what the file says it is.
    output.avgBytesPerSec = output.samplesPerSec * output.blockAlign;
    if (FindRiffData(converter) != 0) return -1;
    converter->kind = SOUND_KIND_PCM;
    converter->outputFormat = output;
    return 0;
}

static int64_t EstimateRiffPcm(SoundConverter* converter) { return converter->dataSize; }

static int RefillRiffPcm(SoundConverter* converter) {
    int64_t done = SoundStreamTell(converter) - converter->dataOffset;
    int64_t left = converter->dataSize - done;
    if (left <= 0) return -1;
    int want = left < converter->bufferSize ? int(left) : converter->bufferSize;
    int got = SoundStreamRead(converter, converter->buffer, want);
    if (got <= 0) return -1;
    converter->validBytes = got;
    return 0;
}

static void CloseRiffPcm(SoundConverter*) {}

static int SeekRiffPcm(SoundConverter* converter, int64_t frame) {
    int64_t offset = frame * converter->outputFormat.blockAlign;
    if (offset > converter->dataSize) return -1;
    return SoundStreamSeek(converter, converter->dataOffset + offset, SEEK_FROM_START) == 0 ? 0 : -1;
}

const SoundReader g_RiffPcmReader = {OpenRiffPcm,   EstimateRiffPcm, EstimateRiffPcm,
                                     RefillRiffPcm, CloseRiffPcm,    SeekRiffPcm};
