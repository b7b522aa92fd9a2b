#include "framework/graphics/graphic_handles.h"

#include <cstring>

#include "framework/diag/fatal_exit.h"
#include "framework/diag/log.h"
#include "framework/diag/tracked_memory.h"
#include "framework/graphics/graphics_state.h"
#include "framework/graphics/vertex_batch.h"
#include "zavik/zavik.h"

struct GraphicTable {
    GraphicRecord* slots[GRAPHIC_SLOT_COUNT];
    int liveCount;
    int highWater;      // one past the highest occupied slot
    int nextCheck;
};

// Settings for graphics made from now on.
struct GraphicCreateSettings {
    int colorBits;
    int alphaChannel;
    int colorKey;
    uint32_t transparentColor;
};

static GraphicTable g_graphics;
static GraphicCreateSettings g_createSettings;
static GraphicsRestoreFunction g_restoreFunction;

enum { MAX_TEXTURE_SPLITS = 16 };

GraphicRecord* LookupGraphic(int handle) {
    if (handle < 0 || (handle & 0x78000000) != GRAPHIC_HANDLE_KIND) return nullptr;
    int slot = handle & 0xFFFF;
    if (slot >= GRAPHIC_SLOT_COUNT) return nullptr;
    GraphicRecord* record = g_graphics.slots[slot];
    if (record == nullptr || (record->checkNumber << 16) != (handle & 0x07FF0000)) return nullptr;
    return record;
}

void ClearGraphicHandleCounters(void) {
    g_graphics.liveCount = 0;
    g_graphics.highWater = 0;
}

void ResetGraphicCreateSettings(void) { g_createSettings = {0, 0, 1, 0}; }

int SetCreateGraphicColorBits(int bits) {
    g_createSettings.colorBits = bits;
    return 0;
}
int GetCreateGraphicColorBits(void) { return g_createSettings.colorBits; }
int SetCreateGraphicAlphaChannel(int flag) {
    g_createSettings.alphaChannel = flag ? 1 : 0;
    return 0;
}
int GetCreateGraphicAlphaChannel(void) { return g_createSettings.alphaChannel; }
int SetCreateGraphicColorKey(int flag) {
    g_createSettings.colorKey = flag ? 1 : 0;
    return 0;
}
int GetCreateGraphicColorKey(void) { return g_createSettings.colorKey; }

static int AllocGraphicHandle(int recordSize) {
    GraphicTable* table = &g_graphics;
    if (table->liveCount >= GRAPHIC_SLOT_COUNT) FatalExit("グラフィックの数が許容量を越えました終了します");
    int slot = table->highWater;
    if (slot >= GRAPHIC_SLOT_COUNT) {
        for (slot = 0; table->slots[slot] != nullptr; ++slot) {
        }
    }
    GraphicRecord* record = (GraphicRecord*)TrackedAllocZeroed(recordSize, __FILE__, __LINE__);
    if (record == nullptr) FatalExit("メモリの確保に失敗しました");
    record->checkNumber = table->nextCheck;
    table->nextCheck = (table->nextCheck + 1) & 2047;
    record->handle = GRAPHIC_HANDLE_KIND | record->checkNumber << 16 | slot;
    table->slots[slot] = record;
    ++table->liveCount;
    if (slot == table->highWater) ++table->highWater;
    return record->handle;
}

int SplitTextureSize(int size, int* list, int keepWhole) {
    int maxSize = g_Devices.maxTextureSize > 0 ? g_Devices.maxTextureSize : 256;
    int screenWidth;
    QueryScreenSize(&screenWidth, nullptr);
    if (size <= 8) {
        list[0] = 8;
        return 1;
    }
    int e = maxSize;
    while (e > 8 && e > size) e /= 2;
    if ((keepWhole || size < screenWidth) && 2 * e <= maxSize) {
        list[0] = e < size ? 2 * e : e;
        return 1;
    }
    int count = 0;
    for (;;) {
        list[count++] = e;
        size -= e;
        if (size <= 0 || count == MAX_TEXTURE_SPLITS) break;
        if (size > e * 3 / 4 && e < maxSize) {
            list[count - 1] = 2 * e;
            break;
        }
        while (e > size && e > 8) e /= 2;
    }
    if (count >= 2 && list[count - 1] == list[count - 2] && 2 * list[count - 1] <= maxSize) {
        list[count - 2] *= 2;
        --count;
    }
    return count;
}

