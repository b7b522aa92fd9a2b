// Font handles: the default font and its geometry, the handle table's
// limits and check numbers, rebuilding under the same handles, and the
// default font following its settings.
#include "framework/text/font_handles.h"

#include <gtest/gtest.h>

#include "framework/graphics/graphics_device.h"
#include "framework/graphics/graphics_state.h"
#include "framework/graphics/screen_mode.h"
#include "framework/text/glyph_cache.h"
#include "framework/text/string_drawing.h"
#include "graphics_test_support.h"
#include "platform/font/font.h"
#include "text_test_support.h"
#include "zavik/zavik.h"

namespace {

// Selects the record's platform font into a temporary memory DC, reads its metrics, then restores
// the DC's previous font before deleting the DC.
OsTextMetric MetricsOf(const FontRecord* f) {
    OsMemoryDC* dc = OsCreateCompatibleDC(nullptr);
    OsFont* old = OsSelectFont(dc, f->font);
    OsTextMetric tm = {};
    OsGetTextMetricsA(dc, &tm);
    OsSelectFont(dc, old);
    OsDeleteDC(dc);
    return tm;
}

// The parameter goes to StartedGraphics and is compared with each record's useTexture.
class FontHandles : public ::testing::TestWithParam<int> {
protected:
    FontHandles() : graphics(GetParam()) {}
    StartedGraphics graphics;
};

TEST_P(FontHandles, TheDefaultFontHasTheCellAndCacheGeometryOfItsMetrics) {
    ASSERT_EQ(graphics.initResult, 0);
    const int sizes[] = {16, 9, 40, 100};
    const int edges[] = {-1, 2, 5};
    for (int size : sizes) {
        for (int edge : edges) {
            int handle = CreateFontToHandle(nullptr, size, -1, -1, -1, edge, 0, -1, -1);
            FontRecord* f = GetFontRecord(handle);
            ASSERT_NE(f, nullptr) << size;
            OsTextMetric tm = MetricsOf(f);
            // An edge of 1 or less means no outline: e is then 0 and the type stays 0, while edges
            // 2 and 5 give type 1.
            int e = edge > 1 ? edge : 0;
            EXPECT_EQ(f->type, edge > 1 ? 1 : 0);
            // The widest glyph plus 2 plus the edge on both sides, rounded up to a multiple of 8.
            // For example, width 15 with edge 2 gives 15 + 2 + 4 = 21, then 28 / 8 * 8 = 24.
            int cell = (tm.tmMaxCharWidth + 2 + 2 * e + 7) / 8 * 8;
            // The font height plus both edges, raised to an even number: height 19 with edge 2
            // gives 23, then 24.
            int line = tm.tmHeight + 2 * e + ((tm.tmHeight + 2 * e) & 1);
            EXPECT_EQ(f->lineHeight, line) << size;
            // The cell is square, so it is never less than the line height.
            EXPECT_EQ(f->cellSize, cell < line ? line : cell) << size;
            cell = f->cellSize;
            EXPECT_EQ(f->useTexture, GetParam());
            if (GetParam()) {
                EXPECT_GE(f->cacheWidth, 512);
                EXPECT_GE(f->cacheWidth / cell * (f->cacheHeight / cell), 10);
                int count = f->cacheWidth / cell * (f->cacheHeight / cell);
                // The count is the number of cells that fit the cache, capped at 2024. For
                // example, a 512 by 512 cache with cell 24 gives 21 * 21 = 441.
                EXPECT_EQ(f->cellCount, count > 2024 ? 2024 : count);
                EXPECT_GE(f->texture, 0);
                EXPECT_EQ(f->edgeTexture >= 0, e > 0);
            } else {
                // A budget of 0x50000 bytes divided by the cell area, clamped to 20..2024. Cell 24
                // gives 327680 / 576 = 568, and cell 128 gives 20; the cache is one column of that
                // many cells.
                int count = 0x50000 / (cell * cell);
                count = count < 20 ? 20 : count > 2024 ? 2024 : count;
                EXPECT_EQ(f->cellCount, count);
                EXPECT_EQ(f->cacheHeight, cell * count);
                // Outlined fonts keep 8 bits per software pixel, plain ones 1.
                EXPECT_EQ(f->softwareBits, e > 0 ? 8 : 1);
            }
            EXPECT_EQ(f->cellsPerColumn, f->cacheHeight / cell);
            EXPECT_EQ(DeleteFontHandle(handle), 0);
        }
    }
    std::vector<std::string> lines = GraphicsLogLines();
    // The log must show the start line of initialization and, after it, the success line.
    int start = FindLine(lines, "フォントの初期化を行います");
    EXPECT_GE(start, 0);
    EXPECT_GT(FindLine(lines, "フォントの初期化は正常に終了しました", start), start);
}

TEST_P(FontHandles, FortyFontsFillTheTableAndDeletedHandlesStayInvalid) {
    ASSERT_EQ(graphics.initResult, 0);
    std::vector<int> made;
    // Creates fonts until one is refused; the refusal's -1 ends the loop, so made holds only valid
    // handles.
    for (int handle; (handle = CreateFontToHandle(nullptr, 12, -1, -1, -1, -1, 0, -1, -1)) != -1;) made.push_back(handle);
    int used = 0;
    // Occupied slots are counted in the table itself, not from made.
    for (int i = 0; i < FONT_SLOT_COUNT; ++i) used += g_Fonts.table.slots[i].record != nullptr;
    EXPECT_EQ(used, 40);
    EXPECT_GE(FindLine(GraphicsLogLines(), "作成できるフォントハンドル数 40 の限界を超えました"), 0);
    for (int handle : made) {
        // Every handle has 0x20000000 under the 0x78000000 mask; its low 16 bits are compared as
        // the slot below.
        EXPECT_EQ(handle & 0x78000000, 0x20000000);
        EXPECT_EQ(IsFontHandleValid(handle), 1);
    }
    // A handle from the middle, so that the freed slot is not the last one.
    int freed = made[made.size() / 2];
    int notify = 5;
    // The flag is set to 0 at once and to 1 by the delete; a second delete of the same handle is
    // refused.
    ASSERT_EQ(SetFontDeleteNotify(freed, &notify), 0);
    EXPECT_EQ(notify, 0);
    EXPECT_EQ(DeleteFontHandle(freed), 0);
    EXPECT_EQ(notify, 1);
    EXPECT_EQ(DeleteFontHandle(freed), -1);
    // The new font takes the freed slot with a different check number, so the old handle, with the
    // same slot, fails validation and has no size.
    int again = CreateFontToHandle(nullptr, 12, -1, -1, -1, -1, 0, -1, -1);
    EXPECT_EQ(again & 0xFFFF, freed & 0xFFFF) << "the lowest free slot";
    EXPECT_NE(again, freed);
    EXPECT_EQ(IsFontHandleValid(freed), 0);
    EXPECT_EQ(GetFontSize(freed), -1);
    EXPECT_EQ(GetFontSize(again), 12);
    // A given slot that is taken is refused without a message.
    EXPECT_EQ(CreateFontToHandle(nullptr, 12, -1, -1, -1, -1, 0, again & 0xFFFF, -1), -1);
    // Refused values: -1, 0, slot 40, a negative value that has the right bits under the mask, and
    // one with an extra bit under it.
    const int bad[] = {-1, 0, 0x20000000 | 40, (int)0xA0000000, 0x28000000};
    for (int value : bad) EXPECT_EQ(IsFontHandleValid(value), 0) << value;
}

TEST_P(FontHandles, RecreatingKeepsEveryHandleWithItsParameters) {
    ASSERT_EQ(graphics.initResult, 0);
    // As the checks below show, the arguments run face, size, thickness, type, charset index,
    // edge, italic, then the slot.
    int plain = CreateFontToHandle("IPAゴシック", 24, 4, 2, 1, -1, 1, -1, -1);
    int edged = CreateFontToHandle(nullptr, 20, 7, 3, 0, 3, 0, -1, -1);
    ASSERT_GE(plain, 0);
    ASSERT_GE(edged, 0);
    ASSERT_EQ(SetFontSpacing(2, edged), 0);
    // A rebuild must keep the handles, so the records are looked up again after it.
    EXPECT_EQ(RecreateAllFonts(), 0);
    FontRecord* p = GetFontRecord(plain);
    FontRecord* e = GetFontRecord(edged);
    ASSERT_NE(p, nullptr);
    ASSERT_NE(e, nullptr);
    // The record keeps the face in UTF-8; GetFontInfo gives it back in the encoding.
    EXPECT_STREQ(p->faceName, (const char*)u8"IPAゴシック");
    EXPECT_EQ(p->size, 24);
    EXPECT_EQ(p->thickness, 4);
    EXPECT_EQ(p->type, 2);
    EXPECT_EQ(p->italic, 1);
    EXPECT_EQ(e->type, 3);
    EXPECT_EQ(e->edgeSize, 3);
    EXPECT_EQ(e->charsetIndex, 0);
    EXPECT_EQ(e->spacing, 2);
    EXPECT_EQ(IsFontHandleValid(GetDefaultFontHandle()), 1);
    char face[256];
    int size = 0, thickness = 0;
    EXPECT_EQ(GetFontInfo(face, &size, &thickness, plain), 0);
    EXPECT_STREQ(face, "IPAゴシック");
    EXPECT_EQ(size, 24);
    EXPECT_EQ(thickness, 4);
}

TEST_P(FontHandles, TheDefaultFontFollowsItsSettings) {
    ASSERT_EQ(graphics.initResult, 0);
    int before = GetDefaultFontHandle();
    EXPECT_EQ(GetFontSize(before), 16);
    // With no setting changed, a refresh keeps the same handle.
    EXPECT_EQ(RefreshDefaultFont(), 0);
    EXPECT_EQ(GetDefaultFontHandle(), before) << "nothing changed";
    // A new size replaces the default font under a new handle, and the old one becomes invalid.
    EXPECT_EQ(SetDefaultFontSize(nullptr, 30, 3), 0);
    int after = GetDefaultFontHandle();
    EXPECT_NE(after, before);
    EXPECT_EQ(IsFontHandleValid(before), 0);
    EXPECT_EQ(GetFontSize(after), 30);
    // -1 for both returns to size 16 and thickness 6.
    EXPECT_EQ(SetDefaultFontSize(nullptr, -1, -1), 0);
    EXPECT_EQ(GetFontSize(GetDefaultFontHandle()), 16);
    EXPECT_EQ(GetFontRecord(GetDefaultFontHandle())->thickness, 6);
}

TEST_P(FontHandles, FontsSurviveADeviceRebuildAndTheDefaultSizeAModeChange) {
    ASSERT_EQ(graphics.initResult, 0);
    int edged = CreateFontToHandle(nullptr, 20, 7, 3, 0, 3, 0, -1, -1);
    ASSERT_GE(edged, 0);
    ASSERT_EQ(SetDefaultFontSize(nullptr, 30, 3), 0);
    // After a device rebuild, the handle, its path and its edge remain, and the font still draws.
    EXPECT_EQ(RestoreGraphicsDevice(), 0);
    EXPECT_EQ(IsFontHandleValid(edged), 1);
    FontRecord* f = GetFontRecord(edged);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->useTexture, GetParam());
    EXPECT_EQ(f->edgeSize, 3);
    EXPECT_EQ(DrawTextWithFont(0, 0, "再", MakeColor(255, 255, 255), edged, 0), 0);
    // A restart of graphics ends every font but keeps the default's size.
    EXPECT_EQ(ChangeScreenMode(640, 480, QueryColorBitDepth() == 32 ? 16 : 32, 0, 0), 0);
    EXPECT_EQ(IsFontHandleValid(edged), 0);
    int size = 0, thickness = 0;
    // Of the settings made before, only the default's size and thickness remain.
    EXPECT_EQ(GetFontInfo(nullptr, &size, &thickness, GetDefaultFontHandle()), 0);
    EXPECT_EQ(size, 30);
    EXPECT_EQ(thickness, 3);
}

