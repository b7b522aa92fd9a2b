// UTF-8 decoding against the worked examples of the Unicode standard's
// "U+FFFD substitution of maximal subparts" (one replacement for each
// maximal part of a sequence that could have begun well), well-formed
// characters at every length boundary, and the encoding setting.
#include "framework/core/utf8.h"

#include <gtest/gtest.h>

#include <string>

#include "framework/core/text_encoding.h"
#include "zavik/zavik.h"

namespace {

std::u32string Decode(const std::string& bytes) {
    std::u32string out;
    const uint8_t* p = reinterpret_cast<const uint8_t*>(bytes.data());
    int length = (int)bytes.size();
    for (int i = 0; i < length;) {
        uint32_t codePoint = 0;
        int used = DecodeUtf8(p + i, length - i, &codePoint);
        EXPECT_GE(used, 1);
        EXPECT_LE(used, length - i);
        i += used;
        out += (char32_t)codePoint;
    }
    return out;
}

TEST(Utf8, DecodesEveryLengthAndReplacesEachMaximalBadPart) {
    const struct {
        std::string bytes;
        std::u32string codePoints;
    } cases[] = {
        // Well-formed, at the edges of each length and around the surrogates.
        {"\x7F", U"\x7F"},
        {"\xC2\x80\xDF\xBF", U"\u0080\u07FF"},
        {"\xE0\xA0\x80\xED\x9F\xBF\xEE\x80\x80\xEF\xBF\xBF", U"\u0800\uD7FF\uE000\uFFFF"},
        {"\xF0\x90\x80\x80\xF4\x8F\xBF\xBF", U"\U00010000\U0010FFFF"},
        {"\xC3\xA9\xED\x95\x9C\xE6\xB1\x89\xF0\xA0\xAE\x9F", U"é한汉𠮟"},
        // The standard's worked examples.
        {"\x61\xF1\x80\x80\xE1\x80\xC2\x62\x80\x63\x80\xBF\x64", U"a\uFFFD\uFFFD\uFFFDb\uFFFDc\uFFFD\uFFFDd"},
        {"\xC0\xAF\xE0\x80\xBF\xF0\x81\x82\x41", U"\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD\uFFFDA"},
        {"\xED\xA0\x80\xED\xBF\xBF\xED\xAF\x41", U"\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD\uFFFDA"},
        {"\xF4\x91\x92\x93\xFF\x41\x80\xBF\x42", U"\uFFFD\uFFFD\uFFFD\uFFFD\uFFFDA\uFFFD\uFFFDB"},
        {"\xE1\x80\xE2\xF0\x91\x92\xF1\xBF\x41", U"\uFFFD\uFFFD\uFFFD\uFFFDA"},
        // Cut short by the end of the text.
        {"\xF0\x9F\x98", U"\uFFFD"},
        {"\xE6", U"\uFFFD"},
        {"\xF5\xF8\xFC\xFE", U"\uFFFD\uFFFD\uFFFD\uFFFD"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Decode(c.bytes), c.codePoints) << testing::PrintToString(c.bytes);
    }
}

TEST(Utf8, EncodesScalarsAndReplacesTheRest) {
    const struct {
        uint32_t codePoint;
        std::string bytes;
    } cases[] = {
        {0x41, "A"},
        {0xE9, "\xC3\xA9"},
        {0xD55C, "\xED\x95\x9C"},
        {0x20B9F, "\xF0\xA0\xAE\x9F"},
        {0x10FFFF, "\xF4\x8F\xBF\xBF"},
        {0xD800, "\xEF\xBF\xBD"},
        {0x110000, "\xEF\xBF\xBD"},
    };
    for (const auto& c : cases) {
        char out[4];
        int n = EncodeUtf8(c.codePoint, out);
        EXPECT_EQ(std::string(out, (size_t)n), c.bytes) << std::hex << c.codePoint;
    }
}

TEST(TextEncoding, ShiftJisByDefaultUtf8OnRequestAndNothingElse) {
    EXPECT_EQ(GetTextEncoding(), ZV_ENCODING_SHIFT_JIS);
    EXPECT_EQ(SetTextEncoding(ZV_ENCODING_UTF8), 0);
    EXPECT_EQ(GetTextEncoding(), ZV_ENCODING_UTF8);
    for (int bad : {-1, 2, 932, 65001}) {
        EXPECT_EQ(SetTextEncoding(bad), -1);
        EXPECT_EQ(GetTextEncoding(), ZV_ENCODING_UTF8);
    }
    // Face names and titles: malformed UTF-8 leaves as U+FFFD, and in
    // Shift-JIS a character it has no code for becomes '?'.
    char out[64];
    EXPECT_EQ(TextToUtf8("a\xC0\xAF", out, sizeof out), 7);
    EXPECT_STREQ(out, "a\xEF\xBF\xBD\xEF\xBF\xBD");
    EXPECT_EQ(TextToUtf8("\xE6\xB1\x89", out, 3), -1);
    EXPECT_EQ(SetTextEncoding(ZV_ENCODING_SHIFT_JIS), 0);
    EXPECT_EQ(TextToUtf8("\x8A\xBF\x8E\x9A", out, sizeof out), 6);
    EXPECT_STREQ(out, "\xE6\xBC\xA2\xE5\xAD\x97");  // 漢字
    EXPECT_EQ(Utf8ToText("\xE6\xBC\xA2\xED\x95\x9C"
                         "a",
                         out, sizeof out),
              4);
    EXPECT_STREQ(out, "\x8A\xBF?a");
}

}  // namespace
