// Font handles: a font, the geometry of its glyph cache, the cache itself
// and, on the Direct3D path, the cache texture it is drawn from. The default
// font is what DrawFormattedText draws with; it follows DefaultFontSettings.
//
// Application thread only, no lock.
#pragma once

#include <cstdint>

#include "framework/core/handle_table.h"
#include "framework/image/color_format.h"
#include "zavik/zavik.h"

struct OsFont;

enum {
    FONT_SLOT_COUNT = 40,
    FONT_HANDLE_KIND = 4,
    GLYPH_ENTRY_COUNT = 2025,
    GLYPH_CELL_LIMIT = 2024,
    GLYPH_CODE_COUNT = 65536,
    // Code points above U+FFFF: pages of code slots made on first use.
    GLYPH_PAGE_SIZE = 256,
    GLYPH_HIGH_PAGE_COUNT = (0x110000 - GLYPH_CODE_COUNT) / GLYPH_PAGE_SIZE,
};

// Font type bits.
enum { FONT_TYPE_EDGE = 1, FONT_TYPE_ANTIALIAS = 2 };

struct GlyphCodeSlot;

struct GlyphCacheEntry {
    uint16_t used;
    int16_t offsetX, offsetY;
    int16_t advance;
    int32_t cellIndex;
    int16_t width, height;
    GlyphCodeSlot* codeSlot;
};

struct GlyphCodeSlot {
    int cached;
    GlyphCacheEntry* entry;
};

// The CPU-side copy of the cache texture in which glyphs are composed.
struct CacheBaseImage {
    ColorFormat format;
    int width, height;
    int pitch;
    uint8_t* data;
    int valid;
};

struct FontRecord {
    int* deleteNotify;
    GlyphCacheEntry entries[GLYPH_ENTRY_COUNT];
    GlyphCodeSlot codes[GLYPH_CODE_COUNT];            // by code point, U+0000..U+FFFF
    GlyphCodeSlot* highPages[GLYPH_HIGH_PAGE_COUNT];  // U+10000..U+10FFFF, null until used
    int nextSlot;
    int cellCount;
    uint8_t* softwareData;
    int softwarePitch, softwareBits;
    char faceName[256];  // UTF-8, whatever the text encoding
    int thickness;
    int size;
    int lineHeight;
    int italic;
    int spacing;
    int cellSize;
    OsFont* font;
    int type;
    int charsetIndex;
    int edgeSize;
    int cacheWidth, cacheHeight;
    int cellsPerColumn;
    int texture;
    int edgeTexture;
    int textureNeedsCreation;
    CacheBaseImage base;
    int useTexture;
};

struct DefaultFontSettings {
    char faceName[128];  // UTF-8
    int size;
    int thickness;
    int type;
    int charsetIndex;
    int edgeSize;
    int italic;
    int spacing;
};

struct FontState {
    HandleTable table;  // of FontRecord
    int defaultHandle;
    DefaultFontSettings defaults;
};

extern FontState g_Fonts;

// CreateFontToHandle with the face name in UTF-8, as the fonts' own records
// hold it, for the framework's rebuilds.
int CreateFontFromUtf8Face(const char* faceName, int size, int thickness, int fontType, int charsetIndex, int edgeSize,
                           int italic, int slotIndex, int checkNumber);

int InitFonts(void);
int ResetFonts(void);
int EndFonts(void);
// Every font again under its old handle (after a device rebuild).
int RecreateAllFonts(void);
// Rebuilds the default font when DefaultFontSettings no longer match it.
int RefreshDefaultFont(void);

FontRecord* GetFontRecord(int fontHandle);
// Charset index 2 (Hangul): any byte with the top bit; else the Shift-JIS
// lead ranges.
int IsLeadByte(const uint8_t* byte, int charsetIndex);
