// Strings drawn on both paths compared pixel by pixel with the platform
// font's own glyphs: the status line, control characters, half-width
// katakana, byte sequences that are no character, strings longer than the
// glyph cache, and UTF-8 text: characters Shift-JIS has no code for, one
// beyond U+FFFF, and malformed sequences.
#include "framework/text/string_drawing.h"

#include <gtest/gtest.h>

#include <memory>

#include "framework/diag/log.h"
#include "framework/graphics/device_state.h"
#include "framework/graphics/graphics_state.h"
#include "framework/graphics/screen_control.h"
#include "framework/graphics/software_screen.h"
#include "framework/graphics/vertex_batch.h"
#include "framework/text/font_handles.h"
#include "graphics_test_support.h"
#include "platform/font/font.h"
#include "text_test_support.h"
#include "zavik/zavik.h"

namespace {

// What the screen shows now, whichever path draws.
std::function<uint32_t(int, int)> ScreenPixels() {
    if (g_Screen.direct3DInUse) {
        FlushVertexBatch();
        int width = 0, height = 0;
        auto pixels = std::make_shared<std::vector<uint32_t>>(ReadBackBuffer(&width, &height));
        return [pixels, width](int x, int y) { return (*pixels)[(size_t)y * width + x]; };
    }
    MemImgHeader* image = g_SoftwareScreen.drawImage;
    return [image](int x, int y) {
        const uint8_t* row = image->pixels + (size_t)y * image->base->pitch;
        uint32_t raw = image->base->kind == MEMIMG_X8R8G8B8 ? ((const uint32_t*)row)[x] : ((const uint16_t*)row)[x];
        int r, g, b, a;
        SplitColorByFormat(image->base->format, raw, &r, &g, &b, &a);
        return (uint32_t)(r << 16 | g << 8 | b);
    };
}

class StringDrawing : public ::testing::TestWithParam<int> {
protected:
    StringDrawing() : graphics(GetParam()) {}
    StartedGraphics graphics;

