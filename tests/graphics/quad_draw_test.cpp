// A graphic on a free quadrilateral and a part of a graphic stretched onto
// a rectangle, checked on the pixels of the software device: where the
// corners land, that tiles meet without gaps, and what is refused.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <vector>

#include "framework/graphics/device_state.h"
#include "framework/graphics/graphic_draw.h"
#include "framework/graphics/graphic_handles.h"
#include "framework/graphics/graphics_state.h"
#include "framework/graphics/screen_control.h"
#include "framework/graphics/vertex_batch.h"
#include "graphics_test_support.h"
#include "platform/gpu/gpu.h"
#include "platform/gpu/gpu_test_hooks.h"

namespace {

const uint32_t kRed = 0xFF0000, kGreen = 0x00FF00, kBlue = 0x0000FF, kWhite = 0xFFFFFF;

// Points a graphic's top-left, top-right, bottom-left and bottom-right
// corners go to.
struct Corners {
    float x[4], y[4];
};

int DrawOnto(const Corners& c, int handle, int transparent = 0) {
    return DrawGraphicQuad(c.x[0], c.y[0], c.x[1], c.y[1], c.x[2], c.y[2], c.x[3], c.y[3], handle, transparent);
}

std::vector<uint32_t> Picture() {
    FlushVertexBatch();
    int width, height;
    return ReadBackBuffer(&width, &height);
}

// Holds the device's textures to at most size pixels a side (0: the
// device's own limit) while the framework starts.
struct TileLimit {
    explicit TileLimit(uint32_t size) {
        settings.maxTextureSize = size;
        GpuSetTestSettings(&settings);
    }
    GpuTestSettings settings = {};
};

// Opaque 32-bit graphics on a started framework.
class QuadDraw : public ::testing::Test {
protected:
    explicit QuadDraw(uint32_t tileSize = 0) : limit_(tileSize) { GpuSetTestSettings(nullptr); }
    void SetUp() override {
        ASSERT_EQ(graphics_.initResult, 0);
        ASSERT_EQ(SetDrawTarget(ZV_SCREEN_BACK), 0);
        SetCreateGraphicColorBits(32);
        SetCreateGraphicColorKey(0);
        // Four quarters: red, green over blue, white.
        quarters_ = MakeGraphic(16, 16, [](int x, int y) {
            return x < 8 ? (y < 8 ? kRed : kBlue) : (y < 8 ? kGreen : kWhite);
        });
        ClearDrawTarget();
    }
    int MakeGraphic(int width, int height, const std::function<uint32_t(int, int)>& rgb) {
        int handle = CreateBlankGraphic(width, height, 0);
        EXPECT_NE(handle, -1);
        FillGraphicImage(handle, [&](int x, int y) { return 0xFF000000u | rgb(x, y); });
        return handle;
    }

