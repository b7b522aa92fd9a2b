/*
 * Keeps a font's glyph cache. Characters are rendered through the platform font into square cells
 * taken in strict rotation, so the oldest glyph gives up its cell, and each entry points back to
 * its code slot so that it can be uncached when that happens. On the texture path a glyph is
 * composed as 16-bit white pixels with alpha in the CPU base image, with the body in the left half
 * and the edge in the right half, and the changed rectangle is then copied into the cache texture.
 * Otherwise the glyph goes into the byte image of the software path. PrecacheString gathers a
 * string's uncached characters into one RenderGlyphs call.
 */
#include "framework/text/glyph_cache.h"

#include <cstring>

#include "framework/diag/fatal_exit.h"
#include "framework/diag/tracked_memory.h"
#include "framework/graphics/graphic_handles.h"
#include "framework/text/font_handles.h"
#include "framework/text/glyph_code_table.h"
#include "framework/text/glyph_edge.h"
#include "platform/font/font.h"

enum { SHORT_STRING = 256 };

// Empties the cache without touching pixels: the code table is cleared first so no slot still
// points at an entry, every entry gets used 0 and is tied again to the cell of its own index, and
// the rotation restarts at cell 0.
int ClearGlyphCache(int handle) {
    FontRecord* f = GetFontRecord(handle);
    if (f == nullptr) return -1;
    ClearCodeTable(f);
    memset(f->entries, 0, sizeof f->entries);
    for (int i = 0; i < f->cellCount; ++i) f->entries[i].cellIndex = i;
    // The entry just past the last cell is marked with -1, which needs cellCount below
    // GLYPH_ENTRY_COUNT.
    f->entries[f->cellCount].cellIndex = -1;
    f->nextSlot = 0;
    return 0;
}

// Calls fn(texture, tile-local rectangle, rectangle in the graphic) for each
// tile of the graphic's texture that the rectangle touches, with the tile
// locked.
template <typename Fn>
static void ForEachLockedTile(int graphic, int x, int y, int width, int height, Fn fn) {
    GraphicRecord* record = LookupGraphic(graphic);
    if (record == nullptr) return;
    GraphicImage* image = record->image;
    // The rectangle is moved into the coordinates of the whole image. Example: a graphic at imageX
    // 256 asking for x 0..256 meets a tile at x 256 with usedWidth 256 as local 0..256 and is
    // reported at graphic x 0.
    x += record->imageX;
    y += record->imageY;
    for (int i = 0; i < image->tileCount; ++i) {
        TextureTile* tile = &image->tiles[i];
        if (tile->texture == nullptr) continue;
        int left = x > tile->x ? x : tile->x, top = y > tile->y ? y : tile->y;
        int right = x + width < tile->x + tile->usedWidth ? x + width : tile->x + tile->usedWidth;
        int bottom = y + height < tile->y + tile->usedHeight ? y + height : tile->y + tile->usedHeight;
        if (left >= right || top >= bottom) continue;
        OsRect local = {left - tile->x, top - tile->y, right - tile->x, bottom - tile->y};
        GpuLockedRect locked;
        // A tile that fails to lock is skipped, not reported.
        if (GpuTextureLockRect(tile->texture, 0, &locked, &local, 0) != D3D_OK) continue;
        GpuSurfaceDesc desc;
        GpuTextureGetLevelDesc(tile->texture, 0, &desc);
        fn(desc.Format, locked, left - record->imageX, top - record->imageY, right - left, bottom - top);
        GpuTextureUnlockRect(tile->texture, 0);
    }
}

// Copies a rectangle of the base image into the cache texture (the batch
// drawing from the old cell contents goes out first).
static void UploadBaseRect(FontRecord* f, int x, int y, int width, int height) {
    const CacheBaseImage* base = &f->base;
    ImageData image = {base->format, base->width, base->height, base->pitch, base->data};
    // Source and destination share the same x and y, so the base image and the texture are laid
    // out alike.
    TransferImageToGraphic(&image, nullptr, x, y, width, height, x, y, f->texture);
}

