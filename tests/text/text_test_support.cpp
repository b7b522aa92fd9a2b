/*
 * Builds the masks that text tests compare against. It lays out each string glyph by glyph from
 * the platform font's outline bitmaps, moves a pen by each glyph's cell width, and records which
 * pixels of a width x height area the ink reaches. WalkGlyphPixels does this layout for Shift-JIS
 * byte strings and keeps one font and memory DC alive across calls, and the mask builders give it
 * a callback that clips and stores each pixel. DrawnTextMask reads a rendered area back into the
 * same form, and MaskDifferences lists where two masks disagree. ReadShownNumber recovers a drawn
 * number by matching candidate drawings digit by digit.
 */
#include "text_test_support.h"

#include "framework/text/text_decoding.h"
#include "platform/font/font.h"

// Calls pixel(x, y, value) for every pixel of the string's glyphs drawn at
// (0, 0) in the given outline format: 0/1 for GGO_BITMAP, the grey level
// 0..16 for GGO_GRAY4_BITMAP.
static void WalkGlyphPixels(const std::string& text, int size, int thickness, uint32_t format,
                            const std::function<void(int, int, int)>& pixel) {
    // One font for the whole test program: the screenshot test asks for many strings.
    static OsFont* font;
    // The font and DC are kept between calls together with the size and thickness they were made
    // for, and only a change of either rebuilds them.
    static OsMemoryDC* dc;
    static int madeSize, madeThickness;
    if (font == nullptr || madeSize != size || madeThickness != thickness) {
        // The DC is deleted before the font that is selected into it.
        if (dc != nullptr) OsDeleteDC(dc);
        if (font != nullptr) OsDeleteFont(font);
        // The weight is thickness * 100, so thickness 6 asks for weight 600.
        font = OsCreateFontA(size, 0, 0, 0, thickness * 100, 0, 0, 0, SHIFTJIS_CHARSET, OUT_DEFAULT_PRECIS,
                             CLIP_DEFAULT_PRECIS, NONANTIALIASED_QUALITY, FIXED_PITCH, "ＭＳ ゴシック");
        dc = OsCreateCompatibleDC(nullptr);
        OsSelectFont(dc, font);
        madeSize = size;
        madeThickness = thickness;
    }
    OsTextMetric tm;
    OsGetTextMetricsA(dc, &tm);
    OsMat2 identity = {{0, 1}, {0, 0}, {0, 0}, {0, 1}};
    int pen = 0;
    for (size_t i = 0; i < text.size();) {
        uint8_t b = (uint8_t)text[i];
        // A Shift-JIS lead byte joins the next byte into one code, so 0x82 then 0xA0 gives 0x82A0.
        // A lead byte at the end of the string, with no byte after it, is looked up on its own.
        bool lead = ((b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC)) && i + 1 < text.size();
        uint32_t code = lead ? (uint32_t)b << 8 | (uint8_t)text[i + 1] : b;
        i += lead ? 2 : 1;
        OsGlyphMetrics gm;
        // With no buffer the call only reports the bitmap size in bytes and fills gm, so the
        // advance is known even for glyphs that draw nothing.
        uint32_t bytes = OsGetGlyphOutlineA(dc, code, format, &gm, 0, nullptr, &identity);
        std::vector<uint8_t> bits(bytes + 4);
        // Zero-size glyphs and the codes 0x20 and 0x8140 draw no pixels, but the pen still moves
        // past them.
        if (bytes != 0 && code != 0x20 && code != 0x8140) {
            OsGetGlyphOutlineA(dc, code, format, &gm, bytes, bits.data(), &identity);
            // Rows are padded to four bytes, so the pitch is the byte count divided by the row
            // count and rounded down to a multiple of 4. For example, a 1-bit glyph with 16 rows
            // and 64 bytes has pitch 4.
            int pitch = (int)(bytes / gm.gmBlackBoxY) & ~3;
            for (int y = 0; y < (int)gm.gmBlackBoxY; ++y) {
                for (int x = 0; x < (int)gm.gmBlackBoxX; ++x) {
                    // GGO_BITMAP packs eight pixels per byte, high bit first, so pixel x is bit 7
                    // - x % 8 of byte x / 8. The grey format uses one byte per pixel.
                    int value = format == GGO_BITMAP ? bits[y * pitch + x / 8] >> (7 - x % 8) & 1 : bits[y * pitch + x];
                    // gmptGlyphOrigin.y is the glyph top's height above the baseline, and tmAscent
                    // is the baseline's depth below the cell top, so row 0 lands at tmAscent -
                    // gmptGlyphOrigin.y.
                    pixel(pen + gm.gmptGlyphOrigin.x + x, tm.tmAscent - gm.gmptGlyphOrigin.y + y, value);
                }
            }
        }
        pen += gm.gmCellIncX;
    }
}

