/*
 * Shared helpers for the graphics tests: device call counters, a start and end of the library tied
 * to an object's lifetime, log line lookup, back buffer readback and direct texture filling. The
 * linker routes the framework's calls of four device functions through the wrappers here; each
 * bumps a counter in g_gpuCalls and forwards the call unchanged. A test resets the counters,
 * draws, flushes and compares counts. Pixel checks lock the back buffer and turn each pixel into
 * 0x00RRGGBB, while the fill helpers lock graphic textures and write pixels in the texture's own
 * layout.
 */
#include "graphics_test_support.h"

#include <unistd.h>

#include <cstring>

#include "framework/diag/log.h"
#include "framework/graphics/graphic_handles.h"
#include "framework/graphics/graphics_device.h"
#include "framework/graphics/graphics_state.h"
#include "platform/gpu/gpu.h"
#include "zavik/zavik.h"

// One set of counters for the whole process, written by the wrappers and read and reset by the
// tests.
GpuCallCounts g_gpuCalls;

// Assigning an empty brace list zeroes every counter and both recorded rectangles.
void ResetGpuCallCounts(void) { g_gpuCalls = {}; }

// The linker sends the framework's calls of these through the wrappers
// below (-Wl,--wrap), so the tests count what really reaches the device.
extern "C" {
GpuResult __real__Z24GpuDeviceDrawPrimitiveUPP9GpuDevicejjPKvj(GpuDevice*, uint32_t, uint32_t, const void*, uint32_t);
// Each wrapper counts first and then returns the real function's result untouched, so the
// framework behaves as it would unwrapped.
GpuResult __wrap__Z24GpuDeviceDrawPrimitiveUPP9GpuDevicejjPKvj(GpuDevice* device, uint32_t type, uint32_t count,
                                                               const void* data, uint32_t stride) {
    ++g_gpuCalls.drawPrimitiveUP;
    return __real__Z24GpuDeviceDrawPrimitiveUPP9GpuDevicejjPKvj(device, type, count, data, stride);
}
GpuResult __real__Z23GpuDeviceSetRenderStateP9GpuDevicejj(GpuDevice*, uint32_t, uint32_t);
GpuResult __wrap__Z23GpuDeviceSetRenderStateP9GpuDevicejj(GpuDevice* device, uint32_t state, uint32_t value) {
    ++g_gpuCalls.setRenderState;
    return __real__Z23GpuDeviceSetRenderStateP9GpuDevicejj(device, state, value);
}
GpuResult __real__Z19GpuDeviceSetTextureP9GpuDevicejP10GpuTexture(GpuDevice*, uint32_t, GpuTexture*);
GpuResult __wrap__Z19GpuDeviceSetTextureP9GpuDevicejP10GpuTexture(GpuDevice* device, uint32_t stage,
                                                                  GpuTexture* texture) {
    ++g_gpuCalls.setTexture;
    return __real__Z19GpuDeviceSetTextureP9GpuDevicejP10GpuTexture(device, stage, texture);
}
GpuResult __real__Z19GpuSwapChainPresentP12GpuSwapChainPK6OsRectS3_P8OsWindowPKvj(GpuSwapChain*, const OsRect*,
                                                                                  const OsRect*, OsWindow*,
                                                                                  const void*, uint32_t);
GpuResult __wrap__Z19GpuSwapChainPresentP12GpuSwapChainPK6OsRectS3_P8OsWindowPKvj(GpuSwapChain* chain,
                                                                                  const OsRect* source,
                                                                                  const OsRect* destination,
                                                                                  OsWindow* window, const void* dirty,
                                                                                  uint32_t flags) {
    ++g_gpuCalls.present;
    // A null rectangle, meaning the whole surface, is recorded as all zeros, and the rectangles of
    // the latest present are the ones kept.
    const OsRect whole = {0, 0, 0, 0};
    g_gpuCalls.presentSource = source != nullptr ? *source : whole;
    g_gpuCalls.presentDestination = destination != nullptr ? *destination : whole;
    return __real__Z19GpuSwapChainPresentP12GpuSwapChainPK6OsRectS3_P8OsWindowPKvj(chain, source, destination,
                                                                                  window, dirty, flags);
}
}

