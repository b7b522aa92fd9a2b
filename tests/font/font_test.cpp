/*
 * Tests the font functions with Windows-style names and constants over fontconfig and FreeType:
 * face choice, text metrics, glyph bitmaps and a memory DC's stock font. Selected keeps a font
 * selected into a fresh memory DC for one scope. Reference loads the file fontconfig matches for
 * the same face, sizes it the same way and renders with FreeType alone, laying rows out as the
 * layer does. ExpectSameGlyph can then compare sizes, metrics and bits exactly. Shift-JIS codes
 * given to the layer are paired with the Unicode characters given to FreeType.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_SYNTHESIS_H
#include FT_TRUETYPE_TABLES_H

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/font/font.h"

namespace {

// Identity transform: each entry is a fixed-point pair of fraction and whole part, so the diagonal
// entries are 1.0 and the others 0.
const OsMat2 kIdentity = {{0, 1}, {0, 0}, {0, 0}, {0, 1}};

// Builds a fixed-pitch font without antialiasing; the tests vary only height, charset, weight and
// italic.
OsFont* Gothic(int height, uint32_t charSet = SHIFTJIS_CHARSET, int weight = FW_NORMAL, int italic = 0) {
    return OsCreateFontA(height, 0, 0, 0, weight, uint32_t(italic), 0, 0, charSet, OUT_DEFAULT_PRECIS,
                         CLIP_DEFAULT_PRECIS, NONANTIALIASED_QUALITY, FIXED_PITCH, "ＭＳ ゴシック");
}

struct Glyph {
    // GDI_ERROR marks a glyph whose query failed.
    uint32_t size = GDI_ERROR;
    OsGlyphMetrics metrics{};
    std::vector<uint8_t> bits;
};

// A font selected into a fresh memory DC for the life of the object.
class Selected {
public:
    explicit Selected(OsFont* font) : font_(font), dc_(OsCreateCompatibleDC(nullptr)) {
        EXPECT_NE(font_, nullptr);
        EXPECT_NE(dc_, nullptr);
        previous_ = OsSelectFont(dc_, font_);
        EXPECT_NE(previous_, nullptr) << "a new DC holds the stock font";
    }
    ~Selected() {
        // Restoring the previous font first means the test's font is no longer selected when it is
        // deleted.
        OsSelectFont(dc_, previous_);
        OsDeleteDC(dc_);
        OsDeleteFont(font_);
    }
    // Asks for the size with no buffer, then fetches into a buffer pre-filled with 0xEE, so bytes
    // the call skips would show. An empty glyph (need 0) gets a null buffer.
    Glyph Get(uint32_t code, uint32_t format) const {
        Glyph g;
        uint32_t need = OsGetGlyphOutlineA(dc_, code, format, &g.metrics, 0, nullptr, &kIdentity);
        if (need == GDI_ERROR) return g;
        g.bits.assign(need, 0xEE);
        g.size = OsGetGlyphOutlineA(dc_, code, format, &g.metrics, need, need ? g.bits.data() : nullptr, &kIdentity);
        return g;
    }
    OsTextMetric Metrics() const {
        OsTextMetric tm{};
        EXPECT_EQ(OsGetTextMetricsA(dc_, &tm), 1);
        return tm;
    }
    std::string Face() const {
        char name[64];
        EXPECT_GT(OsGetTextFaceA(dc_, sizeof(name), name), 0);
        return name;
    }
    OsFont* font() const { return font_; }
    OsMemoryDC* dc() const { return dc_; }

private:
    OsFont* font_;
    OsMemoryDC* dc_;
    OsFont* previous_ = nullptr;
};

// The file fontconfig's own command picks for a pattern.
std::string MatchedFile(const std::string& pattern) {
    // '%{file}' makes fc-match print only the matched path. Single quotes keep the shell from
    // splitting the pattern.
    std::string command = "fc-match -f '%{file}' '" + pattern + "'";
    FILE* pipe = popen(command.c_str(), "r");
    std::string file;
    if (pipe == nullptr) return file;
    // Reads in chunks so a path longer than 256 bytes comes through whole. An empty result means
    // nothing was read.
    char chunk[256];
    while (std::fgets(chunk, sizeof chunk, pipe) != nullptr) file += chunk;
    pclose(pipe);
    return file;
}

// The same glyph rendered by FreeType alone, laid out in padded rows: the
// file fontconfig matches for the face asked for, sized so that the font's
// Windows cell (ascent and descent of its OS/2 table) is height pixels, in
// whole pixels per em.
struct Reference {
    FT_Library library = nullptr;
    FT_Face face = nullptr;

    Reference(const std::string& pattern, int height, bool embolden = false) : emboldened(embolden) {
        std::string file = MatchedFile(pattern);
        EXPECT_EQ(FT_Init_FreeType(&library), 0);
        EXPECT_EQ(FT_New_Face(library, file.c_str(), 0, &face), 0) << pattern << ": " << file;
        if (face == nullptr) return;
        const TT_OS2* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
        EXPECT_NE(os2, nullptr);
        long cell = os2 ? os2->usWinAscent + os2->usWinDescent : face->units_per_EM;
        // em is height * unitsPerEm / cell, rounded to the nearest pixel. With 1000 units per em
        // and a 1250-unit cell, height 16 gives (16000 + 625) / 1250 = 13.
        long em = (long(height) * face->units_per_EM + cell / 2) / cell;
        // Sizes are in 64ths of a point, and at 72 dpi a point is a pixel.
        FT_Set_Char_Size(face, 0, em * 64, 72, 72);
    }
    ~Reference() {
        if (face != nullptr) FT_Done_Face(face);
        FT_Done_FreeType(library);
    }
    Glyph Render(uint32_t unicodeOrGlyph, bool isGlyphIndex, bool mono) const {
        uint32_t index = isGlyphIndex ? unicodeOrGlyph : FT_Get_Char_Index(face, unicodeOrGlyph);
        // Renders from the outline, never from embedded bitmaps, and hints for the same target as
        // the render mode.
        EXPECT_EQ(FT_Load_Glyph(face, index, FT_LOAD_NO_BITMAP | (mono ? FT_LOAD_TARGET_MONO : FT_LOAD_TARGET_NORMAL)), 0);
        if (emboldened) FT_GlyphSlot_Embolden(face->glyph);
        EXPECT_EQ(FT_Render_Glyph(face->glyph, mono ? FT_RENDER_MODE_MONO : FT_RENDER_MODE_NORMAL), 0);
        const FT_Bitmap& b = face->glyph->bitmap;
        Glyph g;
        g.metrics.gmBlackBoxX = b.width;
        g.metrics.gmBlackBoxY = b.rows;
        g.metrics.gmptGlyphOrigin.x = face->glyph->bitmap_left;
        g.metrics.gmptGlyphOrigin.y = face->glyph->bitmap_top;
        // advance.x is in 64ths of a pixel; adding 32 before the shift rounds to the nearest
        // pixel.
        g.metrics.gmCellIncX = short((face->glyph->advance.x + 32) >> 6);
        uint32_t rowBytes = mono ? (b.width + 7) / 8 : b.width;
        // Rows pad to a multiple of 4 bytes. A 13-pixel mono row needs 2 bytes and takes 4; a
        // 13-pixel grey row takes 16.
        uint32_t pitch = (rowBytes + 3) & ~3u;
        g.bits.assign(size_t(pitch) * b.rows, 0);
        for (unsigned y = 0; y < b.rows; y++)
            for (unsigned x = 0; x < rowBytes; x++) {
                uint8_t v = b.buffer[y * b.pitch + x];
                // Grey 0 to 255 is scaled to 0 to 16 with rounding: 255 gives 16, and 128 gives
                // (2048 + 127) / 255 = 8.
                g.bits[y * pitch + x] = mono ? v : uint8_t((v * 16 + 127) / 255);
            }
        g.size = uint32_t(g.bits.size());
        return g;
    }
    bool emboldened;
};

void ExpectSameGlyph(const Glyph& got, const Glyph& want) {
    EXPECT_EQ(got.size, want.size);
    EXPECT_EQ(got.metrics.gmBlackBoxX, want.metrics.gmBlackBoxX);
    EXPECT_EQ(got.metrics.gmBlackBoxY, want.metrics.gmBlackBoxY);
    EXPECT_EQ(got.metrics.gmptGlyphOrigin.x, want.metrics.gmptGlyphOrigin.x);
    EXPECT_EQ(got.metrics.gmptGlyphOrigin.y, want.metrics.gmptGlyphOrigin.y);
    EXPECT_EQ(got.metrics.gmCellIncX, want.metrics.gmCellIncX);
    EXPECT_EQ(got.bits, want.bits);
}

}  // namespace

TEST(Font, DefaultFaceIsTheJapaneseMonospaceGothic) {
    Selected s(Gothic(16));
    // The font is also checked by the file it loads. canonical resolves links so the file name can
    // be matched.
    EXPECT_EQ(s.Face(), "IPAGothic");
    OsFontSource source{};
    ASSERT_EQ(OsGetFontSource(s.font(), &source), 1);
    std::error_code error;
    std::string real = std::filesystem::canonical(source.file, error).string();
    ASSERT_FALSE(error) << source.file;
    EXPECT_NE(real.find("ipag.ttf"), std::string::npos) << real;
    EXPECT_EQ(OsGetOEMCP(), 932u);
}

TEST(Font, MetricsFollowTheCellHeight) {
    for (int height : {12, 16, 24, 33}) {
        SCOPED_TRACE(height);
        Selected s(Gothic(height));
        OsTextMetric tm = s.Metrics();
        EXPECT_EQ(tm.tmHeight, height);
        EXPECT_EQ(tm.tmAscent + tm.tmDescent, height);
        EXPECT_GT(tm.tmAscent, height / 2);
        EXPECT_LT(tm.tmAscent, height);
        // Full-width glyphs fill the em, which is most of the cell.
        EXPECT_GE(tm.tmMaxCharWidth, height * 3 / 4);
        EXPECT_LE(tm.tmMaxCharWidth, height);
        EXPECT_EQ(s.Get(0x82A0, GGO_METRICS).metrics.gmCellIncX, tm.tmMaxCharWidth) << "あ is full width";
        // A is half width; an odd em rounds the half up.
        int half = s.Get('A', GGO_METRICS).metrics.gmCellIncX;
        EXPECT_EQ(half, (tm.tmMaxCharWidth + 1) / 2);
        EXPECT_EQ(tm.tmWeight, FW_NORMAL);
        EXPECT_EQ(tm.tmCharSet, SHIFTJIS_CHARSET);
    }
    // A negative height asks for the em: the cell grows around it.
    Selected em(Gothic(-16));
    OsTextMetric tm = em.Metrics();
    EXPECT_GT(tm.tmHeight, 16);
    EXPECT_EQ(tm.tmMaxCharWidth, 16);
    // Heights of 5000 either way are refused with a null font.
    EXPECT_EQ(Gothic(5000), nullptr);
    EXPECT_EQ(Gothic(-5000), nullptr);
}

// Bitmaps and metrics equal FreeType's own rendering of the face at the
// same size: 1-bit rows and 17 grey levels, rows padded to 4 bytes.
TEST(Font, GlyphsMatchFreeTypeRenders) {
    struct Char {
        const char* name;
        uint32_t code, unicode;
    };
    const Char chars[] = {{"A", 'A', 'A'},
                          {"g", 'g', 'g'},
                          {"hiragana a", 0x82A0, 0x3042},
                          {"kanji kan", 0x8ABF, 0x6F22},
                          {"half-width katakana a", 0xB1, 0xFF71},
                          {"full-width A", 0x8260, 0xFF21}};
    // 31 tests an odd size as well as an even one.
    for (int height : {16, 31}) {
        Selected s(Gothic(height));
        Reference ref("IPAGothic", height);
        for (const Char& c : chars) {
            SCOPED_TRACE(testing::Message() << c.name << " at " << height);
            {
                SCOPED_TRACE("1 bit");
                // GGO_BITMAP compares with FreeType's mono render, GGO_GRAY4_BITMAP with its grey
                // render scaled to 0 to 16.
                ExpectSameGlyph(s.Get(c.code, GGO_BITMAP), ref.Render(c.unicode, false, true));
            }
            {
                SCOPED_TRACE("grey");
                ExpectSameGlyph(s.Get(c.code, GGO_GRAY4_BITMAP), ref.Render(c.unicode, false, false));
            }
        }
    }
}

TEST(Font, RowsArePaddedAndGreyLevelsRunFrom0To16) {
    Selected s(Gothic(32));
    Glyph box = s.Get(0x81A1, GGO_GRAY4_BITMAP);  // ■
    ASSERT_NE(box.size, GDI_ERROR);
    // Grey rows hold a byte per pixel; bytes past the black box must be 0, not the 0xEE fill.
    uint32_t pitch = (box.metrics.gmBlackBoxX + 3) & ~3u;
    EXPECT_EQ(box.size, pitch * box.metrics.gmBlackBoxY);
    int highest = 0;
    for (uint8_t v : box.bits) highest = std::max<int>(highest, v);
    EXPECT_EQ(highest, 16);
    for (unsigned y = 0; y < box.metrics.gmBlackBoxY; y++)
        for (unsigned x = box.metrics.gmBlackBoxX; x < pitch; x++) EXPECT_EQ(box.bits[y * pitch + x], 0) << "padding";

    Glyph mono = s.Get(0x81A1, GGO_BITMAP);
    uint32_t monoPitch = ((mono.metrics.gmBlackBoxX + 7) / 8 + 3) & ~3u;
    EXPECT_EQ(mono.size, monoPitch * mono.metrics.gmBlackBoxY);
    // The first byte of the middle row has its top bit set, so a row's leftmost pixel is its first
    // byte's most significant bit.
    EXPECT_EQ(mono.bits[monoPitch * (mono.metrics.gmBlackBoxY / 2)] & 0x80, 0x80) << "rows start at the top bit";

    Glyph gray8 = s.Get(0x81A1, GGO_GRAY8_BITMAP);
    int top = 0;
    for (uint8_t v : gray8.bits) top = std::max<int>(top, v);
    // GGO_GRAY8_BITMAP runs up to 64 instead.
    EXPECT_EQ(top, 64);
}

TEST(Font, BufferSizesFormatsAndEmptyGlyphs) {
    Selected s(Gothic(16));
    OsGlyphMetrics gm{};
    uint32_t need = OsGetGlyphOutlineA(s.dc(), 'W', GGO_BITMAP, &gm, 0, nullptr, &kIdentity);
    ASSERT_NE(need, GDI_ERROR);
    ASSERT_GT(need, 4u);
    std::vector<uint8_t> small(need - 1, 0x55);
    // A buffer one byte short is refused, and nothing is written into it.
    EXPECT_EQ(OsGetGlyphOutlineA(s.dc(), 'W', GGO_BITMAP, &gm, need - 1, small.data(), &kIdentity), GDI_ERROR);
    EXPECT_EQ(small, std::vector<uint8_t>(need - 1, 0x55)) << "a short buffer is not written";
    // Format 2, a null matrix and null metrics each give GDI_ERROR.
    EXPECT_EQ(OsGetGlyphOutlineA(s.dc(), 'W', 2, &gm, 0, nullptr, &kIdentity), GDI_ERROR) << "outline formats";
    EXPECT_EQ(OsGetGlyphOutlineA(s.dc(), 'W', GGO_BITMAP, &gm, 0, nullptr, nullptr), GDI_ERROR);
    EXPECT_EQ(OsGetGlyphOutlineA(s.dc(), 'W', GGO_BITMAP, nullptr, 0, nullptr, &kIdentity), GDI_ERROR);

    // The space and the ideographic space: no bitmap, a 1 x 1 black box and
    // their advance.
    Glyph space = s.Get(0x20, GGO_BITMAP);
    EXPECT_EQ(space.size, 0u);
    EXPECT_EQ(space.metrics.gmBlackBoxX, 1u);
    EXPECT_EQ(space.metrics.gmBlackBoxY, 1u);
    // The space advances by the half width, (max + 1) / 2; the ideographic space advances by the
    // full width.
    EXPECT_EQ(space.metrics.gmCellIncX, (s.Metrics().tmMaxCharWidth + 1) / 2);
    Glyph wide = s.Get(0x8140, GGO_GRAY4_BITMAP);
    EXPECT_EQ(wide.size, 0u);
    EXPECT_EQ(wide.metrics.gmCellIncX, s.Metrics().tmMaxCharWidth);
}

TEST(Font, MissingGlyphGivesTheFacesBox) {
    // IPAGothic has no Hangul: a CP949 code for 가 gives the face's
    // missing-glyph box (glyph 0).
    OsFont* hangul = OsCreateFontA(16, 0, 0, 0, FW_NORMAL, 0, 0, 0, HANGUL_CHARSET, 0, 0, 0, FIXED_PITCH, "IPAGothic");
    Selected s(hangul);
    Reference ref("IPAGothic", 16);
    // The check needs a face without the character, so a face that has it skips the test rather
    // than failing it.
    if (FT_Get_Char_Index(ref.face, 0xAC00) != 0) GTEST_SKIP() << "the face has Hangul";
    ExpectSameGlyph(s.Get(0xB0A1, GGO_GRAY4_BITMAP), ref.Render(0, true, false));
    EXPECT_GT(s.Get(0xB0A1, GGO_GRAY4_BITMAP).size, 0u) << "the box is drawn, not empty";
}

TEST(Font, InvalidShiftJisCodesGiveTheReplacementMark) {
    // A lead byte with a trail byte that is no Shift-JIS character, and a
    // code above 16 bits, give the replacement mark U+30FB.
    Selected sj(Gothic(16));
    Glyph mark = sj.Get(0x8145, GGO_BITMAP);  // ・
    for (uint32_t bad : {0x8120u, 0x81FFu, 0x12345u}) {
        SCOPED_TRACE(bad);
        ExpectSameGlyph(sj.Get(bad, GGO_BITMAP), mark);
    }
}

TEST(Font, UnknownFacesFallBackAndSayWhichFaceIsUsed) {
    OsFont* font = OsCreateFontA(16, 0, 0, 0, FW_NORMAL, 0, 0, 0, SHIFTJIS_CHARSET, 0, 0, 0, FIXED_PITCH,
                                 "存在しない書体");
    ASSERT_NE(font, nullptr);
    Selected s(font);
    std::string face = s.Face();
    EXPECT_FALSE(face.empty());
    EXPECT_NE(face, "存在しない書体");
    EXPECT_GT(s.Get(0x82A0, GGO_BITMAP).size, 0u) << "the Japanese language pulls a face with kana";

    // The name is cut on a character boundary.
    char name[4];
    OsFont* mincho = OsCreateFontA(16, 0, 0, 0, FW_NORMAL, 0, 0, 0, SHIFTJIS_CHARSET, 0, 0, 0, 0, "IPAゴシック");
    Selected m(mincho);
    // Four bytes hold "IPA" and the terminator but no part of the multibyte character after it.
    // The count of 3 excludes the terminator.
    EXPECT_EQ(OsGetTextFaceA(m.dc(), sizeof(name), name), 3);
    EXPECT_STREQ(name, "IPA");
}

TEST(Font, BoldAndItalicAreSynthesizedForTheGothic) {
    Selected regular(Gothic(24));
    Selected bold(Gothic(24, SHIFTJIS_CHARSET, FW_BOLD));
    Selected italic(Gothic(24, SHIFTJIS_CHARSET, FW_NORMAL, 1));
    OsFontSource source{};
    OsGetFontSource(bold.font(), &source);
    EXPECT_EQ(source.emboldened, 1);
    OsGetFontSource(italic.font(), &source);
    EXPECT_EQ(source.slanted, 1);
    // The sum of grey levels measures how much of the cell a glyph covers.
    auto ink = [](const Glyph& g) {
        int sum = 0;
        for (uint8_t v : g.bits) sum += v;
        return sum;
    };
    Glyph plain = regular.Get(0x8ABF, GGO_GRAY4_BITMAP);
    // Bold must carry over 10% more ink than regular and match FreeType's own emboldened render.
    EXPECT_GT(ink(bold.Get(0x8ABF, GGO_GRAY4_BITMAP)), ink(plain) * 11 / 10);
    ExpectSameGlyph(bold.Get(0x8ABF, GGO_GRAY4_BITMAP), Reference("IPAGothic", 24, true).Render(0x6F22, false, false));
    EXPECT_NE(italic.Get('I', GGO_BITMAP).bits, regular.Get('I', GGO_BITMAP).bits);
    EXPECT_EQ(bold.Metrics().tmWeight, FW_BOLD);
    EXPECT_EQ(italic.Metrics().tmItalic, 1);
}

TEST(Font, StockFontOfNewDCs) {
    OsMemoryDC* dc = OsCreateCompatibleDC(nullptr);
    ASSERT_NE(dc, nullptr);
    OsTextMetric tm{};
    EXPECT_EQ(OsGetTextMetricsA(dc, &tm), 1);
    EXPECT_EQ(tm.tmHeight, 16);
    // Selecting null fails and leaves the stock font selected, as the next select shows.
    OsFont* stock = OsSelectFont(dc, nullptr);
    EXPECT_EQ(stock, nullptr) << "selecting nothing fails";
    OsFont* font = Gothic(20);
    stock = OsSelectFont(dc, font);
    ASSERT_NE(stock, nullptr);
    // Deleting the stock font reports success, but it stays usable, as reselecting it shows.
    EXPECT_EQ(OsDeleteFont(stock), 1) << "deleting the stock font does nothing";
    EXPECT_EQ(OsSelectFont(dc, stock), font);
    OsGetTextMetricsA(dc, &tm);
    EXPECT_EQ(tm.tmHeight, 16);
    OsDeleteFont(font);
    OsDeleteDC(dc);
}

TEST(Font, WithoutAFaceTheDefaultCharacterSetIsJapanese) {
    OsFont* font = OsCreateFontA(16, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, FIXED_PITCH, nullptr);
    Selected s(font);
    // The face is the one fontconfig picks for Japanese monospace text.
    Reference ref("monospace:lang=ja", 16);
    OsFontSource source{};
    ASSERT_EQ(OsGetFontSource(font, &source), 1);
    EXPECT_EQ(std::string(source.file), MatchedFile("monospace:lang=ja"));
    EXPECT_NE(FT_Get_Char_Index(ref.face, 0x3042), 0u) << s.Face() << " has no kana";
    EXPECT_GT(s.Get(0x82A0, GGO_BITMAP).size, 0u);
    // A fallback face that is not fixed width passes only if it is the expected gothic face.
    EXPECT_TRUE(FT_IS_FIXED_WIDTH(ref.face) || s.Face() == "IPAGothic") << s.Face();
}
