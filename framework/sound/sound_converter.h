// The sound converter: finds which of the four readers (RIFF WAVE PCM, RIFF
// WAVE through the ACM-like layer, Ogg Vorbis, MPEG audio) takes a stream
// and turns the stream's sound into PCM. Each reader is one row of
// open/estimate/refill/close behind the converter.
#pragma once

#include <cstdint>

#include "framework/file/stream.h"
#include "platform/codec/codec.h"

enum { SOUND_KIND_PCM = 0, SOUND_KIND_ACM = 1, SOUND_KIND_VORBIS = 2 };

struct SoundConverter {
    int kind;
    int ended;
    StreamFunctionTable stream;
    intptr_t streamHandle;
    int dataOffset;
    int dataSize;
    WaveFormat outputFormat;
    WaveFormat* sourceFormat;          // ACM: as read from the file, or built for MPEG audio
    OsAcmStream* acmStreams[2];          // ACM: both opened for source to output
    uint8_t* sourceBlock;                // ACM: a window on the source data
    int sourceSize;                      // ACM: bytes of source data in the stream
    int sourcePosition;                  // ACM: source bytes converted so far
    int windowStart;                     // ACM: the source byte at sourceBlock[0]
    int windowFill;                      // ACM: bytes held from windowStart
    int totalSamples;                    // MPEG audio: samples of all frames; -1 otherwise
    void* vorbis;                        // Ogg Vorbis: the decoder state
    int vorbisOpen;
    int bytesPerSample;                  // Ogg Vorbis: 2
    uint8_t* buffer;                     // conversion buffer
    int bufferSize;
    int validBytes;
    int bufferOffset;
    int outputPosition;
    int open;
    int damaged;  // the reader met data it could not decode
    int cutAtDamage;  // the source is damaged where it ends: reaching its end is damage
};

// One reader. open fills the converter's kind, data and formats from the
// stream (positioned at 0) and gives 0, or -1 after releasing what it took;
// estimate gives the PCM bytes to make room for (-1 when unknown); length
// gives the PCM bytes the source states it holds, at least (-1 when it
// does not say, as MPEG audio inside RIFF WAVE does not); refill
// puts the next converted bytes into the conversion buffer and gives 0, or
// -1 at the end; close releases what open took; seek puts the source at a
// frame for the next refill and gives 0, or -1.
struct SoundReader {
    int (*open)(SoundConverter* converter);
    int64_t (*estimate)(SoundConverter* converter);
    int64_t (*length)(SoundConverter* converter);
    int (*refill)(SoundConverter* converter);
    void (*close)(SoundConverter* converter);
    int (*seek)(SoundConverter* converter, int64_t frame);
};

extern const SoundReader g_RiffPcmReader;
extern const SoundReader g_RiffAcmReader;
extern const SoundReader g_VorbisReader;
extern const SoundReader g_MpegReader;

int OpenSoundConverter(SoundConverter* converter, const StreamFunctionTable* functions, intptr_t stream);
// The PCM bytes an opened converter's source states it holds, known before
// decoding; -1 when the source does not say.
int64_t StatedSoundLength(SoundConverter* converter);
// The PCM bytes ConvertWholeSound makes room for; -1 when unknown.
int64_t EstimateConvertedSound(SoundConverter* converter);
int ConvertWholeSound(SoundConverter* converter, WaveFormat* format, void** pcm, int* pcmSize);
int ReadConvertedSound(SoundConverter* converter, void* dest, int count);
// Makes the next read start at the frame (of the output format), exactly
// where decoding from the start would be. 0, or -1 when the source cannot
// get there.
int SeekConvertedSound(SoundConverter* converter, int64_t frame);
int CloseSoundConverter(SoundConverter* converter);

// Helpers the readers share.
int SoundStreamRead(SoundConverter* converter, void* buffer, int bytes);
int SoundStreamSeek(SoundConverter* converter, int64_t offset, int origin);
int64_t SoundStreamTell(SoundConverter* converter);
int64_t SoundStreamSize(SoundConverter* converter);
// The ACM part of kind 1 once the source format and the data are known:
// suggests the output, makes the window the source is read through and
// opens the two streams. 0, or -1 with the source format and block released.
int OpenAcmConversion(SoundConverter* converter);
int SeekAcm(SoundConverter* converter, int64_t frame);
int64_t EstimateAcm(SoundConverter* converter);
int64_t AcmLength(SoundConverter* converter);
int RefillAcm(SoundConverter* converter);
// The most PCM bytes one conversion step can give, or 0 when unknown.
int64_t AcmStepOutput(SoundConverter* converter);
void CloseAcm(SoundConverter* converter);

// The RIFF WAVE part both RIFF readers share: checks "RIFF" and "WAVE",
// finds the "fmt " chunk and reads it whole into a zero-filled block of at
// least 18 bytes whose extra size never claims more than the chunk holds.
// 0, or -1 with nothing allocated.
int ReadRiffFormat(SoundConverter* converter, WaveFormat** format, int* chunkSize);
// Skips to the "data" chunk; sets the data offset and the data size (cut to
// what the stream holds). 0, or -1 when there is none.
int FindRiffData(SoundConverter* converter);
// A PCM format chunk of 16 bytes has its bits per sample from block align
// and channels, and no extra bytes.
void MendShortPcmFormat(WaveFormat* format, int chunkSize);

// The MPEG audio frame header, from its four bytes.
struct MpegFrameHeader {
    int version;          // 1 MPEG-1, 2 MPEG-2, 3 MPEG-2.5
    int layer;            // 1 to 3
    int bitrate;          // kbit/s
    int sampleRate;
    int padding;
    int channels;
    int crc;              // 1 when a 16-bit CRC follows the header
    int samples;          // per frame
    int length;           // bytes of the frame
};
int ParseMpegFrameHeader(const uint8_t bytes[4], MpegFrameHeader* header);
