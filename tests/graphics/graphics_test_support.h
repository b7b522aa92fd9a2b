// Helpers of the graphics tests: a started framework in a fresh directory
// (windowed, on either drawing path), calls into the device counted as they
// cross into the platform layer, and reading back what the device drew.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/window/window_types.h"
#include "test_support.h"

// Calls of the device counted since the last ResetGpuCallCounts.
struct GpuCallCounts {
    int drawPrimitiveUP;
    int setRenderState;
    int setTexture;
    int present;
    // The rectangles of the last presentation (whole = a null rectangle).
    OsRect presentSource, presentDestination;
};
extern GpuCallCounts g_gpuCalls;
void ResetGpuCallCounts(void);

// Starts the library in a fresh directory and ends it afterwards: windowed
// unless asked otherwise, on a screen of the size and depth given (the
// defaults of a fresh program unless asked otherwise), so that a case never
// runs on what the case before it chose.
class StartedGraphics {
public:
    explicit StartedGraphics(int allowDirect3D = 1, int windowed = 1, int width = 640, int height = 480,
                             int colorBits = 16);
    ~StartedGraphics();
    int initResult;
    zt::ScopedTempDir dir;
};

// The log's lines, without the memory dump's closing empty line.
std::vector<std::string> GraphicsLogLines(void);
// Index of the first line equal to text at or after from; -1 if none.
int FindLine(const std::vector<std::string>& lines, const std::string& text, int from = 0);

// The whole back buffer, as 0x00RRGGBB.
std::vector<uint32_t> ReadBackBuffer(int* width, int* height);
// The pixel at (x, y) of the back buffer, as 0x00RRGGBB.
uint32_t BackBufferPixel(int x, int y);
// The number of back-buffer pixels inside (left, top, right, bottom) that
// are not color, as 0x00RRGGBB.
int CountPixelsNot(int left, int top, int right, int bottom, uint32_t color);
// Fills a graphic's first tile with one 0xAARRGGBB color.
void FillGraphicTexture(int handle, uint32_t argb);
// The same for the texels of the first tile inside (left, top, right, bottom).
void FillGraphicTextureRect(int handle, int left, int top, int right, int bottom, uint32_t argb);
// Writes every texel of the graphic's image, through all its tiles, as
// argb(x, y) in image coordinates. The graphic must be 32-bit.
void FillGraphicImage(int handle, const std::function<uint32_t(int, int)>& argb);
