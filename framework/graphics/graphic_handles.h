// Graphic handles: pictures known to the program by an int handle, held in
// power-of-two texture tiles on the Direct3D path and in a software image
// on the software path. Graphics that show part of another share its image
// until the last of them is deleted.
//
// Application thread only; the handle table has no lock.
#pragma once

#include <cstdint>

#include "framework/image/color_format.h"
#include "framework/image/mem_img.h"
#include "platform/gpu/gpu.h"
#include "zavik/zavik.h"

enum { GRAPHIC_SLOT_COUNT = 32768, GRAPHIC_HANDLE_KIND = 1 };

struct GraphicFormat {
    int useTexture;
    int alphaChannel;
    int drawable;           // may be a draw target
    int softwareImage;
    int defaultPool;
    int dxtKind;            // 0 none, 1..5 DXT1..DXT5
    int mipLevels;
    int colorKey;           // the transparent color makes pixels invisible
    int colorBits;          // 16 or 32
};

struct TextureTile {
    GpuTexture* texture;
    GpuSurface* surface;
    int x, y;                           // inside the image
    int usedWidth, usedHeight;
    int textureWidth, textureHeight;    // powers of two
};

struct GraphicImage {
    int useCount;
    int formatId;
    GraphicFormat format;
    uint32_t transparentColor;          // 0x00RRGGBB
    int width, height;
    MemImgHeader softImage;             // the pixels on the software path
    int visitStamp;                     // for walks that must see each image once
    int tileCount;
    TextureTile tiles[1];               // tileCount of them
};

// One tile's share of a graphic; corners left-top, right-top, left-bottom,
// right-bottom with positions inside the graphic and texture coordinates.
struct DrawPiece {
    int destX, destY;
    int sourceX, sourceY;
    int width, height;
    float x[4], y[4], u[4], v[4];
    int cornerFlags[4];
    TextureTile* tile;
};

// A file name shared by every graphic cut from one picture.
struct GraphicSourceFile {
    int useCount;
    char name[1];                       // zero-terminated
};

struct GraphicRecord {
    int handle;
    int* deleteNotify;
    GraphicImage* image;
    int softwareImageId;                // -1: none attached
    GraphicSourceFile* sourceFile;
    int sourceX, sourceY;               // where the pixels lie in the file's picture
    int loadOption;
    int imageX, imageY;
    int width, height;
    MemImgHeader view;                  // software path: the graphic's part of the image
    int pieceCount;
    DrawPiece pieces[1];                // pieceCount of them
};

// Null for anything that is not a live graphic handle.
GraphicRecord* LookupGraphic(int handle);

// A blank graphic with or without an alpha channel, whatever the setting.
int CreateGraphicWithAlpha(int width, int height, int alphaChannel);
// A graphic of the image's size holding its pixels; an alpha image (may be
// null) gives the graphic an alpha channel taken from its blue channel.
int CreateGraphicFromImage(const ImageData* color, const ImageData* alpha, int option);
// The file the graphic's pixels come from, or the file record of another
// graphic (other >= 0); a null name with other -1 forgets the file.
int SetGraphicSourceFile(int handle, const char* fileName, int other);
// Converts the rectangle (x, y, width, height) of the color image (with an
// optional alpha image) into the graphic at (destX, destY), clipped to both.
int TransferImageToGraphic(const ImageData* color, const ImageData* alpha, int x, int y, int width, int height,
                           int destX, int destY, int handle);

void ResetGraphicCreateSettings(void);
int GetCreateGraphicColorBits(void);
int GetCreateGraphicAlphaChannel(void);
int GetCreateGraphicColorKey(void);
uint32_t GetCreateGraphicTransparentColor(void);

// The device rebuild: textures go with the old device and come back empty
// with the new one; the restore function then refills them.
int ReleaseAllGraphicTextures(void);
int RecreateAllGraphicTextures(void);
void RunGraphicsRestoreCallback(void);

// Room for the textures of the widest graphic on a device whose textures
// reach 256 pixels (tighter devices refuse the widest graphics).
enum { TEXTURE_SPLIT_CAPACITY = 72 };
// The textures a graphic of this size is cut into, one dimension at a time;
// list holds TEXTURE_SPLIT_CAPACITY entries. Returns the number of entries
// written, or -1 when they would not fit.
int SplitTextureSize(int size, int* list, int keepWhole);