static void ReleaseTile(TextureTile* tile) {
    if (tile->surface != nullptr) GpuRelease(tile->surface);
    if (tile->texture != nullptr) GpuRelease(tile->texture);
    tile->surface = nullptr;
    tile->texture = nullptr;
}

static uint32_t TextureFormatOf(const GraphicImage* image) {
    const TextureFormatTable* t = &g_TextureFormats;
    const uint32_t byId[14] = {t->texture16, t->texture32, t->alpha16,  t->alpha32,  t->alphaTest16,
                               t->alphaTest32, t->dxt[0],  t->dxt[1],   t->dxt[2],   t->dxt[3],
                               t->dxt[4],    t->target16, t->target32, t->targetAlpha32};
    return byId[image->formatId];
}

// Zeroes every level of a new managed texture.
static int ZeroTexture(GpuTexture* texture, int rows) {
    uint32_t levels = GpuTextureGetLevelCount(texture);
    for (uint32_t level = 0; level < levels; ++level, rows = rows > 1 ? rows / 2 : 1) {
        GpuLockedRect locked;
        if (GpuTextureLockRect(texture, level, &locked, nullptr, 0) != D3D_OK) return -1;
        memset(locked.pBits, 0, (size_t)locked.Pitch * rows);
        GpuTextureUnlockRect(texture, level);
    }
    return 0;
}

static int CreateGraphicTextures(GraphicImage* image) {
    uint32_t format = TextureFormatOf(image);
    for (int i = 0; i < image->tileCount; ++i) {
        TextureTile* tile = &image->tiles[i];
        if (tile->texture != nullptr) continue;
        if (format == 0) return WriteLog("指定のフォーマットで作成できるテクスチャフォーマットがありませんでした\n");
        if (GpuDeviceCreateTexture(g_Devices.device, (uint32_t)tile->textureWidth, (uint32_t)tile->textureHeight, 1, 0,
                                   format, D3DPOOL_MANAGED, &tile->texture) != D3D_OK) {
            tile->texture = nullptr;
            return WriteLog("テクスチャの作成に失敗しました\n");
        }
        if (GpuTextureGetSurfaceLevel(tile->texture, 0, &tile->surface) != D3D_OK) {
            tile->surface = nullptr;
            return WriteLog("テクスチャのサーフェスアドレスの取得に失敗しました\n");
        }
        if (ZeroTexture(tile->texture, tile->textureHeight) != 0) return -1;
    }
    return 0;
}

static void ReleaseImage(GraphicImage* image) {
    if (image == nullptr || --image->useCount > 0) return;
    for (int i = 0; i < image->tileCount; ++i) ReleaseTile(&image->tiles[i]);
    TrackedFree(image);
}

static int Overlaps(const TextureTile* tile, int x, int y, int width, int height) {
    return tile->x < x + width && x < tile->x + tile->usedWidth && tile->y < y + height && y < tile->y + tile->usedHeight;
}

static void FillPiece(DrawPiece* piece, const GraphicRecord* record, TextureTile* tile) {
    int left = record->imageX > tile->x ? record->imageX : tile->x;
    int top = record->imageY > tile->y ? record->imageY : tile->y;
    int right = record->imageX + record->width, tileRight = tile->x + tile->usedWidth;
    int bottom = record->imageY + record->height, tileBottom = tile->y + tile->usedHeight;
    if (tileRight < right) right = tileRight;
    if (tileBottom < bottom) bottom = tileBottom;
    piece->tile = tile;
    piece->destX = left - record->imageX;
    piece->destY = top - record->imageY;
    piece->sourceX = left - tile->x;
    piece->sourceY = top - tile->y;
    piece->width = right - left;
    piece->height = bottom - top;
    for (int corner = 0; corner < 4; ++corner) {
        int cx = corner & 1 ? piece->width : 0, cy = corner & 2 ? piece->height : 0;
        piece->x[corner] = (float)(piece->destX + cx);
        piece->y[corner] = (float)(piece->destY + cy);
        piece->u[corner] = (float)(piece->sourceX + cx) / (float)tile->textureWidth;
        piece->v[corner] = (float)(piece->sourceY + cy) / (float)tile->textureHeight;
        // On or above the graphic's bottom-left to top-right diagonal.
        float px = piece->x[corner], py = piece->y[corner];
        piece->cornerFlags[corner] =
            py <= (float)record->height - px * (float)record->height / (float)record->width ? 1 : 0;
    }
}

