/*
 * Checks ConvertImageRect, which copies a rectangle between two pixel surfaces whose layouts may
 * differ. Buffer wraps a byte vector in a PixelSurface so that each test can set and read raw
 * pixels. Expected predicts each destination pixel by decoding the source value with
 * SplitColorByFormat and encoding it again with ColorFromFormat. The tests cover every pair of
 * catalogue layouts in both kernel modes, clipping, refused surfaces, padded rows, transparency
 * options and palette destinations. SetConvertKernelVector changes process-wide state, and the
 * first test sets it back to 1 when it finishes.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

#include "framework/image/color_format.h"
#include "framework/image/convert_kernels.h"

namespace {

// A surface over a vector of bytes, filled with a pattern.
struct Buffer {
    // surface points into bytes, so a copied Buffer's surface would still point at the original's
    // storage.
    std::vector<uint8_t> bytes;
    PixelSurface surface;

    // pad adds unused bytes to each row, which makes the pitch larger than the width times the
    // pixel size.
    Buffer(const ColorFormat* format, int width, int height, int pad = 0) {
        int pitch = width * format->pixelByteSize + pad;
        bytes.assign(size_t(pitch) * height, 0);
        surface = PixelSurface{format, bytes.data(), pitch, width, height};
    }
    // Copies only pixelByteSize bytes into a zeroed word, so a 2-byte pixel reads with its upper
    // half 0.
    uint32_t Get(int x, int y) const {
        uint32_t v = 0;
        memcpy(&v, bytes.data() + y * surface.pitch + x * surface.format->pixelByteSize, surface.format->pixelByteSize);
        return v;
    }
    void Set(int x, int y, uint32_t v) {
        memcpy(bytes.data() + y * surface.pitch + x * surface.format->pixelByteSize, &v, surface.format->pixelByteSize);
    }
    // A fixed seed gives the same bytes on every run, and the random values include filler and
    // unused bits.
    void Randomize(unsigned seed) {
        std::mt19937 random(seed);
        for (uint8_t& b : bytes) b = uint8_t(random());
    }
};

// Between different layouts, a source without alpha counts as opaque (255), and a 2-byte result is
// cut to the 16 bits that Get can return.
uint32_t Expected(const ColorFormat* dest, const ColorFormat* source, uint32_t raw) {
    // A layout copied onto itself keeps every bit of its channels.
    if (dest == source) return raw | dest->fillerMask;
    int r, g, b, a;
    SplitColorByFormat(source, raw, &r, &g, &b, &a);
    if (source->alphaWidth == 0) a = 255;
    uint32_t v = ColorFromFormat(dest, r, g, b, a);
    return dest->pixelByteSize == 2 ? v & 0xFFFF : v;
}

}  // namespace

// Every destination layout gets the value the color encoders give for the
// decoded source pixel, whichever path the converter takes; a layout onto
// itself is copied.
TEST(ConvertImage, MatchesTheEncodersForEveryPair) {
    // The twelve catalogue layouts of 16 and 32 bits; the 24-bit number 20 and the 8-bit number 27
    // are left out.
    const uint32_t numbers[] = {21, 22, 23, 24, 25, 26, 29, 30, 31, 32, 33, 35};
    // The kernels' AVX2 forms where the processor has them, then their
    // baseline forms.
    for (int vector : {1, 0}) {
        SetConvertKernelVector(vector);
        // Vector mode is in effect only when it is requested and the processor reports AVX2.
        ASSERT_EQ(ConvertKernelsUseVector(), vector && __builtin_cpu_supports("avx2"));
        for (uint32_t from : numbers) {
            for (uint32_t to : numbers) {
                SCOPED_TRACE(testing::Message() << "vector " << vector << ", " << from << " -> " << to);
                const ColorFormat* sf = ColorFormatForD3dFormat(from);
                const ColorFormat* df = ColorFormatForD3dFormat(to);
                // 37 is not a multiple of any width above 1, so any loop over blocks of pixels
                // leaves a tail to handle.
                Buffer source(sf, 37, 3), dest(df, 37, 3);
                // Each pair gets its own seed, from * 100 + to.
                source.Randomize(from * 100 + to);
                ASSERT_EQ(ConvertImageRect(&dest.surface, 0, 0, &source.surface, 0, 0, 37, 3, nullptr), 0);
                for (int y = 0; y < 3; y++)
                    for (int x = 0; x < 37; x++)
                        ASSERT_EQ(dest.Get(x, y), Expected(df, sf, source.Get(x, y))) << x << "," << y;
            }
        }
    }
    // Restores vector mode for the tests that follow.
    SetConvertKernelVector(1);
}

TEST(ConvertImage, ClipsToBothImages) {
    const ColorFormat* f = ColorFormatForD3dFormat(21);
    Buffer source(f, 4, 4), dest(f, 4, 4);
    // Each source pixel holds its position as y << 4 | x, with the top byte set to 0xFF.
    for (int y = 0; y < 4; y++)
        for (int x = 0; x < 4; x++) source.Set(x, y, uint32_t(0xFF000000u | y << 4 | x));
    // Source rectangle from (-1, -1), 4 x 4, placed at (2, 1): only the
    // source's 3 x 3 corner exists, and of that only 2 x 3 fits.
    ASSERT_EQ(ConvertImageRect(&dest.surface, 2, 1, &source.surface, -1, -1, 4, 4, nullptr), 0);
    for (int y = 0; y < 4; y++)
        for (int x = 0; x < 4; x++) {
            // Only dest (3, 2) and (3, 3) lie inside both images; they take source (0, 0) and (0,
            // 1), and every other pixel stays zero.
            uint32_t want = x >= 3 && y >= 2 ? source.Get(x - 3, y - 2) : 0;
            EXPECT_EQ(dest.Get(x, y), want) << x << "," << y;
        }
    // Wholly outside, negative sizes and huge values write nothing.
    Buffer untouched(f, 4, 4);
    // The cases are: a destination x past the width, a negative width, a rectangle ending at
    // destination x 0, maximal coordinates and sizes whose sums would overflow int, and far
    // negative positions. Each returns 0.
    for (auto args : {std::vector<int>{5, 0, 0, 0, 4, 4}, {0, 0, 0, 0, -4, 4}, {-4, 0, 0, 0, 4, 4},
                      {0, 0, 0x7FFFFFFF, 0x7FFFFFFF, 0x7FFFFFFF, 0x7FFFFFFF}, {-0x7FFFFFFF, 0, -0x7FFFFFFF, 0, 4, 4}}) {
        EXPECT_EQ(ConvertImageRect(&untouched.surface, args[0], args[1], &source.surface, args[2], args[3], args[4],
                                   args[5], nullptr),
                  0);
    }
    EXPECT_EQ(untouched.bytes, std::vector<uint8_t>(untouched.bytes.size(), 0));
}

TEST(ConvertImage, BadSurfacesAreRefused) {
    const ColorFormat* f = ColorFormatForD3dFormat(21);
    Buffer a(f, 2, 2), b(f, 2, 2);
    // Three broken surfaces: one with no pixel memory, one with a pitch of 4 below the 8 bytes a
    // 2-pixel ARGB row needs, and one whose format is marked as block-compressed.
    PixelSurface noPixels = a.surface;
    noPixels.pixels = nullptr;
    PixelSurface shortPitch = a.surface;
    shortPitch.pitch = 4;
    ColorFormat dxt = *f;
    dxt.blockCompression = 1;
    PixelSurface compressed = a.surface;
    compressed.format = &dxt;
    // Each is refused whether it is used as the destination or as the source.
    for (const PixelSurface* bad : {&noPixels, &shortPitch, &compressed}) {
        EXPECT_EQ(ConvertImageRect(bad, 0, 0, &b.surface, 0, 0, 2, 2, nullptr), -1);
        EXPECT_EQ(ConvertImageRect(&b.surface, 0, 0, bad, 0, 0, 2, 2, nullptr), -1);
    }
    EXPECT_EQ(ConvertImageRect(nullptr, 0, 0, &b.surface, 0, 0, 2, 2, nullptr), -1);
}

TEST(ConvertImage, UnalignedRowsTakeTheGeneralPath) {
    const ColorFormat* sf = ColorFormatForD3dFormat(22);
    const ColorFormat* df = ColorFormatForD3dFormat(23);
    // One pad byte makes the pitches 21 and 11, so every row after the first starts at an odd
    // offset.
    Buffer source(sf, 5, 3, 1), dest(df, 5, 3, 1);
    source.Randomize(7);
    ASSERT_EQ(ConvertImageRect(&dest.surface, 0, 0, &source.surface, 0, 0, 5, 3, nullptr), 0);
    for (int y = 0; y < 3; y++)
        for (int x = 0; x < 5; x++) EXPECT_EQ(dest.Get(x, y), Expected(df, sf, source.Get(x, y)));
}

TEST(ConvertImage, AlphaImageColorKeyAndDestinationKey) {
    const ColorFormat* xrgb = ColorFormatForD3dFormat(22);
    const ColorFormat* argb = ColorFormatForD3dFormat(21);
    Buffer source(xrgb, 3, 1), alpha(SoftImageColorFormat(2, 0, 0), 3, 1);
    source.Set(0, 0, 0xFF102030);
    source.Set(1, 0, 0xFFFF00FF);
    source.Set(2, 0, 0xFF405060);
    alpha.Set(0, 0, 0x80);
    alpha.Set(1, 0, 0xFF);
    alpha.Set(2, 0, 0x00);

    // alphaImage gives a per-pixel alpha from an 8-bit single-channel surface, and that alpha
    // lands in the destination's top byte.
    ConvertTransparency t{};
    t.alphaImage = &alpha.surface;
    Buffer withAlpha(argb, 3, 1);
    ConvertImageRect(&withAlpha.surface, 0, 0, &source.surface, 0, 0, 3, 1, &t);
    EXPECT_EQ(withAlpha.Get(0, 0), 0x80102030u);
    EXPECT_EQ(withAlpha.Get(1, 0), 0xFFFF00FFu);
    EXPECT_EQ(withAlpha.Get(2, 0), 0x00405060u);

    // The color key makes magenta transparent: alpha 0 in A1R5G5B5.
    ConvertTransparency key{};
    // The key matches pixel 1, 0xFFFF00FF, by its color bits, so in A1R5G5B5 that pixel becomes
    // 0x7C1F with the alpha bit clear, while pixel 0 keeps the bit.
    key.keyOn = 1;
    key.keyColor = 0xFF00FF;
    Buffer alphaTest(ColorFormatForD3dFormat(25), 3, 1);
    ConvertImageRect(&alphaTest.surface, 0, 0, &source.surface, 0, 0, 3, 1, &key);
    EXPECT_EQ(alphaTest.Get(0, 0) & 0x8000, 0x8000u);
    EXPECT_EQ(alphaTest.Get(1, 0), 0x7C1Fu);

    // Without alpha in the destination, transparent pixels take its key.
    t.destKeyOn = 1;
    t.destKeyValue = 0x1234;
    Buffer plain(ColorFormatForD3dFormat(23), 3, 1);
    ConvertImageRect(&plain.surface, 0, 0, &source.surface, 0, 0, 3, 1, &t);
    EXPECT_EQ(plain.Get(2, 0), 0x1234u);
    EXPECT_EQ(plain.Get(1, 0), 0xF81Fu);
}

TEST(ConvertImage, IndexedDestinationsReportTheHighestIndex) {
    ColorFormat gray;
    memset(&gray, 0, sizeof(gray));
    InitGrayPaletteColorFormat(&gray);
    Buffer source(&gray, 4, 1), dest(&gray, 4, 1);
    // Indexes 3, 13, 23 and 33; the return value is the highest index written, 33.
    for (int x = 0; x < 4; x++) source.Set(x, 0, uint32_t(10 * x + 3));
    EXPECT_EQ(ConvertImageRect(&dest.surface, 0, 0, &source.surface, 0, 0, 4, 1, nullptr), 33);
    EXPECT_EQ(dest.bytes, source.bytes);

    // From direct colors the nearest palette entry is taken.
    Buffer rgb(ColorFormatForD3dFormat(22), 2, 1);
    rgb.Set(0, 0, 0xFF404040);
    rgb.Set(1, 0, 0xFF0A0A0A);
    // In the grey palette, each grey maps to the entry with the same value, and 0x40 is the
    // highest index written. Pixels 2 and 3 of dest keep their earlier values.
    EXPECT_EQ(ConvertImageRect(&dest.surface, 0, 0, &rgb.surface, 0, 0, 2, 1, nullptr), 0x40);
    EXPECT_EQ(dest.Get(1, 0), 0x0Au);

    // An indexed source decodes through its palette.
    Buffer out(ColorFormatForD3dFormat(22), 4, 1);
    ConvertImageRect(&out.surface, 0, 0, &source.surface, 0, 0, 4, 1, nullptr);
    // Index 33 looks up the grey entry (0x21, 0x21, 0x21) and gains the 0xFF000000 filler.
    EXPECT_EQ(out.Get(3, 0), 0xFF212121u);
}

// Masks with a gap decode only their first run, and stay inside every table.
TEST(ConvertImage, MasksWithGapsFollowTheDecodingRule) {
    ColorFormat gap;
    // Red 0xF0F0 has runs at bits 4 to 7 and 12 to 15, and only the first run is decoded. Random
    // bytes put every value into those bits.
    InitColorFormatFromMasks(&gap, 16, 0xF0F0, 0x0F00, 0x000F, 0);
    const ColorFormat* argb = ColorFormatForD3dFormat(21);
    Buffer source(&gap, 16, 2), dest(argb, 16, 2);
    source.Randomize(3);
    ASSERT_EQ(ConvertImageRect(&dest.surface, 0, 0, &source.surface, 0, 0, 16, 2, nullptr), 0);
    for (int y = 0; y < 2; y++)
        for (int x = 0; x < 16; x++) EXPECT_EQ(dest.Get(x, y), Expected(argb, &gap, source.Get(x, y)));
}
