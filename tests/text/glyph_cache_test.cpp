// The glyph cache: strict rotation through the cells, one rendering per
// character and batch, spaces without pixels, the edge brushes, and the
// cache emptied when its texture is rebuilt.
#include "framework/text/glyph_cache.h"

#include <gtest/gtest.h>

#include <cstring>

#include "framework/graphics/graphic_handles.h"
#include "framework/text/font_handles.h"
#include "graphics_test_support.h"
#include "text_test_support.h"
#include "zavik/zavik.h"

namespace {

// Distinct kanji, as code points.
std::vector<uint32_t> Kanji(int count) {
    std::vector<uint32_t> list;
    // Consecutive code points from 0x4E00 are collected until the list has count entries, so
    // Kanji(3) gives 0x4E00, 0x4E01 and 0x4E02, each different from the others.
    for (uint32_t code = 0x4E00; (int)list.size() < count; ++code) list.push_back(code);
    return list;
}

// A code point counts as cached only while the font's cache still finds an entry for it; eviction
// makes this false again.
bool IsCached(int font, uint32_t code) { return FindCachedGlyph(font, code) != nullptr; }

TEST(GlyphCache, CellsAreTakenInStrictRotation) {
    StartedGraphics graphics(1);
    ASSERT_EQ(graphics.initResult, 0);
    int font = CreateFontToHandle(nullptr, 120, -1, -1, -1, -1, 0, -1, -1);
    FontRecord* f = GetFontRecord(font);
    ASSERT_NE(f, nullptr);
    // cellCount comes from the font record; the test needs at least ten cells and builds three
    // more characters than there are cells.
    int cells = f->cellCount;
    ASSERT_GE(cells, 10);
    std::vector<uint32_t> list = Kanji(cells + 3);
    // The batch stops at the cell count: the last three stay uncached.
    ASSERT_EQ(PrecacheString(font, list.data(), (int)list.size()), 0);
    // After the batch, the i-th character sits in cell i, so cells are handed out from 0 in the
    // order the characters arrive.
    for (int i = 0; i < cells; ++i) {
        ASSERT_TRUE(IsCached(font, list[i])) << i;
        EXPECT_EQ(FindCachedGlyph(font, list[i])->cellIndex, i);
    }
    for (int i = cells; i < cells + 3; ++i) EXPECT_FALSE(IsCached(font, list[i])) << i;
    // One at a time, they evict the oldest cells.
    for (int i = cells; i < cells + 3; ++i) {
        // The k-th extra character (k = i - cells = 0, 1, 2) takes cell k, and the character that
        // cell held before is no longer found.
        GlyphCacheEntry* entry = RenderGlyphs(1, &list[i], font);
        ASSERT_NE(entry, nullptr);
        EXPECT_EQ(entry->cellIndex, i - cells);
        EXPECT_FALSE(IsCached(font, list[i - cells]));
        EXPECT_TRUE(IsCached(font, list[i]));
    }
    // Three single renders past the end leave the rotation pointing at cell 3, the next oldest.
    EXPECT_EQ(f->nextSlot, 3);
}

TEST(GlyphCache, RepeatsRenderOnceAndSpacesOnlyAdvance) {
    StartedGraphics graphics(1);
    ASSERT_EQ(graphics.initResult, 0);
    int font = CreateFontToHandle(nullptr, 16, -1, -1, -1, -1, 0, -1, -1);
    FontRecord* f = GetFontRecord(font);
    ASSERT_NE(f, nullptr);
    // The eight code points are three 'a', a space, an ideographic space, two kanji and a final
    // 'a': four distinct characters.
    std::vector<uint32_t> text = CodePointsOf("aaa 　漢漢a");
    EXPECT_EQ(text.size(), 8u);
    ASSERT_EQ(PrecacheString(font, text.data(), (int)text.size()), 0);
    EXPECT_EQ(f->nextSlot, 4) << "a, space, ideographic space, kanji";
    // Both kinds of space get a cache entry with an empty bitmap but still move the pen forward.
    for (uint32_t space : {0x20u, 0x3000u}) {
        GlyphCacheEntry* entry = FindCachedGlyph(font, space);
        ASSERT_NE(entry, nullptr);
        EXPECT_EQ(entry->width, 0);
        EXPECT_EQ(entry->height, 0);
        EXPECT_GT(entry->advance, 0);
    }
    // Cached characters are not rendered again.
    text = CodePointsOf("a漢");
    // Both characters are already cached, so the batch takes no new cell and nextSlot stays at 4.
    ASSERT_EQ(PrecacheString(font, text.data(), (int)text.size()), 0);
    EXPECT_EQ(f->nextSlot, 4);
}

// The brush of edge size e: what the cache must hold around every body pixel.
bool InBrush(int e, int dx, int dy) {
    static const char* const rows2[] = {".###.", "#####", "#####", "#####", ".###."};
    static const char* const rows3[] = {"...#...", ".#####.", ".#####.", "#######", ".#####.", ".#####.", "...#..."};
    static const char* const rows4[] = {"..#####..", ".#######.", "#########", "#########", "#########",
                                        "#########", "#########", ".#######.", "..#####.."};
    // Offsets outside the (2e+1)-wide square are never in the brush, whatever e is.
    if (dx < -e || dx > e || dy < -e || dy > e) return false;
    // For e 1 the brush is true when exactly one offset is zero: (0,1) is in it, (1,1) and the
    // centre (0,0) are not.
    if (e == 1) return (dx == 0) != (dy == 0);
    if (e >= 5) return true;
    // The rows are read at dy+e and then dx+e, so the offset (-e,-e) reads rows[0][0].
    const char* const* rows = e == 2 ? rows2 : e == 3 ? rows3 : rows4;
    return rows[dy + e][dx + e] == '#';
}

TEST(GlyphCache, EdgesGrowByTheBrushOfTheirSize) {
    StartedGraphics graphics(0);
    ASSERT_EQ(graphics.initResult, 0);
    for (int e = 1; e <= 6; ++e) {
        // The edge size e is passed in the sixth position; the record must report type 1 for the
        // cell checks below to apply.
        int font = CreateFontToHandle(nullptr, 16, -1, 1, -1, e, 0, -1, -1);
        FontRecord* f = GetFontRecord(font);
        ASSERT_NE(f, nullptr);
        ASSERT_EQ(f->type, 1);
        uint32_t glyph = 0x6F22;  // a kanji with strokes in all directions
        GlyphCacheEntry* entry = RenderGlyphs(1, &glyph, font);
        ASSERT_NE(entry, nullptr);
        int cell = f->cellSize;
        // Cells are stacked vertically in the software bitmap, each cellSize rows of softwarePitch
        // bytes, so cell 2 with cellSize 20 starts 40 rows down.
        const uint8_t* base = f->softwareData + entry->cellIndex * cell * f->softwarePitch;
        // Reads outside the cell return 0, so a brush that reaches past the border counts as
        // uncovered there.
        auto at = [&](int x, int y) { return x < 0 || y < 0 || x >= cell || y >= cell ? 0 : base[y * f->softwarePitch + x]; };
        int bodies = 0;
        for (int y = 0; y < cell; ++y) {
            for (int x = 0; x < cell; ++x) {
                int v = at(x, y);
                // The test reads 1 as a body pixel and 2 as an edge pixel; any larger value fails
                // at once.
                ASSERT_LE(v, 2);
                if (v == 1) {
                    ++bodies;
                    // Every brush offset around a body pixel must land on a body or an edge pixel.
                    for (int dy = -e; dy <= e; ++dy)
                        for (int dx = -e; dx <= e; ++dx)
                            if (InBrush(e, dx, dy)) {
                                ASSERT_NE(at(x + dx, y + dy), 0) << "e " << e;
                            }
                }
                // Each edge pixel must lie within the brush of at least one body pixel; at(x-dx,
                // y-dy) steps back along the offset.
                if (v != 2) continue;
                bool reached = false;
                for (int dy = -e; dy <= e && !reached; ++dy)
                    for (int dx = -e; dx <= e && !reached; ++dx) reached = InBrush(e, dx, dy) && at(x - dx, y - dy) == 1;
                EXPECT_TRUE(reached) << "edge pixel " << x << "," << y << " with e " << e;
            }
        }
        // A minimum body count keeps an empty glyph from passing all the per-pixel checks without
        // checking anything.
        EXPECT_GT(bodies, 20);
        EXPECT_LE(entry->width, cell);
        DeleteFontHandle(font);
    }
}

TEST(GlyphCache, ALostTextureIsRebuiltEmpty) {
    StartedGraphics graphics(1);
    ASSERT_EQ(graphics.initResult, 0);
    int font = GetDefaultFontHandle();
    FontRecord* f = GetFontRecord(font);
    ASSERT_NE(f, nullptr);
    // With the default font, "abc" fills three cells, one per distinct character.
    EXPECT_EQ(DrawFormattedText(0, 0, MakeColor(255, 255, 255), "abc"), 0);
    EXPECT_EQ(f->nextSlot, 3);
    // Deleting all graphics must mark the font texture for creation again.
    DeleteAllGraphics();
    EXPECT_EQ(f->textureNeedsCreation, 1);
    // The next draw rebuilds the texture and starts an empty cache, so "ab" takes slots 0 and 1
    // and 'c' is gone.
    EXPECT_EQ(DrawFormattedText(0, 0, MakeColor(255, 255, 255), "ab"), 0);
    EXPECT_EQ(f->textureNeedsCreation, 0);
    EXPECT_NE(LookupGraphic(f->texture), nullptr);
    EXPECT_EQ(f->nextSlot, 2) << "every character rendered again";
    EXPECT_FALSE(IsCached(font, 'c'));
}

}  // namespace
