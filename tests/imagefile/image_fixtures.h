// Picture files written by the tests: BMP and TGA byte by byte, PNG and
// JPEG through libpng and libjpeg. Pixels are given top row first.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace imagefixtures {

struct BmpLayout {
    int width, height;
    int bits;
    bool topDown;
    uint32_t compression;            // 0 plain, 3 bit fields
    std::vector<uint32_t> masks;     // written after a 40-byte header, or inside a longer one
    std::vector<uint32_t> palette;   // 0x00RRGGBB
    std::vector<uint32_t> pixels;    // indexes, 16 or 32-bit words, or 0xRRGGBB for 24 bits
    int headerSize = 40;             // 12, 40 or 108
};
std::string MakeBmp(const BmpLayout& layout);

// type 2 or 3 (+8 for run-length encoding); pixels 0xAARRGGBB or grey.
std::string MakeTga(int type, int depth, int descriptor, int width, int height, const std::vector<uint32_t>& pixels,
                    const std::string& idText = "", int mapEntries = 0);

// colorType as libpng's; pixels 0xAARRGGBB (grey from blue, palette index
// from the low byte for palette pictures).
std::string MakePng(int width, int height, int colorType, const std::vector<uint32_t>& pixels,
                    const std::vector<uint32_t>& palette = {}, bool interlaced = false);
// Quality 100 without chroma subsampling; components 1 (grey from blue) or 3.
enum JpegCoding { JPEG_HUFFMAN, JPEG_ARITHMETIC, JPEG_PROGRESSIVE };
std::string MakeJpeg(int width, int height, int components, const std::vector<uint32_t>& pixels,
                     JpegCoding coding = JPEG_HUFFMAN);

}  // namespace imagefixtures
