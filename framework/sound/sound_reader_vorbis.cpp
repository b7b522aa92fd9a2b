// Kind 2: Ogg Vorbis through vorbisfile, reading the converter's stream.
#define OV_EXCLUDE_STATIC_CALLBACKS
#include <vorbis/vorbisfile.h>

#include <cstring>

#include "framework/diag/tracked_memory.h"
#include "framework/sound/sound_converter.h"

static OggVorbis_File* VorbisFile(SoundConverter* converter) {
    return static_cast<OggVorbis_File*>(converter->vorbis);
}

static size_t VorbisRead(void* buffer, size_t size, size_t count, void* source) {
    SoundConverter* converter = static_cast<SoundConverter*>(source);
    return converter->stream.read(buffer, size, count, converter->streamHandle);
}

static int VorbisSeek(void* source, ogg_int64_t offset, int origin) {
    SoundConverter* converter = static_cast<SoundConverter*>(source);
    return converter->stream.seek(converter->streamHandle, offset, origin);
}

// The stream belongs to the caller of the converter.
static int VorbisClose(void*) { return 0; }

static long VorbisTell(void* source) {
    SoundConverter* converter = static_cast<SoundConverter*>(source);
    return long(converter->stream.tell(converter->streamHandle));
}

static void ReleaseVorbis(SoundConverter* converter) {
    if (converter->vorbis == nullptr) return;
    if (converter->vorbisOpen) ov_clear(VorbisFile(converter));
    converter->vorbisOpen = 0;
    TrackedFree(converter->vorbis);
    converter->vorbis = nullptr;
}

// The last page of a whole Ogg stream ends the file and carries the
// end-of-stream flag. A stream cut off or garbled towards its end has no
// such page: vorbisfile then simply ends early, so the reader says so.
enum {
    PAGE_HEADER_BYTES = 27,
    PAGE_FLAGS_AT = 5,
    PAGE_SEGMENTS_AT = 26,
    PAGE_END_OF_STREAM = 0x04,
    LARGEST_PAGE = PAGE_HEADER_BYTES + 255 + 255 * 255,
};

static int PageEndsStream(const uint8_t* page, int64_t held) {
    if (held < PAGE_HEADER_BYTES || std::memcmp(page, "OggS", 4) != 0) return 0;
    int segments = page[PAGE_SEGMENTS_AT];
    if (held < PAGE_HEADER_BYTES + segments) return 0;
    int64_t length = PAGE_HEADER_BYTES + segments;
    for (int i = 0; i < segments; ++i) length += page[PAGE_HEADER_BYTES + i];
    return length == held && (page[PAGE_FLAGS_AT] & PAGE_END_OF_STREAM);
}

static int EndsWithItsLastPage(SoundConverter* converter) {
    int64_t here = SoundStreamTell(converter), size = SoundStreamSize(converter);
    int64_t tail = size < int64_t(LARGEST_PAGE) ? size : int64_t(LARGEST_PAGE);
    uint8_t* bytes = static_cast<uint8_t*>(TrackedAlloc(int(tail > 0 ? tail : 1), "", 0));
    int whole = 0;
    if (bytes != nullptr && SoundStreamSeek(converter, size - tail, SEEK_FROM_START) == 0 &&
        SoundStreamRead(converter, bytes, int(tail)) == int(tail)) {
        for (int64_t at = tail - PAGE_HEADER_BYTES; at >= 0 && !whole; --at)
            whole = PageEndsStream(bytes + at, tail - at);
    }
    TrackedFree(bytes);
    SoundStreamSeek(converter, here, SEEK_FROM_START);
    return whole;
}

static int OpenVorbis(SoundConverter* converter) {
    converter->vorbis = TrackedAllocZeroed(int(sizeof(OggVorbis_File)), "", 0);
    if (converter->vorbis == nullptr) return -1;
    ov_callbacks callbacks = {VorbisRead, VorbisSeek, VorbisClose, VorbisTell};
    if (ov_open_callbacks(converter, VorbisFile(converter), nullptr, 0, callbacks) != 0) {
        // A failed open has cleared the decoder state already.
        ReleaseVorbis(converter);
        return -1;
    }
    converter->vorbisOpen = 1;
    vorbis_info* info = ov_info(VorbisFile(converter), -1);
    if (info == nullptr || info->channels < 1 || info->channels > 255 || info->rate < 1 || info->rate > 768000) {
        ReleaseVorbis(converter);
        return -1;
    }
    converter->outputFormat = PcmWaveFormat(info->channels, int(info->rate), 16);
    converter->bytesPerSample = 2;
    converter->dataSize = 0;
    ogg_int64_t total = ov_pcm_total(VorbisFile(converter), -1);
    if (total > 0 && total * info->channels * 2 <= 0x7FFFFFFF) converter->dataSize = int(total * info->channels * 2);
    converter->kind = SOUND_KIND_VORBIS;
    converter->cutAtDamage = !EndsWithItsLastPage(converter);
    return 0;
}

// The stated length and a second more, so that the decoder never runs out
// of room; no more than the stream's bytes can hold (one byte of a packet
// gives at most 4096 samples), so a forged length takes no memory.
static int64_t EstimateVorbis(SoundConverter* converter) {
    int64_t total = ov_pcm_total(VorbisFile(converter), -1);
    if (total < 0) total = 0;
    int64_t most = SoundStreamSize(converter) * 4096;
    if (total > most) total = most;
    return int64_t(converter->outputFormat.channels) * (total + 44100) * 2;
}

static int64_t VorbisLength(SoundConverter* converter) {
    int64_t total = ov_pcm_total(VorbisFile(converter), -1);
    return total < 0 ? -1 : total * converter->outputFormat.channels * 2;
}

static int RefillVorbis(SoundConverter* converter) {
    for (;;) {
        int section = 0;
        long got = ov_read(VorbisFile(converter), reinterpret_cast<char*>(converter->buffer), converter->bufferSize, 0,
                           converter->bytesPerSample, 1, &section);
        // A hole in the stream is passed over; any other error ends it.
        // Both are damage, which a stream played as it decodes reports.
        if (got == OV_HOLE) {
            converter->damaged = 1;
            continue;
        }
        if (got < 0 || (got == 0 && converter->cutAtDamage)) converter->damaged = 1;
        if (got <= 0) return -1;
        // A chained stream that changes its channels or rate would garble the
        // sound that follows.
        vorbis_info* info = ov_info(VorbisFile(converter), section);
        if (info == nullptr || info->channels != converter->outputFormat.channels ||
            info->rate != long(converter->outputFormat.samplesPerSec)) {
            converter->damaged = 1;
            return -1;
        }
        converter->validBytes = int(got);
        return 0;
    }
}

static void CloseVorbis(SoundConverter* converter) { ReleaseVorbis(converter); }

// Exact to the sample: vorbisfile decodes from the page before the frame.
static int SeekVorbis(SoundConverter* converter, int64_t frame) {
    return ov_pcm_seek(VorbisFile(converter), frame) == 0 ? 0 : -1;
}

const SoundReader g_VorbisReader = {OpenVorbis, EstimateVorbis, VorbisLength, RefillVorbis, CloseVorbis, SeekVorbis};