// Resizes the record to hold one piece per tile the graphic overlaps.
static GraphicRecord* BuildDrawPieces(GraphicRecord* record) {
    GraphicImage* image = record->image;
    int count = 0;
    for (int i = 0; i < image->tileCount; ++i) {
        count += Overlaps(&image->tiles[i], record->imageX, record->imageY, record->width, record->height);
    }
    if (count == 0) {
        WriteLog("テクスチャ描画情報の作成に失敗しました\n");
        return nullptr;
    }
    int size = (int)(sizeof(GraphicRecord) + sizeof(DrawPiece) * (count - 1));
    GraphicRecord* grown = (GraphicRecord*)TrackedRealloc(record, size, __FILE__, __LINE__);
    if (grown == nullptr) {
        WriteLog("画像描画情報格納用メモリの確保に失敗しました\n");
        return nullptr;
    }
    g_graphics.slots[grown->handle & 0xFFFF] = grown;
    grown->pieceCount = 0;
    for (int i = 0; i < image->tileCount; ++i) {
        TextureTile* tile = &image->tiles[i];
        if (Overlaps(tile, grown->imageX, grown->imageY, grown->width, grown->height)) {
            FillPiece(&grown->pieces[grown->pieceCount++], grown, tile);
        }
    }
    return grown;
}

static int FormatIdOf(const GraphicFormat* format) {
    int bits32 = format->colorBits == 32;
    if (format->drawable) return format->alphaChannel || format->colorKey ? 13 : 11 + bits32;
    if (format->alphaChannel) return 2 + bits32;
    if (format->colorKey) return 4 + bits32;
    return bits32;
}

static GraphicImage* CreateTiledImage(int width, int height) {
    int widths[MAX_TEXTURE_SPLITS], heights[MAX_TEXTURE_SPLITS];
    int columns = SplitTextureSize(width, widths, 0), rows = SplitTextureSize(height, heights, 0);
    int size = (int)(sizeof(GraphicImage) + sizeof(TextureTile) * (columns * rows - 1));
    GraphicImage* image = (GraphicImage*)TrackedAllocZeroed(size, __FILE__, __LINE__);
    if (image == nullptr) {
        WriteLog("グラフィックのオリジナル画像データ保存用メモリの確保に失敗しました\n");
        return nullptr;
    }
    const GraphicCreateSettings* s = &g_createSettings;
    GraphicFormat* format = &image->format;
    format->useTexture = 1;
    format->alphaChannel = s->alphaChannel;
    format->colorKey = s->alphaChannel ? 0 : s->colorKey;
    format->colorBits = s->colorBits != 0 ? s->colorBits : s->alphaChannel ? 32 : QueryColorBitDepth();
    image->useCount = 1;
    image->formatId = FormatIdOf(format);
    image->transparentColor = s->transparentColor;
    image->width = width;
    image->height = height;
    image->tileCount = columns * rows;
    int y = 0;
    for (int row = 0; row < rows; y += heights[row++]) {
        int x = 0;
        for (int column = 0; column < columns; x += widths[column++]) {
            TextureTile* tile = &image->tiles[row * columns + column];
            tile->x = x;
            tile->y = y;
            tile->textureWidth = widths[column];
            tile->textureHeight = heights[row];
            tile->usedWidth = width - x < widths[column] ? width - x : widths[column];
            tile->usedHeight = height - y < heights[row] ? height - y : heights[row];
        }
    }
    return image;
}

// Takes a record out of the table and frees it.
static void FreeGraphicSlot(GraphicRecord* record) {
    GraphicTable* table = &g_graphics;
    int slot = record->handle & 0xFFFF;
    table->slots[slot] = nullptr;
    --table->liveCount;
    if (slot == table->highWater - 1) {
        while (table->highWater > 0 && table->slots[table->highWater - 1] == nullptr) --table->highWater;
    }
    if (record->deleteNotify != nullptr) *record->deleteNotify = 1;
    TrackedFree(record);
}

