// ACM-like audio conversion: a compressed or wide wave format is turned into
// 16-bit PCM through a conversion stream. A format the layer cannot convert is
// refused already when a PCM format is suggested for it.
//
// Threads: any thread may call these; one stream is used by one thread at a
// time. Formats passed in are read up to 18 + extraSize bytes, so the caller
// makes sure extraSize is no larger than the bytes it holds.
#pragma once

#include <cstdint>

#include "platform/codec/codec_formats.h"

struct OsAcmStream;

enum {
    OS_ACM_OK = 0,
    OS_ACM_NOMEM = 7,            // out of memory
    OS_ACM_INVALPARAM = 11,      // a bad argument or a format that does not hold together
    OS_ACM_NOTPOSSIBLE = 512,    // no converter for this pair of formats
    OS_ACM_UNPREPARED = 514,     // convert without a prepared header
};

// Suggestion restricted to the format tag the caller put into dest.
enum { OS_ACM_FORMATSUGGESTF_WFORMATTAG = 0x00010000 };
enum { OS_ACM_STREAMOPENF_NONREALTIME = 0x00000004 };
// Converts whole source blocks only; without it a trailing part of a block is
// converted too.
enum { OS_ACM_STREAMCONVERTF_BLOCKALIGN = 0x00000004 };
// Size query from a source byte count to a destination byte count.
enum { OS_ACM_STREAMSIZEF_SOURCE = 0 };
// The size in bytes of the largest format any converter takes.
enum { OS_ACM_METRIC_MAX_SIZE_FORMAT = 50 };

enum { OS_ACM_STREAMHEADER_PREPARED = 0x00020000, OS_ACM_STREAMHEADER_DONE = 0x00010000 };

struct OsAcmStreamHeader {
    uint32_t status;
    const uint8_t* source;
    uint32_t sourceLength;
    uint32_t sourceLengthUsed;
    uint8_t* dest;
    uint32_t destLength;
    uint32_t destLengthUsed;
};

// Fills dest (destSize bytes, at least 16) with the PCM format the source
// converts to: the source's channels and rate, 16 bits. OS_ACM_NOTPOSSIBLE
// when no converter takes the source or the flags ask for a tag other than
// PCM.
int OsAcmFormatSuggest(const WaveFormat* source, WaveFormat* dest, int destSize, uint32_t flags);
// A stream from source to dest; dest must be the format suggested for source.
int OsAcmStreamOpen(OsAcmStream** stream, const WaveFormat* source, const WaveFormat* dest, uint32_t flags);
int OsAcmStreamClose(OsAcmStream* stream);
// The destination bytes that sourceBytes of source can produce at most.
int OsAcmStreamSize(OsAcmStream* stream, uint32_t sourceBytes, uint32_t* destBytes, uint32_t flags);
int OsAcmStreamPrepareHeader(OsAcmStream* stream, OsAcmStreamHeader* header, uint32_t flags);
// Converts as much of the source as fits the destination; sets
// sourceLengthUsed and destLengthUsed.
int OsAcmStreamConvert(OsAcmStream* stream, OsAcmStreamHeader* header, uint32_t flags);
int OsAcmStreamUnprepareHeader(OsAcmStream* stream, OsAcmStreamHeader* header, uint32_t flags);
int OsAcmMetrics(int metric, uint32_t* value);
// Readies the stream so that its next output is output frame `frame` of
// the whole source, exactly as converting from the first source byte gives
// it; the caller then feeds the source from *sourceOffset on. A block codec
// goes to the block directly; MPEG audio goes to the frame through the
// decoder's index of the frames it has seen, so a frame it has not reached
// yet may cost decoding up to it.
int OsAcmStreamSeek(OsAcmStream* stream, uint64_t frame, uint64_t* sourceOffset);
