/*
 * Keeps the table of graphic handles, where each record is a rectangle (imageX, imageY, width,
 * height) onto a GraphicImage that sub-graphics share through useCount. On the Direct3D path an
 * image is cut into power-of-two texture tiles by SplitTextureSize and LayTiles, and
 * BuildDrawPieces gives each record one DrawPiece per tile it overlaps, in a trailing array that
 * can move the record in memory. On the software path the image is a memory image, and each record
 * holds a view of it. Creation runs in this order: allocate the handle, build the image and its
 * textures, then build the pieces; any failure deletes the handle again. After the device is lost,
 * textures are released and then recreated once per image, and the restore callback refills them,
 * by default from each graphic's source file.
 */
#include "framework/graphics/graphic_handles.h"

#include <cstring>

#include "framework/core/handle_table.h"
#include "framework/diag/fatal_exit.h"
#include "framework/diag/log.h"
#include "framework/diag/tracked_memory.h"
#include "framework/graphics/graphics_state.h"
#include "framework/graphics/software_screen.h"
#include "framework/graphics/vertex_batch.h"
#include "framework/image/mem_img.h"
#include "framework/imagefile/image_file.h"
#include "zavik/zavik.h"

// Settings for graphics made from now on.
struct GraphicCreateSettings {
    // 0 lets SetupFormat choose: 32 bits for an alpha channel, otherwise the screen's depth.
    int colorBits;
    int alphaChannel;
    // SetupFormat drops the colour key for graphics with an alpha channel.
    int colorKey;
    // Kept as 24-bit RGB and copied into each new image's transparentColor.
    uint32_t transparentColor;
};

static HandleSlot g_graphicSlots[GRAPHIC_SLOT_COUNT];
// Of GraphicRecord; its end index is the high-water mark.
static HandleTable g_graphics = {GRAPHIC_HANDLE_KIND, GRAPHIC_SLOT_COUNT, HANDLE_SLOT_AT_END, g_graphicSlots};
// Static, so every field is 0 until ResetGraphicCreateSettings runs, and the colour key stays off
// until then.
static GraphicCreateSettings g_createSettings;
// Null until SetGraphicsRestoreCallback is called; while it is null, RunGraphicsRestoreCallback
// does nothing.
static GraphicsRestoreFunction g_restoreFunction;

// Callers treat a null result as an invalid handle. The pointer must be looked up again after
// BuildDrawPieces, which can move the record.
GraphicRecord* LookupGraphic(int handle) { return (GraphicRecord*)LookupHandle(&g_graphics, handle); }

// Restores automatic colour depth, no alpha channel, the colour key on and transparent colour 0.
void ResetGraphicCreateSettings(void) { g_createSettings = {0, 0, 1, 0}; }

