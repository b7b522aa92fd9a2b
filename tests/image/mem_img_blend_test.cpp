// One software image blended onto another: every blend mode against its
// formula on 16-bit and 32-bit images, coverage from alpha or from the
// transparent color, and clipping to the clip rectangle and both images.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>

#include "framework/core/system_state.h"
#include "framework/image/mem_img_blend.h"

namespace {

struct Rgb {
    int r, g, b;
};

// Copies only pixelByteSize bytes into a zeroed word, so a 2-byte pixel reads with its upper bytes
// clear; rows are found by the base pitch, not by width times size.
uint32_t RawPixel(const MemImgHeader& h, int x, int y) {
    uint32_t v = 0;
    memcpy(&v, h.pixels + y * h.base->pitch + x * h.base->format->pixelByteSize, h.base->format->pixelByteSize);
    return v;
}

// Writes only the low pixelByteSize bytes of v, so bits above the pixel's size are dropped.
void SetRawPixel(MemImgHeader& h, int x, int y, uint32_t v) {
    memcpy(h.pixels + y * h.base->pitch + x * h.base->format->pixelByteSize, &v, h.base->format->pixelByteSize);
}

// Splits raw through the header's own format; the fourth output is passed null and is not read
// here.
Rgb Decoded(const MemImgHeader& h, uint32_t raw) {
    Rgb c;
    SplitColorByFormat(h.base->format, raw, &c.r, &c.g, &c.b, nullptr);
    return c;
}

// Each channel of a destination pixel against the expected 0..1 value, in
// steps of the channel's own width (one step of rounding allowed).
void ExpectChannels(const MemImgHeader& h, uint32_t raw, const double want[3], const std::string& where) {
    const ColorFormat* f = h.base->format;
    const uint32_t masks[3] = {f->redMask, f->greenMask, f->blueMask};
    const int shifts[3] = {f->redShift, f->greenShift, f->blueShift};
    const int widths[3] = {f->redWidth, f->greenWidth, f->blueWidth};
    for (int i = 0; i < 3; i++) {
        // top is the largest value the channel holds, 31 for a 5-bit channel, so a want of 0.5
        // expects 15.5 and both 15 and 16 pass within the 1.0 tolerance.
        double top = (1 << widths[i]) - 1;
        double got = (raw & masks[i]) >> shifts[i];
        EXPECT_NEAR(got, want[i] * top, 1.0) << where << " channel " << i;
    }
}

// What a mode makes of destination d and source s (0..1) at coverage c and
// parameter p.
struct ModeRow {
    // mode is the number passed to BlendMemImg; param is its 0..255 argument, which the test
    // scales to p by dividing by 255.
    int mode, param;
    std::function<double(double d, double s, double c, double p)> result;
};

// Worked example for mode 1: d 0.4, s 1, full coverage and param 128 give 0.4 + 0.6 * 128/255,
// about 0.70. Mode 8 returns d for any input, so the destination must come out unchanged.
const ModeRow kModes[] = {
    {0, 77, [](double d, double s, double c, double) { return d + (s - d) * c; }},
    {1, 128, [](double d, double s, double c, double p) { return d + (s - d) * c * p; }},
    {2, 200, [](double d, double s, double c, double p) { return std::min(1.0, d + s * c * p); }},
    {3, 200, [](double d, double s, double c, double p) { return std::max(0.0, d - s * c * p); }},
    {4, 10, [](double d, double s, double c, double) { return d * (1 - c + c * s); }},
    {5, 90, [](double d, double s, double c, double p) { return std::min(1.0, d + s * c * p); }},
    {7, 10, [](double d, double s, double c, double) { return d + (s - d) * c; }},
    {8, 255, [](double d, double, double, double) { return d; }},
    {9, 30, [](double d, double s, double c, double) { return d + (s * (1 - d) - d) * c; }},
    {10, 60, [](double d, double s, double c, double p) { return d + (s - d) * c * p; }},
    {11, 60, [](double d, double s, double c, double) { return d * (1 - c + c * s); }},
};

// Images live in a fixed array so their headers keep stable addresses while made_ points at them,
// and the tracked block count must match before and after each test.
class MemImgBlendTest : public ::testing::Test {
protected:
    void SetUp() override { blocksBefore_ = g_System.tracker.blockCount; }
    // Releasing before the comparison means a test stopped by a failed ASSERT still frees its
    // images before the leak check.
    void TearDown() override {
        ReleaseAll();
        EXPECT_EQ(g_System.tracker.blockCount, blocksBefore_) << "tracked blocks left";
    }

