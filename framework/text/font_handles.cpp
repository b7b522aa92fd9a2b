/*
 * Creates, rebuilds and deletes font handles for text drawing. CreateFontFromUtf8Face fills in
 * defaults for any -1 parameter, checks the ranges and takes a slot in g_Fonts.table. BuildFont
 * then makes the OS font, measures it into a square cell, and sets up a glyph cache: a texture
 * when Direct3D is in use, otherwise a software bitmap, and also the software bitmap when the
 * texture cannot be built. InitFonts clears the table and then calls ResetFonts, which deletes
 * every font and recreates the default one from its remembered settings. RecreateAllFonts rebuilds
 * each font and keeps its handle value.
 */
#include "framework/text/font_handles.h"

#include <cstring>

#include "framework/core/system_state.h"
#include "framework/core/text_encoding.h"
#include "framework/diag/log.h"
#include "framework/diag/tracked_memory.h"
#include "framework/graphics/graphic_handles.h"
#include "framework/graphics/graphics_state.h"
#include "framework/text/glyph_cache.h"
#include "framework/text/glyph_code_table.h"
#include "platform/font/font.h"

// Slot storage behind g_Fonts.table, which is the table each handle here is looked up in.
static HandleSlot g_fontSlots[FONT_SLOT_COUNT];
// A new font takes the lowest free slot.
FontState g_Fonts = {{FONT_HANDLE_KIND, FONT_SLOT_COUNT, HANDLE_SLOT_LOWEST_FREE, g_fontSlots}, 0, {}};

// Face names travel as UTF-8 (the framework's own literals are Shift-JIS).
static const char8_t kDefaultFace[] = u8"ＭＳ ゴシック";

// A null result is what every caller here treats as an unknown or deleted handle.
FontRecord* GetFontRecord(int handle) { return (FontRecord*)LookupHandle(&g_Fonts.table, handle); }

int IsFontHandleValid(int value) {
    if (!IsLibraryRunning()) return 0;
    return GetFontRecord(value) != nullptr ? 1 : 0;
}

// Index 0 gives the default charset and 2 gives Hangul; 1 and any other value give Shift-JIS.
// IsLeadByte uses the same index to choose its rule.
static uint32_t CharsetOf(int index) {
    if (index == 0) return DEFAULT_CHARSET;
    return index == 2 ? HANGUL_CHARSET : SHIFTJIS_CHARSET;
}

static OsFont* MakeGdiFont(int size, int thickness, int italic, uint32_t charset, const char* face) {
    // The thickness is scaled into a weight, so the default thickness 6 becomes 600. Every font is
    // made fixed pitch and without OS antialiasing.
    return OsCreateFontUtf8(size, 0, 0, 0, thickness * 100, (uint32_t)italic, 0, 0, charset, OUT_DEFAULT_PRECIS,
                            CLIP_DEFAULT_PRECIS, NONANTIALIASED_QUALITY, FIXED_PITCH, face);
}

static OsFont* CreateGdiFont(const FontRecord* f) {
    uint32_t charset = CharsetOf(f->charsetIndex);
    if (f->faceName[0] != '\0') {
        // A named face is tried with the requested charset, then the default charset, then
        // Shift-JIS, and the first font made is used. If all three fail, nothing falls back to the
        // default face.
        const uint32_t tries[3] = {charset, DEFAULT_CHARSET, SHIFTJIS_CHARSET};
        for (uint32_t c : tries) {
            OsFont* font = MakeGdiFont(f->size, f->thickness, f->italic, c, f->faceName);
            if (font != nullptr) return font;
        }
        WriteLog("指定のフォントの作成に失敗しました\n");
        return nullptr;
    }
    const char* standard = reinterpret_cast<const char*>(kDefaultFace);
    OsFont* font = MakeGdiFont(f->size, f->thickness, f->italic, charset, standard);
    if (font == nullptr) font = MakeGdiFont(f->size, f->thickness, 0, DEFAULT_CHARSET, standard);
    // The last try passes no face name at all, with an upright style and the default charset.
    if (font == nullptr) font = MakeGdiFont(f->size, f->thickness, 0, DEFAULT_CHARSET, nullptr);
    if (font == nullptr) WriteLog("フォントの作成に失敗しました\n");
    return font;
}

