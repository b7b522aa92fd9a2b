// GDI-like fonts: a font is created from a face name in Shift-JIS, a cell
// height, weight, italic flag, character set and pitch; it is selected into
// a memory DC, which answers text metrics and glyph outlines as 1-bit or
// grey bitmaps with rows padded to 4 bytes, the way GetGlyphOutline does.
//
// Faces are matched through fontconfig (a face that is not installed falls
// back to fontconfig's best match; OsGetTextFaceA names the face used) and
// glyphs are rendered by FreeType. Character codes are in the code page of
// the font's character set: Shift-JIS (932) for SHIFTJIS_CHARSET and the
// default sets, CP949 for HANGUL_CHARSET. A code the face has no glyph for
// gives the face's missing-glyph box; a byte sequence that is no character
// of the code page gives the replacement character (U+30FB, or '?').
//
// Threads: fonts and memory DCs belong to the thread that uses them; the
// calls keep shared state (library handles, code page converters) without
// locks, so all font calls come from one thread (the application thread).
#pragma once

#include <cstdint>

struct OsFont;
struct OsMemoryDC;

enum {
    ANSI_CHARSET = 0,
    DEFAULT_CHARSET = 1,
    SHIFTJIS_CHARSET = 0x80,
    HANGUL_CHARSET = 0x81,
};

enum { OUT_DEFAULT_PRECIS = 0, CLIP_DEFAULT_PRECIS = 0 };
enum { DEFAULT_QUALITY = 0, NONANTIALIASED_QUALITY = 3, ANTIALIASED_QUALITY = 4 };
enum { DEFAULT_PITCH = 0, FIXED_PITCH = 1, VARIABLE_PITCH = 2 };
enum { FW_NORMAL = 400, FW_BOLD = 700 };

// Glyph outline formats: metrics only, 1 bit per pixel, and grey levels
// 0..4, 0..16 and 0..64, one byte per pixel.
enum {
    GGO_METRICS = 0,
    GGO_BITMAP = 1,
    GGO_GRAY2_BITMAP = 4,
    GGO_GRAY4_BITMAP = 5,
    GGO_GRAY8_BITMAP = 6,
};
enum : uint32_t { GDI_ERROR = 0xFFFFFFFFu };

struct OsTextMetric {
    int tmHeight;
    int tmAscent;
    int tmDescent;
    int tmInternalLeading;
    int tmExternalLeading;
    int tmAveCharWidth;
    int tmMaxCharWidth;
    int tmWeight;
    int tmOverhang;  // how much further than its advance a synthetic italic glyph reaches
    uint8_t tmItalic;
    uint8_t tmPitchAndFamily;
    uint8_t tmCharSet;
};

struct OsGlyphMetrics {
    uint32_t gmBlackBoxX;
    uint32_t gmBlackBoxY;
    struct {
        int x, y;
    } gmptGlyphOrigin;  // left of the black box from the pen; top above the baseline
    short gmCellIncX;
    short gmCellIncY;
};

// 16.16 fixed point split as the Windows record has it.
struct OsFixed {
    uint16_t fract;
    int16_t value;
};

struct OsMat2 {
    OsFixed eM11, eM12, eM21, eM22;
};

// height > 0: cell height (ascent + descent) in pixels; height < 0: the
// character (em) height; 0: 16. Without a face name the system's monospace
// face is taken, or its proportional one for VARIABLE_PITCH; the default
// character set is Japanese. width, escapement, orientation, underline,
// strike-out, the precisions and the quality are accepted and not used
// (GetGlyphOutline's format chooses 1-bit or grey glyphs). Weights from 600
// up embolden a face that has no bold; italic slants a face without italic.
// Null for a height beyond 4096 either way, when no face at all can be
// found or FreeType cannot open it.
OsFont* OsCreateFontA(int height, int width, int escapement, int orientation, int weight, uint32_t italic,
                      uint32_t underline, uint32_t strikeOut, uint32_t charSet, uint32_t outPrecision,
                      uint32_t clipPrecision, uint32_t quality, uint32_t pitchAndFamily, const char* faceName);
// As OsCreateFontA with the face name in UTF-8 (as CreateFontW takes a wide
// one).
OsFont* OsCreateFontUtf8(int height, int width, int escapement, int orientation, int weight, uint32_t italic,
                         uint32_t underline, uint32_t strikeOut, uint32_t charSet, uint32_t outPrecision,
                         uint32_t clipPrecision, uint32_t quality, uint32_t pitchAndFamily, const char* faceName);
// 1, or 0 for a null font. A font still selected into a DC must not be
// deleted (as with GDI); the stock font of new DCs is never deleted.
int OsDeleteFont(OsFont* font);

// A memory DC with the stock font selected; the argument (a DC to be
// compatible with) may be null.
OsMemoryDC* OsCreateCompatibleDC(OsMemoryDC* compatibleWith);
int OsDeleteDC(OsMemoryDC* dc);
// The previously selected font, or null on failure.
OsFont* OsSelectFont(OsMemoryDC* dc, OsFont* font);

// 1, or 0 on failure.
int OsGetTextMetricsA(OsMemoryDC* dc, OsTextMetric* metrics);
// Copies the family name of the face in use (Shift-JIS, cut to count - 1
// bytes) and returns its length, or 0 on failure.
int OsGetTextFaceA(OsMemoryDC* dc, int count, char* name);
// code: a single byte, or lead byte × 256 + trail byte. Fills the metrics
// and, when buffer is given, the bitmap (rows top-down, padded to 4 bytes;
// 1-bit rows start at the most significant bit). Returns the bitmap size in
// bytes (0 for an empty glyph, whose black box reads 1 x 1), or GDI_ERROR
// for an unknown format, a null matrix or metrics pointer, or a buffer that
// is too small.
uint32_t OsGetGlyphOutlineA(OsMemoryDC* dc, uint32_t code, uint32_t format, OsGlyphMetrics* metrics,
                            uint32_t bufferSize, void* buffer, const OsMat2* matrix);
// As OsGetGlyphOutlineA for a Unicode code point (any scalar value up to
// U+10FFFF, not only the 16-bit units GetGlyphOutlineW takes), whatever the
// font's character set. A code point the face has no glyph for gives the
// face's missing-glyph box.
uint32_t OsGetGlyphOutlineW(OsMemoryDC* dc, uint32_t codePoint, uint32_t format, OsGlyphMetrics* metrics,
                            uint32_t bufferSize, void* buffer, const OsMat2* matrix);
// The OEM code page of the system: 932.
uint32_t OsGetOEMCP(void);

// Where the font's glyphs come from, for checks against the library itself.
struct OsFontSource {
    const char* file;      // the face file fontconfig chose
    int faceIndex;
    long charSize26_6;     // em size handed to FreeType, 26.6 fixed point
    int emboldened;        // synthetic bold
    int slanted;           // synthetic italic
};
int OsGetFontSource(const OsFont* font, OsFontSource* source);
