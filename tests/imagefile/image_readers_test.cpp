// The readers against pictures of known pixels, and against damaged or
// lying files: those give -1, an empty image and a log line naming the
// file, and never a read outside the bytes (the sanitizer build checks).
#include <gtest/gtest.h>

#include <png.h>

#include <cstdlib>
#include <cstring>

#include "framework/image/color_format.h"
#include "framework/imagefile/image_file.h"
#include "image_fixtures.h"
#include "test_support.h"

namespace {

using imagefixtures::BmpLayout;
using imagefixtures::MakeBmp;
using imagefixtures::MakeJpeg;
using imagefixtures::MakePng;
using imagefixtures::MakeTga;

// Tests read the captured log through Log(), which comes from zt::LoggedTest.
class ImageReaders : public zt::LoggedTest {};

// Pairs a file with the pixels it must decode to. tolerance is the largest per-channel difference
// Near accepts, zero for lossless formats.
struct KnownPicture {
    const char* name;
    std::string file;
    int width, height;
    bool alpha;
    std::vector<uint32_t> expected;   // 0xAARRGGBB, top row first
    int tolerance = 0;                // per channel, for lossy files
};

std::vector<uint32_t> Opaque(const std::vector<uint32_t>& rgb) {
    std::vector<uint32_t> out;
    for (uint32_t v : rgb) out.push_back(0xFF000000u | v);
    return out;
}

std::vector<uint32_t> Grey(const std::vector<uint32_t>& levels) {
    std::vector<uint32_t> out;
    // Multiplying by 0x010101 copies a level into R, G and B: 128 becomes 0xFF808080. Levels above
    // 255 would carry into other channels.
    for (uint32_t g : levels) out.push_back(0xFF000000u | g * 0x010101u);
    return out;
}

// Checks all four bytes, alpha included: 0xFF7F8081 against 0xFF808080 passes with tolerance 1 but
// fails with 0.
bool Near(uint32_t a, uint32_t b, int tolerance) {
    for (int shift = 0; shift < 32; shift += 8) {
        if (std::abs(int(a >> shift & 0xFF) - int(b >> shift & 0xFF)) > tolerance) return false;
    }
    return true;
}

std::vector<KnownPicture> KnownPictures() {
    const std::vector<uint32_t> rgb6 = {0x102030, 0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF, 0x7F8081};
    const std::vector<uint32_t> palette = {0x000000, 0xFF8000, 0x00C0FF, 0x808080};
    std::vector<KnownPicture> pictures;
    // BMP: odd widths make every row padded.
    pictures.push_back({"24-bit bottom-up", MakeBmp({3, 2, 24, false, 0, {}, {}, rgb6}), 3, 2, false, Opaque(rgb6)});
    pictures.push_back({"24-bit top-down", MakeBmp({3, 2, 24, true, 0, {}, {}, rgb6}), 3, 2, false, Opaque(rgb6)});
    // Index 200 lies past the four palette entries: black.
    pictures.push_back({"8-bit palette", MakeBmp({5, 1, 8, false, 0, {}, palette, {3, 2, 1, 0, 200}}), 5, 1, false,
                        Opaque({0x808080, 0x00C0FF, 0xFF8000, 0x000000, 0x000000})});
    // Indexes 1 and 2 pack into 0x12, and the third index fills the high nibble of the second
    // byte.
    pictures.push_back({"4-bit palette", MakeBmp({3, 2, 4, false, 0, {}, palette, {1, 2, 3, 3, 0, 1}}), 3, 2, false,
                        Opaque({0xFF8000, 0x00C0FF, 0x808080, 0x808080, 0x000000, 0xFF8000})});
    // Nine 1-bit pixels take two bytes, 0xB0 and then 0x80, padded to four.
    pictures.push_back({"1-bit palette", MakeBmp({9, 1, 1, false, 0, {}, {0x000000, 0xFFFFFF}, {1, 0, 1, 1, 0, 0, 0, 0, 1}}),
                        9, 1, false, Opaque({0xFFFFFF, 0, 0xFFFFFF, 0xFFFFFF, 0, 0, 0, 0, 0xFFFFFF})});
    // The core header stores each palette entry in three bytes.
    BmpLayout core = {2, 1, 8, false, 0, {}, {0x123456, 0xABCDEF}, {1, 0}};
    core.headerSize = 12;
    pictures.push_back({"core header", MakeBmp(core), 2, 1, false, Opaque({0xABCDEF, 0x123456})});
    // 5 bits of 16 are (16 * 255 + 15) / 31 = 132.
    pictures.push_back({"16-bit 5-5-5", MakeBmp({3, 1, 16, false, 0, {}, {}, {0x7C00, 0x03E0, 0x4210}}), 3, 1, false,
                        Opaque({0xFF0000, 0x00FF00, 0x848484})});
    // Bit-field compression with 5-6-5 masks. Blue 0x0010 is 16 of 31, so it scales to 132 (0x84),
    // as in the 5-5-5 case.
    pictures.push_back({"16-bit 5-6-5", MakeBmp({3, 1, 16, false, 3, {0xF800, 0x07E0, 0x001F}, {}, {0xF800, 0x07E0, 0x0010}}),
                        3, 1, false, Opaque({0xFF0000, 0x00FF00, 0x000084})});
    // Without masks the top byte is not alpha: 0x12345678 reads as the opaque 0xFF345678, and the
    // picture reports no alpha.
    pictures.push_back({"32-bit plain", MakeBmp({2, 1, 32, false, 0, {}, {}, {0x12345678, 0xFF000000}}), 2, 1, false,
                        {0xFF345678, 0xFF000000}});
    // A 108-byte header carries a fourth mask for alpha, so alpha 0x00 stays transparent.
    BmpLayout alpha = {2, 1, 32, false, 3, {0xFF0000, 0xFF00, 0xFF, 0xFF000000}, {}, {0x80FF0000, 0x00123456}};
    alpha.headerSize = 108;
    pictures.push_back({"32-bit with alpha mask", MakeBmp(alpha), 2, 1, true, {0x80FF0000, 0x00123456}});

    // TGA.
    pictures.push_back({"TGA 24-bit bottom-up", MakeTga(2, 24, 0, 3, 2, rgb6), 3, 2, false, Opaque(rgb6)});
    const std::vector<uint32_t> argb4 = {0x80FF0000, 0x00000000, 0xFF00FF00, 0x400000FF};
    // Descriptor 0x28 is top-down with 8 alpha bits, so the fourth byte is kept as alpha.
    pictures.push_back({"TGA 32-bit alpha top-down", MakeTga(2, 32, 0x28, 2, 2, argb4), 2, 2, true, argb4});
    // Descriptor 0 declares no alpha bits, so the fourth byte is ignored and every pixel comes out
    // opaque.
    pictures.push_back({"TGA 32-bit without alpha bits", MakeTga(2, 32, 0, 2, 2, argb4), 2, 2, false,
                        Opaque({0xFF0000, 0x000000, 0x00FF00, 0x0000FF})});
    pictures.push_back({"TGA grey", MakeTga(3, 8, 0, 3, 1, {0, 128, 255}), 3, 1, false, Grey({0, 128, 255})});
    // The id text is 14 bytes and the map adds 4 x 3 bytes, all skipped before the right-to-left
    // pixels.
    pictures.push_back({"TGA right-to-left after id and map", MakeTga(2, 24, 0x10, 3, 2, rgb6, "made by a test", 4), 3, 2,
                        false, Opaque(rgb6)});
    // Runs cross the rows.
    std::vector<uint32_t> runs = {0xFF112233, 0xFF112233, 0xFF112233, 0xFF112233, 0xFF112233, 0x80ABCDEF,
                                  0x00000000, 0x00000000, 0x00000000, 0x00000000, 0x00000000, 0xFF010203};
    // Width 4: the five 0xFF112233 pixels run from row 0 into row 1, and the five zeros from row 1
    // into row 2, giving packets 0x84, 0x00, 0x84, 0x00.
    pictures.push_back({"TGA RLE 32-bit", MakeTga(10, 32, 0x28, 4, 3, runs), 4, 3, true, runs});
    // Bottom-up order is 9, 200, 7, 9, 9, 9, so the file has three raw packets and then 0x82
    // repeating 9.
    pictures.push_back({"TGA RLE grey bottom-up", MakeTga(11, 8, 0, 3, 2, {9, 9, 9, 9, 200, 7}), 3, 2, false,
                        Grey({9, 9, 9, 9, 200, 7})});

    // PNG.
    pictures.push_back({"PNG with alpha", MakePng(3, 1, PNG_COLOR_TYPE_RGBA, {0x80FF0000, 0x00000000, 0xFF123456}), 3,
                        1, true, {0x80FF0000, 0x00000000, 0xFF123456}});
    // Indexes 2, 0, 1 pick the third, first and second palette entries.
    pictures.push_back({"PNG palette", MakePng(3, 1, PNG_COLOR_TYPE_PALETTE, {2, 0, 1}, {0x102030, 0x405060, 0x708090}),
                        3, 1, false, Opaque({0x708090, 0x102030, 0x405060})});
    std::vector<uint32_t> greys;
    for (int i = 0; i < 25; ++i) greys.push_back(uint32_t(i * 10));
    pictures.push_back({"PNG grey interlaced", MakePng(5, 5, PNG_COLOR_TYPE_GRAY, greys, {}, true), 5, 5, false,
                        Grey(greys)});

    // JPEG: four 8 x 8 blocks of one color each, nearly exact at quality 100.
    std::vector<uint32_t> quads, levels;
    const uint32_t colors[4] = {0xC83214, 0x1464C8, 0x32C832, 0xF0F0F0};
    for (int y = 0; y < 16; ++y) {
        for (int x = 0; x < 16; ++x) {
            // (y / 8) * 2 + x / 8 numbers the 8x8 quadrants 0 to 3, left to right and then down.
            // The grey levels become 20, 80, 140, 200.
            quads.push_back(colors[(y / 8) * 2 + x / 8]);
            levels.push_back(uint32_t((y / 8) * 2 + x / 8) * 60 + 20);
        }
    }
    pictures.push_back({"JPEG color", MakeJpeg(16, 16, 3, quads), 16, 16, false, Opaque(quads), 3});
    pictures.push_back({"JPEG grey", MakeJpeg(16, 16, 1, levels), 16, 16, false, Grey(levels), 2});
    pictures.push_back({"JPEG progressive", MakeJpeg(16, 16, 3, quads, imagefixtures::JPEG_PROGRESSIVE), 16, 16, false,
                        Opaque(quads), 3});
    // Flat and arithmetic-coded: far fewer bytes than one bit per block.
    std::vector<uint32_t> flat(800 * 600, 0x5A7896);
    std::string arithmetic = MakeJpeg(800, 600, 3, flat, imagefixtures::JPEG_ARITHMETIC);
    // 800 * 600 / 2048 is 234 bytes, about 1872 bits, against 7500 luminance blocks alone.
    EXPECT_LT(arithmetic.size(), 800u * 600u / 2048u);
    pictures.push_back({"JPEG flat, arithmetic-coded", arithmetic, 800, 600, false, Opaque(flat), 2});
    // Taller than the rows the decoding starts with: bands of grey down.
    std::vector<uint32_t> bands;
    // Each row repeats y / 8 * 6 eight times, giving 38 bands from 0 to 222; the last band has
    // only 4 rows.
    for (int y = 0; y < 300; ++y) bands.insert(bands.end(), 8, uint32_t(y / 8 * 6));
    pictures.push_back({"JPEG tall", MakeJpeg(8, 300, 1, bands), 8, 300, false, Grey(bands), 2});
    return pictures;
}

TEST_F(ImageReaders, EveryKindGivesItsPixels) {
    for (const KnownPicture& picture : KnownPictures()) {
        SCOPED_TRACE(picture.name);
        ImageData image;
        // ASSERT ends the whole test at the first picture that fails to decode; SCOPED_TRACE names
        // that picture.
        ASSERT_EQ(DecodeImageFile(picture.file.data(), picture.file.size(), "picture", &image), 0) << Log();
        ASSERT_EQ(image.width, picture.width);
        ASSERT_EQ(image.height, picture.height);
        EXPECT_EQ(image.format.pixelByteSize, 4);
        EXPECT_EQ(image.pitch, picture.width * 4);
        // The alpha mask must be 0xFF000000 for pictures with alpha and zero otherwise, while
        // pixels are always 4 bytes.
        EXPECT_EQ(image.format.alphaMask, picture.alpha ? 0xFF000000u : 0u);
        int wrong = 0;
        for (int y = 0; y < picture.height; ++y) {
            const uint32_t* row = (const uint32_t*)((const char*)image.pixels + size_t(y) * image.pitch);
            for (int x = 0; x < picture.width; ++x) {
                uint32_t expected = picture.expected[size_t(y) * picture.width + x];
                if (!Near(row[x], expected, picture.tolerance)) {
                    // Only the first three mismatching pixels are reported, so one bad picture
                    // cannot flood the output.
                    if (wrong++ < 3) ADD_FAILURE() << x << "," << y << ": " << std::hex << row[x] << " not " << expected;
                }
            }
        }
        ReleaseImageData(&image);
    }
}

// Writes v low byte first over four existing bytes; at + 3 must lie inside the file.
void SetU32(std::string* file, size_t at, uint32_t v) {
    for (int b = 0; b < 4; ++b) (*file)[at + b] = char(v >> (8 * b) & 0xFF);
}
void SetU16(std::string* file, size_t at, uint32_t v) {
    (*file)[at] = char(v & 0xFF);
    (*file)[at + 1] = char(v >> 8 & 0xFF);
}

struct BadFile {
    std::string name;
    std::string bytes;
};

std::vector<BadFile> BadFiles() {
    std::vector<uint32_t> rgb(12 * 10, 0x336699);
    std::vector<uint32_t> indexes(12 * 10, 3);
    std::string bmp = MakeBmp({12, 10, 24, false, 0, {}, {}, rgb});
    std::string bmp8 = MakeBmp({12, 10, 8, false, 0, {}, {0, 1, 2, 3}, indexes});
    std::string tga = MakeTga(2, 24, 0, 12, 10, rgb);
    std::string rle = MakeTga(10, 24, 0, 12, 10, rgb);
    std::string png = MakePng(12, 10, PNG_COLOR_TYPE_RGB, rgb);
    std::string jpeg = MakeJpeg(12, 10, 3, rgb);
    std::vector<BadFile> files;
    // Every kind cut short at a few places.
    const std::pair<const char*, const std::string*> kinds[] = {
        {"bmp", &bmp}, {"bmp8", &bmp8}, {"tga", &tga}, {"rle", &rle}, {"png", &png}, {"jpeg", &jpeg}};
    for (const auto& kind : kinds) {
        const std::string& whole = *kind.second;
        // Keeps 0, 1, 17, half, all but 13 and all but 1 bytes, naming each file like
        // cut-bmp-17.img so the log check can find it.
        for (size_t keep : {size_t(0), size_t(1), size_t(17), whole.size() / 2, whole.size() - 13, whole.size() - 1}) {
            files.push_back({std::string("cut-") + kind.first + "-" + std::to_string(keep) + ".img", whole.substr(0, keep)});
        }
    }
    // Fields that lie about the rest of the file.
    std::string b;
    // Offset 18 is the width: 14 bytes of file header plus 4 for the header size field.
    b = bmp, SetU32(&b, 18, 0x40000000);
    files.push_back({"bmp-huge-width.bmp", b});
    // Offset 22 is the height; 0x80000000 is the most negative 32-bit value.
    b = bmp, SetU32(&b, 22, 0x80000000);
    files.push_back({"bmp-lowest-height.bmp", b});
    b = bmp, SetU32(&b, 18, 16000), SetU32(&b, 22, 16000);
    files.push_back({"bmp-large-no-data.bmp", b});
    // Offset 10 is the pixel data offset.
    b = bmp, SetU32(&b, 10, 0xFFFFFFF0);
    files.push_back({"bmp-offset-past-end.bmp", b});
    b = bmp, SetU32(&b, 14, 0x7FFFFFFF);
    files.push_back({"bmp-header-size.bmp", b});
    b = bmp, SetU32(&b, 14, 20);
    files.push_back({"bmp-short-header.bmp", b});
    // Offset 28 is the bit count; 7 is not a BMP depth.
    b = bmp, SetU16(&b, 28, 7);
    files.push_back({"bmp-bit-count.bmp", b});
    // Offset 30 is compression; 1 is declared on a 24-bit file.
    b = bmp, SetU32(&b, 30, 1);
    files.push_back({"bmp-rle8.bmp", b});
    // 14 + 40 + 8 keeps the headers and only two of the four palette entries.
    b = bmp8.substr(0, 14 + 40 + 8);
    files.push_back({"bmp-palette-cut.bmp", b});
    b = bmp8, SetU32(&b, 46, 0);   // "all 256 entries", but only 4 are there before the pixels
    // Keeps the headers, the 16 palette bytes and 8 pixel bytes, so a 256-entry palette would run
    // past the end.
    b = b.substr(0, 14 + 40 + 16 + 8);
    files.push_back({"bmp-palette-count.bmp", b});
    // Offsets 12 and 14 are the TGA width and height.
    b = tga, SetU16(&b, 12, 65535), SetU16(&b, 14, 65535);
    files.push_back({"tga-huge.tga", b});
    b = rle, SetU16(&b, 12, 65535), SetU16(&b, 14, 65535);
    files.push_back({"tga-rle-huge.tga", b});
    b = tga, b[0] = char(255);
    files.push_back({"tga-id-past-end.tga", b.substr(0, 100)});
    // Map type 1 with 65535 entries of 24 bits declares 196605 map bytes.
    b = tga, b[1] = 1, SetU16(&b, 5, 65535), b[7] = 24;
    files.push_back({"tga-map-past-end.tga", b});
    // Byte 16 is the pixel depth, set to 16.
    b = tga, b[16] = 16;
    files.push_back({"tga-depth.tga", b});
    // Image type 1 is color-mapped.
    b = tga, b[2] = 1;
    files.push_back({"tga-color-mapped.tga", b});
    // A raw packet of 128 pixels where only a few bytes are left.
    b = MakeTga(10, 24, 0, 12, 10, std::vector<uint32_t>(120, 0)).substr(0, 18);
    // 0x7F is a raw packet of 128 pixels, but the 6 bytes after it hold only two 24-bit pixels.
    b += std::string(1, char(0x7F)) + "abcdef";
    files.push_back({"tga-raw-packet.tga", b});
    b = png, b[16] = char(0x7F);   // the width, without a matching CRC
    files.push_back({"png-width-crc.png", b});
    b = png, b[png.size() / 2] ^= 0x55;
    files.push_back({"png-damaged-data.png", b});
    b = jpeg;
    for (size_t i = 2; i + 8 < b.size(); ++i) {
        if (uint8_t(b[i]) == 0xFF && uint8_t(b[i + 1]) == 0xC0) {   // the frame header: height 0
            // Bytes i + 2 and i + 3 are the segment length and i + 4 the precision, so the height
            // is at i + 5 and i + 6.
            b[i + 5] = 0, b[i + 6] = 0;
            break;
        }
    }
    files.push_back({"jpeg-no-height.jpg", b});
    files.push_back({"words.dds", "DDS this is not a picture"});
    return files;
}

TEST_F(ImageReaders, DamagedAndLyingFilesAreRefusedWithTheirName) {
    for (const BadFile& file : BadFiles()) {
        SCOPED_TRACE(file.name);
        ImageData image;
        // A copy of exactly the file's size, so that the sanitizer sees any
        // read past its end.
        std::vector<char> bytes(file.bytes.begin(), file.bytes.end());
        // Every bad file must give -1, leave pixels null and log its own name.
        EXPECT_EQ(DecodeImageFile(bytes.data(), bytes.size(), file.name.c_str(), &image), -1);
        EXPECT_EQ(image.pixels, nullptr);
        EXPECT_NE(Log().find(file.name), std::string::npos) << Log();
        ReleaseImageData(&image);
    }
}

TEST_F(ImageReaders, AMissingFileIsReportedByName) {
    ImageData image;
    EXPECT_EQ(ReadImageFile("nowhere.png", &image), -1);
    EXPECT_NE(Log().find("nowhere.png"), std::string::npos) << Log();
}

}  // namespace
