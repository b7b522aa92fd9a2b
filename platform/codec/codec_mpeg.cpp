// MPEG audio to 16-bit PCM through libmpg123, the only file that calls it.
// The decoder is fed in pieces small enough that everything they decode to
// fits the destination, so no decoded sound waits inside the library when
// the last source byte has been taken.
#include <mpg123.h>

#include <cstdio>

#include "platform/codec/codec.h"
#include "platform/codec/codec_internal.h"

// The shortest frame there is (Layer III, MPEG-2, 8 kbit/s at 24 kHz) and
// the most samples one frame decodes to.
static const uint32_t kShortestFrame = 24;
static const uint32_t kLongestFrameSamples = 1152;
// Frames the decoder's index holds; it keeps every second, fourth, ...
// frame as a file grows, so a seek decodes at most 64 frames (1.7 s) of an
// hour of music for 32 KB.
static const long kIndexEntries = 4096;
static const uint32_t kRates[] = {8000, 11025, 12000, 16000, 22050, 24000, 32000, 44100, 48000};

static mpg123_handle* Decoder(const OsAcmStream* stream) { return static_cast<mpg123_handle*>(stream->decoder); }

static uint32_t FrameOutput(const OsAcmStream* stream) { return kLongestFrameSamples * uint32_t(stream->channels) * 2; }

static int MpegAccepts(const WaveFormat* source) {
    if (source->formatTag != OS_WAVE_FORMAT_MPEGLAYER3 || source->channels > 2) return 0;
    for (uint32_t rate : kRates)
        if (rate == source->samplesPerSec) return 1;
    return 0;
}

static int MpegOpen(OsAcmStream* stream, const WaveFormat* source) {
    mpg123_init();
    int error = MPG123_OK;
    mpg123_handle* decoder = mpg123_new(nullptr, &error);
    if (decoder == nullptr) return OS_ACM_NOMEM;
    int channels = source->channels == 1 ? MPG123_MONO : MPG123_STEREO;
    if (mpg123_param2(decoder, MPG123_ADD_FLAGS, MPG123_QUIET, 0.0) != MPG123_OK ||
        mpg123_param2(decoder, MPG123_INDEX_SIZE, kIndexEntries, 0.0) != MPG123_OK ||
        mpg123_format_none(decoder) != MPG123_OK ||
        mpg123_format(decoder, long(source->samplesPerSec), channels, MPG123_ENC_SIGNED_16) != MPG123_OK ||
        mpg123_open_feed(decoder) != MPG123_OK) {
        mpg123_delete(decoder);
        return OS_ACM_NOTPOSSIBLE;
    }
    stream->decoder = decoder;
    return OS_ACM_OK;
}

// Takes what the decoder has ready into dest. 0 while it may give more
// after more input, -1 once it cannot go on.
static int Drain(OsAcmStream* stream, uint8_t* dest, uint32_t destLength, uint32_t* made) {
    while (*made < destLength) {
        size_t done = 0;
        int result = mpg123_read(Decoder(stream), dest + *made, destLength - *made, &done);
        *made += uint32_t(done);
        if (result == MPG123_NEED_MORE) return 0;
        if (result == MPG123_NEW_FORMAT) continue;
        if (result != MPG123_OK) return -1;
        if (done == 0) return 0;
    }
    return 0;
}

static int MpegConvert(OsAcmStream* stream, const uint8_t* source, uint32_t sourceLength, uint8_t* dest,
                       uint32_t destLength, int, uint32_t* used, uint32_t* made) {
    uint32_t frameOutput = FrameOutput(stream);
    for (;;) {
        if (Drain(stream, dest, destLength, made) != 0) {
            // A decoder that gave up takes the rest of the source with it.
            *used = sourceLength;
            return OS_ACM_OK;
        }
        uint32_t room = destLength - *made;
        if (*used == sourceLength || room < 3 * frameOutput) return OS_ACM_OK;
        // One frame begun earlier may finish inside the piece, and the piece
        // may end inside another: two frames beside the whole ones.
        uint32_t piece = (room / frameOutput - 2) * kShortestFrame;
        if (piece > sourceLength - *used) piece = sourceLength - *used;
        if (mpg123_feed(Decoder(stream), source + *used, piece) != MPG123_OK) {
            *used = sourceLength;
            return OS_ACM_OK;
        }
        *used += piece;
    }
}

static uint64_t MpegOutputSize(const OsAcmStream* stream, uint32_t sourceBytes) {
    uint64_t frameOutput = FrameOutput(stream);
    uint64_t most = (uint64_t(sourceBytes) / kShortestFrame + 2) * frameOutput;
    if (stream->sourceBytesPerSec < 1000) return most;
    // The stated bit rate, with a quarter more for variable rates running
    // below it, and two frames for the ends.
    uint64_t samples = uint64_t(sourceBytes) * uint64_t(stream->sampleRate) / uint64_t(stream->sourceBytesPerSec);
    uint64_t estimate = samples * 5 / 4 * uint64_t(stream->channels) * 2 + 2 * frameOutput;
    return estimate < most ? estimate : most;
}

static void MpegClose(OsAcmStream* stream) {
    mpg123_delete(Decoder(stream));
    stream->decoder = nullptr;
}

// The library finds the frame in its index of the frames it has seen and
// decodes its way to the sample from a few frames before it, which fills
// the bit reservoir as decoding from the start would have.
static int MpegSeek(OsAcmStream* stream, uint64_t frame, uint64_t* sourceOffset, uint64_t* dropFrames) {
    off_t input = 0;
    off_t reached = mpg123_feedseek(Decoder(stream), off_t(frame), SEEK_SET, &input);
    if (reached < 0 || input < 0) return OS_ACM_NOTPOSSIBLE;
    *sourceOffset = uint64_t(input);
    *dropFrames = 0;
    return OS_ACM_OK;
}

const CodecKind g_MpegCodec = {MpegAccepts, MpegOpen, MpegConvert, MpegOutputSize, MpegClose, MpegSeek};