int SetCreateGraphicColorBits(int bits) {
    // Stored without a range check; 0 brings back the automatic choice.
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
int SetCreateGraphicTransparentColor(uint32_t color) {
    // The top byte is dropped, so 0xFF00FF00 is stored as 0x00FF00.
    g_createSettings.transparentColor = color & 0xFFFFFF;
    return 0;
}
uint32_t GetCreateGraphicTransparentColor(void) { return g_createSettings.transparentColor; }

// Never returns a failure: a full table or a failed allocation ends the program through FatalExit.
// The record starts zeroed apart from softwareImageId and handle.
static int AllocGraphicHandle(int recordSize) {
    int slot = ChooseHandleSlot(&g_graphics, -1);
    if (slot == HANDLE_TABLE_FULL) FatalExit("グラフィックの数が許容量を越えました終了します");
    GraphicRecord* record = (GraphicRecord*)TrackedAllocZeroed(recordSize, "", 0);
    if (record == nullptr) FatalExit("メモリの確保に失敗しました");
    record->softwareImageId = -1;
    record->handle = MakeHandle(&g_graphics, slot, -1, record);
    return record->handle;
}

// Writes power-of-two texture sides that together cover size into list and returns their count, or
// -1 past TEXTURE_SPLIT_CAPACITY. With maxSize 1024 and size 1500 not kept whole, the result is
// 1024 then 512. The first piece leaves 476, e halves to 256, and because the remaining 220 is
// more than 192 that last piece is doubled.
int SplitTextureSize(int size, int* list, int keepWhole) {
    // Without a reported maximum, 256 is assumed.
    int maxSize = g_Devices.maxTextureSize > 0 ? g_Devices.maxTextureSize : 256;
    int screenWidth;
    QueryScreenSize(&screenWidth, nullptr);
    // Any side of 8 or less takes one 8-texel texture.
    if (size <= 8) {
        list[0] = 8;
        return 1;
    }
    // e ends as the largest halving of maxSize that is not above size, and never below 8.
    int e = maxSize;
    while (e > 8 && e > size) e /= 2;
    // One texture for the whole side when it is drawable or narrower than the screen and doubling
    // e stays within the maximum. With maxSize 1024 and size 300, e is 256 and the single texture
    // is 512.
    if ((keepWhole || size < screenWidth) && 2 * e <= maxSize) {
        list[0] = e < size ? 2 * e : e;
        return 1;
    }
    int count = 0;
    for (;;) {
        if (count == TEXTURE_SPLIT_CAPACITY) return -1;
        list[count++] = e;
        size -= e;
        if (size <= 0) break;
        // A remainder above three quarters of e ends the split with a doubled last piece rather
        // than several small ones.
        if (size > e * 3 / 4 && e < maxSize) {
            list[count - 1] = 2 * e;
            break;
        }
        while (e > size && e > 8) e /= 2;
    }
    // Two equal closing pieces, such as 256 and 256, become one 512 when the device allows it.
    if (count >= 2 && list[count - 1] == list[count - 2] && 2 * list[count - 1] <= maxSize) {
        list[count - 2] *= 2;
        --count;
    }
    return count;
}

// Null pointers let CreateGraphicTextures remake this tile later and make a second call harmless.
static void ReleaseTile(TextureTile* tile) {
    if (tile->surface != nullptr) GpuRelease(tile->surface);
    if (tile->texture != nullptr) GpuRelease(tile->texture);
    tile->surface = nullptr;
    tile->texture = nullptr;
}

// The index order follows FormatIdOf: plain 16/32, alpha 16/32, colour key 16/32, DXT1 to DXT5,
// drawable 16/32 and drawable with alpha. An entry of 0 means the device has no such format.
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

// Makes the textures of every tile that has none, cleared.
static int CreateGraphicTextures(GraphicImage* image) {
    const GraphicFormat* f = &image->format;
    uint32_t format = TextureFormatOf(image);
    for (int i = 0; i < image->tileCount; ++i) {
        TextureTile* tile = &image->tiles[i];
        if (tile->texture != nullptr) continue;
        if (format == 0) return WriteLog("指定のフォーマットで作成できるテクスチャフォーマットがありませんでした\n");
        if (GpuDeviceCreateTexture(g_Devices.device, (uint32_t)tile->textureWidth, (uint32_t)tile->textureHeight,
                                   (uint32_t)f->mipLevels, f->drawable ? (uint32_t)D3DUSAGE_RENDERTARGET : 0u, format,
                                   f->defaultPool ? D3DPOOL_DEFAULT : D3DPOOL_MANAGED, &tile->texture) != D3D_OK) {
            // Left null so that a later pass tries this tile again.
            tile->texture = nullptr;
            return WriteLog("テクスチャの作成に失敗しました\n");
        }
        if (GpuTextureGetSurfaceLevel(tile->texture, 0, &tile->surface) != D3D_OK) {
            tile->surface = nullptr;
            return WriteLog("テクスチャのサーフェスアドレスの取得に失敗しました\n");
        }
        // Render targets are cleared by a device fill. Managed non-DXT textures are zeroed through
        // a lock, and default-pool or DXT textures are left as created.
        if (f->drawable) {
            if (GpuDeviceColorFill(g_Devices.device, tile->surface, nullptr, 0) != D3D_OK) return -1;
        } else if (!f->defaultPool && f->dxtKind == 0 && ZeroTexture(tile->texture, tile->textureHeight) != 0) {
            return -1;
        }
    }
    return 0;
}

// Accepts null, as when image creation failed. Only the last user frees the tiles, the memory
// image and the block.
static void ReleaseImage(GraphicImage* image) {
    if (image == nullptr || --image->useCount > 0) return;
    for (int i = 0; i < image->tileCount; ++i) ReleaseTile(&image->tiles[i]);
    if (IsMemImgValid(&image->softImage)) ReleaseMemImg(&image->softImage);
    TrackedFree(image);
}

// The record's pointer is cleared first; the shared file block is freed when its last user lets
// go.
static void ReleaseSourceFile(GraphicRecord* record) {
    GraphicSourceFile* file = record->sourceFile;
    record->sourceFile = nullptr;
    if (file != nullptr && --file->useCount == 0) TrackedFree(file);
}

// Half-open test against the tile's used area only, so a rectangle starting at tile x 0 plus
// usedWidth 256 does not overlap it.
static int Overlaps(const TextureTile* tile, int x, int y, int width, int height) {
    return tile->x < x + width && x < tile->x + tile->usedWidth && tile->y < y + height && y < tile->y + tile->usedHeight;
}

// The piece is the overlap of the record's rectangle with the tile. destX/destY are in graphic
// pixels and sourceX/sourceY in tile texels. Corner bit 0 picks the right edge and bit 1 the
// bottom, and u and v divide by the whole texture size. With imageX 300, width 200 and a tile at x
// 256 of 256 texels, destX is 0, sourceX is 44 and u runs from 44/256 to 244/256.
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
        // For a 100 x 50 graphic, corners (100, 0) and (0, 50) lie on the diagonal and get 1, and
        // (100, 50) gets 0.
        piece->cornerFlags[corner] =
            py <= (float)record->height - px * (float)record->height / (float)record->width ? 1 : 0;
    }
}