// Cell size and line height from the font's metrics.
static int MeasureFont(FontRecord* f, OsFont* font) {
    OsMemoryDC* dc = OsCreateCompatibleDC(nullptr);
    if (dc == nullptr) return WriteLog("ＤＣの取得に失敗しました\n");
    OsFont* old = OsSelectFont(dc, font);
    OsTextMetric tm;
    memset(&tm, 0, sizeof tm);
    OsGetTextMetricsA(dc, &tm);
    int edged = f->type & FONT_TYPE_EDGE;
    // An italic glyph leans out of its upright box by the overhang.
    int cell = tm.tmMaxCharWidth + tm.tmOverhang + 2 + (edged ? 2 * f->edgeSize : 0);
    // The cell is rounded up to a multiple of 8, so 20 becomes 24.
    cell = (cell + 7) / 8 * 8;
    int line = tm.tmHeight + (edged ? 2 * f->edgeSize : 0);
    // The line height is made even: a height of 17 plus 2 for the edge is 19, which becomes 20.
    if (line & 1) ++line;
    // The cell is never smaller than a line, so each cell can hold a full line height.
    if (cell < line) cell = line;
    f->cellSize = cell;
    f->lineHeight = line;
    OsSelectFont(dc, old);
    OsDeleteDC(dc);
    return 0;
}

static int SetUpTextureCache(FontRecord* f, int handle) {
    int cell = f->cellSize;
    int width = 512, height = 512;
    int count = (width / cell) * (height / cell);
    // Starting from 512x512, the sides double in turn, width first when they are equal, until at
    // least 10 cells fit. Example: a cell of 200 fits 2x2=4 cells, then a width of 1024 fits
    // 5x2=10.
    while (count < 10) {
        if (width > height) {
            height *= 2;
        } else {
            width *= 2;
        }
        count = (width / cell) * (height / cell);
    }
    f->cacheWidth = width;
    f->cacheHeight = height;
    // Even when more cells fit, no more than GLYPH_CELL_LIMIT are used.
    f->cellCount = count > GLYPH_CELL_LIMIT ? GLYPH_CELL_LIMIT : count;
    f->cellsPerColumn = height / cell;
    f->textureNeedsCreation = 1;
    // The texture is built only after the cache geometry is stored in the record.
    if (BuildCacheTexture(handle) != 0) {
        WriteLog("テクスチャ文字キャッシュの作成に失敗しました\n");
        f->useTexture = 0;
        // Returning 1 with useTexture cleared makes BuildFont use the software cache instead.
        return 1;
    }
    CacheBaseImage* base = &f->base;
    const ColorFormat* format = ColorFormatForD3dFormat(f->type & FONT_TYPE_ANTIALIAS ? D3DFMT_A4R4G4B4 : D3DFMT_A1R5G5B5);
    base->format = *format;
    // For edged fonts the base image is twice the cache width.
    base->width = width * (f->type & FONT_TYPE_EDGE ? 2 : 1);
    base->height = height;
    // Two bytes per pixel, which matches both 16-bit formats chosen above.
    base->pitch = base->width * 2;
    base->data = (uint8_t*)TrackedAllocZeroed(base->pitch * height, "", 0);
    if (base->data == nullptr) return WriteLog("文字キャッシュ基本イメージ用のメモリの確保に失敗しました\n");
    base->valid = 1;
    return 0;
}

