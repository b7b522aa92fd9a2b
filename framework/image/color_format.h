// Pixel layouts: the ColorFormat record that describes every pixel the
// framework handles, its builders and shared catalogues, the conversions
// between 8-bit channels and pixel values, and the plain ImageData record.
//
// All of it runs on the application thread; the shared formats are built on
// first use without a lock and live for the whole process.
#pragma once

#include <cstdint>

#include "zavik/zavik.h"

struct ColorFormat {
    uint16_t colorBitDepth;
    // 1 means an indexed (palette) format for the encoders.
    uint16_t pixelByteSize;
    uint8_t redWidth, greenWidth, blueWidth, alphaWidth;
    uint8_t redShift, greenShift, blueShift, alphaShift;
    uint32_t redMask, greenMask, blueMask, alphaMask;
    // Bits of no channel; set in every encoded value.
    uint32_t fillerMask;
    // Indexed formats: entries of blue, green, red and a reserved byte.
    uint8_t palette[256][4];
    uint8_t fillerShift, fillerWidth;
    // 0 uncompressed, 1..5 DXT1..DXT5.
    uint32_t blockCompression;
};

// A ColorFormat paired with pixel memory. The framework's creators allocate
// the pixels with TrackedAlloc and round the pitch up to a multiple of 4.
struct ImageData {
    ColorFormat format;
    int width, height;
    int pitch;
    void* pixels;
};

int InitColorFormatFromMasks(ColorFormat* format, int depth, uint32_t redMask, uint32_t greenMask, uint32_t blueMask,
                             uint32_t alphaMask);
int InitPaletteColorFormat(ColorFormat* format);
int InitGrayPaletteColorFormat(ColorFormat* format);
int InitXrgb32ColorFormat(ColorFormat* format);
int InitArgb32ColorFormat(ColorFormat* format);
int InitRgb24ColorFormat(ColorFormat* format);
void UpdateFillerBits(ColorFormat* format);

// Shared read-only records; null for a number or kind outside the tables.
const ColorFormat* ColorFormatForD3dFormat(uint32_t d3dFormat);
// Kinds: 0 R5G6B5, 1 X8R8G8B8, 2 8-bit single channel, 3 16-bit single channel.
const ColorFormat* SoftImageColorFormat(int kind, int alpha, int indexed);

uint32_t ColorFromFormat(const ColorFormat* format, int red, int green, int blue, int alpha);
// Each out-pointer may be null.
int SplitColorByFormat(const ColorFormat* format, uint32_t value, int* red, int* green, int* blue, int* alpha);

// The screen's format: R5G6B5 on a 16-bit screen, X8R8G8B8 otherwise, taken
// from the Direct3D catalogue while the Direct3D device draws and from the
// software image formats otherwise.
const ColorFormat* ScreenColorFormatFor(int colorBits, int direct3DInUse);
// The same for the screen depth and device path in force now, as graphics
// last told them (16 bits, software path until told otherwise).
const ColorFormat* ScreenColorFormat(void);
// Graphics tells the image layer the screen depth and device path each time
// either changes; a depth of 0 reads as 16.
void SetImageScreenFormat(int colorBits, int direct3DInUse);
// The screen depth last told: 16 or 32.
int ImageScreenColorBits(void);

// Allocates zeroed pixels (pitch rounded up to 4) and copies the format;
// -1 for a bad size or no memory, the record then stays empty.
int CreateImageData(ImageData* image, const ColorFormat* format, int width, int height);
void ReleaseImageData(ImageData* image);
// Zeroes the part of the rectangle that lies inside the image.
int ClearImageRect(ImageData* image, int x, int y, int width, int height);
int SetImagePixel(ImageData* image, int x, int y, int red, int green, int blue, int alpha);
int GetImagePixel(const ImageData* image, int x, int y, int* red, int* green, int* blue, int* alpha);

// Pixels described by a ColorFormat: one side of a conversion.
struct PixelSurface {
    const ColorFormat* format;
    void* pixels;
    int pitch;
    int width, height;
};

// How transparency takes part in a conversion. Zero-filled: none.
struct ConvertTransparency {
    // Per-pixel alpha from this image's blue channel, instead of the
    // source's own alpha channel.
    const PixelSurface* alphaImage;
    // Source pixels of color keyColor (0x00RRGGBB) count as transparent.
    int keyOn;
    uint32_t keyColor;
    // A destination without alpha gets this raw value for transparent
    // (alpha 0) pixels.
    int destKeyOn;
    uint32_t destKeyValue;
};

// Converts the source rectangle (x, y, width, height) into the destination
// at (destX, destY), clipped to both images. Returns the highest palette
// index written for an indexed destination (0 for others or nothing
// written), or -1 for a bad argument.
int ConvertImageRect(const PixelSurface* dest, int destX, int destY, const PixelSurface* source, int x, int y,
                     int width, int height, const ConvertTransparency* transparency);