    // Takes the next unused slot, so at most eight images may be live at once. The header is
    // zeroed first because creation refuses a header that is still live. A pitch of -1 lets
    // creation choose the pitch.
    MemImgHeader* Make(int width, int height, int kind, int alpha, uint32_t transparent = 0) {
        MemImgHeader* h = &images_[made_.size()];
        *h = {};
        EXPECT_EQ(CreateMemImg(h, width, height, -1, transparent, kind, 0, alpha, 0, nullptr), 0);
        made_.push_back(h);
        return h;
    }

    // Clearing made_ lets Make start again from slot 0.
    void ReleaseAll() {
        for (MemImgHeader* h : made_) ReleaseMemImg(h);
        made_.clear();
    }

    // UnusableImagesAndModesAreRefused fills slot 7 directly, so there Make must stay below it.
    MemImgHeader images_[8];
    std::vector<MemImgHeader*> made_;
    int blocksBefore_ = 0;
};

}  // namespace

// A row of pixels with coverages from none to full, over a background with
// every channel in the middle range, through every mode.
TEST_F(MemImgBlendTest, EveryModeFollowsItsFormulaOnBothDepths) {
    // Both ends of the range are covered, along with 1 as the smallest nonzero coverage.
    const int coverages[] = {0, 1, 64, 128, 200, 255};
    const int count = 6;
    const Rgb background = {90, 160, 200}, colors[2] = {{250, 100, 40}, {255, 255, 255}};
    for (int kind : {0, 1}) {
        for (const ModeRow& row : kModes) {
            for (const Rgb& color : colors) {
                SCOPED_TRACE(testing::Message() << "kind " << kind << " mode " << row.mode << " color " << color.r);
                // The destination has no alpha, while the source does; each source pixel's alpha
                // becomes its coverage.
                MemImgHeader* dest = Make(count, 1, kind, 0);
                MemImgHeader* source = Make(count, 1, kind, 1);
                const ColorFormat* df = dest->base->format;
                uint32_t back = ColorFromFormat(df, background.r, background.g, background.b, 255);
                FillMemImg(dest, nullptr, back);
                for (int i = 0; i < count; i++)
                    SetRawPixel(*source, i, 0, ColorFromFormat(source->base->format, color.r, color.g, color.b, coverages[i]));
                ASSERT_EQ(BlendMemImg(dest, 0, 0, source, nullptr, nullptr, 1, row.mode, row.param), 0);
                // Every destination pixel starts as back and every source pixel has the same
                // color, so pixel 0 stands for all of them and only coverage varies. Decoding
                // keeps the expected values at the precision the format can hold.
                Rgb d = Decoded(*dest, back), s = Decoded(*source, RawPixel(*source, 0, 0));
                for (int i = 0; i < count; i++) {
                    // Coverage 128 gives c of about 0.502, and param 200 gives p of about 0.784.
                    double c = coverages[i] / 255.0, p = row.param / 255.0;
                    double want[3] = {row.result(d.r / 255.0, s.r / 255.0, c, p), row.result(d.g / 255.0, s.g / 255.0, c, p),
                                      row.result(d.b / 255.0, s.b / 255.0, c, p)};
                    ExpectChannels(*dest, RawPixel(*dest, i, 0), want, "pixel " + std::to_string(i));
                    // The destination's filler bits stay as they were.
                    EXPECT_EQ(RawPixel(*dest, i, 0) & df->fillerMask, back & df->fillerMask);
                }
                // Releasing after each combination keeps only two slots in use.
                ReleaseAll();
            }
        }
    }
}

