// BMP pictures: uncompressed 1, 4 and 8-bit palette rows, 16 and 32-bit
// rows with default or given channel masks, 24-bit rows; bottom-up or
// top-down (negative height). Everything becomes 32-bit pixels.
#include <climits>
#include <cstring>

#include "framework/imagefile/image_file.h"
#include "framework/imagefile/image_file_internal.h"

namespace {

// A 14-byte file header precedes either a 12-byte core header or an info header of at least 40
// bytes.
enum { FILE_HEADER_SIZE = 14, CORE_HEADER_SIZE = 12, INFO_HEADER_SIZE = 40 };
enum { COMPRESSION_NONE = 0, COMPRESSION_BITFIELDS = 3, COMPRESSION_ALPHA_BITFIELDS = 6 };

struct BmpLayout {
    int width, height, topDown;
    int bits;
    uint32_t masks[4];          // red, green, blue, alpha for 16 and 32 bits
    uint8_t palette[256][4];    // blue, green, red, unused; unlisted entries black
    size_t pixelOffset, stride;
};

// One channel out of a pixel, brought to 8 bits.
uint32_t Channel(uint32_t pixel, uint32_t mask) {
    if (mask == 0) return 0;
    int shift = 0, width = 0;
    while (!(mask >> shift & 1)) ++shift;
    while (shift + width < 32 && (mask >> (shift + width) & 1)) ++width;
    uint32_t value = (pixel >> shift) & ((width >= 32 ? 0u : 1u << width) - 1u);
    if (width >= 8) return value >> (width - 8);
    uint32_t top = (1u << width) - 1u;
    return (value * 255 + top / 2) / top;
}

// Without a count in the header, the palette fills the room before the
// pixels (older writers keep it shorter than the bit depth allows).
int ReadPalette(const uint8_t* data, size_t size, size_t offset, int entryBytes, uint32_t used, BmpLayout* bmp,
                const char* fileName) {
    uint32_t count = 1u << bmp->bits;
    // A palette after a 40-byte info header starts at 54; pixels at 118 with 4-byte entries give
    // 16 entries at 8 bits instead of 256.
    if (used == 0 && bmp->pixelOffset > offset && (bmp->pixelOffset - offset) / entryBytes < count) {
        used = (uint32_t)((bmp->pixelOffset - offset) / entryBytes);
    }
    if (used != 0 && used < count) count = used;
    // Fails when the entries do not fit in the file. Only blue, green and red are copied; the
    // fourth byte and any unlisted entries stay zero.
    if (offset > size || (size - offset) / entryBytes < count) return ImageFileError(fileName, "パレットが足りません");
    for (uint32_t i = 0; i < count; ++i) memcpy(bmp->palette[i], data + offset + i * entryBytes, 3);
    return 0;
}

int ReadLayout(const uint8_t* data, size_t size, BmpLayout* bmp, const char* fileName) {
    if (size < FILE_HEADER_SIZE + CORE_HEADER_SIZE) return ImageFileError(fileName, "BMPのヘッダが足りません");
    uint32_t headerSize = ReadU32(data + 14);
    if (headerSize < CORE_HEADER_SIZE || headerSize > size - FILE_HEADER_SIZE ||
        (headerSize != CORE_HEADER_SIZE && headerSize < INFO_HEADER_SIZE)) {
        return ImageFileError(fileName, "BMPのヘッダが不正です");
    }
    const uint8_t* h = data + FILE_HEADER_SIZE;
    int64_t width, height;
    uint32_t compression = COMPRESSION_NONE, used = 0;
    int entryBytes = 4;
    if (headerSize == CORE_HEADER_SIZE) {
        // Core headers hold unsigned 16-bit sizes and 3-byte palette entries; info headers hold
        // signed 32-bit sizes, compression and a palette count.
        width = ReadU16(h + 4), height = ReadU16(h + 6), bmp->bits = (int)ReadU16(h + 10), entryBytes = 3;
    } else {
        width = (int32_t)ReadU32(h + 4), height = (int32_t)ReadU32(h + 8), bmp->bits = (int)ReadU16(h + 14);
        compression = ReadU32(h + 16), used = ReadU32(h + 32);
    }
    // A negative height marks rows stored top first.
    bmp->topDown = height < 0;
    if (height < 0) height = -height;
    if (width <= 0 || height <= 0 || width > IMAGE_FILE_MAX_SIDE || height > IMAGE_FILE_MAX_SIDE) {
        return ImageFileError(fileName, "画像の大きさが不正です");
    }
    bmp->width = (int)width, bmp->height = (int)height;
    int bits = bmp->bits;
    if (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32) {
        return ImageFileError(fileName, "対応していない色数です");
    }
    int masked = compression == COMPRESSION_BITFIELDS || compression == COMPRESSION_ALPHA_BITFIELDS;
    if (!(compression == COMPRESSION_NONE || (masked && (bits == 16 || bits == 32)))) {
        return ImageFileError(fileName, "対応していない圧縮形式です");
    }
    size_t afterHeader = FILE_HEADER_SIZE + headerSize;
    if (bits == 16) {
        const uint32_t defaults[4] = {0x7C00, 0x03E0, 0x001F, 0};
        memcpy(bmp->masks, defaults, sizeof defaults);
    } else if (bits == 32) {
        const uint32_t defaults[4] = {0xFF0000, 0xFF00, 0xFF, 0};
        memcpy(bmp->masks, defaults, sizeof defaults);
    }
    if (masked) {
        // The masks follow the 40-byte part of the header, inside a longer
        // header or after a plain one.
        int count = compression == COMPRESSION_ALPHA_BITFIELDS || headerSize >= 56 ? 4 : 3;
        size_t at = FILE_HEADER_SIZE + INFO_HEADER_SIZE;
        if (size < at + 4 * count) return ImageFileError(fileName, "BMPのヘッダが足りません");
        for (int i = 0; i < count; ++i) bmp->masks[i] = ReadU32(data + at + 4 * i);
        // Only with a plain 40-byte header do the masks lie outside it, so the palette starts
        // after them.
        if (headerSize == INFO_HEADER_SIZE) afterHeader += 4 * count;
    }
    bmp->pixelOffset = ReadU32(data + 10);
    if (bits <= 8 && ReadPalette(data, size, afterHeader, entryBytes, used, bmp, fileName) != 0) return -1;
    // Each row is padded to 4 bytes: 3 pixels of 24 bits are 72 bits, giving (72 + 31) / 32 * 4 =
    // 12.
    bmp->stride = ((size_t)width * bits + 31) / 32 * 4;
    // Compares by division, so height * stride is never computed and cannot overflow.
    if (bmp->pixelOffset > size || (size - bmp->pixelOffset) / bmp->stride < (size_t)height) {
        return ImageFileError(fileName, "画素データが足りません");
    }
    return 0;
}

uint32_t PalettePixel(const BmpLayout* bmp, int index) {
    const uint8_t* entry = bmp->palette[index];
    // Palette pixels are always opaque.
    return 0xFF000000u | (uint32_t)entry[2] << 16 | (uint32_t)entry[1] << 8 | entry[0];
}

void DecodeRow(const BmpLayout* bmp, const uint8_t* in, uint32_t* out) {
    int bits = bmp->bits;
    const uint32_t* m = bmp->masks;
    for (int x = 0; x < bmp->width; ++x) {
        if (bits <= 8) {
            int perByte = 8 / bits;
            // The leftmost pixel sits in the high bits: at 4 bits x 0 uses shift 4 and x 1 shift
            // 0.
            int shift = 8 - bits * (x % perByte + 1);
            out[x] = PalettePixel(bmp, in[x / perByte] >> shift & ((1 << bits) - 1));
        } else if (bits == 24) {
            const uint8_t* p = in + (size_t)x * 3;
            out[x] = 0xFF000000u | (uint32_t)p[2] << 16 | (uint32_t)p[1] << 8 | p[0];
        } else {
            uint32_t pixel = bits == 16 ? ReadU16(in + (size_t)x * 2) : ReadU32(in + (size_t)x * 4);
            // Without an alpha mask every pixel is opaque.
            uint32_t alpha = m[3] != 0 ? Channel(pixel, m[3]) : 0xFF;
            out[x] = alpha << 24 | Channel(pixel, m[0]) << 16 | Channel(pixel, m[1]) << 8 | Channel(pixel, m[2]);
        }
    }
}

}  // namespace

int ReadBmpImage(const uint8_t* data, size_t size, const char* fileName, ImageData* image) {
    memset(image, 0, sizeof(*image));
    BmpLayout bmp = {};
    // Null data counts as empty, so ReadLayout fails on the size check.
    if (data == nullptr) size = 0;
    if (ReadLayout(data, size, &bmp, fileName) != 0) return -1;
    // The image gets an alpha format only at 16 or 32 bits with a nonzero alpha mask.
    int alpha = bmp.bits >= 16 && bmp.masks[3] != 0;
    if (CreateFileImage(image, bmp.width, bmp.height, alpha, fileName) != 0) return -1;
    for (int y = 0; y < bmp.height; ++y) {
        // Bottom-up files store the last row first.
        int row = bmp.topDown ? y : bmp.height - 1 - y;
        DecodeRow(&bmp, data + bmp.pixelOffset + (size_t)row * bmp.stride, ImageRow(image, y));
    }
    return 0;
}
