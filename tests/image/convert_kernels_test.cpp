// The row kernels against the per-pixel conversion: random pictures with
// key pixels, odd widths, padded rows and clipped rectangles give the same
// bytes either way, also outside the rectangle.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "framework/image/color_format.h"
#include "framework/image/convert_kernels.h"

namespace {

// Random bytes behind a surface whose rows may be longer than its pixels.
struct Picture {
    std::vector<uint32_t> words;  // 4-byte aligned storage
    PixelSurface surface;

    Picture(const ColorFormat* format, int width, int height, int padBytes, unsigned seed) {
        int pitch = width * format->pixelByteSize + padBytes;
        words.resize((size_t(pitch) * height + 3) / 4);
        std::mt19937 random(seed);
        for (uint32_t& w : words) w = random();
        surface = PixelSurface{format, words.data(), pitch, width, height};
    }
};

// One pixel in seven gets the key color, under a random top byte.
void SprinkleKey(Picture* p, uint32_t key, unsigned seed) {
    std::mt19937 random(seed);
    for (int y = 0; y < p->surface.height; y++) {
        uint32_t* row = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(p->surface.pixels) + y * p->surface.pitch);
        for (int x = 0; x < p->surface.width; x++)
            if (random() % 7 == 0) row[x] = (random() & 0xFF000000u) | key;
    }
}

struct Geometry {
    const char* name;
    int sourceWidth, sourceHeight, sourcePad;
    int destWidth, destHeight, destPad;
    int x, y, width, height, destX, destY;
};

const Geometry kGeometries[] = {
    {"whole odd rows", 37, 5, 0, 37, 5, 0, 0, 0, 37, 5, 0, 0},
    {"padded rows", 53, 6, 12, 61, 7, 6, 0, 0, 53, 6, 4, 1},
    {"short rows under one vector", 7, 9, 4, 9, 9, 2, 1, 2, 5, 6, 3, 1},
    {"one column", 3, 40, 0, 5, 40, 0, 2, 0, 1, 40, 4, 0},
    {"hanging over the source", 70, 20, 8, 90, 30, 0, -9, -4, 50, 40, 5, 3},
    {"hanging over the destination", 96, 24, 0, 40, 12, 10, 3, 2, 90, 20, 17, 5},
    {"negative destination", 64, 16, 0, 64, 16, 0, 0, 0, 64, 16, -13, -7},
    {"empty after clipping", 16, 16, 0, 16, 16, 0, 0, 0, 8, 8, 16, 0},
    {"wide rows", 517, 3, 20, 600, 4, 0, 1, 0, 516, 3, 70, 1},
};

// The layouts the kernels fill, by their Direct3D numbers.
const uint32_t kTargets[] = {21, 22, 25, 24, 26, 23};

const ColorFormat* Xrgb() {
    static ColorFormat format;
    InitXrgb32ColorFormat(&format);
    return &format;
}

const ColorFormat* Argb() {
    static ColorFormat format;
    InitArgb32ColorFormat(&format);
    return &format;
}

void ExpectKernelMatchesGeneral(const ColorFormat* source, const ColorFormat* dest, const Geometry& g,
                                const ConvertTransparency* t, unsigned seed) {
    Picture from(source, g.sourceWidth, g.sourceHeight, g.sourcePad, seed);
    if (t && t->keyOn) SprinkleKey(&from, t->keyColor, seed + 1);
    Picture fast(dest, g.destWidth, g.destHeight, g.destPad, seed + 2);
    Picture general = fast;
    general.surface.pixels = general.words.data();
    int a = ConvertImageRect(&fast.surface, g.destX, g.destY, &from.surface, g.x, g.y, g.width, g.height, t);
    int b = ConvertImageRectGeneral(&general.surface, g.destX, g.destY, &from.surface, g.x, g.y, g.width, g.height, t);
    EXPECT_EQ(a, b);
    EXPECT_TRUE(fast.words == general.words) << "bytes differ";
}

}  // namespace

