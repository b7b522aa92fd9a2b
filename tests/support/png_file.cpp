/*
 * Decodes the 8-bit RGB PNG files into a PngPicture in two passes. The first pass walks the
 * chunks, checks each chunk's CRC with zlib's crc32, takes the size and format from IHDR, joins
 * all IDAT data and stops at IEND. The second pass inflates the joined stream with one uncompress
 * call into a buffer of exactly the expected size, then drops each row's filter byte.
 */
#include "png_file.h"

#include <zlib.h>

#include "test_support.h"

namespace zt {

namespace {

// Reads four bytes as a big-endian number, the order PNG uses for lengths, CRCs and IHDR fields.
uint32_t Big32(const std::string& bytes, size_t at) {
    return uint32_t(uint8_t(bytes[at])) << 24 | uint32_t(uint8_t(bytes[at + 1])) << 16 |
           uint32_t(uint8_t(bytes[at + 2])) << 8 | uint8_t(bytes[at + 3]);
}

}  // namespace

bool ReadPng(const std::string& path, PngPicture* png) {
    std::string bytes = ReadFileBytes(path);
    if (bytes.size() < 8 || bytes.compare(0, 8, "\x89PNG\r\n\x1A\n") != 0) return false;
    std::string packed;
    bool ended = false;
    // A chunk is a 4-byte length, a 4-byte type, its data and a 4-byte CRC, so it takes 12 bytes
    // besides the data.
    for (size_t at = 8; at + 12 <= bytes.size() && !ended;) {
        uint32_t size = Big32(bytes, at);
        // Compared by subtraction so that a huge length cannot overflow at + 12 + size; the loop
        // condition keeps the subtraction from wrapping.
        if (size > bytes.size() - at - 12) return false;
        std::string type = bytes.substr(at + 4, 4);
        // The CRC covers the type and the data but not the length, hence the start at at + 4 and
        // the 4 + size bytes.
        uLong crc = crc32(0, (const Bytef*)bytes.data() + at + 4, 4 + size);
        if (crc != Big32(bytes, at + 8 + size)) return false;
        if (type == "IHDR") {
            if (size != 13) return false;
            png->width = Big32(bytes, at + 8);
            png->height = Big32(bytes, at + 12);
            // Offset 16 is the bit depth (8), 17 the colour type (2, RGB) and 20 the interlace
            // method (0).
            if (bytes[at + 16] != 8 || bytes[at + 17] != 2 || bytes[at + 20] != 0) return false;
        } else if (type == "IDAT") {
            packed += bytes.substr(at + 8, size);
        } else if (type == "IEND") {
            ended = true;
        }
        at += 12 + size;
    }
    if (!ended || png->width == 0 || png->height == 0 || png->width > 16384 || png->height > 16384) return false;
    // One filter byte and then 3 bytes per pixel: a width of 4 gives 13 bytes.
    size_t row = 1 + size_t(png->width) * 3;
    std::vector<uint8_t> raw(row * png->height);
    uLongf rawSize = raw.size();
    if (uncompress(raw.data(), &rawSize, (const Bytef*)packed.data(), packed.size()) != Z_OK ||
        rawSize != raw.size())
        return false;
    png->rgb.clear();
    for (uint32_t y = 0; y < png->height; ++y) {
        // Only filter 0 is accepted, so the row bytes are copied as they are.
        if (raw[y * row] != 0) return false;
        png->rgb.insert(png->rgb.end(), raw.begin() + y * row + 1, raw.begin() + (y + 1) * row);
    }
    return true;
}

}  // namespace zt
