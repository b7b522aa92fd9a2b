// Kind 1 from MPEG audio: skips the ID3v2 tags and an ID3v1 tail, finds
// the first frame its followers confirm, scans the frames for the total
// sample count and hands the frames to the ACM-like
// layer as one MPEG Layer-3 source.
#include <cstring>

#include "framework/diag/tracked_memory.h"
#include "framework/sound/mpeg_side_info.h"
#include "framework/sound/sound_converter.h"

static const int kTagHeaderSize = 10;
static const int kTailSize = 128;
static const int kCodecDelay = 700;

// Bit rates in kbit/s by version and layer for indexes 1 to 14.
static const int kBitrates[2][3][14] = {
    {{32, 64, 96, 128, 160, 192, 224, 256, 288, 320, 352, 384, 416, 448},
     {32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384},
     {32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320}},
    {{32, 48, 56, 64, 80, 96, 112, 128, 144, 160, 176, 192, 224, 256},
     {8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160},
     {8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160}},
};
static const int kSampleRates[3][3] = {{44100, 48000, 32000}, {22050, 24000, 16000}, {11025, 12000, 8000}};

// A frame sync: eleven set bits. MPEG-2.5 (the rates below 16 kHz) clears
// the twelfth, MPEG-1 and MPEG-2 set it.
static int IsFrameSync(uint8_t first, uint8_t second) { return first == 0xFF && (second & 0xE0) == 0xE0; }

int ParseMpegFrameHeader(const uint8_t bytes[4], MpegFrameHeader* header) {
    if (!IsFrameSync(bytes[0], bytes[1])) return -1;
    int versionBits = (bytes[1] >> 3) & 3;
    int layerBits = (bytes[1] >> 1) & 3;
    int bitrateIndex = bytes[2] >> 4;
    int rateIndex = (bytes[2] >> 2) & 3;
    if (versionBits == 1 || layerBits == 0 || bitrateIndex == 0 || bitrateIndex == 15 || rateIndex == 3) return -1;
    header->version = versionBits == 3 ? 1 : versionBits == 2 ? 2 : 3;
    header->layer = 4 - layerBits;
    // MPEG-2.5 has the bit rates of MPEG-2.
    header->bitrate = kBitrates[header->version == 1 ? 0 : 1][header->layer - 1][bitrateIndex - 1];
    header->sampleRate = kSampleRates[header->version - 1][rateIndex];
    header->padding = (bytes[2] >> 1) & 1;
    header->channels = (bytes[3] >> 6) == 3 ? 1 : 2;
    header->crc = (bytes[1] & 1) == 0;
    int bits = header->bitrate * 1000;
    switch (header->layer) {
    case 1:
        header->samples = 384;
        header->length = (12 * bits / header->sampleRate + header->padding) * 4;
        break;
    case 2:
        header->samples = 1152;
        header->length = 144 * bits / header->sampleRate + header->padding;
        break;
    default:
        header->samples = header->version == 1 ? 1152 : 576;
        header->length = (header->version == 1 ? 144 : 72) * bits / header->sampleRate + header->padding;
        break;
    }
    return 0;
}

// Where the audio starts: after every ID3v2 tag (and its footer) in a row
// at the start of the file, else at 0. Each tag moves on by ten bytes at
// least, so a chain of tags ends.
static int64_t AudioStart(SoundConverter* converter) {
    int64_t start = 0;
    for (;;) {
        uint8_t tag[kTagHeaderSize];
        SoundStreamSeek(converter, start, SEEK_FROM_START);
        if (SoundStreamRead(converter, tag, kTagHeaderSize) != kTagHeaderSize || std::memcmp(tag, "ID3", 3) != 0)
            return start;
        int64_t size = int64_t(tag[6] & 0x7F) << 21 | int64_t(tag[7] & 0x7F) << 14 | int64_t(tag[8] & 0x7F) << 7 |
                       int64_t(tag[9] & 0x7F);
        start += size + kTagHeaderSize;
        if (tag[3] == 4 && (tag[5] & 0x10)) start += kTagHeaderSize;
    }
}

// The end of the audio: before an ID3v1 tail when there is one.
static int64_t AudioEnd(SoundConverter* converter, int64_t fileSize) {
    if (fileSize <= kTailSize) return fileSize;
    uint8_t tag[3];
    SoundStreamSeek(converter, fileSize - kTailSize, SEEK_FROM_START);
    if (SoundStreamRead(converter, tag, 3) == 3 && std::memcmp(tag, "TAG", 3) == 0) return fileSize - kTailSize;
    return fileSize;
}

