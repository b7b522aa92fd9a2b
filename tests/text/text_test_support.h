// Helpers of the text tests: the picture a string should make, built from
// the platform font's own glyph bitmaps (which are FreeType's), and the
// pixels a drawing path left behind.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// Which pixels of a width x height area a string covers when drawn at
// (0, 0) with the default font's parameters (size, weight, Shift-JIS, the
// default face, no anti-aliasing).
struct TextMask {
    int width, height;
    std::vector<uint8_t> covered;
    int at(int x, int y) const { return covered[y * width + x]; }
};
TextMask ExpectedTextMask(const std::string& text, int size, int thickness, int width, int height);
// The same string's coverage, 0..255 per pixel: 0 or 255 for a plain font,
// the alpha of each cached grey level for an anti-aliased one.
TextMask ExpectedTextCoverage(const std::string& text, int size, int thickness, int width, int height,
                              int antiAliased);

// The same for code points drawn with the face of the given UTF-8 name
// (size, weight, no anti-aliasing), through the platform font's own glyphs
// looked up by code point.
TextMask ExpectedCodePointMask(const std::u32string& text, const char* utf8Face, int size, int thickness, int width,
                               int height);

// The code points string drawing makes of text (Shift-JIS or UTF-8, as the
// text encoding is now) for a font of the default charset.
std::vector<uint32_t> CodePointsOf(const std::string& text);

// The same area read back through a pixel function (0x00RRGGBB): 1 where
// the pixel is the color, 0 where it is black; -1 for any other value.
TextMask DrawnTextMask(const std::function<uint32_t(int, int)>& pixel, uint32_t color, int width, int height);

// Where two masks differ, as "x,y" lines (empty when equal).
std::string MaskDifferences(const TextMask& expected, const TextMask& drawn);

// The number after prefix on a line shown in shown (text drawn at (0, 0)):
// the prefix is drawn with each next digit until no digit fits, and the whole
// line must then match the drawing of prefix + number exactly. -1 when it
// does not.
int ReadShownNumber(const TextMask& shown, const std::string& prefix);