// Software path: gives the record its view of the image. Direct3D path:
// resizes the record to hold one piece per tile the graphic overlaps.
static GraphicRecord* BuildDrawPieces(GraphicRecord* record) {
    GraphicImage* image = record->image;
    if (image->format.softwareImage) {
        int made = CreateMemImgView(&record->view, &image->softImage, record->imageX, record->imageY, record->width,
                                    record->height);
        return made == 0 ? record : nullptr;
    }
    int count = 0;
    for (int i = 0; i < image->tileCount; ++i) {
        count += Overlaps(&image->tiles[i], record->imageX, record->imageY, record->width, record->height);
    }
    // A rectangle touching no used tile area cannot be drawn.
    if (count == 0) {
        WriteLog("テクスチャ描画情報の作成に失敗しました\n");
        return nullptr;
    }
    // GraphicRecord already holds one DrawPiece, so only count - 1 more are added.
    int size = (int)(sizeof(GraphicRecord) + sizeof(DrawPiece) * (count - 1));
    GraphicRecord* grown = (GraphicRecord*)TrackedRealloc(record, size, "", 0);
    if (grown == nullptr) {
        WriteLog("画像描画情報格納用メモリの確保に失敗しました\n");
        return nullptr;
    }
    ReplaceHandleRecord(&g_graphics, grown->handle, grown);
    // Refilled with the same overlap test, so pieceCount ends equal to count.
    grown->pieceCount = 0;
    for (int i = 0; i < image->tileCount; ++i) {
        TextureTile* tile = &image->tiles[i];
        if (Overlaps(tile, grown->imageX, grown->imageY, grown->width, grown->height)) {
            FillPiece(&grown->pieces[grown->pieceCount++], grown, tile);
        }
    }
    return grown;
}

// DXT comes first, then drawable, alpha channel, colour key and plain; 32-bit colour adds 1. An
// alpha channel at 32 bits gives 3, and a drawable graphic with a colour key gives 13 at either
// depth.
static int FormatIdOf(const GraphicFormat* format) {
    int bits32 = format->colorBits == 32;
    if (format->dxtKind >= 1 && format->dxtKind <= 5) return 5 + format->dxtKind;
    if (format->drawable) return format->alphaChannel || format->colorKey ? 13 : 11 + bits32;
    if (format->alphaChannel) return 2 + bits32;
    if (format->colorKey) return 4 + bits32;
    return bits32;
}