    // The drawn area against the platform font's rendering of the string.
    void ExpectDrawnAs(const std::string& expected, int width = 320, int height = 24) {
        TextMask want = ExpectedTextMask(expected, 16, 6, width, height);
        TextMask got = DrawnTextMask(ScreenPixels(), 0xFFFFFF, width, height);
        EXPECT_EQ(MaskDifferences(want, got), "") << "string \"" << expected << "\"";
        int covered = 0;
        for (uint8_t c : want.covered) covered += c;
        EXPECT_GT(covered, 20);
    }
};

TEST_P(StringDrawing, StatusLinesMatchTheFontsOwnGlyphs) {
    ASSERT_EQ(graphics.initResult, 0);
    ASSERT_EQ(g_Screen.direct3DInUse, GetParam());
    const char* formats[2] = {"再生 > %d", "待機中 > %d"};
    const char* results[2] = {"再生 > 1000", "待機中 > 0"};
    for (int i = 0; i < 2; ++i) {
        ClearDrawTarget();
        EXPECT_EQ(DrawFormattedText(0, 0, MakeColor(255, 255, 255), formats[i], i == 0 ? 1000 : 0), 0);
        ExpectDrawnAs(results[i]);
    }
}

TEST_P(StringDrawing, EveryByteIsACharacterAndBadSequencesTakeOneGlyph) {
    ASSERT_EQ(graphics.initResult, 0);
    // Half-width katakana, a tab and a line feed (glyphs, no line break), a
    // lead byte with a trail that is no character, a code without a glyph.
    const std::string strings[] = {"ｱｲｳ ﾟ", "a\tb\nc", "X\x85\x40Y", "P\x81\x20Q", "\xEB\x40Z", "\xFC\xFC!"};
    for (const std::string& s : strings) {
        ClearDrawTarget();
        EXPECT_EQ(DrawTextWithFont(0, 0, s.c_str(), MakeColor(255, 255, 255), GetDefaultFontHandle(), 0), 0);
        ExpectDrawnAs(s);
    }
}

TEST_P(StringDrawing, AStringLongerThanTheCacheDrawsItsLastGlyphsRight) {
    ASSERT_EQ(graphics.initResult, 0);
    FontRecord* f = GetFontRecord(GetDefaultFontHandle());
    ASSERT_NE(f, nullptr);
    // Distinct kanji from the first level of JIS, more than the cache holds.
    std::string text;
    int count = f->cellCount + 50;
    for (int lead = 0x89, trail = 0x40; (int)text.size() < count * 2; ++trail) {
        if (trail == 0x7F) continue;
        if (trail > 0xFC) trail = 0x40, ++lead;
        text += (char)lead;
        text += (char)trail;
    }
    std::vector<uint32_t> codePoints = CodePointsOf(text);
    int width = LayoutText(0, 0, 0, codePoints.data(), (int)codePoints.size(), MakeColor(255, 255, 255), nullptr,
                           nullptr, 1, GetDefaultFontHandle(), 0, nullptr, nullptr);
    EXPECT_EQ(width, count * 16);
    ClearDrawTarget();
    // The last 20 characters end at the right of a 320-pixel area.
    EXPECT_EQ(DrawTextWithFont(320 - width, 0, text.c_str(), MakeColor(255, 255, 255), GetDefaultFontHandle(), 0), 0);
    ExpectDrawnAs(text.substr(text.size() - 40));
}

TEST_P(StringDrawing, SpacingWidensEveryCharacterAndEmptyStringsDrawNothing) {
    ASSERT_EQ(graphics.initResult, 0);
    int font = GetDefaultFontHandle();
    uint32_t white = MakeColor(255, 255, 255);
    int size[2];
    std::vector<uint32_t> text = CodePointsOf("ab 漢字");
    int plain = LayoutText(0, 0, 0, text.data(), 5, white, nullptr, nullptr, 1, font, 0, &size[0], &size[1]);
    EXPECT_GT(plain, 0);
    EXPECT_EQ(size[0], plain);
    EXPECT_EQ(size[1], GetFontRecord(font)->lineHeight);
    ASSERT_EQ(SetFontSpacing(3, font), 0);
    EXPECT_EQ(LayoutText(0, 0, 0, text.data(), 5, white, nullptr, nullptr, 1, font, 0, nullptr, nullptr),
              plain + 5 * 3);
    ASSERT_EQ(SetFontSpacing(0, font), 0);
    ClearDrawTarget();
    EXPECT_EQ(DrawFormattedText(0, 0, white, "%s", ""), 0);
    TextMask drawn = DrawnTextMask(ScreenPixels(), 0xFFFFFF, 64, 24);
    for (uint8_t c : drawn.covered) ASSERT_EQ(c, 0);
}

TEST_P(StringDrawing, TheTintColorsTheTextAndComesBack) {
    ASSERT_EQ(graphics.initResult, 0);
    SetDrawTint(255, 0, 255);
    ClearDrawTarget();
    EXPECT_EQ(DrawFormattedText(0, 0, MakeColor(255, 255, 0), "再生 > %d", 1000), 0);
    EXPECT_EQ(g_DrawSettings.tintGreen, 0);
    EXPECT_EQ(g_DrawSettings.tintRed, 255);
    TextMask want = ExpectedTextMask("再生 > 1000", 16, 6, 200, 24);
    TextMask got = DrawnTextMask(ScreenPixels(), 0xFF0000, 200, 24);
    EXPECT_EQ(MaskDifferences(want, got), "");
}

TEST_P(StringDrawing, AnInvalidFontIsRefusedWithItsLogLine) {
    ASSERT_EQ(graphics.initResult, 0);
    EXPECT_EQ(DrawTextWithFont(0, 0, "a", MakeColor(255, 255, 255), 0x20000005, 0), -1);
    EXPECT_GE(FindLine(GraphicsLogLines(), "フォントハンドル値が異常です"), 0);
    const uint32_t a = 'a';
    EXPECT_EQ(LayoutText(0, 0, 0, &a, 1, 0, nullptr, nullptr, 1, -1, 0, nullptr, nullptr), -1);
}

TEST_P(StringDrawing, NullTextsAreRefusedWithALogLineEach) {
    ASSERT_EQ(graphics.initResult, 0);
    EXPECT_EQ(DrawTextWithFont(0, 0, nullptr, MakeColor(255, 255, 255), GetDefaultFontHandle(), 0), -1);
    EXPECT_EQ(DrawFormattedText(0, 0, MakeColor(255, 255, 255), nullptr), -1);
    std::vector<std::string> lines = GraphicsLogLines();
    int first = FindLine(lines, "描画する文字列のアドレスが無効です");
    ASSERT_GE(first, 0);
    EXPECT_GT(FindLine(lines, "描画する文字列のアドレスが無効です", first + 1), first);
}

const char* U8(const char8_t* text) { return reinterpret_cast<const char*>(text); }

// UTF-8 for the time of a test; Shift-JIS, the default, again after it.
struct Utf8Encoding {
    Utf8Encoding() { SetTextEncoding(ZV_ENCODING_UTF8); }
    ~Utf8Encoding() { SetTextEncoding(ZV_ENCODING_SHIFT_JIS); }
};

// The installed faces have these characters (fc-list ':charset=HEX'): IPA
// Gothic, the default face, accented Latin and U+20B9F; WenQuanYi Micro Hei
// Hangul and simplified Chinese. The expected picture comes from the code
// points as written here, not from the framework's decoder.
TEST_P(StringDrawing, Utf8TextDrawsEveryCharacterTheFontHas) {
    ASSERT_EQ(graphics.initResult, 0);
    Utf8Encoding utf8;
    struct Case {
        const char8_t* face;  // null: the default font
        const char8_t* text;
        std::u32string codePoints;
    };
    const Case cases[] = {
        {nullptr, u8"café ÀÖñ ü", U"café ÀÖñ ü"},
        {nullptr, u8"𠮟る 漢字", U"𠮟る 漢字"},
        {u8"WenQuanYi Micro Hei Mono", u8"한국어 汉字 é", U"한국어 汉字 é"},
    };
    for (const Case& c : cases) {
        int font =
            c.face != nullptr ? CreateFontToHandle(U8(c.face), 16, 6, -1, -1, -1, 0, -1, -1) : GetDefaultFontHandle();
        FontRecord* f = GetFontRecord(font);
        ASSERT_NE(f, nullptr);
        OsFontSource source;
        ASSERT_EQ(OsGetFontSource(f->font, &source), 1);
        if (c.face != nullptr) EXPECT_NE(std::string(source.file).find("wqy"), std::string::npos) << source.file;
        ClearDrawTarget();
        EXPECT_EQ(DrawTextWithFont(0, 0, U8(c.text), MakeColor(255, 255, 255), font, 0), 0);
        TextMask want =
            ExpectedCodePointMask(c.codePoints, c.face ? U8(c.face) : U8(u8"ＭＳ ゴシック"), 16, 6, 320, 24);
        TextMask got = DrawnTextMask(ScreenPixels(), 0xFFFFFF, 320, 24);
        EXPECT_EQ(MaskDifferences(want, got), "") << U8(c.text);
        int covered = 0;
        for (uint8_t v : want.covered) covered += v;
        EXPECT_GT(covered, 60) << U8(c.text);
        if (c.face != nullptr) DeleteFontHandle(font);
    }
}

// Each maximal part of a sequence that could have begun well is one U+FFFD
// (the default face has none, so each shows the missing-glyph box), and
// the good characters around it are kept.
TEST_P(StringDrawing, MalformedUtf8DrawsOneReplacementPerBadPart) {
    ASSERT_EQ(graphics.initResult, 0);
    Utf8Encoding utf8;
    const struct {
        std::string bytes;
        std::u32string codePoints;
    } cases[] = {
        {"a\xC0\xAF"
         "b",
         U"a\uFFFD\uFFFDb"},  // overlong '/'
        {"\xE0\x80\xBF"
         "c",
         U"\uFFFD\uFFFD\uFFFDc"},  // overlong, three bytes
        {"\xED\xA0\x80"
         "d",
         U"\uFFFD\uFFFD\uFFFDd"},  // a surrogate
        {"\xF4\x90\x80\x80"
         "e",
         U"\uFFFD\uFFFD\uFFFD\uFFFDe"},  // beyond U+10FFFF
        {"\xF0\x9F\x98"
         "g",
         U"\uFFFDg"},  // cut four-byte sequence
        {"\x80\xBF\xFE\xFF"
         "h",
         U"\uFFFD\uFFFD\uFFFD\uFFFDh"},  // no lead at all
        {"i\xE6\xB1", U"i\uFFFD"},       // cut at the very end
    };
    for (const auto& c : cases) {
        ClearDrawTarget();
        EXPECT_EQ(DrawTextWithFont(0, 0, c.bytes.c_str(), MakeColor(255, 255, 255), GetDefaultFontHandle(), 0), 0);
        TextMask want = ExpectedCodePointMask(c.codePoints, U8(u8"ＭＳ ゴシック"), 16, 6, 320, 24);
        TextMask got = DrawnTextMask(ScreenPixels(), 0xFFFFFF, 320, 24);
        EXPECT_EQ(MaskDifferences(want, got), "") << c.bytes;
    }
}

INSTANTIATE_TEST_SUITE_P(Paths, StringDrawing, ::testing::Values(1, 0),
                         [](const ::testing::TestParamInfo<int>& info) {
                             return info.param ? std::string("Direct3D") : std::string("Software");
                         });

}  // namespace

