// The one file that talks to zlib: PNG encoding.
#include <zlib.h>

#include <cstdlib>
#include <cstring>

#include "platform/capture/capture_internal.h"

namespace {

void PutBig32(uint8_t* at, uint32_t value) {
    at[0] = uint8_t(value >> 24);
    at[1] = uint8_t(value >> 16);
    at[2] = uint8_t(value >> 8);
    at[3] = uint8_t(value);
}

// Writes one chunk at `at` (length, type, data, CRC) and returns its end.
uint8_t* PutChunk(uint8_t* at, const char* type, const uint8_t* data, uint32_t size) {
    PutBig32(at, size);
    memcpy(at + 4, type, 4);
    if (size) memmove(at + 8, data, size);
    uLong crc = crc32(0, at + 4, 4 + size);
    PutBig32(at + 8 + size, uint32_t(crc));
    return at + 12 + size;
}

}  // namespace

uint8_t* CaptureEncodePng(int width, int height, int pitch, const uint8_t* pixels, size_t* size) {
    if (width <= 0 || height <= 0 || width > 16384 || height > 16384 || pixels == nullptr) return nullptr;
    // Each row: filter byte 0 (none), then R, G, B.
    size_t rowBytes = 1 + size_t(width) * 3;
    size_t rawSize = rowBytes * size_t(height);
    uint8_t* raw = (uint8_t*)malloc(rawSize);
    if (raw == nullptr) return nullptr;
    for (int y = 0; y < height; ++y) {
        const uint8_t* from = pixels + ptrdiff_t(y) * pitch;
        uint8_t* to = raw + size_t(y) * rowBytes;
        *to++ = 0;
        for (int x = 0; x < width; ++x, from += 4, to += 3) {
            to[0] = from[2];
            to[1] = from[1];
            to[2] = from[0];
        }
    }
    uLong packedBound = compressBound(uLong(rawSize));
    // Signature, IHDR (13 bytes), one IDAT, IEND; 12 bytes around each chunk.
    size_t total = 8 + 25 + 12 + packedBound + 12;
    uint8_t* png = (uint8_t*)malloc(total);
    if (png == nullptr) {
        free(raw);
        return nullptr;
    }
    static const uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    memcpy(png, kSignature, 8);
    uint8_t header[13] = {};
    PutBig32(header, uint32_t(width));
    PutBig32(header + 4, uint32_t(height));
    header[8] = 8;  // bits per channel
    header[9] = 2;  // truecolor
    uint8_t* at = PutChunk(png + 8, "IHDR", header, 13);
    // The IDAT data is compressed straight into place after its length and type.
    uLongf packed = packedBound;
    if (compress2(at + 8, &packed, raw, uLong(rawSize), 6) != Z_OK) {
        free(raw);
        free(png);
        return nullptr;
    }
    free(raw);
    at = PutChunk(at, "IDAT", at + 8, uint32_t(packed));
    at = PutChunk(at, "IEND", nullptr, 0);
    *size = size_t(at - png);
    return png;
}
