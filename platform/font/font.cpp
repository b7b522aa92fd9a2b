// The GDI-like calls: fonts, memory DCs, code pages and glyph requests over
// the matcher and the renderer.
#include "platform/font/font.h"

#include <cstdlib>
#include <cstring>

#include "platform/font/font_internal.h"
#include "platform/os/code_page.h"

namespace {

// U+30FB stands in for a byte sequence that is no character of the font's code page.
enum : uint32_t { REPLACEMENT = 0x30FB };
// Bounds the height of either sign, so a cell or em height beyond 4096 pixels makes no font.
enum { MAX_FONT_HEIGHT = 4096 };

// Created on the first StockFont call, shared by every memory DC and never freed.
OsFont* g_StockFont;

int CodePageOf(uint32_t charSet) { return charSet == HANGUL_CHARSET ? 949 : 932; }

// DEFAULT_CHARSET is the system's own: Japanese, as its code page is 932.
const char* LanguageOf(uint32_t charSet) {
    // Sets without a language, such as ANSI_CHARSET, give null, so the matcher gets no language.
    if (charSet == HANGUL_CHARSET) return "ko";
    if (charSet == SHIFTJIS_CHARSET || charSet == DEFAULT_CHARSET) return "ja";
    return nullptr;
}

// A 16-pixel fixed-pitch default face; if it cannot be made, the next call tries again.
OsFont* StockFont() {
    if (!g_StockFont) {
        g_StockFont = OsCreateFontA(16, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                                    CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, FIXED_PITCH, nullptr);
        if (g_StockFont) g_StockFont->stock = 1;
    }
    return g_StockFont;
}

uint32_t UnicodeFor(const OsFont* font, uint32_t code) {
    char bytes[2];
    size_t length = 0;
    // A code above 0xFF is lead byte × 256 + trail byte: 0x82A0 is decoded as the bytes 0x82,
    // 0xA0.
    if (code > 0xFF) bytes[length++] = char(code >> 8);
    bytes[length++] = char(code & 0xFF);
    uint32_t unicode = 0;
    // Codes beyond 16 bits fit no two-byte sequence; they and undecodable ones get U+30FB, or '?'
    // when the face has no glyph for it.
    if (code > 0xFFFF ||
        !OsDecodeCodePageCharacter(font->codePage, reinterpret_cast<const uint8_t*>(bytes), int(length), &unicode)) {
        unicode = REPLACEMENT;
        if (FindGlyph(font->face, unicode) == 0) unicode = '?';
    }
    return unicode;
}

}  // namespace

OsFont* OsCreateFontA(int height, int width, int escapement, int orientation, int weight, uint32_t italic,
                      uint32_t underline, uint32_t strikeOut, uint32_t charSet, uint32_t outPrecision,
                      uint32_t clipPrecision, uint32_t quality, uint32_t pitchAndFamily, const char* faceName) {
    char family[512] = "";
    // Face names are in the system code page whatever the character set.
    if (faceName && faceName[0] && !FaceNameToUtf8(faceName, family, sizeof(family))) return nullptr;
    return OsCreateFontUtf8(height, width, escapement, orientation, weight, italic, underline, strikeOut, charSet,
                            outPrecision, clipPrecision, quality, pitchAndFamily, family);
}

OsFont* OsCreateFontUtf8(int height, int, int, int, int weight, uint32_t italic, uint32_t, uint32_t, uint32_t charSet,
                         uint32_t, uint32_t, uint32_t, uint32_t pitchAndFamily, const char* faceName) {
    // Glyph bitmaps of larger faces would take more memory than any text
    // needs.
    if (height > MAX_FONT_HEIGHT || height < -MAX_FONT_HEIGHT) return nullptr;
    const char* family = faceName ? faceName : "";
    int codePage = CodePageOf(charSet);
    OsFont* font = static_cast<OsFont*>(calloc(1, sizeof(OsFont)));
    if (!font) return nullptr;
    // Only VARIABLE_PITCH asks for a proportional face; DEFAULT_PITCH, FIXED_PITCH and the value 3
    // all ask for monospace.
    int monospace = (pitchAndFamily & 3) != VARIABLE_PITCH;
    if (!MatchFontFace(family, monospace, weight, italic ? 1 : 0, LanguageOf(charSet), &font->match)) {
        free(font);
        return nullptr;
    }
    font->codePage = codePage;
    // A weight of 0 or below counts as FW_NORMAL (400), also for the emboldening test below.
    font->weight = weight > 0 ? weight : FW_NORMAL;
    font->italic = italic ? 1 : 0;
    font->charSet = int(charSet & 0xFF);
    // Synthetic bold or slant only where the matched face lacks it.
    font->emboldened = font->weight >= 600 && !font->match.bold;
    font->slanted = font->italic && !font->match.italic;
    font->face = OpenRenderFace(&font->match, height, font->emboldened, font->slanted);
    if (!font->face) {
        free(font);
        return nullptr;
    }
    return font;
}

