// The edge grown around a glyph, against the straightforward way kept here
// as the reference: every body pixel, in order, puts its brush around
// itself. Glyphs come from the platform font at the sizes and edges fonts
// use, and grey fields with levels in every order test the combination.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

#include "framework/text/glyph_edge.h"
#include "platform/font/font.h"

namespace {

// This copy has no range check; both callers only pass offsets within -e..e.
bool InBrush(int e, int dx, int dy) {
    static const char* const rows2[] = {".###.", "#####", "#####", "#####", ".###."};
    static const char* const rows3[] = {"...#...", ".#####.", ".#####.", "#######", ".#####.", ".#####.", "...#..."};
    static const char* const rows4[] = {"..#####..", ".#######.", "#########", "#########", "#########",
                                        "#########", "#########", ".#######.", "..#####.."};
    if (e == 1) return (dx == 0) != (dy == 0);
    if (e >= 5) return true;
    const char* const* rows = e == 2 ? rows2 : e == 3 ? rows3 : rows4;
    return rows[dy + e][dx + e] == '#';
}

// A square cell of levels with the body at (e, e).
struct Cell {
    // side is the square cell's width, width and height are the glyph's box, and body holds
    // side*side levels row by row.
    int side, width, height, e;
    std::vector<uint8_t> body;
};

// The nonzero body pixels each apply their brush in row-major order, clipped at the cell; the
// order matters for EDGE_COMBINE because of its rounding.
std::vector<uint8_t> ReferenceEdge(const Cell& c, int mode) {
    std::vector<uint8_t> edge(c.body.size(), 0);
    for (int y = 0; y < c.side; ++y) {
        for (int x = 0; x < c.side; ++x) {
            int v = c.body[y * c.side + x];
            if (v == 0) continue;
            for (int dy = -c.e; dy <= c.e; ++dy) {
                for (int dx = -c.e; dx <= c.e; ++dx) {
                    int tx = x + dx, ty = y + dy;
                    if (!InBrush(c.e, dx, dy) || tx < 0 || ty < 0 || tx >= c.side || ty >= c.side) continue;
                    uint8_t* old = &edge[ty * c.side + tx];
                    // The larger mode keeps the maximum of v-1, so a full 16 leaves 15. The
                    // combining mode computes (256-(16-old)*(16-v))/16 with integer division: old
                    // 0 and v 8 give 8, then another 8 gives (256-64)/16 = 12, and v 16 always
                    // gives 16.
                    if (mode == EDGE_KEEP_LARGER) {
                        if (v - 1 > *old) *old = (uint8_t)(v - 1);
                    } else {
                        *old = (uint8_t)((256 - (16 - *old) * (16 - v)) / 16);
                    }
                }
            }
        }
    }
    return edge;
}

std::vector<uint8_t> GrownEdge(const Cell& c, int mode) {
    std::vector<uint8_t> edge(c.body.size(), 0);
    // The scratch buffer is sized by GlyphEdgeScratchSize for this side before the grow call.
    std::vector<uint8_t> scratch(GlyphEdgeScratchSize(c.side));
    // The extent passed is the glyph box plus e on each side, matching the body's placement at (e,
    // e).
    GrowGlyphEdge(c.body.data(), edge.data(), c.side, c.width + 2 * c.e, c.height + 2 * c.e, c.e, mode, scratch.data());
    return edge;
}

// The first pixel where the two differ, or "".
std::string FirstDifference(const Cell& c, const std::vector<uint8_t>& expected, const std::vector<uint8_t>& got) {
    for (size_t i = 0; i < expected.size(); ++i) {
        if (expected[i] != got[i]) {
            // The index is turned back into x,y: with side 20, index 45 is reported as 5,2.
            return std::to_string(i % c.side) + "," + std::to_string(i / c.side) + ": " + std::to_string(expected[i]) +
                   " expected, " + std::to_string(got[i]);
        }
    }
    return "";
}

Cell GlyphCell(OsMemoryDC* dc, uint32_t code, int grey, int e) {
    const OsMat2 identity = {{0, 1}, {0, 0}, {0, 0}, {0, 1}};
    uint32_t format = grey ? GGO_GRAY4_BITMAP : GGO_BITMAP;
    OsGlyphMetrics gm;
    // The first call, with size 0 and no buffer, only asks for the byte count; the second call
    // fills the buffer.
    uint32_t size = OsGetGlyphOutlineA(dc, code, format, &gm, 0, nullptr, &identity);
    std::vector<uint8_t> image(size);
    OsGetGlyphOutlineA(dc, code, format, &gm, size, image.data(), &identity);
    Cell c = {0, (int)gm.gmBlackBoxX, (int)gm.gmBlackBoxY, e, {}};
    // Rows are taken as the byte count divided by the row count, rounded down to a multiple of 4:
    // 96 bytes over 12 rows gives 8.
    int pitch = (int)(size / gm.gmBlackBoxY) & ~3;
    // The side leaves e pixels of room on each side of the larger glyph dimension, plus three
    // spare pixels.
    c.side = (c.width > c.height ? c.width : c.height) + 2 * e + 3;
    c.body.assign((size_t)c.side * c.side, 0);
    for (int y = 0; y < c.height; ++y) {
        for (int x = 0; x < c.width; ++x) {
            const uint8_t* row = image.data() + y * pitch;
            // Monochrome rows hold 8 pixels per byte, high bit first: x 10 is bit 5 of byte 1. It
            // is scaled by 16 so both formats use the same level range.
            int v = grey ? row[x] : (row[x >> 3] >> (7 - (x & 7)) & 1) * 16;
            c.body[(e + y) * c.side + e + x] = (uint8_t)v;
        }
    }
    return c;
}

TEST(GlyphEdge, FontGlyphsGrowTheEdgeOfThePixelByPixelBrush) {
    const int sizes[] = {12, 16, 24, 32, 48};
    const int edges[] = {1, 2, 3, 4, 5, 6, 8};
    const uint32_t codes[] = {0x8DC4 /* 再 */, 0x90B6 /* 生 */, 'A', 'g', 0x8376 /* プ */};
    for (int size : sizes) {
        OsFont* font = OsCreateFontA(size, 0, 0, 0, 600, 0, 0, 0, SHIFTJIS_CHARSET, 0, 0, 0, FIXED_PITCH, "ＭＳ ゴシック");
        ASSERT_NE(font, nullptr);
        OsMemoryDC* dc = OsCreateCompatibleDC(nullptr);
        OsFont* old = OsSelectFont(dc, font);
        for (int e : edges) {
            for (uint32_t code : codes) {
                for (int grey = 0; grey <= 1; ++grey) {
                    Cell c = GlyphCell(dc, code, grey, e);
                    for (int mode : {EDGE_COMBINE, EDGE_KEEP_LARGER}) {
                        EXPECT_EQ(FirstDifference(c, ReferenceEdge(c, mode), GrownEdge(c, mode)), "")
                            << "size " << size << " edge " << e << " code " << code << " grey " << grey << " mode " << mode;
                    }
                }
            }
        }
        // The old font is selected back before the DC and the font are deleted.
        OsSelectFont(dc, old);
        OsDeleteDC(dc);
        OsDeleteFont(font);
    }
}

// Grey levels side by side in every combination, some full ones among
// them: the order in which they combine shows in the rounding.
TEST(GlyphEdge, GreyFieldsCombineInTheOrderOfTheirPixels) {
    // A fixed seed makes every run build the same fields.
    std::mt19937 random(12345);
    for (int e = 1; e <= 9; ++e) {
        for (int fullShare : {0, 5, 40}) {
            Cell c = {0, 23, 17, e, {}};
            c.side = 23 + 2 * e + 1;
            c.body.assign((size_t)c.side * c.side, 0);
            for (int y = 0; y < c.height; ++y) {
                for (int x = 0; x < c.width; ++x) {
                    int roll = (int)(random() % 100);
                    // A roll below fullShare gives a full 16, a roll below 60 gives a level from 1
                    // to 15, and the rest stay 0. With fullShare 40, that is 40% full, 20% partial
                    // and 40% empty.
                    int v = roll < fullShare ? 16 : roll < 60 ? 1 + (int)(random() % 15) : 0;
                    c.body[(e + y) * c.side + e + x] = (uint8_t)v;
                }
            }
            for (int mode : {EDGE_COMBINE, EDGE_KEEP_LARGER}) {
                EXPECT_EQ(FirstDifference(c, ReferenceEdge(c, mode), GrownEdge(c, mode)), "")
                    << "edge " << e << " full share " << fullShare << " mode " << mode;
            }
        }
    }
}

}  // namespace