static int SetUpSoftwareCache(FontRecord* f) {
    int cell = f->cellSize;
    // Type 0 stores 1 bit per pixel; every other type stores 8.
    f->softwareBits = f->type == 0 ? 1 : 8;
    // The cell count comes from a fixed byte budget. A 24-pixel cell gives 327680/576=568 before
    // the cap, and a 200-pixel cell gives 8, which is raised to 20.
    int count = 0x50000 / (cell * cell);
    if (count < 20) count = 20;
    if (count > GLYPH_CELL_LIMIT) count = GLYPH_CELL_LIMIT;
    f->cellCount = count;
    // All cells sit in one column, one cell wide.
    f->cacheWidth = cell;
    f->cacheHeight = cell * count;
    f->cellsPerColumn = count;
    // The row size in bits is rounded up to whole bytes, so a 24-pixel cell at 1 bit takes 3
    // bytes.
    f->softwarePitch = (cell * f->softwareBits + 7) / 8;
    f->softwareData = (uint8_t*)TrackedAllocZeroed(f->softwarePitch * f->cacheHeight, "", 0);
    if (f->softwareData == nullptr) return WriteLog("フォントのキャッシュ用メモリの確保に失敗しました in CreateFontToHandle");
    return 0;
}

static int TakeSlot(int slot) {
    slot = ChooseHandleSlot(&g_Fonts.table, slot);
    // HANDLE_TABLE_FULL is the only result treated as failure here; it is logged with the slot
    // limit.
    if (slot != HANDLE_TABLE_FULL) return slot;
    return WriteLogFormat("作成できるフォントハンドル数 %d の限界を超えました", FONT_SLOT_COUNT);
}

// Everything after the record exists: the GDI font, its geometry and the cache.
static int BuildFont(FontRecord* f, int handle) {
    OsFont* font = CreateGdiFont(f);
    if (font == nullptr) return -1;
    // The new OS font replaces the old one only after measuring succeeds, so a failure leaves any
    // existing font in place.
    if (MeasureFont(f, font) != 0) {
        OsDeleteFont(font);
        return -1;
    }
    if (f->font != nullptr) OsDeleteFont(f->font);
    f->font = font;
    // A fallBack value of 1 means the software cache is set up, either by choice or because the
    // texture could not be built.
    int fallBack = f->useTexture ? SetUpTextureCache(f, handle) : 1;
    if (fallBack < 0) return -1;
    if (fallBack == 1 && SetUpSoftwareCache(f) != 0) return -1;
    ClearGlyphCache(handle);
    return 0;
}

int CreateFontToHandle(const char* face, int size, int thickness, int type, int charset, int edge, int italic,
                       int slot, int check) {
    if (!IsLibraryRunning()) return -1;
    // The buffer is the size of faceName, so a face name too long for the record fails at
    // conversion.
    char utf8[sizeof((FontRecord*)nullptr)->faceName];
    if (face != nullptr && TextToUtf8(face, utf8, sizeof utf8) < 0) return WriteLog("フォント名が長すぎます\n");
    return CreateFontFromUtf8Face(face != nullptr ? utf8 : nullptr, size, thickness, type, charset, edge, italic, slot,
                                  check);
}

int CreateFontFromUtf8Face(const char* face, int size, int thickness, int type, int charset, int edge, int italic,
                           int slot, int check) {
    if (!IsLibraryRunning()) return -1;
    if (g_System.window.windowDestroyed) return -1;
    if (type == -1) type = 0;
    // These steps must run before edge -1 is turned into 1. Edge 0 clears the edge flag and edge 2
    // or more sets it, while edge -1 keeps whatever edge flag the type already has.
    if (edge > 1) type |= FONT_TYPE_EDGE;
    // Edge size 0: no outline.
    if (edge == 0) type &= ~FONT_TYPE_EDGE;
    if (size == -1) size = 16;
    if (thickness == -1) thickness = 6;
    if (edge == -1) edge = 1;
    // The charset becomes index 2 on OEM code page 949 and index 1 otherwise.
    if (charset == -1) charset = OsGetOEMCP() == 949 ? 2 : 1;
    // Types and charsets beyond the tables, and sizes no face can have.
    if (type < 0 || type > 3 || charset < 0 || charset > 2 || size <= 0 || edge < 0 || edge > 64) {
        return WriteLogFormat("フォントの作成パラメータが異常です size %d type %d charset %d edge %d", size, type,
                              charset, edge);
    }
    slot = TakeSlot(slot);
    if (slot < 0) return -1;
    FontRecord* f = (FontRecord*)TrackedAllocZeroed((int)sizeof(FontRecord), "", 0);
    if (f == nullptr) return WriteLog("フォント管理用メモリ領域の確保に失敗しました\n");
    int handle = MakeHandle(&g_Fonts.table, slot, check, f);
    // With these set to -1, a DeleteFontHandle after a failed build deletes no graphics.
    f->texture = -1;
    f->edgeTexture = -1;
    // At 8-bit color depth the antialias flag is dropped.
    if (QueryColorBitDepth() == 8) type &= ~FONT_TYPE_ANTIALIAS;
    f->size = size;
    f->type = type;
    f->thickness = thickness;
    f->edgeSize = edge;
    f->italic = italic ? 1 : 0;
    f->useTexture = g_Screen.direct3DInUse ? 1 : 0;
    if (face != nullptr) {
        // The record starts zeroed and at most size-1 bytes are copied, so the name stays
        // terminated.
        strncpy(f->faceName, face, sizeof f->faceName - 1);
    }
    f->charsetIndex = charset;
    if (BuildFont(f, handle) != 0) {
        // The handle already exists at this point, so a failed build is undone through the normal
        // delete path.
        DeleteFontHandle(handle);
        return -1;
    }
    f->deleteNotify = nullptr;
    return handle;
}