TextMask ExpectedTextMask(const std::string& text, int size, int thickness, int width, int height) {
    TextMask mask = {width, height, std::vector<uint8_t>((size_t)width * height, 0)};
    WalkGlyphPixels(text, size, thickness, GGO_BITMAP, [&](int x, int y, int value) {
        if (value && x >= 0 && y >= 0 && x < width && y < height) mask.covered[y * width + x] = 1;
    });
    return mask;
}

TextMask ExpectedCodePointMask(const std::u32string& text, const char* utf8Face, int size, int thickness, int width,
                               int height) {
    TextMask mask = {width, height, std::vector<uint8_t>((size_t)width * height, 0)};
    // Unlike WalkGlyphPixels, this makes and frees its own font and DC on every call, so the
    // cached font is left untouched.
    OsFont* font = OsCreateFontUtf8(size, 0, 0, 0, thickness * 100, 0, 0, 0, SHIFTJIS_CHARSET, OUT_DEFAULT_PRECIS,
                                    CLIP_DEFAULT_PRECIS, NONANTIALIASED_QUALITY, FIXED_PITCH, utf8Face);
    OsMemoryDC* dc = OsCreateCompatibleDC(nullptr);
    OsFont* old = OsSelectFont(dc, font);
    OsTextMetric tm;
    OsGetTextMetricsA(dc, &tm);
    OsMat2 identity = {{0, 1}, {0, 0}, {0, 0}, {0, 1}};
    int pen = 0;
    for (char32_t c : text) {
        OsGlyphMetrics gm;
        // Code points go one by one through the wide glyph call, with no byte-pair decoding. The
        // ASCII space and U+3000 are skipped but still advance the pen.
        uint32_t bytes = OsGetGlyphOutlineW(dc, c, GGO_BITMAP, &gm, 0, nullptr, &identity);
        std::vector<uint8_t> bits(bytes + 4);
        if (bytes != 0 && c != U' ' && c != U'\u3000') {
            OsGetGlyphOutlineW(dc, c, GGO_BITMAP, &gm, bytes, bits.data(), &identity);
            int pitch = (int)(bytes / gm.gmBlackBoxY) & ~3;
            for (int y = 0; y < (int)gm.gmBlackBoxY; ++y) {
                for (int x = 0; x < (int)gm.gmBlackBoxX; ++x) {
                    int px = pen + gm.gmptGlyphOrigin.x + x, py = tm.tmAscent - gm.gmptGlyphOrigin.y + y;
                    if ((bits[y * pitch + x / 8] >> (7 - x % 8) & 1) && px >= 0 && py >= 0 && px < width && py < height)
                        mask.covered[py * width + px] = 1;
                }
            }
        }
        pen += gm.gmCellIncX;
    }
    // The previous font is selected back before the DC and then the font are deleted, so the font
    // is not selected when it is freed.
    OsSelectFont(dc, old);
    OsDeleteDC(dc);
    OsDeleteFont(font);
    return mask;
}