// The frame scan reads the file through a buffer of its own: one stream
// read for many frame headers, so that opening an hour of MP3 is quick.
struct FrameScan {
    SoundConverter* converter;
    int64_t start;  // the file offset of bytes[0]
    int fill;       // bytes held
    int at;         // the next byte's index
    uint8_t bytes[16384];
};

static void ScanSeek(FrameScan* scan, int64_t offset) {
    if (offset >= scan->start && offset <= scan->start + scan->fill) {
        scan->at = int(offset - scan->start);
        return;
    }
    SoundStreamSeek(scan->converter, offset, SEEK_FROM_START);
    scan->start = offset;
    scan->fill = 0;
    scan->at = 0;
}

static int64_t ScanTell(const FrameScan* scan) { return scan->start + scan->at; }

static int ScanByte(FrameScan* scan, uint8_t* byte) {
    if (scan->at == scan->fill) {
        scan->start += scan->fill;
        scan->at = 0;
        scan->fill = SoundStreamRead(scan->converter, scan->bytes, int(sizeof scan->bytes));
        if (scan->fill <= 0) {
            scan->fill = 0;
            return 0;
        }
    }
    *byte = scan->bytes[scan->at++];
    return 1;
}

// Reads on to the next frame sync and its header. 1 with the header, the
// frame's first byte and whether its side information holds together (a
// frame cut short by the end of the stream counts as whole), 0 at the end
// of the stream, -1 for a header that does not parse.
static int NextFrame(FrameScan* scan, MpegFrameHeader* header, int64_t* start, int* holds) {
    uint8_t bytes[4];
    if (!ScanByte(scan, &bytes[0])) return 0;
    for (;;) {
        if (bytes[0] != 0xFF) {
            if (!ScanByte(scan, &bytes[0])) return 0;
            continue;
        }
        if (!ScanByte(scan, &bytes[1])) return 0;
        if (IsFrameSync(bytes[0], bytes[1])) break;
        bytes[0] = bytes[1];
    }
    *start = ScanTell(scan) - 2;
    if (!ScanByte(scan, &bytes[2]) || !ScanByte(scan, &bytes[3])) return 0;
    if (ParseMpegFrameHeader(bytes, header) != 0 || header->length == 0) return -1;
    uint8_t sideInfo[MPEG_SIDE_INFO_MOST_BYTES];
    *holds = 1;
    for (int i = 0; i < MpegSideInfoBytes(header); ++i)
        if (!ScanByte(scan, &sideInfo[i])) return 1;
    *holds = MpegSideInfoHolds(header, sideInfo);
    return 1;
}

// A frame of the same stream as the first: what the decoder would take as
// the next frame rather than as stray bytes.
static int SameStream(const MpegFrameHeader* a, const MpegFrameHeader* b) {
    return a->version == b->version && a->layer == b->layer && a->sampleRate == b->sampleRate &&
           a->channels == b->channels;
}

// Frames after a first one that must follow on from it, each beginning
// where the one before ends, with the same version, layer, rate and
// channels, before the first one is believed: a sync in junk or in a tag
// the file does not declare is seldom followed by its frames.
static const int kAgreeingFrames = 3;

// 1 when the frames after the frame at start follow on from it, or the
// audio ends before kAgreeingFrames of them.
static int FollowedByItsStream(FrameScan* scan, int64_t start, const MpegFrameHeader* first, int64_t audioEnd) {
    int64_t at = start + first->length;
    for (int checked = 0; checked < kAgreeingFrames; ++checked) {
        if (at >= audioEnd) return 1;
        ScanSeek(scan, at);
        uint8_t bytes[4];
        for (uint8_t& byte : bytes)
            if (!ScanByte(scan, &byte)) return 1;
        MpegFrameHeader next;
        if (ParseMpegFrameHeader(bytes, &next) != 0 || next.length == 0 || !SameStream(first, &next)) return 0;
        at += next.length;
    }
    return 1;
}

