/*
 * Checks software image headers from creation to release: the pitch chosen, the format and planes
 * each kind and flag combination gets, refused arguments, views that share one base counted by
 * users, fills clipped to a header, pixel memory supplied by the caller, and transfers from image
 * data with conversion, alpha, transparent color and palettes. The fixture compares the tracked
 * block count before and after each test, and unlike a releasing fixture its teardown frees
 * nothing, so each test must release every header and image data it creates. Headers start zeroed
 * because creation refuses one that is still live.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "framework/core/system_state.h"
#include "framework/image/mem_img.h"

namespace {

// Counts tracked blocks so each test can see that release gives back
// everything creation took.
class MemImgTest : public ::testing::Test {
protected:
    void SetUp() override { blocksBefore_ = g_System.tracker.blockCount; }
    void TearDown() override { EXPECT_EQ(g_System.tracker.blockCount, blocksBefore_) << "tracked blocks left"; }

    // Returns the header by value; the copy points at the same base, so releasing the copy
    // releases the image.
    MemImgHeader Create(int width, int height, int kind, int indexed = 0, int alpha = 0, int extra = 0) {
        MemImgHeader h{};
        EXPECT_EQ(CreateMemImg(&h, width, height, -1, 0, kind, indexed, alpha, extra, nullptr), 0);
        return h;
    }

    // Reads only pixelByteSize bytes into a zeroed word, and steps rows by the base pitch.
    static uint32_t Pixel(const MemImgHeader& h, int x, int y) {
        uint32_t v = 0;
        int bytes = h.base->format->pixelByteSize;
        memcpy(&v, h.pixels + y * h.base->pitch + x * bytes, bytes);
        return v;
    }

    int blocksBefore_ = 0;
};

}  // namespace

TEST_F(MemImgTest, PitchAndPitchShift) {
    struct Row {
        int width, kind, pitch, shift;
    };
    // Per the rows, a computed pitch is the row's bytes rounded up to 16: 100 two-byte pixels take
    // 200 bytes, padded to 208. pitchShift is set only where no padding was added and the pitch is
    // a power of two. For example, 64 * 4 = 256 gives 8, while 3 one-byte pixels padded to 16 give
    // -1.
    const Row rows[] = {{100, 0, 208, -1}, {64, 1, 256, 8}, {4, 0, 16, -1}, {8, 0, 16, 4}, {3, 2, 16, -1}, {16, 2, 16, 4}};
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << row.width << " kind " << row.kind);
        MemImgHeader h = Create(row.width, 2, row.kind);
        EXPECT_EQ(h.base->pitch, row.pitch);
        EXPECT_EQ(h.base->pitchShift, row.shift);
        ReleaseMemImg(&h);
    }
    // A given pitch is kept; its shift compares with itself.
    MemImgHeader h{};
    // Width 10 needs only 40 bytes, yet the given pitch of 64 is kept and gets shift 6.
    ASSERT_EQ(CreateMemImg(&h, 10, 2, 64, 0, 1, 0, 0, 0, nullptr), 0);
    EXPECT_EQ(h.base->pitch, 64);
    EXPECT_EQ(h.base->pitchShift, 6);
    ReleaseMemImg(&h);
}

TEST_F(MemImgTest, EachKindGetsItsFormatAndPlanes) {
    struct Row {
        int kind, indexed, alpha, extra;
        int bytes, wantIndexed, wantAlpha;
        bool palette, alphaPlane, rowTable;
    };
    // In these rows, indexed wins over alpha for kinds 0 and 1, and kinds 2 and 3 ignore both
    // flags. An alpha plane appears only for kind 0 with alpha and extra, and a row table follows
    // extra except for kind 2.
    const Row rows[] = {
        {0, 0, 0, 0, 2, 0, 0, false, false, false}, {0, 0, 1, 1, 4, 0, 1, false, true, true},
        {0, 1, 1, 1, 1, 1, 0, true, false, true},   {1, 0, 0, 1, 4, 0, 0, false, false, true},
        {1, 0, 1, 0, 4, 0, 1, false, false, false}, {1, 1, 0, 0, 1, 1, 0, true, false, false},
        {2, 1, 1, 1, 1, 0, 0, false, false, false}, {3, 1, 1, 1, 2, 0, 0, false, false, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << "kind " << row.kind << " indexed " << row.indexed << " alpha " << row.alpha);
        MemImgHeader h = Create(5, 3, row.kind, row.indexed, row.alpha, row.extra);
        ASSERT_EQ(IsMemImgValid(&h), 1);
        const MemImgBase* b = h.base;
        EXPECT_EQ(h.mark, 0x12345678u);
        EXPECT_EQ(b->users, 1);
        // Compared by pointer: the base holds the shared format that SoftImageColorFormat returns
        // for its stored kind and flags.
        EXPECT_EQ(b->format, SoftImageColorFormat(row.kind, b->alpha, b->indexed));
        EXPECT_EQ(b->format->pixelByteSize, row.bytes);
        EXPECT_EQ(b->indexed, row.wantIndexed);
        EXPECT_EQ(b->alpha, row.wantAlpha);
        EXPECT_EQ(b->palette != nullptr, row.palette);
        if (b->palette) {
            // The palette copy starts 1024 bytes after the palette, the size the indexed transfer
            // test compares.
            EXPECT_EQ(b->paletteCopy, b->palette + 1024);
        }
        EXPECT_EQ(b->alphaPlane != nullptr, row.alphaPlane);
        EXPECT_EQ(h.alphaPixels, b->alphaPlane);
        EXPECT_EQ(b->rowTable != nullptr, row.rowTable);
        EXPECT_EQ(h.pixels, b->pixelMemory);
        ReleaseMemImg(&h);
        // Release clears the mark, so the same header then reads as invalid.
        EXPECT_EQ(IsMemImgValid(&h), 0);
        EXPECT_EQ(h.mark, 0u);
    }
}

TEST_F(MemImgTest, BadArgumentsLeaveTheHeaderAlone) {
    MemImgHeader h{};
    EXPECT_EQ(CreateMemImg(&h, 0, 4, -1, 0, 1, 0, 0, 0, nullptr), -1);
    EXPECT_EQ(CreateMemImg(&h, 4, -1, -1, 0, 1, 0, 0, 0, nullptr), -1);
    EXPECT_EQ(CreateMemImg(&h, 4, 4, -1, 0, 4, 0, 0, 0, nullptr), -1) << "no such kind";
    EXPECT_EQ(CreateMemImg(&h, 4, 4, 15, 0, 1, 0, 0, 0, nullptr), -1) << "pitch below a row";
    // A 0x10000 x 0x10000 image is refused as too large.
    EXPECT_EQ(CreateMemImg(&h, 0x10000, 0x10000, -1, 0, 1, 0, 0, 0, nullptr), -1) << "too large";
    EXPECT_EQ(IsMemImgValid(&h), 0);

    h = Create(4, 4, 1);
    MemImgHeader copy = h;
    // The memcmp below shows that neither refused creation changed any byte of the live header.
    EXPECT_EQ(CreateMemImg(&h, 8, 8, -1, 0, 0, 0, 0, 0, nullptr), -1) << "a live header is never overwritten";
    EXPECT_EQ(CreateScreenMemImg(&h, 8, 8, -1), -1);
    EXPECT_EQ(memcmp(&h, &copy, sizeof(h)), 0);
    EXPECT_EQ(h.base->users, 1);

    // released is a copy of h's header, so after the first release the copy's cleared mark makes
    // every later call on it fail.
    MemImgHeader released = h;
    ReleaseMemImg(&released);
    EXPECT_EQ(ReleaseMemImg(&released), -1);
    EXPECT_EQ(FillMemImg(&released, nullptr, 1), -1);
    MemImgHeader view{};
    EXPECT_EQ(CreateMemImgView(&view, &released, 0, 0, 1, 1), -1);
    EXPECT_EQ(IsMemImgValid(&view), 0);
}

TEST_F(MemImgTest, ViewsSharePixelsAndKeepTheirBaseAlive) {
    MemImgHeader image = Create(8, 6, 1, 0, 1, 1);
    MemImgHeader view{};
    ASSERT_EQ(CreateMemImgView(&view, &image, 2, 3, 4, 2), 0);
    EXPECT_EQ(view.base, image.base);
    EXPECT_EQ(image.base->users, 2);
    // The view begins 3 rows and 2 four-byte pixels into the image, and the alpha plane is stepped
    // with the same pitch.
    EXPECT_EQ(view.pixels, image.pixels + 3 * image.base->pitch + 2 * 4);
    EXPECT_EQ(view.alphaPixels, image.alphaPixels + 3 * image.base->pitch + 2 * 4);
    EXPECT_EQ(view.width, 4);
    EXPECT_EQ(view.height, 2);

    // A view of the view, placed relative to it.
    MemImgHeader inner{};
    ASSERT_EQ(CreateMemImgView(&inner, &view, 1, 1, 3, 1), 0);
    // Offsets add up: (1, 1) inside a view at (2, 3) is (3, 4) in the image.
    EXPECT_EQ(inner.pixels, image.pixels + 4 * image.base->pitch + 3 * 4);
    EXPECT_EQ(CreateMemImgView(&inner, &view, 0, 0, 1, 1), -1) << "live view header";

    // Rectangles that leave the source or are empty make no view.
    const int bad[][4] = {{-1, 0, 2, 2}, {0, -1, 2, 2}, {5, 0, 4, 1}, {0, 1, 1, 2}, {0, 0, 0, 1}, {0, 0, 1, -1}};
    for (const auto& r : bad) {
        MemImgHeader none{};
        EXPECT_EQ(CreateMemImgView(&none, &view, r[0], r[1], r[2], r[3]), -1) << r[0] << r[1] << r[2] << r[3];
        EXPECT_EQ(IsMemImgValid(&none), 0);
    }
    // The users are the image, the view and the inner view; refused views added none.
    EXPECT_EQ(image.base->users, 3);

    // Releasing the source keeps the pixels for the views.
    MemImgBase* base = image.base;
    // The image's own release drops users to 2, and the pixels stay, so a fill through the view is
    // still seen through inner.
    ReleaseMemImg(&image);
    EXPECT_EQ(base->users, 2);
    EXPECT_EQ(FillMemImg(&view, nullptr, 0xAABBCCDD), 0);
    EXPECT_EQ(Pixel(inner, 0, 0), 0xAABBCCDDu);
    ReleaseMemImg(&view);
    ReleaseMemImg(&inner);
}

TEST_F(MemImgTest, FillClipsToTheHeader) {
    for (int kind : {0, 1, 2}) {
        SCOPED_TRACE(kind);
        MemImgHeader image = Create(6, 5, kind);
        MemImgHeader view{};
        ASSERT_EQ(CreateMemImgView(&view, &image, 1, 1, 4, 3), 0);
        // The rectangle is relative to the view at (1, 1), sized 4 x 3. Clipping x -2..3 to 0..3
        // and y 2..10 to 2..3 leaves image columns 1..3 of row 3.
        MemImgRect rect{-2, 2, 3, 10};
        FillMemImg(&view, &rect, 0x12345678);
        // The fill value is cut to the pixel's size, keeping its low 2, 4 or 1 bytes.
        uint32_t full = kind == 0 ? 0x5678 : kind == 1 ? 0x12345678 : 0x78;
        for (int y = 0; y < 5; y++)
            for (int x = 0; x < 6; x++) {
                bool inside = x >= 1 && x < 4 && y >= 3 && y < 4;
                EXPECT_EQ(Pixel(image, x, y), inside ? full : 0u) << x << "," << y;
            }
        // A rectangle with left equal to right holds no pixels, so nothing is filled.
        MemImgRect empty{3, 0, 3, 3};
        FillMemImg(&image, &empty, 1);
        EXPECT_EQ(Pixel(image, 3, 0), 0u);
        ReleaseMemImg(&view);
        ReleaseMemImg(&image);
    }
}

TEST_F(MemImgTest, ExternalPixelsAreNotFreed) {
    std::vector<uint32_t> memory(4 * 4, 0);
    MemImgHeader h{};
    // Pitch 16 fits four 4-byte pixels exactly in the caller's vector.
    ASSERT_EQ(CreateMemImg(&h, 4, 4, 16, 0, 1, 0, 0, 0, memory.data()), 0);
    EXPECT_EQ(h.base->externalPixels, 1);
    EXPECT_EQ(h.pixels, reinterpret_cast<uint8_t*>(memory.data()));
    FillMemImg(&h, nullptr, 7);
    ReleaseMemImg(&h);
    // The vector still holds the last filled pixel after release, since the image did not free its
    // memory.
    EXPECT_EQ(memory[15], 7u);
}

TEST_F(MemImgTest, TransferConvertsAndClips) {
    ImageData source;
    ASSERT_EQ(CreateImageData(&source, ColorFormatForD3dFormat(22), 4, 4), 0);
    for (int y = 0; y < 4; y++)
        for (int x = 0; x < 4; x++) SetImagePixel(&source, x, y, x * 80, y * 80, 255, 255);
    MemImgHeader image = Create(3, 3, 0);
    // Both flags are set so the check below can show that a transfer clears them.
    image.base->stateFlags[0] = image.base->stateFlags[1] = 1;
    // The 4 x 4 source placed at (1, 1) of a 3 x 3 image: only 2 x 2 lands.
    ASSERT_EQ(TransferToMemImg(&source, nullptr, &image, 0, 0, 4, 4, 1, 1, 0), 0);
    for (int y = 0; y < 3; y++)
        for (int x = 0; x < 3; x++) {
            // Destination (x, y) holds source (x - 1, y - 1); row 0 and column 0 are left
            // untouched and read as zero.
            uint32_t want = x && y ? ColorFromFormat(image.base->format, (x - 1) * 80, (y - 1) * 80, 255, 0) : 0;
            EXPECT_EQ(Pixel(image, x, y), want) << x << "," << y;
        }
    EXPECT_EQ(image.base->stateFlags[0] + image.base->stateFlags[1], 0);
    MemImgHeader released{};
    // A zeroed header that was never created is refused as a transfer target.
    EXPECT_EQ(TransferToMemImg(&source, nullptr, &released, 0, 0, 4, 4, 0, 0, 0), -1);
    ReleaseMemImg(&image);
    ReleaseImageData(&source);
}

TEST_F(MemImgTest, TransferWithAlphaAndTransparentColor) {
    ImageData color, alpha;
    ASSERT_EQ(CreateImageData(&color, ColorFormatForD3dFormat(22), 2, 1), 0);
    ASSERT_EQ(CreateImageData(&alpha, SoftImageColorFormat(2, 0, 0), 2, 1), 0);
    SetImagePixel(&color, 0, 0, 255, 0, 0, 0);
    SetImagePixel(&color, 1, 0, 0, 255, 0, 0);
    SetImagePixel(&alpha, 0, 0, 0, 0, 0, 0);
    SetImagePixel(&alpha, 1, 0, 0x80, 0x80, 0x80, 0);

    MemImgHeader keyed{};
    // A 2-byte image with no alpha and transparent color 0x1234; the final transfer argument of 1
    // turns source alpha 0 into that color.
    ASSERT_EQ(CreateMemImg(&keyed, 2, 1, -1, 0x1234, 0, 0, 0, 0, nullptr), 0);
    ASSERT_EQ(TransferToMemImg(&color, &alpha, &keyed, 0, 0, 2, 1, 0, 0, 1), 0);
    EXPECT_EQ(Pixel(keyed, 0, 0), 0x1234u) << "alpha 0 becomes the transparent color";
    EXPECT_EQ(Pixel(keyed, 1, 0), 0x07E0u);

    MemImgHeader withAlpha = Create(2, 1, 0, 0, 1);
    ASSERT_EQ(TransferToMemImg(&color, &alpha, &withAlpha, 0, 0, 2, 1, 0, 0, 0), 0);
    // The top byte of the 32-bit layout is filler, set in every value.
    EXPECT_EQ(Pixel(withAlpha, 0, 0), 0xFF00F800u);
    EXPECT_EQ(Pixel(withAlpha, 1, 0), 0xFF8007E0u) << "alpha in bits 16..23";

    // Single-channel images take the color alone.
    MemImgHeader single = Create(2, 1, 2);
    ASSERT_EQ(TransferToMemImg(&color, &alpha, &single, 0, 0, 2, 1, 0, 0, 1), 0);
    // Pixel 1 is pure green, so the single channel holds 255 times the green weight of 587/1000,
    // which is 149 after integer division.
    EXPECT_EQ(Pixel(single, 1, 0), uint32_t(255 * 587 / 1000));

    ReleaseMemImg(&keyed);
    ReleaseMemImg(&withAlpha);
    ReleaseMemImg(&single);
    ReleaseImageData(&color);
    ReleaseImageData(&alpha);
}

TEST_F(MemImgTest, IndexedTransferCopiesIndexesAndRebuildsThePalette) {
    ImageData source;
    ColorFormat palette;
    memset(&palette, 0, sizeof(palette));
    InitPaletteColorFormat(&palette);
    const uint8_t entry[4] = {0x10, 0x80, 0xF8, 0};  // blue, green, red
    memcpy(palette.palette[5], entry, 4);
    ASSERT_EQ(CreateImageData(&source, &palette, 2, 1), 0);
    static_cast<uint8_t*>(source.pixels)[0] = 5;
    static_cast<uint8_t*>(source.pixels)[1] = 2;

    for (int kind : {0, 1}) {
        SCOPED_TRACE(kind);
        MemImgHeader image = Create(2, 1, kind, 1);
        ASSERT_EQ(TransferToMemImg(&source, nullptr, &image, 0, 0, 2, 1, 0, 0, 0), 0);
        EXPECT_EQ(Pixel(image, 0, 0), 5u);
        EXPECT_EQ(Pixel(image, 1, 0), 2u);
        // The count of 6 covers entries 0 through 5.
        EXPECT_EQ(image.base->paletteCount, 6);
        uint32_t value = 0;
        memcpy(&value, image.base->palette + 5 * (kind ? 4 : 2), kind ? 4 : 2);
        // The 2-byte entry packs 5-6-5: (0xF8 >> 3) << 11 is 0xF800, (0x80 >> 2) << 5 is 0x400,
        // and 0x10 >> 3 is 2, giving 0xFC02.
        EXPECT_EQ(value, kind ? 0xF88010u : uint32_t((0xF8 >> 3) << 11 | (0x80 >> 2) << 5 | 0x10 >> 3));
        EXPECT_EQ(memcmp(image.base->palette, image.base->paletteCopy, 1024), 0);
        ReleaseMemImg(&image);
    }

    // A direct-color source has no palette to give an indexed image.
    ImageData direct;
    ASSERT_EQ(CreateImageData(&direct, ColorFormatForD3dFormat(22), 2, 1), 0);
    MemImgHeader image = Create(2, 1, 1, 1);
    // The expectation is only that the result is negative, not a particular code.
    EXPECT_LT(TransferToMemImg(&direct, nullptr, &image, 0, 0, 2, 1, 0, 0, 0), 0);
    ReleaseMemImg(&image);
    ReleaseImageData(&direct);
    ReleaseImageData(&source);
}

TEST_F(MemImgTest, ScreenImageFollowsTheScreenDepth) {
    MemImgHeader h{};
    // A cleared mark lets creation treat the header as free.
    h.mark = 0;
    ASSERT_EQ(CreateScreenMemImg(&h, 640, 480, -1), 0);
    EXPECT_EQ(h.base->kind, 0) << "the unset screen depth reads as 16";
    // 640 two-byte pixels make 1280 bytes, already a multiple of 16.
    EXPECT_EQ(h.base->pitch, 1280);
    ReleaseMemImg(&h);
    // An explicit depth argument overrides the screen depth and selects the kind-1 format.
    ASSERT_EQ(CreateScreenMemImg(&h, 320, 240, 1), 0);
    EXPECT_EQ(h.base->format, SoftImageColorFormat(1, 0, 0));
    ReleaseMemImg(&h);
}