// Lays the tiles of the grid out row by row, a non-square tile cut into
// squares of its smaller side when the device takes only square textures.
// Squares wholly outside the image are left out. Counts without an image.
static int LayTiles(GraphicImage* image, int width, int height, const int* widths, int columns, const int* heights,
                    int rows, int squareOnly) {
    int count = 0;
    for (int row = 0, y = 0; row < rows; y += heights[row++]) {
        for (int column = 0, x = 0; column < columns; x += widths[column++]) {
            int tileWidth = widths[column], tileHeight = heights[row];
            int side = squareOnly ? (tileWidth < tileHeight ? tileWidth : tileHeight) : 0;
            int stepX = squareOnly ? side : tileWidth, stepY = squareOnly ? side : tileHeight;
            for (int ty = y; ty < y + tileHeight && ty < height; ty += stepY) {
                for (int tx = x; tx < x + tileWidth && tx < width; tx += stepX) {
                    if (image != nullptr) {
                        TextureTile* tile = &image->tiles[count];
                        tile->x = tx;
                        tile->y = ty;
                        tile->textureWidth = stepX;
                        tile->textureHeight = stepY;
                        // Clipped to the image, so a 300-wide image gives the tile at 256 a used
                        // width of 44.
                        tile->usedWidth = width - tx < stepX ? width - tx : stepX;
                        tile->usedHeight = height - ty < stepY ? height - ty : stepY;
                    }
                    ++count;
                }
            }
        }
    }
    return count;
}

// The caller passes a zeroed format, so anything not set here, such as drawable on the Direct3D
// path, stays 0.
static void SetupFormat(GraphicFormat* format, int alphaChannel) {
    const GraphicCreateSettings* s = &g_createSettings;
    format->alphaChannel = alphaChannel;
    if (g_Screen.direct3DInUse) {
        format->useTexture = 1;
        format->colorKey = alphaChannel ? 0 : s->colorKey;
        format->colorBits = s->colorBits != 0 ? s->colorBits : alphaChannel ? 32 : QueryColorBitDepth();
        format->mipLevels = 1;
    } else {
        format->softwareImage = 1;
        format->drawable = 1;
        format->colorBits = s->colorBits != 0 ? s->colorBits : QueryColorBitDepth();
    }
}

// The software image behind a graphic on the software path.
static int CreateSoftwareImage(GraphicImage* image) {
    // The transparent colour is split into red, green and blue and turned into a pixel value of
    // the memory image's kind. 0xFF8000 becomes 255, 128 and 0.
    int kind = image->format.colorBits == 16 ? MEMIMG_R5G6B5 : MEMIMG_X8R8G8B8;
    int alpha = image->format.alphaChannel;
    uint32_t key = image->transparentColor;
    uint32_t raw = ColorFromFormat(SoftImageColorFormat(kind, alpha, 0), (int)(key >> 16 & 0xFF),
                                   (int)(key >> 8 & 0xFF), (int)(key & 0xFF), 0);
    if (CreateMemImg(&image->softImage, image->width, image->height, -1, raw, kind, 0, alpha, 0, nullptr) != 0) {
        return WriteLog("メモリイメージの作成に失敗しました\n");
    }
    return 0;
}