// Without alpha the transparent color marks the uncovered pixels; with
// transparency off every pixel is drawn, alpha or not.
TEST_F(MemImgBlendTest, TransparencyComesFromTheKeyOrTheAlpha) {
    for (int kind : {0, 1}) {
        SCOPED_TRACE(kind);
        const ColorFormat* plain = SoftImageColorFormat(kind, 0, 0);
        // The key and red have their filler bits cleared so they can be compared against masked
        // reads. Grey keeps its filler bits because it is compared whole.
        uint32_t key = ColorFromFormat(plain, 0, 0, 8, 0) & ~plain->fillerMask;
        uint32_t red = ColorFromFormat(plain, 255, 0, 0, 0) & ~plain->fillerMask;
        uint32_t grey = ColorFromFormat(plain, 100, 100, 100, 0);
        MemImgHeader* dest = Make(3, 2, kind, 0);
        // The image's transparent color is key, and every pixel except pixel 1 holds it, so only
        // red should reach row 0.
        MemImgHeader* keyed = Make(3, 1, kind, 0, key);
        FillMemImg(keyed, nullptr, key);
        SetRawPixel(*keyed, 1, 0, red);
        // Every alpha pixel is green at alpha 0, so with transparency on none of them should reach
        // row 1.
        MemImgHeader* alpha = Make(3, 1, kind, 1);
        FillMemImg(alpha, nullptr, ColorFromFormat(alpha->base->format, 0, 255, 0, 0));
        FillMemImg(dest, nullptr, grey);
        // Transparency flag 1, mode 0, param 255: row 0 comes from the keyed image and row 1 from
        // the alpha image.
        ASSERT_EQ(BlendMemImg(dest, 0, 0, keyed, nullptr, nullptr, 1, 0, 255), 0);
        ASSERT_EQ(BlendMemImg(dest, 0, 1, alpha, nullptr, nullptr, 1, 0, 255), 0);
        // The 2-byte kind uses only the low 16 bits of a read; filler bits are masked off wherever
        // a drawn pixel is compared.
        uint32_t mask = ~plain->fillerMask & (kind == 0 ? 0xFFFFu : 0xFFFFFFFFu);
        EXPECT_EQ(RawPixel(*dest, 0, 0), grey);
        EXPECT_EQ(RawPixel(*dest, 1, 0) & mask, red);
        EXPECT_EQ(RawPixel(*dest, 2, 0), grey);
        for (int x = 0; x < 3; x++) EXPECT_EQ(RawPixel(*dest, x, 1), grey) << "alpha 0 covers nothing";
        // Transparency off: the key color and the alpha-0 pixels are drawn.
        ASSERT_EQ(BlendMemImg(dest, 0, 0, keyed, nullptr, nullptr, 0, 0, 255), 0);
        ASSERT_EQ(BlendMemImg(dest, 0, 1, alpha, nullptr, nullptr, 0, 0, 255), 0);
        EXPECT_EQ(RawPixel(*dest, 0, 0) & mask, key);
        EXPECT_EQ(Decoded(*dest, RawPixel(*dest, 2, 1)).g, 255);
        ReleaseAll();
    }
}