TEST_P(FontHandles, NamedFacesFallBackAndBadParametersAreRefused) {
    ASSERT_EQ(graphics.initResult, 0);
    int handle = CreateFontToHandle("どこにもない書体", 16, -1, -1, -1, -1, 0, -1, -1);
    EXPECT_GE(handle, 0) << "the face matching falls back";
    // Refused in turn: type 4, charset index 3, size 0 and slot 40.
    EXPECT_EQ(CreateFontToHandle(nullptr, 16, -1, 4, -1, -1, 0, -1, -1), -1);
    EXPECT_EQ(CreateFontToHandle(nullptr, 16, -1, -1, 3, -1, 0, -1, -1), -1);
    EXPECT_EQ(CreateFontToHandle(nullptr, 0, -1, -1, -1, -1, 0, -1, -1), -1);
    EXPECT_EQ(CreateFontToHandle(nullptr, 16, -1, -1, -1, -1, 0, 40, -1), -1);
}

TEST_P(FontHandles, EdgeSizeZeroMakesAFontWithoutOutline) {
    ASSERT_EQ(graphics.initResult, 0);
    for (int type : {0, 1, 2, 3}) {
        int handle = CreateFontToHandle(nullptr, 20, -1, type, -1, 0, 0, -1, -1);
        // type & ~1 drops the low bit (3 to 2, 1 to 0), giving the plain font of the same kind to
        // compare with.
        int plain = CreateFontToHandle(nullptr, 20, -1, type & ~1, -1, -1, 0, -1, -1);
        FontRecord* f = GetFontRecord(handle);
        FontRecord* p = GetFontRecord(plain);
        ASSERT_NE(f, nullptr) << type;
        ASSERT_NE(p, nullptr) << type;
        EXPECT_EQ(f->type, type & ~1);
        EXPECT_EQ(f->edgeSize, 0);
        // Edge 0 adds no room to the cell or the line.
        EXPECT_EQ(f->cellSize, p->cellSize);
        EXPECT_EQ(f->lineHeight, p->lineHeight);
        EXPECT_EQ(f->edgeTexture, -1);
        EXPECT_EQ(DrawTextWithFont(0, 0, "再生", MakeColor(255, 255, 255), handle, MakeColor(255, 0, 0)), 0);
        DeleteFontHandle(handle);
        DeleteFontHandle(plain);
    }
}