int DeleteFontHandle(int handle) {
    if (!IsLibraryRunning()) return -1;
    FontRecord* f = GetFontRecord(handle);
    if (f == nullptr) return -1;
    if (f->font != nullptr) OsDeleteFont(f->font);
    TrackedFree(f->softwareData);
    if (f->texture != -1) {
        DeleteGraphic(f->edgeTexture);
        DeleteGraphic(f->texture);
    }
    f->texture = f->edgeTexture = -1;
    TrackedFree(f->base.data);
    FreeCodeTable(f);
    // The watcher is told before the handle and the record are freed.
    if (f->deleteNotify != nullptr) *f->deleteNotify = 1;
    FreeHandle(&g_Fonts.table, handle);
    TrackedFree(f);
    return 0;
}

static void ResetDefaultSettings(void) {
    DefaultFontSettings* d = &g_Fonts.defaults;
    memset(d, 0, sizeof *d);
    d->size = 16;
    d->thickness = 6;
    d->charsetIndex = 1;
    d->edgeSize = 1;
}

int InitFonts(void) {
    ClearHandleTable(&g_Fonts.table);
    g_Fonts.defaultHandle = -1;
    ResetDefaultSettings();
    return ResetFonts();
}

int ResetFonts(void) {
    WriteLog("フォントの初期化を行います\n");
    LogIndent();
    // The default font comes back as it was; the first start makes it from the defaults.
    FontRecord* old = GetFontRecord(g_Fonts.defaultHandle);
    // The settings are copied out before the loop below frees this record.
    int remembered = old != nullptr;
    char face[256] = "";
    // These starting values match the defaults CreateFontFromUtf8Face would fill in for -1.
    int size = 16, thickness = 6, type = -1, charset = -1, edge = -1, italic = 0;
    if (remembered) {
        strcpy(face, old->faceName);
        size = old->size;
        thickness = old->thickness;
        type = old->type;
        charset = old->charsetIndex;
        edge = old->edgeSize;
        italic = old->italic;
    }
    // Every font is deleted, not just the default one.
    for (int handle = FirstHandle(&g_Fonts.table); handle != -1; handle = NextHandle(&g_Fonts.table, handle)) {
        DeleteFontHandle(handle);
    }
    g_Fonts.defaultHandle =
        CreateFontFromUtf8Face(remembered ? face : nullptr, size, thickness, type, charset, edge, italic, -1, -1);
    LogOutdent();
    WriteLog("フォントの初期化は正常に終了しました\n");
    return 0;
}

int EndFonts(void) {
    ResetFonts();
    // ResetFonts has just recreated the default font, and this deletes it, so no fonts remain.
    DeleteFontHandle(g_Fonts.defaultHandle);
    g_Fonts.defaultHandle = -1;
    return 0;
}