TEST(ConvertKernels, EveryKernelGivesTheBytesOfTheGeneralConversion) {
    unsigned seed = 1;
    // Every kernel in its AVX2 form where the processor has it, then in its
    // baseline form.
    for (int vector : {1, 0}) {
        SetConvertKernelVector(vector);
        ASSERT_EQ(ConvertKernelsUseVector(), vector && __builtin_cpu_supports("avx2"));
        for (const ColorFormat* source : {Xrgb(), Argb()}) {
            for (uint32_t target : kTargets) {
                const ColorFormat* dest = ColorFormatForD3dFormat(target);
                for (int keyed : {0, 1}) {
                    RowKernelArgs args;
                    ASSERT_NE(FindRowKernel(source, dest, keyed, 0, &args), nullptr) << target;
                    ConvertTransparency key{};
                    key.keyOn = keyed;
                    key.keyColor = 0x00FF00FF;
                    for (const Geometry& g : kGeometries) {
                        SCOPED_TRACE(testing::Message()
                                     << "vector " << vector << ", source alpha " << source->alphaWidth << ", target "
                                     << target << ", keyed " << keyed << ", " << g.name);
                        ExpectKernelMatchesGeneral(source, dest, g, &key, seed++);
                    }
                }
            }
        }
    }
    SetConvertKernelVector(1);
}

// Black is the default key; it is also what zeroed pictures hold. A key
// with a top byte compares by its color bits only.
TEST(ConvertKernels, KeysAreComparedByTheirColorBits) {
    for (uint32_t key : {0x00000000u, 0xFF123456u, 0x00FFFFFFu}) {
        for (uint32_t target : kTargets) {
            SCOPED_TRACE(testing::Message() << std::hex << key << " into " << std::dec << target);
            ConvertTransparency t{};
            t.keyOn = 1;
            t.keyColor = key & 0xFFFFFFu;
            ExpectKernelMatchesGeneral(Xrgb(), ColorFormatForD3dFormat(target), kGeometries[1], &t, key ^ target);
            t.keyColor = key;
            ExpectKernelMatchesGeneral(Argb(), ColorFormatForD3dFormat(target), kGeometries[4], &t, key + target);
        }
    }
}

// Transparency the kernels do not carry (an alpha image, a destination key
// standing in for transparent pixels) and pairs without a kernel still
// convert exactly as the general conversion does.
TEST(ConvertKernels, OtherTransparencyAndPairsKeepTheGeneralResult) {
    Picture alpha(SoftImageColorFormat(2, 0, 0), 70, 20, 3, 9);
    ConvertTransparency withAlpha{};
    withAlpha.alphaImage = &alpha.surface;
    withAlpha.keyOn = 1;
    ConvertTransparency destKey{};
    destKey.keyOn = 1;
    destKey.keyColor = 0x00FF00FF;
    destKey.destKeyOn = 1;
    destKey.destKeyValue = 0x1234;
    for (uint32_t target : kTargets) {
        SCOPED_TRACE(target);
        const ColorFormat* dest = ColorFormatForD3dFormat(target);
        ExpectKernelMatchesGeneral(Xrgb(), dest, kGeometries[4], &withAlpha, target);
        ExpectKernelMatchesGeneral(Argb(), dest, kGeometries[4], &destKey, target + 1);
    }
    const ColorFormat* abgr = ColorFormatForD3dFormat(32);
    const ColorFormat* r8g8b8 = ColorFormatForD3dFormat(20);
    RowKernelArgs args;
    EXPECT_EQ(FindRowKernel(abgr, ColorFormatForD3dFormat(21), 1, 0, &args), nullptr);
    EXPECT_EQ(FindRowKernel(Xrgb(), abgr, 0, 0, &args), nullptr);
    ExpectKernelMatchesGeneral(abgr, ColorFormatForD3dFormat(25), kGeometries[1], &destKey, 5);
    ExpectKernelMatchesGeneral(Xrgb(), r8g8b8, kGeometries[1], &destKey, 6);
}