static GraphicImage* CreateGraphicImage(int width, int height, int alphaChannel) {
    GraphicFormat format = {};
    SetupFormat(&format, alphaChannel);
    int widths[TEXTURE_SPLIT_CAPACITY], heights[TEXTURE_SPLIT_CAPACITY];
    int columns = 0, rows = 0, tileCount = 0;
    int squareOnly = (g_Devices.caps.TextureCaps & D3DPTEXTURECAPS_SQUAREONLY) != 0;
    if (format.useTexture) {
        columns = SplitTextureSize(width, widths, format.drawable);
        rows = SplitTextureSize(height, heights, format.drawable);
        if (columns < 0 || rows < 0) {
            WriteLog("テクスチャの最大サイズに対してグラフィックが大きすぎます\n");
            return nullptr;
        }
        tileCount = LayTiles(nullptr, width, height, widths, columns, heights, rows, squareOnly);
    }
    // GraphicImage holds one TextureTile itself; the software path has no tiles.
    size_t size = sizeof(GraphicImage) + sizeof(TextureTile) * (tileCount > 1 ? tileCount - 1 : 0);
    GraphicImage* image = (GraphicImage*)TrackedAllocZeroed((int)size, "", 0);
    if (image == nullptr) {
        WriteLog("グラフィックのオリジナル画像データ保存用メモリの確保に失敗しました\n");
        return nullptr;
    }
    image->useCount = 1;
    image->format = format;
    image->formatId = FormatIdOf(&format);
    image->transparentColor = g_createSettings.transparentColor;
    image->width = width;
    image->height = height;
    image->tileCount = tileCount;
    LayTiles(image, width, height, widths, columns, heights, rows, squareOnly);
    int made = format.useTexture ? CreateGraphicTextures(image) : CreateSoftwareImage(image);
    if (made != 0) {
        // With useCount 1, this frees any textures made before the failure.
        ReleaseImage(image);
        return nullptr;
    }
    return image;
}

// Takes a record out of the table and frees it.
static void FreeGraphicSlot(GraphicRecord* record) {
    FreeHandle(&g_graphics, record->handle);
    // Lets the holder of that int see that the graphic is gone.
    if (record->deleteNotify != nullptr) *record->deleteNotify = 1;
    TrackedFree(record);
}

static int CanCreateGraphics(void) {
    return g_Screen.started && (!g_Screen.direct3DInUse || g_Devices.device != nullptr);
}

// Graphics keep to the sizes of the pictures image files may hold.
static int GraphicSizeFits(int width, int height) {
    // The product is taken in 64 bits because, for example, 40000 x 40000 does not fit in int.
    if (width > 0 && height > 0 && width <= IMAGE_FILE_MAX_SIDE && height <= IMAGE_FILE_MAX_SIDE &&
        (int64_t)width * height <= IMAGE_FILE_MAX_PIXELS) {
        return 1;
    }
    WriteLogFormat("作成できない大きさのグラフィックです（%d x %d）", width, height);
    return 0;
}

// Any nonzero alphaChannel turns the alpha channel on. A failed image or piece build is undone by
// DeleteGraphic, which accepts a null image.
int CreateGraphicWithAlpha(int width, int height, int alphaChannel) {
    if (!CanCreateGraphics() || !GraphicSizeFits(width, height)) return -1;
    WaitWhileInactive();
    int handle = AllocGraphicHandle((int)sizeof(GraphicRecord));
    GraphicRecord* record = LookupGraphic(handle);
    record->image = CreateGraphicImage(width, height, alphaChannel);
    record->width = width;
    record->height = height;
    if (record->image == nullptr || BuildDrawPieces(record) == nullptr) {
        DeleteGraphic(handle);
        return -1;
    }
    return handle;
}

// The third argument is ignored; the alpha channel comes from the creation settings.
int CreateBlankGraphic(int width, int height, int) {
    return CreateGraphicWithAlpha(width, height, g_createSettings.alphaChannel);
}

// The graphic gets an alpha channel only when an alpha image is given. option is stored so that a
// reload reads the file the same way.
int CreateGraphicFromImage(const ImageData* color, const ImageData* alpha, int option) {
    if (color == nullptr || color->pixels == nullptr) return -1;
    int handle = CreateGraphicWithAlpha(color->width, color->height, alpha != nullptr);
    if (handle == -1) return -1;
    if (TransferImageToGraphic(color, alpha, 0, 0, color->width, color->height, 0, 0, handle) != 0) {
        DeleteGraphic(handle);
        return -1;
    }
    LookupGraphic(handle)->loadOption = option;
    return handle;
}

// x and y must lie inside the source graphic, and the size is cut at its right and bottom edges,
// so x 80 with width 50 on a 100-wide graphic gives 20. The offsets add to the source graphic's
// offsets in the shared image and in its file.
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
    record->sourceFile = from->sourceFile;
    if (record->sourceFile != nullptr) ++record->sourceFile->useCount;
    record->sourceX = from->sourceX + x;
    record->sourceY = from->sourceY + y;
    record->loadOption = from->loadOption;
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

