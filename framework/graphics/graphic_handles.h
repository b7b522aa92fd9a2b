// Graphic handles: pictures known to the program by an int handle, held in
// power-of-two texture tiles on the Direct3D path. What exists so far is
// what the screen control and the drawing need: blank graphics, graphics
// that show a part of another, deletion, sizes, and the texture release and
// re-creation of a device rebuild.
#pragma once

#include <cstdint>

#include "platform/gpu/gpu.h"

typedef void (*GraphicsRestoreFunction)(void);

enum { GRAPHIC_SLOT_COUNT = 32768, GRAPHIC_HANDLE_KIND = 0x08000000 };

struct GraphicFormat {
    int useTexture;
    int alphaChannel;
    int drawable;
    int softwareImage;
    int colorKey;
    int colorBits;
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
    uint32_t transparentColor;
    int width, height;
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

struct GraphicRecord {
    int checkNumber;
    int handle;
    int* deleteNotify;
    GraphicImage* image;
    int imageX, imageY;
    int width, height;
    int pieceCount;
    DrawPiece pieces[1];                // pieceCount of them
};

// Null for anything that is not a live graphic handle.
GraphicRecord* LookupGraphic(int handle);

int CreateBlankGraphic(int width, int height, int flag);
int CreateSubGraphic(int x, int y, int width, int height, int source);
int DeleteGraphic(int handle);
int DeleteAllGraphics(void);
// -2 and -4 give the screen size; each pointer may be null.
int GetGraphicSize(int handle, int* width, int* height);
int SetGraphicDeleteNotify(int handle, int* notify);

void ClearGraphicHandleCounters(void);
void ResetGraphicCreateSettings(void);
int SetCreateGraphicColorBits(int bits);
int GetCreateGraphicColorBits(void);
int SetCreateGraphicAlphaChannel(int flag);
int GetCreateGraphicAlphaChannel(void);
int SetCreateGraphicColorKey(int flag);
int GetCreateGraphicColorKey(void);

// The device rebuild: textures go with the old device and come back empty
// with the new one; the restore function then refills them.
int ReleaseAllGraphicTextures(void);
int RecreateAllGraphicTextures(void);
// Null installs the default restore function.
int SetGraphicsRestoreCallback(GraphicsRestoreFunction function);
void RunGraphicsRestoreCallback(void);

// The textures a graphic of this size is cut into, one dimension at a time.
// Returns the number of entries written (at most 16).
int SplitTextureSize(int size, int* list, int keepWhole);
