// The glyph cache: strict rotation through the cells, one rendering per
// character and batch, spaces without pixels, the edge brushes, and the
// cache emptied when its texture is rebuilt.
#include <gtest/gtest.h>

#include <cstring>

#include "framework/graphics/graphic_handles.h"
#include "framework/text/font_handles.h"
#include "framework/text/glyph_cache.h"
#include "graphics_test_support.h"
#include "zavik/zavik.h"

namespace {

// Distinct two-byte kanji codes, in CharRecord form.
std::vector<CharRecord> Kanji(int count) {
    std::vector<CharRecord> list;
    for (int lead = 0x89, trail = 0x40; (int)list.size() < count; ++trail) {
        if (trail == 0x7F) continue;
        if (trail > 0xFC) trail = 0x40, ++lead;
        list.push_back(CharRecord{{(uint8_t)lead, (uint8_t)trail, 0}});
    }
    return list;
}

bool IsCached(const FontRecord* f, const CharRecord& r) { return f->codes[CharCode(&r)].cached != 0; }

TEST(GlyphCache, CellsAreTakenInStrictRotation) {
    StartedGraphics graphics(1);
    ASSERT_EQ(graphics.initResult, 0);
    int font = CreateFontToHandle(nullptr, 120, -1, -1, -1, -1, 0, -1, -1);
    FontRecord* f = GetFontRecord(font);
    ASSERT_NE(f, nullptr);
    int cells = f->cellCount;
    ASSERT_GE(cells, 10);
    std::vector<CharRecord> list = Kanji(cells + 3);
    std::string text;
    for (const CharRecord& r : list) text.append((const char*)r.bytes, 2);
    CharRecord records[512];
    int count = 0;
    // The batch stops at the cell count: the last three stay uncached.
    ASSERT_EQ(PrecacheString(font, text.c_str(), -1, records, &count), 0);
    EXPECT_EQ(count, cells + 3);
    for (int i = 0; i < cells; ++i) {
        ASSERT_TRUE(IsCached(f, list[i])) << i;
        EXPECT_EQ(f->codes[CharCode(&list[i])].entry->cellIndex, i);
    }
    for (int i = cells; i < cells + 3; ++i) EXPECT_FALSE(IsCached(f, list[i])) << i;
    // One at a time, they evict the oldest cells.
    for (int i = cells; i < cells + 3; ++i) {
        GlyphCacheEntry* entry = RenderGlyphs(1, &list[i], font);
        ASSERT_NE(entry, nullptr);
        EXPECT_EQ(entry->cellIndex, i - cells);
        EXPECT_FALSE(IsCached(f, list[i - cells]));
        EXPECT_TRUE(IsCached(f, list[i]));
    }
    EXPECT_EQ(f->nextSlot, 3);
}

TEST(GlyphCache, RepeatsRenderOnceAndSpacesOnlyAdvance) {
    StartedGraphics graphics(1);
    ASSERT_EQ(graphics.initResult, 0);
    int font = CreateFontToHandle(nullptr, 16, -1, -1, -1, -1, 0, -1, -1);
    FontRecord* f = GetFontRecord(font);
    ASSERT_NE(f, nullptr);
    CharRecord records[64];
    int count = 0;
    ASSERT_EQ(PrecacheString(font, "aaa 　漢漢a", -1, records, &count), 0);
    EXPECT_EQ(count, 8);
    EXPECT_EQ(f->nextSlot, 4) << "a, space, ideographic space, kanji";
    const CharRecord spaces[2] = {{{0x20, 0, 0}}, {{0x81, 0x40, 0}}};
    for (const CharRecord& r : spaces) {
        GlyphCacheEntry* entry = f->codes[CharCode(&r)].entry;
        ASSERT_NE(entry, nullptr);
        EXPECT_EQ(entry->width, 0);
        EXPECT_EQ(entry->height, 0);
        EXPECT_GT(entry->advance, 0);
    }
    // Cached characters are not rendered again.
    ASSERT_EQ(PrecacheString(font, "a漢", -1, records, &count), 0);
    EXPECT_EQ(f->nextSlot, 4);
}

// The brush of edge size e: what the cache must hold around every body pixel.
bool InBrush(int e, int dx, int dy) {
    static const char* const rows2[] = {".###.", "#####", "#####", "#####", ".###."};
    static const char* const rows3[] = {"...#...", ".#####.", ".#####.", "#######", ".#####.", ".#####.", "...#..."};
    static const char* const rows4[] = {"..#####..", ".#######.", "#########", "#########", "#########",
                                        "#########", "#########", ".#######.", "..#####.."};
    if (dx < -e || dx > e || dy < -e || dy > e) return false;
    if (e == 1) return (dx == 0) != (dy == 0);
    if (e >= 5) return true;
    const char* const* rows = e == 2 ? rows2 : e == 3 ? rows3 : rows4;
    return rows[dy + e][dx + e] == '#';
}

TEST(GlyphCache, EdgesGrowByTheBrushOfTheirSize) {
    StartedGraphics graphics(0);
    ASSERT_EQ(graphics.initResult, 0);
    for (int e = 1; e <= 6; ++e) {
        int font = CreateFontToHandle(nullptr, 16, -1, 1, -1, e, 0, -1, -1);
        FontRecord* f = GetFontRecord(font);
        ASSERT_NE(f, nullptr);
        ASSERT_EQ(f->type, 1);
        CharRecord glyph = {{0x8A, 0xBF, 0}};  // a kanji with strokes in all directions
        GlyphCacheEntry* entry = RenderGlyphs(1, &glyph, font);
        ASSERT_NE(entry, nullptr);
        int cell = f->cellSize;
        const uint8_t* base = f->softwareData + entry->cellIndex * cell * f->softwarePitch;
        auto at = [&](int x, int y) { return x < 0 || y < 0 || x >= cell || y >= cell ? 0 : base[y * f->softwarePitch + x]; };
        int bodies = 0;
        for (int y = 0; y < cell; ++y) {
            for (int x = 0; x < cell; ++x) {
                int v = at(x, y);
                ASSERT_LE(v, 2);
                if (v == 1) {
                    ++bodies;
                    for (int dy = -e; dy <= e; ++dy)
                        for (int dx = -e; dx <= e; ++dx)
                            if (InBrush(e, dx, dy)) {
                                ASSERT_NE(at(x + dx, y + dy), 0) << "e " << e;
                            }
                }
                if (v != 2) continue;
                bool reached = false;
                for (int dy = -e; dy <= e && !reached; ++dy)
                    for (int dx = -e; dx <= e && !reached; ++dx) reached = InBrush(e, dx, dy) && at(x - dx, y - dy) == 1;
                EXPECT_TRUE(reached) << "edge pixel " << x << "," << y << " with e " << e;
            }
        }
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
    EXPECT_EQ(DrawFormattedText(0, 0, MakeColor(255, 255, 255), "abc"), 0);
    EXPECT_EQ(f->nextSlot, 3);
    DeleteAllGraphics();
    EXPECT_EQ(f->textureNeedsCreation, 1);
    EXPECT_EQ(DrawFormattedText(0, 0, MakeColor(255, 255, 255), "ab"), 0);
    EXPECT_EQ(f->textureNeedsCreation, 0);
    EXPECT_NE(LookupGraphic(f->texture), nullptr);
    EXPECT_EQ(f->nextSlot, 2) << "every character rendered again";
    const CharRecord c = {{'c', 0, 0}};
    EXPECT_FALSE(IsCached(f, c));
}

}  // namespace
