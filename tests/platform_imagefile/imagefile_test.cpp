// The PNG and JPEG decoders on their own: sizes and alpha from the header,
// rows written at the caller's pitch and nowhere else, and the library's
// message for pictures they refuse.
#include <gtest/gtest.h>

#include <png.h>
#include <zlib.h>

#include <string>
#include <vector>

#include "../imagefile/image_fixtures.h"
#include "platform/imagefile/imagefile.h"

namespace {

// Rows at a pitch in the test's memory, counted as the JPEG decoder asks
// for them.
struct PitchedRows {
    uint32_t* pixels;
    int pitch;
    int asked;
};

uint32_t* PitchedRowAt(void* context, int y) {
    PitchedRows* rows = (PitchedRows*)context;
    EXPECT_EQ(y, rows->asked) << "rows are asked for in order";
    ++rows->asked;
    return (uint32_t*)((char*)rows->pixels + (size_t)y * rows->pitch);
}

TEST(PlatformImageFile, RowsLandAtThePitchGiven) {
    const std::vector<uint32_t> argb = {0x80FF0000, 0x00000000, 0xFF123456, 0x7F00FF00, 0xFFFFFFFF, 0x01020304};
    std::string png = imagefixtures::MakePng(3, 2, PNG_COLOR_TYPE_RGBA, argb);
    ImageFileInfo info = {};
    ASSERT_TRUE(LooksLikePng(png.data(), png.size()));
    ASSERT_FALSE(LooksLikeJpeg(png.data(), png.size()));
    ASSERT_EQ(ReadPngInfo(png.data(), png.size(), &info), 0);
    EXPECT_EQ(info.width, 3);
    EXPECT_EQ(info.height, 2);
    EXPECT_EQ(info.hasAlpha, 1);
    // Five pixels a row: two of them padding that must stay as they were.
    std::vector<uint32_t> rows(10, 0xDEADBEEF);
    EXPECT_EQ(DecodePng(png.data(), png.size(), &info, rows.data(), 3 * 4 - 1), -1) << "a pitch too small";
    ASSERT_EQ(DecodePng(png.data(), png.size(), &info, rows.data(), 5 * 4), 0) << info.error;
    const std::vector<uint32_t> expected = {argb[0], argb[1], argb[2], 0xDEADBEEF, 0xDEADBEEF,
                                            argb[3], argb[4], argb[5], 0xDEADBEEF, 0xDEADBEEF};
    EXPECT_EQ(rows, expected);

    std::vector<uint32_t> grey(12 * 9, 0x808080);
    std::string jpeg = imagefixtures::MakeJpeg(12, 9, 3, grey);
    ASSERT_TRUE(LooksLikeJpeg(jpeg.data(), jpeg.size()));
    ASSERT_EQ(ReadJpegInfo(jpeg.data(), jpeg.size(), &info), 0);
    EXPECT_EQ(info.width, 12);
    EXPECT_EQ(info.height, 9);
    EXPECT_EQ(info.hasAlpha, 0);
    std::vector<uint32_t> pixels(13 * 9, 0xDEADBEEF);
    PitchedRows at = {pixels.data(), 13 * 4, 0};
    ASSERT_EQ(DecodeJpeg(jpeg.data(), jpeg.size(), &info, PitchedRowAt, &at), 0) << info.error;
    EXPECT_EQ(at.asked, 9);
    for (int y = 0; y < 9; ++y) {
        for (int x = 0; x < 12; ++x) EXPECT_NEAR(int(pixels[y * 13 + x] & 0xFF), 0x80, 2);
        EXPECT_EQ(pixels[y * 13 + 12], 0xDEADBEEF);
        EXPECT_EQ(pixels[y * 13] >> 24, 0xFFu);
    }
}

TEST(PlatformImageFile, RefusalsCarryTheLibrarysMessage) {
    std::string wide = imagefixtures::MakePng(IMAGEFILE_MAX_SIDE + 1, 1, PNG_COLOR_TYPE_GRAY,
                                              std::vector<uint32_t>(IMAGEFILE_MAX_SIDE + 1, 0));
    ImageFileInfo info = {};
    EXPECT_EQ(ReadPngInfo(wide.data(), wide.size(), &info), -1);
    EXPECT_NE(std::string(info.error), "");
    std::string jpeg = imagefixtures::MakeJpeg(8, 8, 1, std::vector<uint32_t>(64, 0));
    info = {};
    EXPECT_EQ(ReadJpegInfo(jpeg.data(), 40, &info), -1) << "cut inside its header";
    EXPECT_NE(std::string(info.error), "");
    // A picture that is not the kind asked for.
    info = {};
    EXPECT_EQ(ReadPngInfo(jpeg.data(), jpeg.size(), &info), -1);
    EXPECT_EQ(ReadJpegInfo("BM", 2, &info), -1);
}

// The PNG with its IHDR claiming width x height (CRC made to match),
// cut to its first length bytes.
std::string PngClaiming(int width, int height, size_t length) {
    std::string png = imagefixtures::MakePng(8, 8, PNG_COLOR_TYPE_GRAY, std::vector<uint32_t>(64, 0));
    for (int i = 0; i < 4; ++i) {
        png[16 + i] = char(width >> (24 - 8 * i));
        png[20 + i] = char(height >> (24 - 8 * i));
    }
    uint32_t crc = (uint32_t)crc32(0, (const Bytef*)png.data() + 12, 17);
    for (int i = 0; i < 4; ++i) png[29 + i] = char(crc >> (24 - 8 * i));
    png.resize(length);
    return png;
}

// The JPEG with its frame header claiming width x height.
std::string JpegClaiming(int width, int height, imagefixtures::JpegCoding coding = imagefixtures::JPEG_HUFFMAN) {
    std::string jpeg = imagefixtures::MakeJpeg(8, 8, 1, std::vector<uint32_t>(64, 0), coding);
    for (size_t i = 2; i + 8 < jpeg.size(); ++i) {
        // The baseline or the progressive frame header.
        if (uint8_t(jpeg[i]) == 0xFF && (uint8_t(jpeg[i + 1]) == 0xC0 || uint8_t(jpeg[i + 1]) == 0xC2)) {
            jpeg[i + 5] = char(height >> 8), jpeg[i + 6] = char(height);
            jpeg[i + 7] = char(width >> 8), jpeg[i + 8] = char(width);
            break;
        }
    }
    return jpeg;
}

TEST(PlatformImageFile, AHeaderAloneCannotClaimMorePixelsThanItsBytesHold) {
    ImageFileInfo info = {};
    std::string png = PngClaiming(8192, 8192, 109);
    EXPECT_EQ(ReadPngInfo(png.data(), png.size(), &info), -1);
    EXPECT_EQ(std::string(info.error), "picture larger than its data");
    // A JPEG of one scan is read row by row: its rows are asked for only
    // as its data decodes to them.
    std::string jpeg = JpegClaiming(8192, 8192);
    info = {};
    ASSERT_EQ(ReadJpegInfo(jpeg.data(), jpeg.size(), &info), 0) << info.error;
    std::vector<uint32_t> row(8192 * 8);
    PitchedRows at = {row.data(), 0, 0};
    EXPECT_EQ(DecodeJpeg(jpeg.data(), jpeg.size(), &info, PitchedRowAt, &at), -1);
    EXPECT_NE(std::string(info.error), "");
    EXPECT_LE(at.asked, 8) << "no more than the first row of blocks";
    // One of several scans is held whole by the decoder before its first
    // row: that one is refused by its bytes.
    std::string progressive = JpegClaiming(8192, 8192, imagefixtures::JPEG_PROGRESSIVE);
    info = {};
    EXPECT_EQ(ReadJpegInfo(progressive.data(), progressive.size(), &info), -1);
    EXPECT_EQ(std::string(info.error), "picture larger than its data");
    // Pictures whose bytes do hold them keep their size.
    std::string flat = imagefixtures::MakePng(2048, 2048, PNG_COLOR_TYPE_GRAY, std::vector<uint32_t>(2048 * 2048, 0));
    info = {};
    EXPECT_EQ(ReadPngInfo(flat.data(), flat.size(), &info), 0) << info.error;
    EXPECT_EQ(info.width, 2048);
    std::string photo = imagefixtures::MakeJpeg(1024, 1024, 1, std::vector<uint32_t>(1024 * 1024, 0x808080));
    info = {};
    EXPECT_EQ(ReadJpegInfo(photo.data(), photo.size(), &info), 0) << info.error;
    EXPECT_EQ(info.height, 1024);
}

}  // namespace
