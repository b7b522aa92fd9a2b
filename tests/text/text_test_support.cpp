#include "text_test_support.h"

#include "platform/font/font.h"

TextMask ExpectedTextMask(const std::string& text, int size, int thickness, int width, int height) {
    TextMask mask = {width, height, std::vector<uint8_t>((size_t)width * height, 0)};
    // One font for the whole test program: the screenshot test asks for many strings.
    static OsFont* font;
    static OsMemoryDC* dc;
    static int madeSize, madeThickness;
    if (font == nullptr || madeSize != size || madeThickness != thickness) {
        if (dc != nullptr) OsDeleteDC(dc);
        if (font != nullptr) OsDeleteFont(font);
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
        bool lead = ((b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC)) && i + 1 < text.size();
        uint32_t code = lead ? (uint32_t)b << 8 | (uint8_t)text[i + 1] : b;
        i += lead ? 2 : 1;
        OsGlyphMetrics gm;
        uint32_t bytes = OsGetGlyphOutlineA(dc, code, GGO_BITMAP, &gm, 0, nullptr, &identity);
        std::vector<uint8_t> bits(bytes + 4);
        if (bytes != 0 && code != 0x20 && code != 0x8140) {
            OsGetGlyphOutlineA(dc, code, GGO_BITMAP, &gm, bytes, bits.data(), &identity);
            int pitch = (int)(bytes / gm.gmBlackBoxY) & ~3;
            for (int y = 0; y < (int)gm.gmBlackBoxY; ++y) {
                for (int x = 0; x < (int)gm.gmBlackBoxX; ++x) {
                    if (!(bits[y * pitch + x / 8] >> (7 - x % 8) & 1)) continue;
                    int px = pen + gm.gmptGlyphOrigin.x + x, py = tm.tmAscent - gm.gmptGlyphOrigin.y + y;
                    if (px >= 0 && py >= 0 && px < width && py < height) mask.covered[py * width + px] = 1;
                }
            }
        }
        pen += gm.gmCellIncX;
    }
    return mask;
}

TextMask DrawnTextMask(const std::function<uint32_t(int, int)>& pixel, uint32_t color, int width, int height) {
    TextMask mask = {width, height, std::vector<uint8_t>((size_t)width * height, 0)};
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            uint32_t value = pixel(x, y) & 0xFFFFFF;
            mask.covered[y * width + x] = value == color ? 1 : value == 0 ? 0 : 0xFF;
        }
    }
    return mask;
}

std::string MaskDifferences(const TextMask& expected, const TextMask& drawn) {
    std::string out;
    for (int y = 0; y < expected.height; ++y) {
        for (int x = 0; x < expected.width; ++x) {
            if (expected.at(x, y) != drawn.at(x, y)) {
                out += std::to_string(x) + "," + std::to_string(y) + " ";
                if (out.size() > 400) return out + "...";
            }
        }
    }
    return out;
}