// A 4 x 4 source rectangle drawn around the corners of a clip rectangle
// and of the destination: only pixels inside all of them change, and each
// changed pixel shows the source pixel that belongs there.
TEST_F(MemImgBlendTest, DrawingStaysInsideTheClipAndBothImages) {
    MemImgHeader* dest = Make(8, 6, 1, 0);
    // The transparent color 0xFFFFFFFF matches no encoded pixel, because their top bytes are 0, so
    // every pixel is drawn.
    MemImgHeader* source = Make(6, 6, 1, 0, 0xFFFFFFFF);
    for (int y = 0; y < 6; y++)
        for (int x = 0; x < 6; x++) SetRawPixel(*source, x, y, uint32_t(x << 16 | y << 8 | 1));
    struct Case {
        int destX, destY;
        MemImgRect from;
        bool clipped;
    };
    // Each source rectangle is left, top, right, bottom, as the bounds test below reads it; some
    // reach past the 6 x 6 source or start at negative positions.
    const Case cases[] = {
        {-2, -1, {1, 1, 5, 5}, true}, {5, 4, {1, 1, 5, 5}, true}, {6, -3, {0, 0, 6, 6}, false},
        {-1, 3, {-2, -1, 3, 9}, false}, {2, 1, {4, 4, 9, 9}, true},
    };
    const MemImgRect clip = {1, 1, 7, 5};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.destX << "," << c.destY);
        FillMemImg(dest, nullptr, 0xFF000000u);
        ASSERT_EQ(BlendMemImg(dest, c.destX, c.destY, source, &c.from, c.clipped ? &clip : nullptr, 1, 0, 255), 0);
        for (int y = 0; y < 6; y++) {
            for (int x = 0; x < 8; x++) {
                // Worked example: case (5, 4) maps destination (5, 4) to source (1, 1). The source
                // bounds allow x 5..7 and y 4..5, and the clip cuts that to x 5..6 at y 4, so only
                // two pixels change.
                int sx = x - c.destX + c.from.left, sy = y - c.destY + c.from.top;
                bool inSource = sx >= std::max(c.from.left, 0) && sx < std::min(c.from.right, 6) &&
                                sy >= std::max(c.from.top, 0) && sy < std::min(c.from.bottom, 6);
                bool inClip = !c.clipped || (x >= clip.left && x < clip.right && y >= clip.top && y < clip.bottom);
                uint32_t want = inSource && inClip ? 0xFF000000u | uint32_t(sx << 16 | sy << 8 | 1) : 0xFF000000u;
                ASSERT_EQ(RawPixel(*dest, x, y), want) << x << "," << y;
            }
        }
    }
}

TEST_F(MemImgBlendTest, UnusableImagesAndModesAreRefused) {
    MemImgHeader* dest = Make(2, 2, 1, 0);
    // Slot 7 is filled by hand with an indexed 2-byte image, outside Make.
    MemImgHeader* indexed = &images_[7];
    *indexed = {};
    ASSERT_EQ(CreateMemImg(indexed, 2, 2, -1, 0, 0, 1, 0, 0, nullptr), 0);
    made_.push_back(indexed);
    // A zeroed header was never created, so it is refused both as source and as destination.
    MemImgHeader dead{};
    EXPECT_EQ(BlendMemImg(dest, 0, 0, &dead, nullptr, nullptr, 1, 0, 255), -1);
    EXPECT_EQ(BlendMemImg(&dead, 0, 0, dest, nullptr, nullptr, 1, 0, 255), -1);
    EXPECT_EQ(BlendMemImg(dest, 0, 0, indexed, nullptr, nullptr, 1, 0, 255), -1);
    EXPECT_EQ(BlendMemImg(indexed, 0, 0, dest, nullptr, nullptr, 1, 0, 255), -1);
    // Modes 12 and -1 lie outside the accepted range.
    EXPECT_EQ(BlendMemImg(dest, 0, 0, dest, nullptr, nullptr, 1, 12, 255), -1);
    EXPECT_EQ(BlendMemImg(dest, 0, 0, dest, nullptr, nullptr, 1, -1, 255), -1);
    // Nothing to draw is no failure.
    EXPECT_EQ(BlendMemImg(dest, 5, 5, dest, nullptr, nullptr, 1, 0, 255), 0);
}