// White with alpha 0 everywhere, so that filtering at glyph borders stays white.
static void FillCacheTexture(FontRecord* f) {
    // The 16-bit value keeps alpha 0 with full colour: 0x0FFF for four alpha bits, 0x7FFF for one.
    uint16_t white16 = f->type & FONT_TYPE_ANTIALIAS ? 0x0FFF : 0x7FFF;
    // Edged fonts have a texture twice as wide, and the edge half starts at cacheWidth.
    int width = f->cacheWidth * (f->type & FONT_TYPE_EDGE ? 2 : 1);
    ForEachLockedTile(f->texture, 0, 0, width, f->cacheHeight,
                      [&](uint32_t format, const GpuLockedRect& locked, int, int, int w, int h) {
                          for (int row = 0; row < h; ++row) {
                              uint8_t* to = (uint8_t*)locked.pBits + row * locked.Pitch;
                              for (int i = 0; i < w; ++i) {
                                  if (format == D3DFMT_A4R4G4B4 || format == D3DFMT_A1R5G5B5) {
                                      ((uint16_t*)to)[i] = white16;
                                  } else {
                                      ((uint32_t*)to)[i] = 0x00FFFFFF;
                                  }
                              }
                          }
                      });
}

int BuildCacheTexture(int handle) {
    FontRecord* f = GetFontRecord(handle);
    if (f == nullptr) return -1;
    // Only a flag value of 1 asks for a texture; it is reset before creation, so a failed attempt
    // is not repeated on the next call.
    if (f->textureNeedsCreation != 1) return 0;
    f->textureNeedsCreation = 0;
    // The create-graphic settings are shared, so they are saved here and restored before any
    // return.
    int savedAlpha = GetCreateGraphicAlphaChannel(), savedKey = GetCreateGraphicColorKey();
    int savedBits = GetCreateGraphicColorBits();
    int antialias = f->type & FONT_TYPE_ANTIALIAS, edged = f->type & FONT_TYPE_EDGE;
    SetCreateGraphicAlphaChannel(antialias ? 1 : 0);
    SetCreateGraphicColorKey(antialias ? 0 : 1);
    SetCreateGraphicColorBits(16);
    f->texture = CreateBlankGraphic(f->cacheWidth * (edged ? 2 : 1), f->cacheHeight, 0);
    f->edgeTexture = -1;
    // The edge half is a sub-graphic of the right half of the same texture.
    if (f->texture >= 0 && edged) f->edgeTexture = CreateSubGraphic(f->cacheWidth, 0, f->cacheWidth, f->cacheHeight, f->texture);
    SetCreateGraphicAlphaChannel(savedAlpha);
    SetCreateGraphicColorKey(savedKey);
    SetCreateGraphicColorBits(savedBits);
    if (f->texture < 0) {
        f->texture = -1;
        return -1;
    }
    // The flag is handed to the graphic as its delete notify target.
    SetGraphicDeleteNotify(f->texture, &f->textureNeedsCreation);
    FillCacheTexture(f);
    // A new texture holds no glyphs, so every cached entry is dropped.
    ClearGlyphCache(handle);
    return 0;
}

int PrecacheString(int handle, const uint32_t* codes, int count) {
    FontRecord* f = GetFontRecord(handle);
    if (f == nullptr) return -1;
    uint32_t shortBatch[SHORT_STRING];
    uint32_t* batch = shortBatch;
    // Up to 256 codes fit on the stack; longer strings borrow a heap buffer.
    if (count > SHORT_STRING) {
        batch = (uint32_t*)TrackedAlloc(count * (int)sizeof(uint32_t), "", 0);
        if (batch == nullptr) return -1;
    }
    int batchCount = 0;
    // Collecting stops at cellCount, because in one rotation a longer batch would overwrite cells
    // it had just filled.
    for (int i = 0; i < count && batchCount < f->cellCount; ++i) {
        // A slot that cannot be made is left to the draw, which reports it.
        GlyphCodeSlot* slot = FindCodeSlot(f, codes[i], 1);
        if (slot == nullptr || slot->cached) continue;
        // Marked for the time of the walk, so a repeated character joins once.
        slot->cached = 1;
        batch[batchCount++] = codes[i];
    }
    // The marks are undone before rendering so that no slot claims an entry it lacks; the lookup
    // without make cannot fail here, since the first loop already made each slot's page.
    for (int i = 0; i < batchCount; ++i) FindCodeSlot(f, batch[i], 0)->cached = 0;
    if (batchCount > 0) RenderGlyphs(batchCount, batch, handle);
    if (batch != shortBatch) TrackedFree(batch);
    return 0;
}