int CreateBlankGraphic(int width, int height, int) {
    if (width <= 0 || height <= 0 || g_Devices.device == nullptr) return -1;
    WaitWhileInactive();
    int handle = AllocGraphicHandle((int)sizeof(GraphicRecord));
    GraphicRecord* record = LookupGraphic(handle);
    record->image = CreateTiledImage(width, height);
    record->width = width;
    record->height = height;
    GraphicRecord* built = nullptr;
    if (record->image != nullptr && CreateGraphicTextures(record->image) == 0) built = BuildDrawPieces(record);
    if (built == nullptr) {
        DeleteGraphic(handle);
        return -1;
    }
    return handle;
}

int CreateSubGraphic(int x, int y, int width, int height, int source) {
    GraphicRecord* from = LookupGraphic(source);
    if (from == nullptr || x < 0 || y < 0 || x >= from->width || y >= from->height) return -1;
    if (width > from->width - x) width = from->width - x;
    if (height > from->height - y) height = from->height - y;
    if (width <= 0 || height <= 0) return -1;
    int handle = AllocGraphicHandle((int)sizeof(GraphicRecord));
    GraphicRecord* record = LookupGraphic(handle);
    from = LookupGraphic(source);
    record->image = from->image;
    ++record->image->useCount;
    record->imageX = from->imageX + x;
    record->imageY = from->imageY + y;
    record->width = width;
    record->height = height;
    if (BuildDrawPieces(record) == nullptr) {
        DeleteGraphic(handle);
        return -1;
    }
    return handle;
}

int DeleteGraphic(int handle) {
    GraphicRecord* record = LookupGraphic(handle);
    if (record == nullptr) return -1;
    // Queued vertices may still use the textures.
    FlushVertexBatch();
    ReleaseImage(record->image);
    FreeGraphicSlot(record);
    return 0;
}

int DeleteAllGraphics(void) {
    for (int slot = 0; slot < g_graphics.highWater; ++slot) {
        if (g_graphics.slots[slot] != nullptr) DeleteGraphic(g_graphics.slots[slot]->handle);
    }
    return 0;
}

int GetGraphicSize(int handle, int* width, int* height) {
    int w, h;
    if (handle == -2 || handle == -4) {
        QueryScreenSize(&w, &h);
    } else {
        const GraphicRecord* record = LookupGraphic(handle);
        if (record == nullptr) return -1;
        w = record->width;
        h = record->height;
    }
    if (width) *width = w;
    if (height) *height = h;
    return 0;
}

int SetGraphicDeleteNotify(int handle, int* notify) {
    GraphicRecord* record = LookupGraphic(handle);
    if (record == nullptr) return -1;
    record->deleteNotify = notify;
    if (notify != nullptr) *notify = 0;
    return 0;
}

// Calls fn once for every image, however many graphics share it.
static int g_visitStamp;

template <typename Fn>
static int ForEachImage(Fn fn) {
    int stamp = ++g_visitStamp;
    int result = 0;
    for (int slot = 0; slot < g_graphics.highWater; ++slot) {
        GraphicRecord* record = g_graphics.slots[slot];
        if (record == nullptr || record->image->visitStamp == stamp) continue;
        record->image->visitStamp = stamp;
        if (fn(record->image) != 0) result = -1;
    }
    return result;
}

int ReleaseAllGraphicTextures(void) {
    return ForEachImage([](GraphicImage* image) {
        for (int i = 0; i < image->tileCount; ++i) ReleaseTile(&image->tiles[i]);
        return 0;
    });
}

int RecreateAllGraphicTextures(void) { return ForEachImage(CreateGraphicTextures); }

// Graphics made from files would be read again here; blank graphics keep
// the zeroes of their new textures and their owners refill them.
static void ReloadGraphicsFromFiles(void) { WriteLog("グラフィックを復帰します\n"); }

int SetGraphicsRestoreCallback(GraphicsRestoreFunction function) {
    g_restoreFunction = function != nullptr ? function : ReloadGraphicsFromFiles;
    return 0;
}

void RunGraphicsRestoreCallback(void) {
    if (g_restoreFunction != nullptr) g_restoreFunction();
}