int RefreshDefaultFont(void) {
    const DefaultFontSettings* d = &g_Fonts.defaults;
    FontRecord* f = GetFontRecord(g_Fonts.defaultHandle);
    // The default font is rebuilt only when one of the stored settings differs from the defaults.
    if (f != nullptr && strcmp(f->faceName, d->faceName) == 0 && f->type == d->type && f->size == d->size &&
        f->thickness == d->thickness && f->charsetIndex == d->charsetIndex && f->edgeSize == d->edgeSize &&
        f->italic == d->italic) {
        return 0;
    }
    DeleteFontHandle(g_Fonts.defaultHandle);
    g_Fonts.defaultHandle = CreateFontFromUtf8Face(d->faceName, d->size, d->thickness, d->type, d->charsetIndex,
                                                   d->type & FONT_TYPE_EDGE ? d->edgeSize : -1, d->italic, -1, -1);
    SetFontSpacing(d->spacing, g_Fonts.defaultHandle);
    return 0;
}

// The first parameter is ignored.
int SetDefaultFontSize(const char*, int size, int thickness) {
    if (!IsLibraryRunning()) return -1;
    g_Fonts.defaults.size = size == -1 ? 16 : size;
    g_Fonts.defaults.thickness = thickness == -1 ? 6 : thickness;
    return RefreshDefaultFont();
}

int RecreateAllFonts(void) {
    for (int handle = FirstHandle(&g_Fonts.table); handle != -1; handle = NextHandle(&g_Fonts.table, handle)) {
        const FontRecord* f = GetFontRecord(handle);
        char face[256];
        // The fields are copied before the delete frees the record; the spacing is reapplied
        // afterwards because creating a font does not take a spacing.
        strcpy(face, f->faceName);
        int size = f->size, thickness = f->thickness, type = f->type, charset = f->charsetIndex;
        int edge = f->edgeSize, italic = f->italic, spacing = f->spacing;
        DeleteFontHandle(handle);
        // The same slot and check number give the same handle value.
        int again = CreateFontFromUtf8Face(face, size, thickness, type, charset, edge, italic, HandleSlotOf(handle),
                                           HandleCheckOf(handle));
        SetFontSpacing(spacing, again);
    }
    return 0;
}

int SetFontSpacing(int spacing, int handle) {
    if (!IsLibraryRunning()) return -1;
    FontRecord* f = GetFontRecord(handle);
    if (f == nullptr) return -1;
    f->spacing = spacing;
    return 0;
}

int SetFontDeleteNotify(int handle, int* notify) {
    if (!IsLibraryRunning()) return -1;
    FontRecord* f = GetFontRecord(handle);
    if (f == nullptr) return -1;
    f->deleteNotify = notify;
    if (notify != nullptr) *notify = 0;
    return 0;
}

int GetFontInfo(char* face, int* size, int* thickness, int handle) {
    if (!IsLibraryRunning()) return -1;
    FontRecord* f = GetFontRecord(handle);
    if (f == nullptr) return -1;
    // The name is converted back from UTF-8, bounded by the size of faceName.
    if (face != nullptr) Utf8ToText(f->faceName, face, sizeof f->faceName);
    if (size != nullptr) *size = f->size;
    if (thickness != nullptr) *thickness = f->thickness;
    return 0;
}

int GetDefaultFontHandle(void) {
    if (!IsLibraryRunning()) return -1;
    return g_Fonts.defaultHandle;
}

int GetFontSize(int handle) {
    if (!IsLibraryRunning()) return -1;
    FontRecord* f = GetFontRecord(handle);
    return f != nullptr ? f->size : -1;
}

int IsLeadByte(const uint8_t* byte, int charsetIndex) {
    uint8_t b = *byte;
    // For index 2 any byte of 0x80 or more starts a double-byte character. Otherwise only
    // 0x81–0x9F and 0xE0–0xFC do, so 0x82 gives 1 and 0xA5 gives 0.
    if (charsetIndex == 2) return b >= 0x80 ? 1 : 0;
    return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC) ? 1 : 0;
}
