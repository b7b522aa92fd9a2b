// Software images (MEMIMG): pixel buffers in system memory described by a
// ColorFormat. A caller owns a MemImgHeader, which points to a MemImgBase
// shared by the image and every view onto part of it; the base lives until
// its last header is released.
//
// Application thread only, no locks.
#pragma once

#include <cstdint>

#include "framework/image/color_format.h"

enum { MEMIMG_LIVE_MARK = 0x12345678 };

// Pixel kinds.
enum { MEMIMG_R5G6B5 = 0, MEMIMG_X8R8G8B8 = 1, MEMIMG_SINGLE8 = 2, MEMIMG_SINGLE16 = 3 };

struct MemImgBase {
    int users;
    int width, height;
    int pitch;
    // n when the pitch is exactly 2^n, else -1.
    int pitchShift;
    const ColorFormat* format;
    // Raw pixel value that counts as transparent.
    uint32_t transparentColor;
    int kind;
    int indexed;
    int paletteCount;
    int alpha;
    int stateFlags[2];
    // The caller's pixel memory, not freed with the base.
    int externalPixels;
    // Indexed images: one 2048-byte block; the copy is its second half.
    uint8_t* palette;
    uint8_t* paletteCopy;
    uint8_t* pixelMemory;
    uint8_t* alphaPlane;
    uint8_t* rowTable;
};

struct MemImgHeader {
    uint32_t mark;
    int width, height;
    uint8_t* pixels;
    uint8_t* alphaPixels;
    MemImgBase* base;
};

struct MemImgRect {
    int left, top, right, bottom;
};

// pitch -1 is automatic (bytes per row rounded up to 16); memory null lets
// the image allocate its pixels. -1 for a live header, a bad size, kind or
// pitch, or no memory; the header is then left as it was.
int CreateMemImg(MemImgHeader* header, int width, int height, int pitch, uint32_t transparentColor, int kind,
                 int indexed, int alpha, int extraPlanes, void* memory);
// kind -1 follows the screen depth (16-bit screen: kind 0, else kind 1).
int CreateScreenMemImg(MemImgHeader* header, int width, int height, int kind);
// A view sharing the source's pixels and pitch; -1 (nothing changed) when
// the rectangle leaves the source, is empty, or a header is not usable.
int CreateMemImgView(MemImgHeader* view, const MemImgHeader* source, int x, int y, int width, int height);
int IsMemImgValid(const MemImgHeader* header);
// -1 for a header that is not live.
int ReleaseMemImg(MemImgHeader* header);
// Writes the raw value into the rectangle clipped to the header (the whole
// header without a rectangle).
int FillMemImg(MemImgHeader* header, const MemImgRect* rect, uint32_t value);
// Converts the source rectangle into the image at (destX, destY), clipped to
// both. Negative when the conversion fails or an argument is unusable.
int TransferToMemImg(const ImageData* source, const ImageData* alphaSource, MemImgHeader* dest, int x, int y,
                     int width, int height, int destX, int destY, int useTransparent);