// Teardown order: flush the batch, drop the view, the image reference and the file reference, and
// free the record itself last.
int DeleteGraphic(int handle) {
    GraphicRecord* record = LookupGraphic(handle);
    if (record == nullptr) return -1;
    // Queued vertices may still use the textures.
    FlushVertexBatch();
    ForgetSoftwareDrawImage(&record->view);
    if (IsMemImgValid(&record->view)) ReleaseMemImg(&record->view);
    ReleaseImage(record->image);
    ReleaseSourceFile(record);
    FreeGraphicSlot(record);
    return 0;
}

int DeleteAllGraphics(void) {
    for (int handle = FirstHandle(&g_graphics); handle != -1; handle = NextHandle(&g_graphics, handle)) {
        DeleteGraphic(handle);
    }
    return 0;
}

// Handles -2 and -4 report the screen size. Either output pointer may be null.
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

// The int is cleared now and set to 1 when the graphic is deleted; a later call replaces the
// pointer.
int SetGraphicDeleteNotify(int handle, int* notify) {
    GraphicRecord* record = LookupGraphic(handle);
    if (record == nullptr) return -1;
    record->deleteNotify = notify;
    if (notify != nullptr) *notify = 0;
    return 0;
}

int SetGraphicSourceFile(int handle, const char* fileName, int other) {
    GraphicRecord* record = LookupGraphic(handle);
    if (record == nullptr) return -1;
    GraphicSourceFile* file = nullptr;
    // Shares another graphic's file, or none when that graphic has no file. With other at -1 and
    // no name, the file is cleared.
    if (other != -1) {
        const GraphicRecord* from = LookupGraphic(other);
        if (from == nullptr) return -1;
        file = from->sourceFile;
        if (file != nullptr) ++file->useCount;
    } else if (fileName != nullptr) {
        size_t length = strlen(fileName);
        file = (GraphicSourceFile*)TrackedAlloc((int)(sizeof(GraphicSourceFile) + length), "", 0);
        if (file == nullptr) return WriteLog("メモリの確保に失敗しました\n");
        file->useCount = 1;
        memcpy(file->name, fileName, length + 1);
    }
    // The new reference is taken before the old one is dropped, which keeps the file alive when
    // other is this same graphic.
    ReleaseSourceFile(record);
    record->sourceFile = file;
    return 0;
}

static PixelSurface SurfaceOfImage(const ImageData* image) {
    return {&image->format, image->pixels, image->pitch, image->width, image->height};
}

// Copies DXT blocks of a source of the texture's own kind into a tile it
// covers completely: rows of 4 x 4 pixel blocks, 8 bytes each for DXT1 and
// 16 for the others.
static int CopyBlocks(const GpuLockedRect* locked, const TextureTile* tile, const ImageData* source, int x, int y,
                      int dxtKind) {
    int blockBytes = dxtKind == 1 ? 8 : 16;
    int rowBytes = (tile->usedWidth + 3) / 4 * blockBytes;
    for (int row = 0; row < (tile->usedHeight + 3) / 4; ++row) {
        const unsigned char* from =
            (const unsigned char*)source->pixels + (size_t)(y / 4 + row) * source->pitch + (size_t)x / 4 * blockBytes;
        memcpy((unsigned char*)locked->pBits + (size_t)row * locked->Pitch, from, (size_t)rowBytes);
    }
    return 0;
}