GlyphCacheEntry* FindCachedGlyph(int handle, uint32_t code) {
    FontRecord* f = GetFontRecord(handle);
    // Make is 0, so a lookup never allocates a page.
    GlyphCodeSlot* slot = f != nullptr ? FindCodeSlot(f, code, 0) : nullptr;
    return slot != nullptr && slot->cached ? slot->entry : nullptr;
}

// A glyph as levels 0..16 in cell coordinates, body and edge.
struct GlyphLevels {
    // Body and edge are cell-by-cell arrays of levels 0..16, one byte per pixel and cell bytes per
    // row.
    uint8_t* body;
    uint8_t* edge;
    int cell;
    int width, height;     // the glyph image inside the cell, at (e, e)
    int e;
};

static void ReadLevels(GlyphLevels* g, const uint8_t* image, int pitch, int grey) {
    for (int y = 0; y < g->height; ++y) {
        const uint8_t* row = image + y * pitch;
        for (int x = 0; x < g->width; ++x) {
            // A 1-bit bitmap is read MSB first and each bit becomes 0 or 16. Example: x 10 reads
            // byte 1 shifted right by 5. Grey bitmaps already hold 0..16, and larger values are
            // clamped.
            int v = grey ? row[x] : (row[x >> 3] >> (7 - (x & 7)) & 1) * 16;
            if (v > 16) v = 16;
            g->body[(g->e + y) * g->cell + g->e + x] = (uint8_t)v;
        }
    }
}

static uint16_t EncodeLevel(const ColorFormat* format, int level) {
    // The colour bits are always full white, and only the alpha changes with the level.
    uint16_t color = (uint16_t)(format->redMask | format->greenMask | format->blueMask);
    if (level == 0) return color;
    // The level is scaled onto the alpha field. Example with alphaShift 12 and alphaWidth 4: level
    // 8 gives 0x8000 - 1 = 0x7FFF, which is alpha 7, and level 16 gives 0xFFFF.
    return (uint16_t)(color | ((level << (format->alphaShift + format->alphaWidth - 4)) - 1));
}

static void WriteTextureCell(FontRecord* f, const GlyphLevels* g, int cellX, int cellY) {
    CacheBaseImage* base = &f->base;
    uint16_t encoded[17];
    // The 17 encodings are worked out once per cell, not once per pixel.
    for (int level = 0; level <= 16; ++level) encoded[level] = EncodeLevel(&base->format, level);
    int edged = f->type & FONT_TYPE_EDGE;
    int boxWidth = g->width + 2 * g->e, boxHeight = g->height + 2 * g->e;
    for (int y = 0; y < boxHeight; ++y) {
        // The base image has 16-bit pixels, so cellX counts pixels here, while pitch counts bytes.
        uint16_t* body = (uint16_t*)(base->data + (cellY + y) * base->pitch) + cellX;
        const uint8_t* bodyLevels = g->body + y * g->cell;
        for (int x = 0; x < boxWidth; ++x) body[x] = encoded[bodyLevels[x]];
        if (!edged) continue;
        const uint8_t* edgeLevels = g->edge + y * g->cell;
        // The edge pixel sits cacheWidth pixels to the right, in the edge half.
        for (int x = 0; x < boxWidth; ++x) body[x + f->cacheWidth] = encoded[edgeLevels[x]];
    }
}

static void WriteSoftwareCell(FontRecord* f, const GlyphLevels* g, const uint8_t* image, int pitch, int cellY) {
    // Type 0 (1 bit, no edge) copies the bitmap rows unchanged, at most the narrower of the two
    // pitches per row.
    if (f->type == 0) {
        int bytes = pitch < f->softwarePitch ? pitch : f->softwarePitch;
        for (int y = 0; y < g->height; ++y) memcpy(f->softwareData + (cellY + y) * f->softwarePitch, image + y * pitch, bytes);
        return;
    }
    // The cell is clear already; the glyph's box with its edge is written.
    for (int y = 0; y < g->height + 2 * g->e; ++y) {
        // Software rows are addressed by cellY alone, one byte per pixel.
        uint8_t* row = f->softwareData + (cellY + y) * f->softwarePitch;
        for (int x = 0; x < g->width + 2 * g->e; ++x) {
            int body = g->body[y * g->cell + x], edge = g->edge[y * g->cell + x];
            switch (f->type) {
            // Type 1: 1 for body and 2 for edge, and the body wins where both are set.
            case 1: row[x] = body ? 1 : edge ? 2 : 0; break;
            // Type 2: levels 1..16 become 0..15, so levels 0 and 1 both give 0.
            case 2: row[x] = (uint8_t)(body ? body - 1 : 0); break;
            // Type 3: body level minus one in the low nibble, edge level in the high nibble.
            default: row[x] = (uint8_t)((body ? body - 1 : 0) | edge << 4); break;
            }
        }
    }
}

