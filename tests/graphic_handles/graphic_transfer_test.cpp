// Transfers into texture graphics of every depth, with and without the color
// key: a clipped rectangle spread over two tiles lands on the texels the
// per-pixel conversion gives for the whole picture, and nowhere else.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

#include "framework/graphics/graphic_handles.h"
#include "framework/graphics/graphics_device.h"
#include "framework/graphics/screen_mode.h"
#include "framework/image/color_format.h"
#include "framework/image/convert_kernels.h"
#include "framework/text/font_handles.h"
#include "platform/gpu/gpu.h"
#include "test_support.h"
#include "zavik/zavik.h"

namespace {

// Each test starts the library in a window at 640 by 480 with 32-bit color. started_ is set only
// after InitLibrary returns 0, so a failed start leaves TearDown without an EndLibrary call. The
// failed ASSERT returns from SetUp before the flag is set.
class GraphicTransfer : public ::testing::Test {
protected:
    void SetUp() override {
        AllowDirect3D9(1);
        ChangeWindowMode(1);
        ChangeScreenMode(640, 480, 32, 0, 0);
        ASSERT_EQ(InitLibrary(), 0);
        started_ = true;
        EndFonts();
    }
    void TearDown() override {
        if (started_) EndLibrary();
    }

    // Held for the whole fixture's lifetime, so the temporary directory exists while the library
    // runs.
    zt::ScopedTempDir dir_;
    bool started_ = false;
};

// Random 32-bit pixels, one in five of them the key color.
ImageData RandomPicture(const ColorFormat* format, int width, int height, uint32_t key, unsigned seed) {
    // The picture is created in the given format, and the loop writes 32-bit words. Both pixel
    // formats used here are 32-bit.
    ImageData image = {};
    EXPECT_EQ(CreateImageData(&image, format, width, height), 0);
    std::mt19937 random(seed);
    for (int y = 0; y < height; ++y) {
        uint32_t* row = (uint32_t*)((unsigned char*)image.pixels + (size_t)y * image.pitch);
        // A key pixel keeps a random top byte over the key's 24 bits. Every pixel draws twice from
        // the generator, so a seed always yields the same picture.
        for (int x = 0; x < width; ++x) row[x] = random() % 5 == 0 ? (random() & 0xFF000000u) | key : random();
    }
    return image;
}

// bits is the graphic's color depth and colorKey turns the key on. sourceAlpha picks an ARGB
// rather than an XRGB picture format.
struct TransferCase {
    int bits, colorKey, sourceAlpha;
};

}  // namespace

TEST_F(GraphicTransfer, ClippedRectanglesAcrossTilesMatchTheGeneralConversion) {
    // Each depth is tried without the key, with the key, and with an alpha source under the key.
    const TransferCase cases[] = {{16, 0, 0}, {16, 1, 0}, {32, 0, 0}, {32, 1, 0}, {16, 1, 1}, {32, 1, 1}};
    const uint32_t key = 0x3C5A7E;
    SetCreateGraphicTransparentColor(key);
    // (x, y, width, height) in the picture, (destX, destY) in the graphic.
    const int rects[][6] = {{3, 5, 601, 470, 17, 9}, {0, 0, 700, 500, -20, -30}, {100, 7, 301, 11, 411, 460}};
    unsigned seed = 1;
    for (const TransferCase& c : cases) {
        SetCreateGraphicColorBits(c.bits);
        SetCreateGraphicColorKey(c.colorKey);
        int handle = CreateBlankGraphic(640, 480, 0);
        ASSERT_NE(handle, -1);
        const GraphicImage* image = LookupGraphic(handle)->image;
        // The 640 by 480 graphic must be split into exactly two tiles, so each rectangle spans a
        // tile seam.
        ASSERT_EQ(image->tileCount, 2);
        GpuSurfaceDesc desc;
        ASSERT_EQ(GpuSurfaceGetDesc(image->tiles[0].surface, &desc), D3D_OK);
        // The expected image is built in the tiles' own texel format, so the tile rows can be
        // compared byte for byte.
        const ColorFormat* texel = ColorFormatForD3dFormat(desc.Format);
        ASSERT_NE(texel, nullptr);
        ColorFormat format;
        (c.sourceAlpha ? InitArgb32ColorFormat : InitXrgb32ColorFormat)(&format);
        int bytes = texel->pixelByteSize;
        // New textures hold zeroes, so the expected image starts as zeroes.
        std::vector<unsigned char> expected((size_t)640 * 480 * bytes);
        // The expected image is not reset between rectangles. Each transfer lands on top of the
        // earlier ones, just as in the graphic.
        PixelSurface whole = {texel, expected.data(), 640 * bytes, 640, 480};
        ConvertTransparency transparency = {};
        transparency.keyOn = c.colorKey;
        transparency.keyColor = key;
        for (const int* r : rects) {
            SCOPED_TRACE(testing::Message() << c.bits << " bits, key " << c.colorKey << ", alpha " << c.sourceAlpha
                                            << ", rectangle at " << r[4] << "," << r[5]);
            ImageData picture = RandomPicture(&format, 700, 500, key, seed++);
            ASSERT_EQ(TransferImageToGraphic(&picture, nullptr, r[0], r[1], r[2], r[3], r[4], r[5], handle), 0);
            PixelSurface from = {&picture.format, picture.pixels, picture.pitch, picture.width, picture.height};
            // The same clipping as the transfer: the picture's corner moves
            // with a destination point left of or above the graphic.
            int x = r[0] - (r[4] < 0 ? r[4] : 0), y = r[1] - (r[5] < 0 ? r[5] : 0);
            int w = r[2] + (r[4] < 0 ? r[4] : 0), h = r[3] + (r[5] < 0 ? r[5] : 0);
            ASSERT_GE(ConvertImageRectGeneral(&whole, r[4] < 0 ? 0 : r[4], r[5] < 0 ? 0 : r[5], &from, x, y, w, h,
                                              &transparency),
                      0);
            // The picture is freed only once both the transfer and the reference conversion have
            // read it.
            ReleaseImageData(&picture);
            // Counts the rows of every tile that differ from the expected image. A difference
            // anywhere in a row counts once.
            int wrongRows = 0;
            for (int i = 0; i < image->tileCount; ++i) {
                const TextureTile* tile = &image->tiles[i];
                GpuLockedRect locked;
                // Locked read-only to look at the texels the transfer wrote.
                ASSERT_EQ(GpuTextureLockRect(tile->texture, 0, &locked, nullptr, D3DLOCK_READONLY), D3D_OK);
                for (int row = 0; row < tile->usedHeight; ++row) {
                    const unsigned char* want =
                        expected.data() + ((size_t)(tile->y + row) * 640 + tile->x) * bytes;
                    // Only usedWidth texels are compared, because the locked pitch can be wider
                    // than the used part of the tile. tile->x and tile->y place the row within the
                    // whole expected image.
                    wrongRows += memcmp((const unsigned char*)locked.pBits + (size_t)row * locked.Pitch, want,
                                        (size_t)tile->usedWidth * bytes) != 0;
                }
                GpuTextureUnlockRect(tile->texture, 0);
            }
            EXPECT_EQ(wrongRows, 0);
        }
        // Each case makes a new graphic, so it starts again from a zeroed texture.
        DeleteGraphic(handle);
    }
}
