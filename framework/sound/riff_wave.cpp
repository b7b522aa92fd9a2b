// The chunks of a RIFF WAVE file, as both RIFF readers walk them. Every
// size a chunk states is checked against the stream before it is used.
#include <cstring>

#include "framework/diag/tracked_memory.h"
#include "framework/sound/sound_converter.h"

static uint32_t Le32(const uint8_t* bytes) {
    return uint32_t(bytes[0]) | uint32_t(bytes[1]) << 8 | uint32_t(bytes[2]) << 16 | uint32_t(bytes[3]) << 24;
}

struct ChunkHeader {
    char id[4];
    uint32_t size;
};

static int ReadChunkHeader(SoundConverter* converter, ChunkHeader* header) {
    uint8_t bytes[8];
    if (SoundStreamRead(converter, bytes, 8) != 8) return -1;
    std::memcpy(header->id, bytes, 4);
    header->size = Le32(bytes + 4);
    return 0;
}

// Skips a chunk's body and its pad byte; -1 when it runs past the stream.
static int SkipChunk(SoundConverter* converter, const ChunkHeader* header, int64_t streamSize) {
    int64_t next = SoundStreamTell(converter) + int64_t(header->size) + (header->size & 1);
    if (next > streamSize) return -1;
    SoundStreamSeek(converter, next, SEEK_FROM_START);
    return 0;
}

// The smallest format chunk: tag, channels, rate, bytes per second, block
// align and bits per sample.
static const uint32_t kSmallestFormat = 16;

int ReadRiffFormat(SoundConverter* converter, WaveFormat** format, int* chunkSize) {
    int64_t streamSize = SoundStreamSize(converter);
    uint8_t riff[12];
    if (SoundStreamRead(converter, riff, 12) != 12) return -1;
    if (std::memcmp(riff, "RIFF", 4) != 0 || std::memcmp(riff + 8, "WAVE", 4) != 0) return -1;
    // Chunks before the format chunk ("LIST", "JUNK", ...) are passed over.
    ChunkHeader header;
    for (;;) {
        if (ReadChunkHeader(converter, &header) != 0) return -1;
        if (std::memcmp(header.id, "fmt ", 4) == 0) break;
        if (SkipChunk(converter, &header, streamSize) != 0) return -1;
    }
    if (header.size < kSmallestFormat || int64_t(header.size) > streamSize - SoundStreamTell(converter)) return -1;
    int size = int(header.size);
    int room = size < int(sizeof(WaveFormat)) ? int(sizeof(WaveFormat)) : size;
    WaveFormat* read = static_cast<WaveFormat*>(TrackedAllocZeroed(room, "", 0));
    if (read == nullptr) return -1;
    if (SoundStreamRead(converter, read, size) != size) {
        TrackedFree(read);
        return -1;
    }
    int extraHeld = size - int(sizeof(WaveFormat));
    if (extraHeld < 0) extraHeld = 0;
    if (read->extraSize > extraHeld) read->extraSize = uint16_t(extraHeld);
    // The reader goes on after the chunk's pad byte.
    if (header.size & 1) SoundStreamSeek(converter, 1, SEEK_FROM_POSITION);
    *format = read;
    *chunkSize = size;
    return 0;
}

int FindRiffData(SoundConverter* converter) {
    int64_t streamSize = SoundStreamSize(converter);
    ChunkHeader header;
    for (;;) {
        if (ReadChunkHeader(converter, &header) != 0) return -1;
        if (std::memcmp(header.id, "data", 4) == 0) break;
        if (SkipChunk(converter, &header, streamSize) != 0) return -1;
    }
    int64_t offset = SoundStreamTell(converter);
    int64_t size = header.size;
    // A data chunk that claims more than the file holds keeps what is there.
    if (size > streamSize - offset) size = streamSize - offset;
    if (offset > 0x7FFFFFFF || size > 0x7FFFFFFF) return -1;
    converter->dataOffset = int(offset);
    converter->dataSize = int(size);
    return 0;
}

void MendShortPcmFormat(WaveFormat* format, int chunkSize) {
    if (format->formatTag != OS_WAVE_FORMAT_PCM || chunkSize != int(kSmallestFormat) || format->channels == 0) return;
    format->bitsPerSample = uint16_t(format->blockAlign / format->channels * 8);
    format->extraSize = 0;
}