TextMask ExpectedTextCoverage(const std::string& text, int size, int thickness, int width, int height,
                              int antiAliased) {
    TextMask mask = {width, height, std::vector<uint8_t>((size_t)width * height, 0)};
    WalkGlyphPixels(text, size, thickness, antiAliased ? GGO_GRAY4_BITMAP : GGO_BITMAP, [&](int x, int y, int value) {
        if (x < 0 || y < 0 || x >= width || y >= height) return;
        // Grey level v keeps v - 1 (0..15) in the cache; 15 is opaque.
        int level = value > 0 ? value - 1 : 0;
        // Grey level v becomes (v - 1) * 16, capped at 255 from level 15 upward. So v = 9 gives
        // 128, v = 16 gives 255, and both 0 and 1 give 0.
        mask.covered[y * width + x] = !antiAliased ? (value ? 255 : 0) : level >= 15 ? 255 : level * 16;
    });
    return mask;
}

TextMask DrawnTextMask(const std::function<uint32_t(int, int)>& pixel, uint32_t color, int width, int height) {
    TextMask mask = {width, height, std::vector<uint8_t>((size_t)width * height, 0)};
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // Only the RGB bits are compared, and the top byte is dropped.
            uint32_t value = pixel(x, y) & 0xFFFFFF;
            // The color test comes first, so if color is black, every black pixel counts as 1. Any
            // other value becomes 0xFF, which equals neither 0 nor 1.
            mask.covered[y * width + x] = value == color ? 1 : value == 0 ? 0 : 0xFF;
        }
    }
    return mask;
}

std::string MaskDifferences(const TextMask& expected, const TextMask& drawn) {
    std::string out;
    // The loop walks the expected mask's size, so drawn must be at least that large.
    for (int y = 0; y < expected.height; ++y) {
        for (int x = 0; x < expected.width; ++x) {
            if (expected.at(x, y) != drawn.at(x, y)) {
                out += std::to_string(x) + "," + std::to_string(y) + " ";
                // Output stops once it passes 400 characters, and "..." is appended.
                if (out.size() > 400) return out + "...";
            }
        }
    }
    return out;
}

namespace {

// Rightmost column with ink, -1 for none.
int LastInkColumn(const TextMask& mask) {
    // Scans columns from the right and returns the first one holding any nonzero pixel.
    for (int x = mask.width - 1; x >= 0; --x)
        for (int y = 0; y < mask.height; ++y)
            if (mask.at(x, y)) return x;
    return -1;
}

bool SameUpToColumn(const TextMask& a, const TextMask& b, int last) {
    // With last = -1 no column is compared and the result is true. The height is taken from a.
    for (int y = 0; y < a.height; ++y)
        for (int x = 0; x <= last; ++x)
            if (a.at(x, y) != b.at(x, y)) return false;
    return true;
}

}  // namespace

int ReadShownNumber(const TextMask& shown, const std::string& prefix) {
    // Candidates are always drawn at size 16 and thickness 6, on an area the size of shown.
    auto mask = [&](const std::string& text) { return ExpectedTextMask(text, 16, 6, shown.width, shown.height); };
    std::string digits;
    // Each pass tries digits 0 to 9 after the digits found so far. It keeps the first whose
    // drawing equals shown in every column up to the candidate's own last ink. For shown "HP 42"
    // with prefix "HP ", pass one keeps 4, pass two keeps 2, and pass three finds none.
    for (bool found = true; found && digits.size() < 7;) {
        found = false;
        for (char d = '0'; d <= '9' && !found; ++d) {
            TextMask candidate = mask(prefix + digits + d);
            if (SameUpToColumn(candidate, shown, LastInkColumn(candidate))) {
                digits += d;
                found = true;
            }
        }
    }
    // Columns past each candidate's ink were never checked during the search, so the whole line is
    // compared here. A mismatch, or no digit at all, gives -1.
    if (digits.empty() || !MaskDifferences(mask(prefix + digits), shown).empty()) return -1;
    // There are at most seven digits, so stoi cannot overflow int.
    return std::stoi(digits);
}

std::vector<uint32_t> CodePointsOf(const std::string& text) {
    DecodedText decoded;
    // A nonzero result from DecodeText gives an empty vector. Otherwise the code points are copied
    // out before the decoded buffer is freed.
    if (DecodeText(text.c_str(), 1, &decoded) != 0) return {};
    std::vector<uint32_t> codePoints(decoded.codePoints, decoded.codePoints + decoded.count);
    FreeDecodedText(&decoded);
    return codePoints;
}