// Converts the part of the image rectangle (left, top, width, height) that
// lies on one tile; (x, y) is the rectangle's corner in the source.
static int TransferToTile(GraphicImage* image, TextureTile* tile, const ImageData* color, const ImageData* alpha,
                          int x, int y, int left, int top, int width, int height) {
    // l, t, r and b bound the rectangle's overlap with the tile's used area, in image coordinates.
    int l = left > tile->x ? left : tile->x, t = top > tile->y ? top : tile->y;
    int r = left + width < tile->x + tile->usedWidth ? left + width : tile->x + tile->usedWidth;
    int b = top + height < tile->y + tile->usedHeight ? top + height : tile->y + tile->usedHeight;
    int dxtKind = image->format.dxtKind;
    int sourceDxt = (int)color->format.blockCompression;
    int whole = l == tile->x && t == tile->y && r == tile->x + tile->usedWidth && b == tile->y + tile->usedHeight;
    // A DXT texture takes only a DXT source of the same kind that covers the whole tile, and a
    // plain texture rejects any compressed source.
    if (dxtKind != 0 && !(whole && sourceDxt == dxtKind)) {
        return WriteLog("DXTフォーマットのテクスチャに標準形式のイメージを転送することはできません\n");
    }
    if (dxtKind == 0 && sourceDxt != 0) return -1;
    GpuLockedRect locked;
    // A rebuild that ended on the software path leaves tiles without textures.
    if (tile->texture == nullptr || GpuTextureLockRect(tile->texture, 0, &locked, nullptr, 0) != D3D_OK) {
        return WriteLog("テクスチャのロックに失敗しました\n");
    }
    int result;
    if (dxtKind != 0) {
        // A rectangle that starts at image x 200 meets a tile at 256 56 pixels into the source.
        result = CopyBlocks(&locked, tile, color, x + l - left, y + t - top, dxtKind);
    } else {
        PixelSurface to = {ColorFormatForD3dFormat(TextureFormatOf(image)), locked.pBits, locked.Pitch,
                           tile->textureWidth, tile->textureHeight};
        PixelSurface from = SurfaceOfImage(color), alphaSurface = {};
        ConvertTransparency transparency = {};
        if (alpha != nullptr) {
            alphaSurface = SurfaceOfImage(alpha);
            transparency.alphaImage = &alphaSurface;
        }
        transparency.keyOn = image->format.colorKey;
        transparency.keyColor = image->transparentColor;
        // A texture format with no matching colour format fails; the texture is unlocked either
        // way.
        result = to.format == nullptr ? -1
                                      : ConvertImageRect(&to, l - tile->x, t - tile->y, &from, x + l - left,
                                                         y + t - top, r - l, b - t, &transparency);
    }
    GpuTextureUnlockRect(tile->texture, 0);
    return result < 0 ? -1 : 0;
}

int TransferImageToGraphic(const ImageData* color, const ImageData* alpha, int x, int y, int width, int height,
                           int destX, int destY, int handle) {
    GraphicRecord* record = LookupGraphic(handle);
    if (record == nullptr || color == nullptr || color->pixels == nullptr) return -1;
    if (alpha != nullptr && alpha->pixels == nullptr) return -1;
    // Queued draws go out before any texture changes.
    FlushVertexBatch();
    // Clip to the graphic, then to the source, moving both corners alike.
    auto clip = [&](int* from, int* to, int* size, int fromLimit, int toLimit) {
        int shift = 0;
        if (*to < 0) shift = -*to;
        if (*from + shift < 0) shift = -*from;
        *from += shift, *to += shift, *size -= shift;
        if (*size > toLimit - *to) *size = toLimit - *to;
        if (*size > fromLimit - *from) *size = fromLimit - *from;
    };
    clip(&x, &destX, &width, color->width, record->width);
    clip(&y, &destY, &height, color->height, record->height);
    // A rectangle clipped away entirely counts as success.
    if (width <= 0 || height <= 0) return 0;
    GraphicImage* image = record->image;
    if (image->format.softwareImage) {
        return TransferToMemImg(color, alpha, &record->view, x, y, width, height, destX, destY, 0) < 0 ? -1 : 0;
    }
    // The destination is converted to coordinates of the shared image, where the tiles lie.
    int left = record->imageX + destX, top = record->imageY + destY;
    for (int i = 0; i < image->tileCount; ++i) {
        TextureTile* tile = &image->tiles[i];
        if (!Overlaps(tile, left, top, width, height)) continue;
        if (TransferToTile(image, tile, color, alpha, x, y, left, top, width, height) != 0) return -1;
    }
    return 0;
}

