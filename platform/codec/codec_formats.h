// The format tags the converters know, and the extra bytes of the MPEG
// Layer-3 format. A format is the wave format record of the sound device,
// followed in memory by extraSize bytes that belong to it.
#pragma once

#include <cstdint>

#include "platform/audio/wave_format.h"

enum {
    OS_WAVE_FORMAT_PCM = 1,
    OS_WAVE_FORMAT_ADPCM = 2,
    OS_WAVE_FORMAT_IEEE_FLOAT = 3,
    OS_WAVE_FORMAT_ALAW = 6,
    OS_WAVE_FORMAT_MULAW = 7,
    OS_WAVE_FORMAT_IMA_ADPCM = 0x11,
    OS_WAVE_FORMAT_MPEGLAYER3 = 0x55,
    OS_WAVE_FORMAT_EXTENSIBLE = 0xFFFE,
};

// The extra bytes of an MPEG Layer-3 format (12 bytes after the record).
#pragma pack(push, 2)
struct OsMpegLayer3Extra {
    uint16_t id;              // 1
    uint32_t flags;           // padding flags of the frames
    uint16_t blockSize;       // bytes of one frame
    uint16_t framesPerBlock;  // 1
    uint16_t codecDelay;      // samples the decoder delays the sound
};
#pragma pack(pop)
static_assert(sizeof(OsMpegLayer3Extra) == 12, "the MPEG Layer-3 extra bytes are 12");