static void ClearCell(FontRecord* f, int cellX, int cellY) {
    int cell = f->cellSize;
    if (f->useTexture) {
        for (int y = 0; y < cell; ++y) {
            // Two bytes per pixel; the edge half starts cacheWidth * 2 bytes further along the
            // row.
            uint8_t* row = f->base.data + (cellY + y) * f->base.pitch + cellX * 2;
            memset(row, 0, (size_t)cell * 2);
            if (f->type & FONT_TYPE_EDGE) memset(row + f->cacheWidth * 2, 0, (size_t)cell * 2);
        }
    } else {
        memset(f->softwareData + cellY * f->softwarePitch, 0, (size_t)f->softwarePitch * cell);
    }
}

// Renders one character into its entry's cell.
static void RenderOne(FontRecord* f, OsMemoryDC* dc, const OsTextMetric* tm, uint32_t code, GlyphCacheEntry* entry,
                      uint8_t* levels) {
    int cell = f->cellSize;
    // Cells run down a column before moving on. Example: cell 24, cellsPerColumn 16, cellIndex 35
    // gives column 2 and row 3, so cellX 48 and cellY 72.
    int cellX = cell * (entry->cellIndex / f->cellsPerColumn), cellY = cell * (entry->cellIndex % f->cellsPerColumn);
    ClearCell(f, cellX, cellY);
    int grey = f->type & FONT_TYPE_ANTIALIAS;
    int edged = f->type & FONT_TYPE_EDGE;
    int e = edged ? f->edgeSize : 0;
    uint32_t format = grey ? GGO_GRAY4_BITMAP : GGO_BITMAP;
    OsMat2 identity = {{0, 1}, {0, 0}, {0, 0}, {0, 1}};
    OsGlyphMetrics gm;
    // With no buffer the call returns the size the bitmap needs; 0 means the glyph has no pixels.
    uint32_t size = OsGetGlyphOutlineW(dc, code, format, &gm, 0, nullptr, &identity);
    if (size == GDI_ERROR) FatalExit("GetGlyphOutline 関数が失敗しました");
    entry->advance = gm.gmCellIncX;
    entry->offsetX = entry->offsetY = 0;
    entry->width = entry->height = 0;
    // Spaces, and glyphs without pixels, only advance the pen.
    if (!IsSpaceCharacter(code) && size != 0 && gm.gmBlackBoxY != 0) {
        // Rows are taken as the size divided by the black box height, rounded down to a multiple
        // of four bytes.
        int pitch = (int)(size / gm.gmBlackBoxY) & ~3;
        // The bitmap is written one pitch into a zeroed buffer two rows longer than needed.
        uint8_t* buffer = (uint8_t*)TrackedAllocZeroed((int)size + 2 * pitch, "", 0);
        if (buffer == nullptr) FatalExit("アンチエイリアス文字取得用バッファの確保に失敗しました");
        OsGetGlyphOutlineW(dc, code, format, &gm, size, buffer + pitch, &identity);
        GlyphLevels g = {levels, levels + cell * cell, cell, (int)gm.gmBlackBoxX, (int)gm.gmBlackBoxY, e};
        // A glyph larger than its cell is cut to it.
        if (g.width > cell - 2 * e) g.width = cell - 2 * e;
        if (g.height > cell - 2 * e) g.height = cell - 2 * e;
        // The width cannot go past what one bitmap row holds: 8 pixels per byte for 1 bit, 1 for
        // grey.
        if (!grey && g.width > pitch * 8) g.width = pitch * 8;
        if (grey && g.width > pitch) g.width = pitch;
        // Only the glyph's box with its edge is read back.
        for (int y = 0; y < g.height + 2 * e; ++y) {
            // The body and edge arrays are reused from glyph to glyph, so the box is cleared
            // before reading.
            memset(g.body + y * cell, 0, (size_t)(g.width + 2 * e));
            memset(g.edge + y * cell, 0, (size_t)(g.width + 2 * e));
        }
        ReadLevels(&g, buffer + pitch, pitch, grey);
        if (edged) {
            // Only software type 3 keeps the larger level; every other edged font combines levels.
            int mode = !f->useTexture && f->type == 3 ? EDGE_KEEP_LARGER : EDGE_COMBINE;
            GrowGlyphEdge(g.body, g.edge, cell, g.width + 2 * e, g.height + 2 * e, e, mode, levels + 2 * cell * cell);
        }
        if (f->useTexture) {
            WriteTextureCell(f, &g, cellX, cellY);
        } else {
            WriteSoftwareCell(f, &g, buffer + pitch, pitch, cellY);
        }
        TrackedFree(buffer);
        entry->offsetX = (int16_t)gm.gmptGlyphOrigin.x;
        // offsetY is the distance from the top of the line down to the top of the glyph.
        entry->offsetY = (int16_t)(tm->tmAscent - gm.gmptGlyphOrigin.y);
        entry->width = (int16_t)g.width;
        entry->height = (int16_t)g.height;
    }
    if (f->useTexture) {
        // The whole box with its edge, which reaches e pixels beyond the glyph.
        int width = edged ? entry->width + 2 * e : cell, height = edged ? entry->height + 2 * e : cell;
        UploadBaseRect(f, cellX, cellY, width, height);
        if (edged) UploadBaseRect(f, cellX + f->cacheWidth, cellY, width, height);
    }
    if (edged) {
        // The edge adds e on each side to the advance and to the box.
        entry->advance = (int16_t)(entry->advance + 2 * e);
        entry->width = (int16_t)(entry->width + 2 * e);
        entry->height = (int16_t)(entry->height + 2 * e);
    }
}