// The settings are applied before InitLibrary, which reads them at start; initResult keeps its
// result for the test to assert on.
StartedGraphics::StartedGraphics(int allowDirect3D, int windowed, int width, int height, int colorBits) {
    AllowDirect3D9(allowDirect3D);
    ChangeWindowMode(windowed);
    ChangeScreenMode(width, height, colorBits, 0, 0);
    initResult = InitLibrary();
}

// Ends the library whether or not the start succeeded.
StartedGraphics::~StartedGraphics() { EndLibrary(); }

std::vector<std::string> GraphicsLogLines(void) {
    std::vector<std::string> lines = zt::LogLines();
    while (!lines.empty() && lines.back().empty()) lines.pop_back();
    return lines;
}

// Exact whole-line match from index from on; -1 when nothing matches or from is already past the
// end.
int FindLine(const std::vector<std::string>& lines, const std::string& text, int from) {
    for (int i = from; i < (int)lines.size(); ++i) {
        if (lines[i] == text) return i;
    }
    return -1;
}

// Reads the back buffer under a lock; 0x00RRGGBB of each pixel.
std::vector<uint32_t> ReadBackBuffer(int* width, int* height) {
    std::vector<uint32_t> pixels;
    GpuSurfaceDesc desc = {};
    GpuSurface* surface = g_Devices.backBuffer;
    // Without a back buffer, or when it cannot be locked, the result is empty and width and height
    // keep the caller's values.
    if (surface == nullptr || GpuSurfaceGetDesc(surface, &desc) != D3D_OK) return pixels;
    GpuLockedRect locked;
    if (GpuSurfaceLockRect(surface, &locked, nullptr, D3DLOCK_READONLY) != D3D_OK) return pixels;
    *width = (int)desc.Width;
    *height = (int)desc.Height;
    pixels.resize((size_t)desc.Width * desc.Height);
    for (uint32_t y = 0; y < desc.Height; ++y) {
        const unsigned char* row = (const unsigned char*)locked.pBits + (size_t)y * locked.Pitch;
        for (uint32_t x = 0; x < desc.Width; ++x) {
            uint32_t value;
            if (desc.Format == D3DFMT_R5G6B5) {
                uint16_t p = ((const uint16_t*)row)[x];
                // Each field is scaled to 0..255; for example p = 0xF800 gives red 31 × 255 / 31 =
                // 255 and 0 for the rest, so 0xFF0000.
                value = (uint32_t)((p >> 11) * 255 / 31) << 16 | (uint32_t)(((p >> 5) & 63) * 255 / 63) << 8 |
                        (uint32_t)((p & 31) * 255 / 31);
            } else {
                // For 32-bit formats the top byte is dropped, so every value fits in 24 bits.
                value = ((const uint32_t*)row)[x] & 0xFFFFFF;
            }
            pixels[(size_t)y * desc.Width + x] = value;
        }
    }
    GpuSurfaceUnlockRect(surface);
    return pixels;
}

uint32_t BackBufferPixel(int x, int y) {
    int width = 0, height = 0;
    std::vector<uint32_t> pixels = ReadBackBuffer(&width, &height);
    // Outside the buffer the result has its top byte set, a value no real pixel can have after the
    // 24-bit mask.
    if (x < 0 || y < 0 || x >= width || y >= height) return 0xDEADBEEF;
    return pixels[(size_t)y * width + x];
}

