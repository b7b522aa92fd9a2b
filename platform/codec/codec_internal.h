// The converters behind the ACM-like streams. Each kind is one row: whether it
// takes a source format, how it starts, how it converts a piece of the
// source, how large its output can grow and how it ends. Not for the
// framework: it includes codec.h only.
#pragma once

#include <cstdint>

#include "platform/codec/codec_formats.h"

struct OsAcmStream;
// Decodes one block (a whole one, or the trailing part of one that still
// holds its headers) into dest; gives the samples per channel made.
typedef int (*CodecBlockDecoder)(const OsAcmStream* stream, const uint8_t* block, int bytes, uint8_t* dest);

// How the bytes of a wide PCM source are laid out.
enum CodecSampleKind { CODEC_SAMPLE_INTEGER = 0, CODEC_SAMPLE_FLOAT = 1 };

struct OsAcmStream {
    const struct CodecKind* kind;
    int channels;
    int blockAlign;        // source bytes of one block (a frame of samples for PCM)
    int samplesPerBlock;   // per channel
    CodecBlockDecoder decodeBlock;  // ADPCM: one block
    int headerBytes;       // ADPCM: the headers at the start of a block
    int sampleBytes;       // wide PCM: bytes of one source sample
    int sampleKind;        // wide PCM: CodecSampleKind
    int formatTag;         // A-law or mu-law
    int coefficientCount;  // MS ADPCM
    int16_t coefficients[256][2];
    int sampleRate;
    int sourceBytesPerSec;
    void* decoder;         // MPEG: the library's decoder
    uint32_t skipBytes;    // output still to drop after a seek into a block
};

struct CodecKind {
    // 1 when the kind converts this source to 16-bit PCM.
    int (*accepts)(const WaveFormat* source);
    // Fills the stream's fields; OS_ACM_OK or an OS_ACM_ error.
    int (*open)(OsAcmStream* stream, const WaveFormat* source);
    // Converts from source into dest while both hold enough; whole blocks
    // only unless partialBlocks is set. Reports the bytes used and made.
    int (*convert)(OsAcmStream* stream, const uint8_t* source, uint32_t sourceLength, uint8_t* dest,
                   uint32_t destLength, int partialBlocks, uint32_t* used, uint32_t* made);
    // The most destination bytes sourceBytes can produce.
    uint64_t (*outputSize)(const OsAcmStream* stream, uint32_t sourceBytes);
    void (*close)(OsAcmStream* stream);
    // Readies the stream to give output frame `frame` next; sets the source
    // byte to feed from and the output frames to drop before it. OS_ACM_OK
    // or an OS_ACM_ error.
    int (*seek)(OsAcmStream* stream, uint64_t frame, uint64_t* sourceOffset, uint64_t* dropFrames);
};

extern const CodecKind g_MsAdpcmCodec;
extern const CodecKind g_ImaAdpcmCodec;
extern const CodecKind g_G711Codec;
extern const CodecKind g_WidePcmCodec;
extern const CodecKind g_MpegCodec;

// The convert entry of the ADPCM kinds: the stream's block decoder over
// whole blocks while source and dest hold them, then with partialBlocks a
// trailing part of a block.
int CodecConvertBlocks(OsAcmStream* stream, const uint8_t* source, uint32_t sourceLength, uint8_t* dest,
                       uint32_t destLength, int partialBlocks, uint32_t* used, uint32_t* made);
// The seek entry of the kinds whose blocks decode on their own: the block
// holding the frame, and the frames before it in that block to drop.
int CodecBlockSeek(OsAcmStream* stream, uint64_t frame, uint64_t* sourceOffset, uint64_t* dropFrames);
// Whole blocks of output for sourceBytes, a trailing part counted whole.
uint64_t CodecBlockOutputSize(const OsAcmStream* stream, uint32_t sourceBytes);
int16_t CodecClampSample(int value);
void CodecStoreSample(uint8_t* dest, int16_t sample);
int16_t CodecLoadSample(const uint8_t* source);