namespace {

// Edged text: the body exactly where the glyph is, the edge exactly on the
// four neighbours of body pixels that are not body themselves.
TEST_P(StringDrawing, EdgedTextHasItsBodyAndItsOneOutlineRing) {
    ASSERT_EQ(graphics.initResult, 0);
    int font = CreateFontToHandle(nullptr, 16, 6, 1, -1, 1, 0, -1, -1);
    ASSERT_GE(font, 0);
    ClearDrawTarget();
    const int kLeft = 10;
    EXPECT_EQ(DrawTextWithFont(kLeft, 0, "再A", MakeColor(255, 255, 255), font, MakeColor(255, 0, 0)), 0);
    TextMask first = ExpectedTextMask("再", 16, 6, 64, 24), second = ExpectedTextMask("A", 16, 6, 64, 24);
    auto pixels = ScreenPixels();
    auto in = [](const TextMask& m, int x, int y) { return x >= 0 && y >= 0 && x < 64 && y < 24 && m.at(x, y); };
    auto isBody = [&](int x, int y) {
        // Each edged glyph sits one pixel right and down of the plain one; the
        // edge widens the first character's advance from 16 to 18.
        return in(first, x - kLeft - 1, y - 1) || in(second, x - kLeft - 18 - 1, y - 1);
    };
    int bodies = 0, edges = 0;
    for (int y = 0; y < 26; ++y) {
        for (int x = 0; x < 80; ++x) {
            uint32_t p = pixels(x, y) & 0xFFFFFF;
            bool inBody = isBody(x, y);
            bool nextToBody = isBody(x - 1, y) || isBody(x + 1, y) || isBody(x, y - 1) || isBody(x, y + 1);
            uint32_t want = inBody ? 0xFFFFFF : nextToBody ? 0xFF0000 : 0;
            ASSERT_EQ(p, want) << x << "," << y;
            bodies += inBody;
            edges += !inBody && nextToBody;
        }
    }
    EXPECT_GT(bodies, 30);
    EXPECT_GT(edges, bodies / 2);
}

// Anti-aliased text: full coverage is the text color, partial coverage
// lies between it and the background, and nothing lands outside the glyphs.
TEST_P(StringDrawing, AntiAliasedTextBlendsItsGreyLevels) {
    ASSERT_EQ(graphics.initResult, 0);
    for (int type : {2, 3}) {
        int font = CreateFontToHandle(nullptr, 24, 6, type, -1, type == 3 ? 2 : -1, 0, -1, -1);
        ASSERT_GE(font, 0);
        ClearDrawTarget();
        EXPECT_EQ(DrawTextWithFont(0, 0, "再", MakeColor(0, 255, 0), font, MakeColor(0, 0, 255)), 0);
        auto pixels = ScreenPixels();
        int full = 0, partial = 0, edge = 0;
        for (int y = 0; y < 40; ++y) {
            for (int x = 0; x < 40; ++x) {
                uint32_t p = pixels(x, y) & 0xFFFFFF;
                int r = p >> 16, g = (p >> 8) & 255, b = p & 255;
                ASSERT_EQ(r, 0) << x << "," << y;
                full += g == 255;
                partial += g > 0 && g < 255;
                edge += b > 0;
                if (type == 2) {
                    ASSERT_EQ(b, 0);
                }
            }
        }
        EXPECT_GT(full, 30) << type;
        EXPECT_GT(partial, 5) << type;
        if (type == 3) {
            EXPECT_GT(edge, full / 2);
        }
        DeleteFontHandle(font);
    }
}

}  // namespace