// Scans the frames from audioStart: the first frame's offset,
// the end of the audio data and the samples of all frames. Bytes before
// the first frame that its followers confirm are passed over; so is, after
// it, a sync that is no frame of the stream (inside a tag or other bytes
// between frames), as the decoder passes over it.
static int ScanFrames(SoundConverter* converter, int64_t audioStart, int64_t audioEnd, int64_t* dataEnd) {
    FrameScan* scan = static_cast<FrameScan*>(TrackedAlloc(int(sizeof(FrameScan)), "", 0));
    if (scan == nullptr) return -1;
    scan->converter = converter;
    scan->start = -1;
    scan->fill = 0;
    ScanSeek(scan, audioStart);
    MpegFrameHeader first = {};
    MpegFrameHeader header;
    int64_t start = 0, previousStart = -1;
    int64_t samples = 0;
    int found = 0, holds = 1, previousSamples = 0;
    for (;;) {
        int result = NextFrame(scan, &header, &start, &holds);
        // A frame sync inside the ID3v1 tail is no frame.
        if (result == 0 || start >= audioEnd) break;
        if (result < 0 || (found && !SameStream(&first, &header)) ||
            (!found && (!holds || !FollowedByItsStream(scan, start, &header, audioEnd)))) {
            ScanSeek(scan, start + 1);
            continue;
        }
        // A frame of the stream damaged past its header: the damage may
        // begin in the frame before it, so the sound ends before that one,
        // and the end counts as damage.
        if (!holds) {
            *dataEnd = previousStart;
            samples -= previousSamples;
            converter->cutAtDamage = 1;
            break;
        }
        previousStart = start;
        previousSamples = header.samples;
        if (!found) {
            converter->dataOffset = int(start);
            first = header;
        }
        found = 1;
        samples += header.samples;
        int64_t end = start + header.length;
        *dataEnd = end;
        if (end >= audioEnd) {
            *dataEnd = audioEnd;
            break;
        }
        ScanSeek(scan, end);
    }
    TrackedFree(scan);
    if (!found || samples > 0x7FFFFFFF) return -1;
    converter->totalSamples = int(samples);
    return 0;
}

// The MPEG Layer-3 source format of the first frame, as large as the
// largest format the layer takes.
static WaveFormat* BuildSourceFormat(const MpegFrameHeader* header) {
    uint32_t size = 0;
    if (OsAcmMetrics(OS_ACM_METRIC_MAX_SIZE_FORMAT, &size) != OS_ACM_OK ||
        size < sizeof(WaveFormat) + sizeof(OsMpegLayer3Extra))
        return nullptr;
    WaveFormat* format = static_cast<WaveFormat*>(TrackedAllocZeroed(int(size), "", 0));
    if (format == nullptr) return nullptr;
    format->formatTag = OS_WAVE_FORMAT_MPEGLAYER3;
    format->channels = uint16_t(header->channels);
    format->samplesPerSec = uint32_t(header->sampleRate);
    format->avgBytesPerSec = uint32_t(header->bitrate * 1000 / 8);
    format->blockAlign = 1;
    format->bitsPerSample = 0;
    format->extraSize = sizeof(OsMpegLayer3Extra);
    OsMpegLayer3Extra extra = {};
    extra.id = 1;
    extra.flags = uint32_t(header->padding);
    extra.blockSize = uint16_t(header->length);
    extra.framesPerBlock = 1;
    extra.codecDelay = kCodecDelay;
    std::memcpy(format + 1, &extra, sizeof extra);
    return format;
}

// A RIFF or Ogg file the readers before refused is damaged or not playable:
// its bytes would pass the frame scan here and play as noise.
static int IsOtherContainer(SoundConverter* converter) {
    uint8_t id[4];
    int read = SoundStreamRead(converter, id, 4);
    SoundStreamSeek(converter, 0, SEEK_FROM_START);
    return read == 4 && (std::memcmp(id, "RIFF", 4) == 0 || std::memcmp(id, "OggS", 4) == 0);
}

static int OpenMpeg(SoundConverter* converter) {
    if (IsOtherContainer(converter)) return -1;
    SoundStreamSeek(converter, 0, SEEK_FROM_END);
    int64_t fileSize = SoundStreamTell(converter);
    SoundStreamSeek(converter, 0, SEEK_FROM_START);
    int64_t audioStart = AudioStart(converter);
    int64_t audioEnd = AudioEnd(converter, fileSize);
    if (audioStart >= audioEnd || fileSize > 0x7FFFFFFF) return -1;
    int64_t dataEnd = 0;
    if (ScanFrames(converter, audioStart, audioEnd, &dataEnd) != 0) return -1;
    uint8_t bytes[4];
    MpegFrameHeader first;
    SoundStreamSeek(converter, converter->dataOffset, SEEK_FROM_START);
    if (SoundStreamRead(converter, bytes, 4) != 4 || ParseMpegFrameHeader(bytes, &first) != 0) return -1;
    converter->sourceFormat = BuildSourceFormat(&first);
    if (converter->sourceFormat == nullptr) return -1;
    converter->dataSize = int(dataEnd - converter->dataOffset);
    return OpenAcmConversion(converter);
}

const SoundReader g_MpegReader = {OpenMpeg, EstimateAcm, AcmLength, RefillAcm, CloseAcm, SeekAcm};