int CountPixelsNot(int left, int top, int right, int bottom, uint32_t color) {
    int width = 0, height = 0;
    std::vector<uint32_t> pixels = ReadBackBuffer(&width, &height);
    int count = 0;
    // The right and bottom edges are cut at the buffer's size, so an empty readback counts 0.
    for (int y = top; y < bottom && y < height; ++y) {
        for (int x = left; x < right && x < width; ++x) count += pixels[(size_t)y * width + x] != color;
    }
    return count;
}

// 1 << 16 as right and bottom covers any texture, because the loops stop at the surface's own
// size.
void FillGraphicTexture(int handle, uint32_t argb) { FillGraphicTextureRect(handle, 0, 0, 1 << 16, 1 << 16, argb); }

void FillGraphicTextureRect(int handle, int left, int top, int right, int bottom, uint32_t argb) {
    GraphicRecord* record = LookupGraphic(handle);
    ASSERT_NE(record, nullptr);
    // Only the first tile is written.
    TextureTile* tile = &record->image->tiles[0];
    GpuSurfaceDesc desc;
    ASSERT_EQ(GpuSurfaceGetDesc(tile->surface, &desc), D3D_OK);
    GpuLockedRect locked;
    ASSERT_EQ(GpuTextureLockRect(tile->texture, 0, &locked, nullptr, 0), D3D_OK);
    for (uint32_t y = (uint32_t)top; y < desc.Height && y < (uint32_t)bottom; ++y) {
        unsigned char* row = (unsigned char*)locked.pBits + (size_t)y * locked.Pitch;
        for (uint32_t x = (uint32_t)left; x < desc.Width && x < (uint32_t)right; ++x) {
            // 32-bit layouts take argb as it is. R5G6B5 keeps the top 5, 6 and 5 bits of red,
            // green and blue, so 0xFFFF0000 becomes 31 << 11 = 0xF800. Any other layout is packed
            // as one alpha bit over three 5-bit fields.
            if (desc.Format == D3DFMT_A8R8G8B8 || desc.Format == D3DFMT_X8R8G8B8) {
                ((uint32_t*)row)[x] = argb;
            } else if (desc.Format == D3DFMT_R5G6B5) {
                ((uint16_t*)row)[x] = (uint16_t)(((argb >> 19) & 31) << 11 | ((argb >> 10) & 63) << 5 | ((argb >> 3) & 31));
            } else {
                // A1R5G5B5 and the other 16-bit layouts with one alpha bit on top.
                ((uint16_t*)row)[x] = (uint16_t)((argb >> 31) << 15 | ((argb >> 19) & 31) << 10 |
                                                 ((argb >> 11) & 31) << 5 | ((argb >> 3) & 31));
            }
        }
    }
    GpuTextureUnlockRect(tile->texture, 0);
}

// Every tile is filled from the callback with image coordinates (tile->x + x, tile->y + y) over
// its used area only; formats other than the two 32-bit ones fail the test.
void FillGraphicImage(int handle, const std::function<uint32_t(int, int)>& argb) {
    GraphicRecord* record = LookupGraphic(handle);
    ASSERT_NE(record, nullptr);
    GraphicImage* image = record->image;
    for (int t = 0; t < image->tileCount; ++t) {
        TextureTile* tile = &image->tiles[t];
        GpuSurfaceDesc desc;
        ASSERT_EQ(GpuSurfaceGetDesc(tile->surface, &desc), D3D_OK);
        ASSERT_TRUE(desc.Format == D3DFMT_A8R8G8B8 || desc.Format == D3DFMT_X8R8G8B8);
        GpuLockedRect locked;
        ASSERT_EQ(GpuTextureLockRect(tile->texture, 0, &locked, nullptr, 0), D3D_OK);
        for (int y = 0; y < tile->usedHeight; ++y) {
            uint32_t* row = (uint32_t*)((unsigned char*)locked.pBits + (size_t)y * locked.Pitch);
            for (int x = 0; x < tile->usedWidth; ++x) row[x] = argb(tile->x + x, tile->y + y);
        }
        GpuTextureUnlockRect(tile->texture, 0);
    }
}
