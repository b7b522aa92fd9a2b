/*
 * Checks the color-format records and the color and pixel helpers built on them. Layouts come from
 * masks passed to InitColorFormatFromMasks, from the fixed initializers, and from shared records
 * looked up by catalogue number or by soft-image kind. ExpectLayout compares the derived depth,
 * byte size, widths, shifts and filler against each table. The ColorValues tests encode channels
 * to raw pixels with ColorFromFormat, including palette search, and decode them with
 * SplitColorByFormat. The ImageData tests create, write, read, clear and release pixel buffers
 * whose expected row pitch is a multiple of four bytes.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "framework/image/color_format.h"

namespace {

// One mask case: the depth and the four channel masks fed in, then the byte size, the red, green,
// blue and alpha widths and shifts, the filler mask, and the filler's first bit and run length
// expected back.
struct MaskCase {
    const char* name;
    int depth;
    uint32_t r, g, b, a;
    int bytes;
    int widths[4], shifts[4];
    uint32_t filler;
    int fillerShift, fillerWidth;
};

// Compares the derived layout field by field; every layout checked this way has a blockCompression
// of 0.
void ExpectLayout(const ColorFormat* f, int depth, int bytes, const int widths[4], const int shifts[4],
                  uint32_t filler) {
    EXPECT_EQ(f->colorBitDepth, depth);
    EXPECT_EQ(f->pixelByteSize, bytes);
    const int gotWidths[4] = {f->redWidth, f->greenWidth, f->blueWidth, f->alphaWidth};
    const int gotShifts[4] = {f->redShift, f->greenShift, f->blueShift, f->alphaShift};
    for (int i = 0; i < 4; i++) {
        EXPECT_EQ(gotWidths[i], widths[i]) << "channel " << i;
        EXPECT_EQ(gotShifts[i], shifts[i]) << "channel " << i;
    }
    EXPECT_EQ(f->fillerMask, filler);
    EXPECT_EQ(f->blockCompression, 0u);
}

}  // namespace

TEST(ColorFormat, InitFromMasksFindsRunsAndFiller) {
    // A channel's shift is its mask's lowest set bit, and its width is the count of set bits from
    // there. For x1555 the channels cover 0x7FFF of the 16 bits, so the filler is 0x8000 with
    // shift 15 and width 1. For 24 bits with no alpha, the masks fill the whole depth and the
    // filler is 0.
    const MaskCase cases[] = {
        {"24 no alpha", 24, 0xFF0000, 0xFF00, 0xFF, 0, 3, {8, 8, 8, 0}, {16, 8, 0, 0}, 0, 0, 0},
        {"32 no alpha", 32, 0xFF0000, 0xFF00, 0xFF, 0, 4, {8, 8, 8, 0}, {16, 8, 0, 0}, 0xFF000000u, 24, 8},
        {"565", 16, 0xF800, 0x07E0, 0x1F, 0, 2, {5, 6, 5, 0}, {11, 5, 0, 0}, 0, 0, 0},
        {"x1555", 16, 0x7C00, 0x03E0, 0x1F, 0, 2, {5, 5, 5, 0}, {10, 5, 0, 0}, 0x8000, 15, 1},
        {"a2b10g10r10", 32, 0x3FF, 0xFFC00, 0x3FF00000, 0xC0000000u, 4, {10, 10, 10, 2}, {0, 10, 20, 30}, 0, 0, 0},
        // A mask with a gap: the run stops at the first clear bit.
        {"gap", 16, 0xF0F0, 0, 0, 0, 2, {4, 0, 0, 0}, {4, 0, 0, 0}, 0x0F0F, 0, 4},
    };
    // For the gap row, 0xF0F0 starts at bit 4 and stops at the clear bit 8, giving width 4. The
    // filler is every depth bit that no mask covers, 0xFFFF & ~0xF0F0 = 0x0F0F, and its first run
    // is bits 0 to 3.
    for (const MaskCase& c : cases) {
        SCOPED_TRACE(c.name);
        ColorFormat f;
        // Filling the record with 0xCC first means the initializer must write every checked field;
        // a field it skipped would keep the 0xCC bytes and fail.
        memset(&f, 0xCC, sizeof(f));
        EXPECT_EQ(InitColorFormatFromMasks(&f, c.depth, c.r, c.g, c.b, c.a), 0);
        ExpectLayout(&f, c.depth, c.bytes, c.widths, c.shifts, c.filler);
        EXPECT_EQ(f.redMask, c.r);
        EXPECT_EQ(f.alphaMask, c.a);
        EXPECT_EQ(f.fillerShift, c.fillerShift);
        EXPECT_EQ(f.fillerWidth, c.fillerWidth);
    }
}

TEST(ColorFormat, FixedLayouts) {
    ColorFormat f;
    memset(&f, 0, sizeof(f));
    const int rgb[4] = {8, 8, 8, 0}, rgbShift[4] = {16, 8, 0, 0};
    const int argb[4] = {8, 8, 8, 8}, argbShift[4] = {16, 8, 0, 24};

    InitXrgb32ColorFormat(&f);
    ExpectLayout(&f, 32, 4, rgb, rgbShift, 0xFF000000u);
    EXPECT_EQ(f.fillerShift, 24);
    EXPECT_EQ(f.fillerWidth, 8);

    InitArgb32ColorFormat(&f);
    ExpectLayout(&f, 32, 4, argb, argbShift, 0);
    EXPECT_EQ(f.alphaMask, 0xFF000000u);

    InitRgb24ColorFormat(&f);
    ExpectLayout(&f, 24, 3, rgb, rgbShift, 0);

    // The record is not cleared between steps, so a value set here shows whether
    // InitPaletteColorFormat touches the palette contents.
    f.palette[7][0] = 99;
    InitPaletteColorFormat(&f);
    // The palette layout reports 8-bit depth and 1 byte per pixel while keeping an 8-8-8 channel
    // layout and the 0xFF000000 filler.
    ExpectLayout(&f, 8, 1, rgb, rgbShift, 0xFF000000u);
    EXPECT_EQ(f.palette[7][0], 99) << "the palette is left alone";

    // The grey palette sets entry i to (i, i, i, 0); the sample covers both ends and two entries
    // between them.
    InitGrayPaletteColorFormat(&f);
    for (int i : {0, 7, 128, 255}) {
        EXPECT_EQ(f.palette[i][0], i);
        EXPECT_EQ(f.palette[i][1], i);
        EXPECT_EQ(f.palette[i][2], i);
        EXPECT_EQ(f.palette[i][3], 0);
    }
}

TEST(ColorFormat, UpdateFillerBits) {
    ColorFormat f;
    // The filler is recomputed from the depth and the channel masks: 16 bits minus 0x7FFF of
    // channels leaves 0x8000, and 24 color bits in a 32-bit depth leave 0xFF000000.
    InitColorFormatFromMasks(&f, 16, 0x7C00, 0x03E0, 0x1F, 0);
    f.fillerMask = 0;
    UpdateFillerBits(&f);
    EXPECT_EQ(f.fillerMask, 0x8000u);
    InitColorFormatFromMasks(&f, 32, 0xFF0000, 0xFF00, 0xFF, 0);
    UpdateFillerBits(&f);
    EXPECT_EQ(f.fillerMask, 0xFF000000u);
    InitArgb32ColorFormat(&f);
    // A stale filler is overwritten, not combined with the new one.
    f.fillerMask = 0x1234;
    UpdateFillerBits(&f);
    EXPECT_EQ(f.fillerMask, 0u) << "the channels fill the depth";
}

TEST(ColorFormat, D3dCatalogue) {
    struct Row {
        uint32_t n;
        int depth;
        uint32_t r, g, b, a, filler;
    };
    // Each row gives a catalogue number, its depth and its masks, with filler as the bits the
    // depth leaves unused. Numbers missing from the table, such as 28 and 34, have no record.
    const Row rows[] = {
        {20, 24, 0xFF0000, 0xFF00, 0xFF, 0, 0},
        {21, 32, 0xFF0000, 0xFF00, 0xFF, 0xFF000000u, 0},
        {22, 32, 0xFF0000, 0xFF00, 0xFF, 0, 0xFF000000u},
        {23, 16, 0xF800, 0x07E0, 0x1F, 0, 0},
        {24, 16, 0x7C00, 0x03E0, 0x1F, 0, 0x8000},
        {25, 16, 0x7C00, 0x03E0, 0x1F, 0x8000, 0},
        {26, 16, 0x0F00, 0xF0, 0x0F, 0xF000, 0},
        {27, 8, 0xE0, 0x1C, 0x03, 0, 0},
        {29, 16, 0xE0, 0x1C, 0x03, 0xFF00, 0},
        {30, 16, 0x0F00, 0xF0, 0x0F, 0, 0xF000},
        {31, 32, 0x3FF, 0xFFC00, 0x3FF00000, 0xC0000000u, 0},
        {32, 32, 0xFF, 0xFF00, 0xFF0000, 0xFF000000u, 0},
        {33, 32, 0xFF, 0xFF00, 0xFF0000, 0, 0xFF000000u},
        {35, 32, 0x3FF00000, 0xFFC00, 0x3FF, 0xC0000000u, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.n);
        const ColorFormat* f = ColorFormatForD3dFormat(row.n);
        ASSERT_NE(f, nullptr);
        // Repeated lookups return the same pointer, so layouts can be compared by pointer, as
        // ScreenFormatFollowsDepthAndPath does.
        EXPECT_EQ(f, ColorFormatForD3dFormat(row.n)) << "shared record";
        EXPECT_EQ(f->colorBitDepth, row.depth);
        EXPECT_EQ(f->redMask, row.r);
        EXPECT_EQ(f->greenMask, row.g);
        EXPECT_EQ(f->blueMask, row.b);
        EXPECT_EQ(f->alphaMask, row.a);
        EXPECT_EQ(f->fillerMask, row.filler);
    }
    // Numbers below, between and above the catalogue entries all give null.
    for (uint32_t n : {0u, 19u, 28u, 34u, 36u, 0xFFFFFFFFu}) EXPECT_EQ(ColorFormatForD3dFormat(n), nullptr) << n;
}

TEST(ColorFormat, SoftImageFormats) {
    struct Row {
        int kind, alpha, indexed, depth, bytes;
        uint32_t r, a;
    };
    // Kind 0 is 565 color and kind 1 is 8-8-8 color; with alpha both widen to 32 bits, and their
    // indexed variants are 1-byte pixels that keep the same masks. Kinds 2 and 3 are
    // single-channel layouts that repeat one mask in every channel.
    const Row rows[] = {
        {0, 0, 0, 16, 2, 0xF800, 0},        {0, 0, 1, 8, 1, 0xF800, 0},
        {0, 1, 0, 32, 4, 0xF800, 0xFF0000}, {0, 1, 1, 8, 1, 0xF800, 0xFF0000},
        {1, 0, 0, 32, 4, 0xFF0000, 0},      {1, 0, 1, 8, 1, 0xFF0000, 0},
        {1, 1, 0, 32, 4, 0xFF0000, 0xFF000000u}, {1, 1, 1, 8, 1, 0xFF0000, 0xFF000000u},
        {2, 1, 1, 8, 1, 0xFF, 0xFF},        {3, 0, 0, 16, 2, 0xFFFF, 0xFFFF},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << row.kind << row.alpha << row.indexed);
        const ColorFormat* f = SoftImageColorFormat(row.kind, row.alpha, row.indexed);
        ASSERT_NE(f, nullptr);
        EXPECT_EQ(f, SoftImageColorFormat(row.kind, row.alpha, row.indexed));
        EXPECT_EQ(f->colorBitDepth, row.depth);
        EXPECT_EQ(f->pixelByteSize, row.bytes);
        EXPECT_EQ(f->redMask, row.r);
        EXPECT_EQ(f->alphaMask, row.a);
        if (row.kind >= 2) {
            EXPECT_EQ(f->greenMask, row.r);
            EXPECT_EQ(f->blueMask, row.r);
            EXPECT_EQ(f->fillerMask, 0u);
        }
    }
    // Kind 0 with alpha widens to 32 bits, which leaves the top byte as filler above its 0xFF0000
    // alpha mask.
    EXPECT_EQ(SoftImageColorFormat(0, 1, 0)->fillerMask, 0xFF000000u);
    // Kinds 4 and -1 have no record.
    EXPECT_EQ(SoftImageColorFormat(4, 0, 0), nullptr);
    EXPECT_EQ(SoftImageColorFormat(-1, 0, 0), nullptr);
}

TEST(ColorValues, EncodeByFormat) {
    struct Row {
        const char* name;
        const ColorFormat* f;
        int r, g, b, a;
        uint32_t expected;
    };
    // Number 22 is 8-8-8 color with 0xFF000000 filler; the encoder sets the filler bits even for
    // black.
    const ColorFormat* x8 = ColorFormatForD3dFormat(22);
    // Channels narrower than 8 bits keep the top bits of the byte, so 7, 3, 7 in 565 become 0, 0,
    // 0. In 4444, 0x10, 0x20, 0x30 and 0x40 keep their high nibbles 1, 2, 3 and 4 at shifts 8, 4,
    // 0 and 12, giving 0x4123. In a1555, red 255 becomes 0x7C00 and alpha sets 0x8000.
    const Row rows[] = {
        {"xrgb white", x8, 255, 255, 255, 0, 0xFFFFFFFFu},
        {"xrgb black keeps the filler", x8, 0, 0, 0, 0, 0xFF000000u},
        {"argb alpha", ColorFormatForD3dFormat(21), 1, 2, 3, 0x80, 0x80010203u},
        {"only the low 8 bits", x8, 0x1FF, 0x100, 0x2FF, 0, 0xFFFF00FFu},
        {"565 drops low bits", ColorFormatForD3dFormat(23), 7, 3, 7, 0, 0},
        {"565 white", ColorFormatForD3dFormat(23), 255, 255, 255, 0, 0xFFFF},
        {"x1555 sets the top bit", ColorFormatForD3dFormat(24), 0, 0, 0, 0, 0x8000},
        {"a1555 alpha", ColorFormatForD3dFormat(25), 255, 0, 0, 255, 0xFC00},
        {"4444", ColorFormatForD3dFormat(26), 0x10, 0x20, 0x30, 0x40, 0x4123},
        {"10-bit channels repeat the byte", ColorFormatForD3dFormat(35), 255, 0x80, 0, 255, 0xFFF80800u},
        {"r3g3b2 keeps its channels in the byte", ColorFormatForD3dFormat(27), 255, 0, 255, 0, 0xE3},
        {"8-bit single channel stores grey", SoftImageColorFormat(2, 0, 0), 200, 200, 200, 9, 200},
        {"16-bit single channel", SoftImageColorFormat(3, 0, 0), 255, 255, 255, 0, 0xFFFF},
    };
    // Channels wider than 8 bits repeat the byte's top bits below it. 255 becomes 0x3FF and 0x80
    // becomes 0x202, so number 35 gives red 0x3FF00000, green 0x202 << 10 = 0x80800, and 2-bit
    // alpha 0xC0000000, together 0xFFF80800.
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(ColorFromFormat(row.f, row.r, row.g, row.b, row.a), row.expected);
    }
}

TEST(ColorValues, PaletteSearchTakesNearestLowestIndex) {
    ColorFormat f;
    memset(&f, 0, sizeof(f));
    InitPaletteColorFormat(&f);
    // Every entry starts white, with byte 3 zero from the memset, so only the three entries
    // written below differ.
    for (int i = 0; i < 256; i++) f.palette[i][0] = f.palette[i][1] = f.palette[i][2] = 255;
    // Entries 3 and 9 are equally near to (20, 20, 20); 3 wins.
    const uint8_t a[4] = {10, 10, 10, 0}, b[4] = {30, 30, 30, 0}, c[4] = {0, 0, 200, 0};
    memcpy(f.palette[9], a, 4);
    memcpy(f.palette[3], b, 4);
    memcpy(f.palette[4], c, 4);
    EXPECT_EQ(ColorFromFormat(&f, 20, 20, 20, 0), 3u);
    EXPECT_EQ(ColorFromFormat(&f, 190, 0, 0, 0), 4u) << "red is the entry's third byte";
    EXPECT_EQ(ColorFromFormat(&f, 255, 255, 255, 0), 0u) << "first of the many white entries";
}

TEST(ColorValues, SplitByFormat) {
    int r = -1, g = -1, b = -1, a = -1;
    // 0xFC00 in 565 holds red field 31 and green field 32. Each field is scaled by 255 over its
    // maximum, with truncation.
    SplitColorByFormat(ColorFormatForD3dFormat(23), 0xFC00, &r, &g, &b, &a);
    EXPECT_EQ(r, 255);
    EXPECT_EQ(g, 129) << "32 * 255 / 63 truncated";
    EXPECT_EQ(b, 0);
    EXPECT_EQ(a, 0) << "no alpha channel";
    // Null output pointers are skipped. In 4444, 0x8F00 has red nibble 15 and alpha nibble 8, and
    // 8 * 255 / 15 = 136.
    SplitColorByFormat(ColorFormatForD3dFormat(26), 0x8F00, &r, nullptr, nullptr, &a);
    EXPECT_EQ(r, 255);
    EXPECT_EQ(a, 136);
    // All bits set in number 31, with 10-bit colors and 2-bit alpha, decode to 255 in each of the
    // four channels.
    SplitColorByFormat(ColorFormatForD3dFormat(31), 0xFFFFFFFFu, &r, &g, &b, &a);
    EXPECT_EQ(r + g + b + a, 4 * 255);
    // Round trip of every 8-bit value through the 32-bit layouts.
    for (int v = 0; v < 256; v++) {
        // ARGB 8888 must be lossless: 256 different channel combinations come back exactly as they
        // went in.
        uint32_t raw = ColorFromFormat(ColorFormatForD3dFormat(21), v, 255 - v, v / 2, v);
        SplitColorByFormat(ColorFormatForD3dFormat(21), raw, &r, &g, &b, &a);
        ASSERT_EQ(r, v);
        ASSERT_EQ(g, 255 - v);
        ASSERT_EQ(b, v / 2);
        ASSERT_EQ(a, v);
    }
}

TEST(ColorValues, ScreenFormatFollowsDepthAndPath) {
    // Depth 16 picks 565, and any other depth picks the 32-bit layout without alpha. The second
    // argument chooses between catalogue records and soft-image records, and each check compares
    // pointers.
    EXPECT_EQ(ScreenColorFormatFor(16, 1), ColorFormatForD3dFormat(23));
    EXPECT_EQ(ScreenColorFormatFor(32, 1), ColorFormatForD3dFormat(22));
    EXPECT_EQ(ScreenColorFormatFor(16, 0), SoftImageColorFormat(0, 0, 0));
    EXPECT_EQ(ScreenColorFormatFor(32, 0), SoftImageColorFormat(1, 0, 0));
    EXPECT_EQ(ScreenColorFormatFor(8, 0), SoftImageColorFormat(1, 0, 0)) << "any depth but 16 is 32-bit";
}

// Before graphics start the screen depth reads as 16 and no device draws.
TEST(ColorValues, MakeColorAndSplitColorOnTheUnsetScreen) {
    // With the depth at 16, MakeColor encodes in 565: white fills 0xFFFF, and 7, 3, 7 lose all
    // their bits. Inputs are cut to 8 bits, so 0x1FF acts as 0xFF.
    EXPECT_EQ(MakeColor(255, 255, 255), 0xFFFFu);
    EXPECT_EQ(MakeColor(0, 0, 0), 0u);
    EXPECT_EQ(MakeColor(7, 3, 7), 0u);
    EXPECT_EQ(MakeColor(0x1FF, 0, 0), MakeColor(0xFF, 0, 0));
    int r, g, b;
    // 128 becomes 32 in the 6-bit green field, which decodes back to 129 rather than 128.
    EXPECT_EQ(SplitColor(MakeColor(255, 128, 0), &r, &g, &b), 0);
    EXPECT_EQ(r, 255);
    EXPECT_EQ(g, 129);
    EXPECT_EQ(b, 0);
}

TEST(ColorValues, ScreenColorsOfBothLayouts) {
    // Both screen paths must give the same raw values for the same colors at each depth.
    for (int d3d = 0; d3d < 2; d3d++) {
        const ColorFormat* wide = ScreenColorFormatFor(32, d3d);
        const ColorFormat* narrow = ScreenColorFormatFor(16, d3d);
        EXPECT_EQ(ColorFromFormat(wide, 255, 255, 255, 0), 0xFFFFFFFFu);
        EXPECT_EQ(ColorFromFormat(wide, 0, 0, 0, 0), 0xFF000000u);
        EXPECT_EQ(ColorFromFormat(wide, 0x12, 0x34, 0x56, 0), 0xFF123456u);
        EXPECT_EQ(ColorFromFormat(narrow, 255, 255, 255, 0), 0xFFFFu);
        // 0x12 >> 3 = 2 at bit 11, 0x34 >> 2 = 13 at bit 5, and 0x56 >> 3 = 10 at bit 0.
        EXPECT_EQ(ColorFromFormat(narrow, 0x12, 0x34, 0x56, 0), uint32_t((0x12 >> 3) << 11 | (0x34 >> 2) << 5 | 0x56 >> 3));
    }
}

TEST(ImageData, CreateSetGetClearRelease) {
    struct Row {
        const char* name;
        const ColorFormat* f;
        int width, pitch;
    };
    ColorFormat gray;
    memset(&gray, 0, sizeof(gray));
    InitGrayPaletteColorFormat(&gray);
    ColorFormat rgb24;
    InitRgb24ColorFormat(&rgb24);
    // Each expected pitch is the row's bytes rounded up to a multiple of four: 565 at width 3 is 6
    // bytes, rounded to 8; RGB 24 at width 5 is 15, rounded to 16; the grey palette at width 3 is
    // 3, rounded to 4.
    const Row rows[] = {
        {"argb", ColorFormatForD3dFormat(21), 3, 12},
        {"565", ColorFormatForD3dFormat(23), 3, 8},
        {"rgb24", &rgb24, 3, 12},
        {"grey palette", &gray, 3, 4},
        {"rgb24 wide", &rgb24, 5, 16},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        ImageData image;
        ASSERT_EQ(CreateImageData(&image, row.f, row.width, 2), 0);
        EXPECT_EQ(image.pitch, row.pitch);
        int r, g, b, a;
        EXPECT_EQ(SetImagePixel(&image, 1, 1, 255, 255, 255, 255), 0);
        EXPECT_EQ(GetImagePixel(&image, 1, 1, &r, &g, &b, &a), 0);
        EXPECT_EQ(r, 255);
        EXPECT_EQ(g, 255);
        EXPECT_EQ(b, 255);
        // Pixel (0, 1) was never written, so it must read as zero in a fresh image; a null alpha
        // pointer is accepted.
        EXPECT_EQ(GetImagePixel(&image, 0, 1, &r, &g, &b, nullptr), 0);
        EXPECT_EQ(r + g + b, 0);
        // Outside the image: -1 and nothing written.
        EXPECT_EQ(SetImagePixel(&image, row.width, 0, 1, 1, 1, 1), -1);
        EXPECT_EQ(SetImagePixel(&image, -1, 0, 1, 1, 1, 1), -1);
        EXPECT_EQ(GetImagePixel(&image, 0, 2, &r, &g, &b, &a), -1);
        // A clear rectangle that leaves the image zeroes only the inside.
        SetImagePixel(&image, 0, 0, 255, 255, 255, 255);
        SetImagePixel(&image, 1, 0, 255, 255, 255, 255);
        // The rectangle spans x 1 to 100 and y -5 to 0, so only row 0 from x 1 rightward is
        // cleared. (0, 0) stays white, (1, 0) turns black, and (1, 1) on row 1 stays white.
        EXPECT_EQ(ClearImageRect(&image, 1, -5, 100, 6), 0);
        const int expected[3] = {255, 0, 255};
        const int at[3][2] = {{0, 0}, {1, 0}, {1, 1}};
        for (int i = 0; i < 3; i++) {
            GetImagePixel(&image, at[i][0], at[i][1], &r, &g, &b, nullptr);
            EXPECT_EQ(r, expected[i]) << at[i][0] << "," << at[i][1];
        }
        // After release, the pixels are null, the width is 0, and reads fail with -1.
        ReleaseImageData(&image);
        EXPECT_EQ(image.pixels, nullptr);
        EXPECT_EQ(image.width, 0);
        EXPECT_EQ(GetImagePixel(&image, 0, 0, &r, &g, &b, &a), -1);
    }
}

TEST(ImageData, ThreeBytePixelsStoreLowHalfThenThirdByte) {
    ColorFormat rgb24;
    InitRgb24ColorFormat(&rgb24);
    ImageData image;
    ASSERT_EQ(CreateImageData(&image, &rgb24, 2, 1), 0);
    // Pixel 1 starts at byte 3, and 0x112233 lands as 33 22 11 while pixel 0 stays zero.
    SetImagePixel(&image, 1, 0, 0x11, 0x22, 0x33, 0);
    const uint8_t* p = static_cast<const uint8_t*>(image.pixels);
    EXPECT_EQ(std::vector<int>(p, p + 6), (std::vector<int>{0, 0, 0, 0x33, 0x22, 0x11}));
    ReleaseImageData(&image);
}

TEST(ImageData, BadSizesAreRefused) {
    ImageData image;
    // Zero or negative sizes, a 0x40000000 by 0x40000000 request whose byte count cannot fit, and
    // a null format all return -1 and leave the pixels null.
    EXPECT_EQ(CreateImageData(&image, ColorFormatForD3dFormat(21), 0, 5), -1);
    EXPECT_EQ(CreateImageData(&image, ColorFormatForD3dFormat(21), 5, -1), -1);
    EXPECT_EQ(CreateImageData(&image, ColorFormatForD3dFormat(21), 0x40000000, 0x40000000), -1);
    EXPECT_EQ(CreateImageData(&image, nullptr, 5, 5), -1);
    EXPECT_EQ(image.pixels, nullptr);
}