int OsDeleteFont(OsFont* font) {
    if (!font) return 0;
    // The stock font reports success without being freed, as every new DC still selects it.
    if (font->stock) return 1;
    CloseRenderFace(font->face);
    free(font);
    return 1;
}

// The DC to be compatible with is ignored; without a stock font no DC is made.
OsMemoryDC* OsCreateCompatibleDC(OsMemoryDC*) {
    OsFont* stock = StockFont();
    if (!stock) return nullptr;
    OsMemoryDC* dc = static_cast<OsMemoryDC*>(calloc(1, sizeof(OsMemoryDC)));
    if (dc) dc->selected = stock;
    return dc;
}

int OsDeleteDC(OsMemoryDC* dc) {
    if (!dc) return 0;
    // The selected font is not freed: fonts stay owned by whoever created them.
    free(dc);
    return 1;
}

OsFont* OsSelectFont(OsMemoryDC* dc, OsFont* font) {
    if (!dc || !font) return nullptr;
    OsFont* previous = dc->selected;
    // The font is not checked; the caller restores previous before deleting a font it selected.
    dc->selected = font;
    return previous;
}

int OsGetTextMetricsA(OsMemoryDC* dc, OsTextMetric* metrics) {
    if (!dc || !metrics) return 0;
    const OsFont* font = dc->selected;
    // Zeroing first leaves tmPitchAndFamily at 0, as neither the renderer nor this call fills it.
    memset(metrics, 0, sizeof(*metrics));
    GetRenderFaceMetrics(font->face, metrics);
    metrics->tmWeight = font->weight;
    metrics->tmItalic = uint8_t(font->italic);
    metrics->tmCharSet = uint8_t(font->charSet);
    return 1;
}

int OsGetTextFaceA(OsMemoryDC* dc, int count, char* name) {
    if (!dc || !name || count <= 0) return 0;
    char converted[512];
    // When the family does not convert, its UTF-8 bytes are cut by the Shift-JIS rules below.
    const char* family = FamilyToShiftJis(dc->selected->match.family, converted, sizeof converted);
    // Cut on a character boundary: no lone lead byte at the end.
    size_t length = 0, total = strlen(family);
    while (length < total) {
        uint8_t byte = uint8_t(family[length]);
        // Shift-JIS lead bytes 0x81..0x9F and 0xE0..0xFC start two-byte characters: with count 4,
        // "AB" then one such character copies 2 bytes, as 2 + 2 > 3.
        size_t step = (byte >= 0x81 && byte <= 0x9F) || (byte >= 0xE0 && byte <= 0xFC) ? 2 : 1;
        if (length + step > size_t(count - 1) || length + step > total) break;
        length += step;
    }
    memcpy(name, family, length);
    name[length] = 0;
    return int(length);
}

uint32_t OsGetGlyphOutlineA(OsMemoryDC* dc, uint32_t code, uint32_t format, OsGlyphMetrics* metrics,
                            uint32_t bufferSize, void* buffer, const OsMat2* matrix) {
    if (!dc) return GDI_ERROR;
    OsFont* font = dc->selected;
    // The code goes through the font's code page first; OsGetGlyphOutlineW passes its code point
    // straight to the face.
    uint32_t glyph = FindGlyph(font->face, UnicodeFor(font, code));
    return RenderGlyphOutline(font->face, glyph, format, metrics, bufferSize, buffer, matrix);
}

uint32_t OsGetGlyphOutlineW(OsMemoryDC* dc, uint32_t codePoint, uint32_t format, OsGlyphMetrics* metrics,
                            uint32_t bufferSize, void* buffer, const OsMat2* matrix) {
    if (!dc) return GDI_ERROR;
    OsFont* font = dc->selected;
    return RenderGlyphOutline(font->face, FindGlyph(font->face, codePoint), format, metrics, bufferSize, buffer,
                              matrix);
}

uint32_t OsGetOEMCP(void) { return 932; }

int OsGetFontSource(const OsFont* font, OsFontSource* source) {
    if (!font || !source) return 0;
    source->file = font->match.file;
    source->faceIndex = font->match.faceIndex;
    source->charSize26_6 = GetRenderFaceCharSize(font->face);
    source->emboldened = font->emboldened;
    source->slanted = font->slanted;
    return 1;
}