TEST_P(FontHandles, ARefusedCreationWritesOneLine) {
    ASSERT_EQ(graphics.initResult, 0);
    EXPECT_EQ(CreateFontToHandle(nullptr, 16, -1, 4, -1, -1, 0, -1, -1), -1);
    EXPECT_EQ(CreateFontToHandle(nullptr, 0, -1, -1, -1, -1, 0, -1, -1), -1);
    std::vector<std::string> lines = GraphicsLogLines();
    // Each refusal writes exactly one line, so the second refusal's line follows directly. The -1
    // arguments are logged as the values creation settled on (type 0, charset 1, edge 1).
    int first = FindLine(lines, "フォントの作成パラメータが異常です size 16 type 4 charset 1 edge 1");
    ASSERT_GE(first, 0);
    ASSERT_LT(first + 1, (int)lines.size());
    EXPECT_EQ(lines[first + 1], "フォントの作成パラメータが異常です size 0 type 0 charset 1 edge 1");
}

// The slant of an italic face reaches beyond the upright advance; the cell
// holds the whole black box the platform font gives for the glyph.
TEST_P(FontHandles, ItalicGlyphsKeepTheirWholeSlant) {
    ASSERT_EQ(graphics.initResult, 0);
    // Each pair is a fixed-point fraction and integer part, so {0, 1} is 1.0 and this is the
    // identity transform.
    const OsMat2 identity = {{0, 1}, {0, 0}, {0, 0}, {0, 1}};
    const char* const glyphs[] = {"W", "M", "漢", "_", "f", "■"};
    for (int size : {16, 24, 40}) {
        for (int edge : {-1, 3}) {
            int handle = CreateFontToHandle(nullptr, size, -1, -1, -1, edge, 1, -1, -1);
            FontRecord* f = GetFontRecord(handle);
            ASSERT_NE(f, nullptr);
            int e = edge > 1 ? edge : 0;
            OsMemoryDC* dc = OsCreateCompatibleDC(nullptr);
            OsFont* old = OsSelectFont(dc, f->font);
            for (const char* glyph : glyphs) {
                uint32_t code = CodePointsOf(glyph)[0];
                OsGlyphMetrics gm;
                // With no buffer, GGO_BITMAP only fills the glyph metrics.
                OsGetGlyphOutlineW(dc, code, GGO_BITMAP, &gm, 0, nullptr, &identity);
                GlyphCacheEntry* entry = RenderGlyphs(1, &code, handle);
                ASSERT_NE(entry, nullptr);
                // The cache entry is the black box plus the edge on each side, in both directions.
                EXPECT_EQ(entry->width - 2 * e, (int)gm.gmBlackBoxX) << glyph << " size " << size << " edge " << edge;
                EXPECT_EQ(entry->height - 2 * e, (int)gm.gmBlackBoxY) << glyph << " size " << size << " edge " << edge;
            }
            OsSelectFont(dc, old);
            OsDeleteDC(dc);
            DeleteFontHandle(handle);
        }
    }
}