    TileLimit limit_;
    StartedGraphics graphics_;
    int quarters_ = -1;
};

struct RectangleCase {
    int left, top, right, bottom;
};

TEST_F(QuadDraw, ARectangularQuadFillsThePixelsOfTheStretchedDraw) {
    // Enlarged, reduced, mirrored either way, half outside the screen, and
    // reaching millions of pixels out (the part on the screen is drawn).
    const RectangleCase cases[] = {
        {10, 20, 74, 52},          {5, 5, 13, 9},          {74, 20, 10, 52},
        {10, 52, 74, 20},          {-8, 470, 40, 500},     {100, 100, 5000100, 200},
        {-5000000, 50, 300, 90},   {20, 30, 60, 6000000},  {-4500000, -4500000, 9000000, 9000000},
    };
    for (const RectangleCase& c : cases) {
        ClearDrawTarget();
        ASSERT_EQ(DrawGraphicStretched(c.left, c.top, c.right, c.bottom, quarters_, 0), 0);
        std::vector<uint32_t> stretched = Picture();
        ClearDrawTarget();
        float l = (float)c.left, t = (float)c.top, r = (float)c.right, b = (float)c.bottom;
        ASSERT_EQ(DrawOnto({{l, r, l, r}, {t, t, b, b}}, quarters_), 0);
        EXPECT_EQ(Picture(), stretched) << c.left << ", " << c.top << ", " << c.right << ", " << c.bottom;
    }
    EXPECT_GT(CountPixelsNot(0, 0, 640, 480, 0), 0);
}

struct CornerCase {
    const char* name;
    Corners at;
};

TEST_F(QuadDraw, EachCornerOfTheGraphicLandsOnItsPoint) {
    const CornerCase cases[] = {
        {"quarter turn", {{140, 140, 100, 100}, {100, 140, 100, 140}}},
        {"half turn", {{140, 100, 140, 100}, {140, 140, 100, 100}}},
        {"mirrored", {{140, 100, 140, 100}, {100, 100, 140, 140}}},
        {"slanted", {{110, 150, 100, 140}, {100, 100, 140, 140}}},
        {"trapezoid", {{110, 130, 100, 140}, {100, 100, 140, 140}}},
        {"kite", {{120, 150, 90, 120}, {90, 120, 120, 150}}},
    };
    const uint32_t colors[4] = {kRed, kGreen, kBlue, kWhite};
    for (const CornerCase& c : cases) {
        ClearDrawTarget();
        ASSERT_EQ(DrawOnto(c.at, quarters_), 0) << c.name;
        FlushVertexBatch();
        float centreX = 0, centreY = 0;
        for (int i = 0; i < 4; ++i) centreX += c.at.x[i] / 4, centreY += c.at.y[i] / 4;
        for (int i = 0; i < 4; ++i) {
            // A fifth of the way in from the corner, safely inside its quarter.
            int x = (int)std::floor(c.at.x[i] + (centreX - c.at.x[i]) / 5);
            int y = (int)std::floor(c.at.y[i] + (centreY - c.at.y[i]) / 5);
            EXPECT_EQ(BackBufferPixel(x, y), colors[i]) << c.name << " corner " << i;
        }
        // Nothing outside the points' bounding box.
        int inside = CountPixelsNot(80, 80, 160, 160, 0);
        EXPECT_EQ(CountPixelsNot(0, 0, 640, 480, 0), inside) << c.name;
        EXPECT_GT(inside, 0) << c.name;
    }
}

// Whether (px, py) lies inside the convex quadrilateral, at least margin
// away from each edge.
bool InsideWithMargin(const Corners& c, float px, float py, float margin) {
    const int outline[4] = {0, 1, 3, 2};
    float sign = 0;
    for (int i = 0; i < 4; ++i) {
        int a = outline[i], b = outline[(i + 1) % 4];
        float ex = c.x[b] - c.x[a], ey = c.y[b] - c.y[a];
        float cross = (ex * (py - c.y[a]) - ey * (px - c.x[a])) / std::hypot(ex, ey);
        if (sign == 0) sign = cross > 0 ? 1.0f : -1.0f;
        if (cross * sign < margin) return false;
    }
    return true;
}

class TiledQuadDraw : public QuadDraw {
protected:
    TiledQuadDraw() : QuadDraw(16) {}
};

TEST_F(TiledQuadDraw, TilesMeetWithoutGapsOnAnyQuad) {
    int tiled = MakeGraphic(40, 24, [](int x, int y) { return 0x808080u | (uint32_t)(3 * x) << 16 | (uint32_t)(5 * y); });
    ASSERT_GT(LookupGraphic(tiled)->pieceCount, 4);
    // A rectangle: the same pixels as the stretched draw.
    ASSERT_EQ(DrawGraphicStretched(10, 10, 90, 58, tiled, 0), 0);
    std::vector<uint32_t> stretched = Picture();
    ClearDrawTarget();
    ASSERT_EQ(DrawOnto({{10, 90, 10, 90}, {10, 10, 58, 58}}, tiled), 0);
    EXPECT_EQ(Picture(), stretched);
    // Turned, slanted and uneven shapes: every pixel well inside is drawn.
    const Corners shapes[] = {
        {{200, 280, 170, 250}, {100, 130, 180, 210}},
        {{300, 420, 280, 440}, {100, 110, 200, 230}},
        {{150, 101, 190, 141}, {250, 290, 301, 341}},
    };
    for (const Corners& shape : shapes) {
        ClearDrawTarget();
        ASSERT_EQ(DrawOnto(shape, tiled), 0);
        std::vector<uint32_t> picture = Picture();
        int gaps = 0, inside = 0;
        for (int y = 0; y < 480; ++y) {
            for (int x = 0; x < 640; ++x) {
                if (!InsideWithMargin(shape, (float)x, (float)y, 1.0f)) continue;
                ++inside;
                gaps += picture[(size_t)y * 640 + x] == 0;
            }
        }
        EXPECT_GT(inside, 1000);
        EXPECT_EQ(gaps, 0) << shape.x[0] << ", " << shape.y[0];
    }
}

struct PartCase {
    int left, top, right, bottom;
};

TEST_F(QuadDraw, APartStretchedShowsEachSourcePixelScaled) {
    // Each pixel its own color: (x, y) of the graphic in red and green.
    int graphic = MakeGraphic(16, 16, [](int x, int y) { return (uint32_t)(16 * x + 8) << 16 | (uint32_t)(16 * y + 8) << 8; });
    const int sourceX = 3, sourceY = 5, width = 8, height = 4;
    // Twice, four times across, mirrored across, mirrored down.
    const PartCase cases[] = {
        {100, 50, 116, 58}, {100, 50, 132, 54}, {116, 50, 100, 58}, {100, 58, 116, 50},
    };
    for (const PartCase& c : cases) {
        ClearDrawTarget();
        ASSERT_EQ(DrawGraphicPartStretched(c.left, c.top, c.right, c.bottom, sourceX, sourceY, width, height, graphic,
                                           0), 0);
        FlushVertexBatch();
        int left = std::min(c.left, c.right), top = std::min(c.top, c.bottom);
        int targetWidth = std::abs(c.right - c.left), targetHeight = std::abs(c.bottom - c.top);
        int wrong = 0;
        for (int y = 0; y < targetHeight; ++y) {
            for (int x = 0; x < targetWidth; ++x) {
                int across = c.right < c.left ? targetWidth - 1 - x : x;
                int down = c.bottom < c.top ? targetHeight - 1 - y : y;
                int gx = sourceX + across * width / targetWidth, gy = sourceY + down * height / targetHeight;
                uint32_t expected = (uint32_t)(16 * gx + 8) << 16 | (uint32_t)(16 * gy + 8) << 8;
                wrong += BackBufferPixel(left + x, top + y) != expected;
            }
        }
        EXPECT_EQ(wrong, 0) << c.left << ", " << c.top << ", " << c.right << ", " << c.bottom;
        EXPECT_EQ(CountPixelsNot(0, 0, 640, 480, 0), targetWidth * targetHeight);
    }
    // The draw area is the caller's again.
    EXPECT_EQ(g_ScreenControl.areaLeft, 0);
    EXPECT_EQ(g_ScreenControl.areaRight, 640);
    EXPECT_EQ(g_ScreenControl.areaBottomF, 480.0f);
}

TEST_F(QuadDraw, TheFilterModeSamplesPointOrBilinear) {
    // Two texels, 0 and 240, stretched over four pixels. Pixel x samples at
    // (x + 0.5) / 4 of the width: texel 0, 0, 1 for point sampling; for
    // bilinear the texel position (x + 0.5) / 2 - 0.5 = -0.25, 0.25, 0.75,
    // clamped at the texture's left edge: 0, 240 x 0.25, 240 x 0.75. The
    // last pixel reaches past the graphic into the rest of its texture.
    int pair = MakeGraphic(2, 1, [](int x, int) { return x == 0 ? 0u : 0xF0F0F0u; });
    struct FilterCase {
        int mode;
        uint32_t levels[3];
    } cases[] = {
        {0, {0, 0, 240}},
        {1, {0, 60, 180}},
        {2, {0, 60, 180}},   // anisotropic: magnified, it filters bilinearly
        {3, {0, 60, 180}},   // no such mode: the last one stays
        {0, {0, 0, 240}},
    };
    for (const FilterCase& c : cases) {
        SCOPED_TRACE(c.mode);
        EXPECT_EQ(SetTextureFilterMode(c.mode), 0);
        ClearDrawTarget();
        ASSERT_EQ(DrawGraphicStretched(100, 50, 104, 51, pair, 0), 0);
        FlushVertexBatch();
        for (int x = 0; x < 3; ++x) EXPECT_EQ(BackBufferPixel(100 + x, 50), c.levels[x] * 0x010101u) << x;
    }
}

TEST_F(QuadDraw, BadHandlesFailAndAnEmptyDrawAreaDrawsNothing) {
    const Corners square = {{0, 64, 0, 64}, {0, 0, 64, 64}};
    const float infinity = INFINITY;
    EXPECT_EQ(DrawOnto(square, 12345), -1);
    EXPECT_EQ(DrawGraphicPartStretched(0, 0, 64, 64, 0, 0, 8, 8, 12345, 0), -1);
    EXPECT_EQ(DrawOnto({{0, infinity, 0, 64}, {0, 0, 64, 64}}, quarters_), -1);
    EXPECT_EQ(DrawGraphicPartStretched(0, 0, 64, 64, 0, 0, 0, 8, quarters_, 0), 0) << "an empty part";
    int gone = CreateBlankGraphic(8, 8, 0);
    ASSERT_EQ(DeleteGraphic(gone), 0);
    EXPECT_EQ(DrawOnto(square, gone), -1);
    ASSERT_EQ(SetDrawRegion(10, 10, 10, 400), 0);
    EXPECT_EQ(DrawOnto(square, quarters_), 0);
    EXPECT_EQ(DrawGraphicPartStretched(0, 0, 64, 64, 0, 0, 8, 8, quarters_, 0), 0);
    ASSERT_EQ(SetDrawRegion(0, 0, 640, 480), 0);
    EXPECT_EQ(CountPixelsNot(0, 0, 640, 480, 0), 0);
}

TEST_F(QuadDraw, TheDrawAreaClipsAQuad) {
    ASSERT_EQ(SetDrawRegion(20, 20, 40, 40), 0);
    ASSERT_EQ(DrawOnto({{30, 50, 10, 30}, {10, 30, 30, 50}}, quarters_), 0);
    FlushVertexBatch();
    EXPECT_EQ(CountPixelsNot(20, 20, 40, 40, 0), CountPixelsNot(0, 0, 640, 480, 0));
    EXPECT_GT(CountPixelsNot(20, 20, 40, 40, 0), 200);
}

TEST_F(QuadDraw, ABlendSourceDecidesWhereTheQuadDraws) {
    SetCreateGraphicAlphaChannel(1);
    // Opaque on the left half only.
    int source = CreateBlankGraphic(16, 16, 0), small = CreateBlankGraphic(8, 16, 0);
    ASSERT_NE(source, -1);
    ASSERT_NE(small, -1);
    FillGraphicImage(source, [](int x, int) { return x < 8 ? 0xFFFFFFFFu : 0x00FFFFFFu; });
    ASSERT_EQ(SetBlendSourceGraphic(source, 0, 127), 0);
    ASSERT_EQ(DrawGraphicStretched(10, 10, 42, 42, quarters_, 0), 0);
    std::vector<uint32_t> stretched = Picture();
    ClearDrawTarget();
    ASSERT_EQ(DrawOnto({{10.7f, 42, 10, 42}, {10, 10, 42, 42.9f}}, quarters_), 0) << "corners cut to whole pixels";
    EXPECT_EQ(Picture(), stretched);
    EXPECT_EQ(CountPixelsNot(0, 0, 640, 480, 0), 16 * 32);
    ASSERT_EQ(SetBlendSourceGraphic(small, 0, 127), 0);
    EXPECT_EQ(DrawOnto({{10, 42, 10, 42}, {10, 10, 42, 42}}, quarters_), -1);
    EXPECT_EQ(DrawGraphicPartStretched(0, 0, 64, 64, 0, 0, 8, 8, quarters_, 0), -1);
}

// The software path leaves the picture alone but checks the draws alike.
TEST(QuadDrawSoftware, DrawsAreCheckedOnly) {
    StartedGraphics graphics(0);
    ASSERT_EQ(graphics.initResult, 0);
    int graphic = CreateBlankGraphic(16, 16, 0);
    ASSERT_NE(graphic, -1);
    EXPECT_EQ(DrawGraphicQuad(0, 0, 16, 0, 0, 16, 16, 16, graphic, 0), 0);
    EXPECT_EQ(DrawGraphicQuad(0, 0, 16, 0, 0, 16, 16, 16, 12345, 0), -1);
    EXPECT_EQ(DrawGraphicPartStretched(0, 0, 32, 32, 0, 0, 8, 8, graphic, 0), 0);
    EXPECT_EQ(DrawGraphicPartStretched(0, 0, 32, 32, 0, 0, 8, 8, 12345, 0), -1);
}

}  // namespace