GlyphCacheEntry* RenderGlyphs(int count, const uint32_t* codes, int handle) {
    FontRecord* f = GetFontRecord(handle);
    if (f == nullptr || f->cellCount <= 0) return nullptr;
    OsMemoryDC* dc = OsCreateCompatibleDC(nullptr);
    OsFont* old = dc != nullptr ? OsSelectFont(dc, f->font) : nullptr;
    if (dc == nullptr || old == nullptr) FatalExit("テキストキャッシュサーフェスのＤＣの取得に失敗しました");
    OsTextMetric tm;
    OsGetTextMetricsA(dc, &tm);
    int edgeScratch = f->type & FONT_TYPE_EDGE ? GlyphEdgeScratchSize(f->cellSize) : 0;
    // Body and edge levels take cellSize squared bytes each, and the edge grower's scratch follows
    // them.
    uint8_t* levels = (uint8_t*)TrackedAlloc(f->cellSize * f->cellSize * 2 + edgeScratch, "", 0);
    if (levels == nullptr) FatalExit("アンチエイリアス文字取得用バッファの確保に失敗しました");
    GlyphCacheEntry* entry = nullptr;
    for (int i = 0; i < count; ++i) {
        GlyphCodeSlot* slot = FindCodeSlot(f, codes[i], 1);
        if (slot == nullptr) {
            entry = nullptr;
            continue;
        }
        // The next cell in rotation is taken whether or not it is free. If it is in use, its
        // former character is uncached through the back pointer, and the page it points into still
        // exists because pages are kept until the font is deleted.
        entry = &f->entries[f->nextSlot];
        if (entry->used) {
            entry->codeSlot->cached = 0;
            entry->codeSlot->entry = nullptr;
            entry->used = 0;
        }
        slot->cached = 1;
        slot->entry = entry;
        entry->used = 1;
        entry->codeSlot = slot;
        RenderOne(f, dc, &tm, codes[i], entry, levels);
        // The rotation wraps at cellCount.
        if (++f->nextSlot >= f->cellCount) f->nextSlot = 0;
    }
    TrackedFree(levels);
    OsSelectFont(dc, old);
    OsDeleteDC(dc);
    // The entry of the last character, or null when that character got no slot.
    return entry;
}