// Runs every FontHandles test with 1 and then 0, named by path in the output.
INSTANTIATE_TEST_SUITE_P(Paths, FontHandles, ::testing::Values(1, 0),
                         [](const ::testing::TestParamInfo<int>& info) {
                             return info.param ? std::string("Direct3D") : std::string("Software");
                         });

TEST(LeadBytes, ShiftJisRangesOrAnyHighByteForHangul) {
    for (int b = 0; b < 256; ++b) {
        uint8_t byte = (uint8_t)b;
        // Charsets 0 and 1 take the ranges 0x81-0x9F and 0xE0-0xFC as lead bytes; charset 2 takes
        // any byte from 0x80.
        int sjis = (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC);
        EXPECT_EQ(IsLeadByte(&byte, 0), sjis) << b;
        EXPECT_EQ(IsLeadByte(&byte, 1), sjis) << b;
        EXPECT_EQ(IsLeadByte(&byte, 2), b >= 0x80) << b;
    }
}

TEST(FontHandlesOutsideGraphics, CheckNumbersWrapAfter2048Creations) {
    StartedGraphics graphics(0);
    ASSERT_EQ(graphics.initResult, 0);
    int first = CreateFontToHandle(nullptr, 8, -1, -1, -1, -1, 0, -1, -1);
    ASSERT_GE(first, 0);
    // Deleting the first font makes its slot the lowest free one again, so every later creation
    // lands in it.
    ASSERT_EQ(DeleteFontHandle(first), 0);
    int last = -1;
    for (int i = 0; i < 2048; ++i) {
        last = CreateFontToHandle(nullptr, 8, -1, -1, -1, -1, 0, -1, -1);
        ASSERT_GE(last, 0);
        // Each creation moves the slot's check number on. The 2048th creation after the first
        // repeats the first handle, so a slot has 2048 check numbers.
        if (i < 2047) DeleteFontHandle(last);
    }
    EXPECT_EQ(last, first) << "2048 creations later the counter gives the first check number in the same slot";
}

}  // namespace