// Channels are clamped to 0..255 and packed as ARGB, so (red 300, green -5, blue 128, alpha 64)
// becomes 0x40FF0080. Only drawable textures are filled, and only within each piece's rectangle;
// the software path returns 0 without filling.
int FillGraphic(int handle, int red, int green, int blue, int alpha) {
    const GraphicRecord* record = LookupGraphic(handle);
    if (record == nullptr) return -1;
    auto clamp = [](int value) { return (uint32_t)(value < 0 ? 0 : value > 255 ? 255 : value); };
    uint32_t color = clamp(alpha) << 24 | clamp(red) << 16 | clamp(green) << 8 | clamp(blue);
    if (!g_Screen.direct3DInUse) return 0;
    if (g_Devices.device == nullptr) return -1;
    if (!record->image->format.drawable) return 0;
    FlushVertexBatch();
    for (int i = 0; i < record->pieceCount; ++i) {
        const DrawPiece* piece = &record->pieces[i];
        OsRect rect = {piece->sourceX, piece->sourceY, piece->sourceX + piece->width, piece->sourceY + piece->height};
        GpuDeviceColorFill(g_Devices.device, piece->tile->surface, &rect, color);
    }
    return 0;
}

// Calls fn once for every image, however many graphics share it.
static int g_visitStamp;

// Keeps visiting after a failure and returns -1 if any fn returned nonzero.
template <typename Fn>
static int ForEachImage(Fn fn) {
    int stamp = ++g_visitStamp;
    int result = 0;
    for (int handle = FirstHandle(&g_graphics); handle != -1; handle = NextHandle(&g_graphics, handle)) {
        GraphicRecord* record = LookupGraphic(handle);
        if (record->image->visitStamp == stamp) continue;
        record->image->visitStamp = stamp;
        if (fn(record->image) != 0) result = -1;
    }
    return result;
}

// The tile layout stays, so RecreateAllGraphicTextures can rebuild the same textures, which start
// out cleared.
int ReleaseAllGraphicTextures(void) {
    return ForEachImage([](GraphicImage* image) {
        for (int i = 0; i < image->tileCount; ++i) ReleaseTile(&image->tiles[i]);
        return 0;
    });
}

int RecreateAllGraphicTextures(void) { return ForEachImage(CreateGraphicTextures); }

// Graphics with a source file get their rectangle of the file's picture
// back; a picture is read once for a run of graphics of the same file and
// option. Graphics without a file keep the zeroes of their new textures and
// their owners (the fonts) refill them.
static void ReloadGraphicsFromFiles(void) {
    WriteLog("グラフィックを復帰します\n");
    ImageData picture = {};
    const GraphicSourceFile* loaded = nullptr;
    int loadedOption = 0, haveLoaded = 0;
    for (int handle = FirstHandle(&g_graphics); handle != -1; handle = NextHandle(&g_graphics, handle)) {
        const GraphicRecord* record = LookupGraphic(handle);
        if (record->sourceFile == nullptr) continue;
        const GraphicSourceFile* file = record->sourceFile;
        // Compares by name and option, so consecutive graphics of the same picture reuse one read,
        // even through separate file blocks.
        if (loaded == nullptr || strcmp(loaded->name, file->name) != 0 || loadedOption != record->loadOption) {
            ReleaseImageData(&picture);
            loaded = file;
            loadedOption = record->loadOption;
            // After a failed read, graphics of that file are skipped until the name or option
            // changes.
            haveLoaded = ReadImageFile(file->name, &picture) == 0;
        }
        if (haveLoaded) {
            // The graphic's rectangle in the picture is copied to its top-left corner.
            TransferImageToGraphic(&picture, nullptr, record->sourceX, record->sourceY, record->width, record->height,
                                   0, 0, record->handle);
        }
    }
    ReleaseImageData(&picture);
}

int SetGraphicsRestoreCallback(GraphicsRestoreFunction function) {
    // Null brings back the reload from source files.
    g_restoreFunction = function != nullptr ? function : ReloadGraphicsFromFiles;
    return 0;
}

void RunGraphicsRestoreCallback(void) {
    if (g_restoreFunction != nullptr) g_restoreFunction();
}