// Edges past the int range (a corner plus the size, a corner minus the
// source offset, spans over 2^31) are worked out wider and clipped: the
// part on the screen is drawn, nothing wraps around.
TEST_F(QuadDraw, EdgesPastTheIntRangeAreClippedNotWrapped) {
    const int most = INT_MAX, least = INT_MIN;
    // Draws whose graphic shows: the pixels drawn, a rectangle of them and
    // its color above and below its middle row.
    struct Shown {
        const char* name;
        std::function<int()> draw;
        int drawn, left, top, right, bottom;
        uint32_t upper, lower;
    };
    const Shown shown[] = {
        {"stretched over 2^32", [&] { return DrawGraphicStretched(least, 0, most, 16, quarters_, 0); }, 640 * 16, 0, 0,
         640, 16, kGreen, kWhite},
        {"part wider than int", [&] { return DrawGraphicPart(10, 10, 0, 0, most, most, quarters_, 0, 0); }, 16 * 16, 10,
         10, 18, 26, kRed, kBlue},
    };
    for (const Shown& c : shown) {
        ClearDrawTarget();
        EXPECT_EQ(c.draw(), 0) << c.name;
        FlushVertexBatch();
        EXPECT_EQ(CountPixelsNot(0, 0, 640, 480, 0), c.drawn) << c.name;
        int middle = (c.top + c.bottom) / 2;
        EXPECT_EQ(CountPixelsNot(c.left, c.top, c.right, middle, c.upper), 0) << c.name;
        EXPECT_EQ(CountPixelsNot(c.left, middle, c.right, c.bottom, c.lower), 0) << c.name;
    }
    // Draws whose graphic lies far off the screen.
    struct Hidden {
        const char* name;
        std::function<int()> draw;
    };
    const Hidden hidden[] = {
        {"at the right end", [&] { return DrawGraphicAt(most - 4, 0, quarters_, 0); }},
        {"at the bottom end", [&] { return DrawGraphicAt(0, most - 4, quarters_, 0); }},
        {"part from far left", [&] { return DrawGraphicPart(10, 10, least, 0, 16, 16, quarters_, 0, 0); }},
        {"part from far up", [&] { return DrawGraphicPart(10, 10, 0, least + 1, 16, 16, quarters_, 0, 0); }},
        {"mirrored part wider than int", [&] { return DrawGraphicPart(10, 10, 0, 0, most, 16, quarters_, 0, 1); }},
        {"mirrored part from far right", [&] { return DrawGraphicPart(10, 10, most, 0, 16, 16, quarters_, 0, 1); }},
    };
    for (const Hidden& c : hidden) {
        ClearDrawTarget();
        EXPECT_EQ(c.draw(), 0) << c.name;
        FlushVertexBatch();
        EXPECT_EQ(CountPixelsNot(0, 0, 640, 480, 0), 0) << c.name;
    }
}
