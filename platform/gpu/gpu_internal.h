// Inside the graphics device: the object records, the pixel memory they
// share, and the rasterizer core. The core works on plain pixel memory
// only (no device, no window), so its tests need neither.
#pragma once

#include <cstdint>

#include "platform/gpu/gpu.h"
#include "platform/gpu/gpu_test_hooks.h"
#include "platform/gpu/monotonic_sleep.h"

// Pixel memory of one surface. pitch may be negative (a bottom-up image
// seen top-down); depth surfaces hold one float per pixel.
//
// A render target may keep whole-row fills waiting: a row whose flag in
// pendingRows is set holds pendingPixel everywhere, though its memory
// does not yet. Clearing a frame then writes nothing until drawing needs
// the row, and presentation fills the window's rows directly.
struct GpuImage {
    uint32_t format;
    int width, height;
    int pitch;
    uint8_t* pixels;
    uint8_t* pendingRows;       // one flag per row; null for images that never wait
    uint32_t pendingPixel;
};

int GpuIsColorFormat(uint32_t format);
int GpuIsDepthFormat(uint32_t format);
int GpuIsRenderTargetFormat(uint32_t format);

// Bytes per pixel of a color or depth format this device keeps; 0 for
// a format it does not know.
inline int GpuBytesPerPixel(uint32_t format) {
    switch (format) {
    case D3DFMT_A8R8G8B8:
    case D3DFMT_X8R8G8B8:
        return 4;
    case D3DFMT_R5G6B5:
    case D3DFMT_X1R5G5B5:
    case D3DFMT_A1R5G5B5:
    case D3DFMT_A4R4G4B4:
        return 2;
    default:
        // Depth is kept as one float per pixel whatever its format says.
        return GpuIsDepthFormat(format) ? 4 : 0;
    }
}

// 0xAARRGGBB to the format's pixel value and back (formats without alpha
// read as alpha 255).
inline uint32_t GpuPackColor(uint32_t format, uint32_t argb) {
    uint32_t a = argb >> 24, r = (argb >> 16) & 0xFF, g = (argb >> 8) & 0xFF, b = argb & 0xFF;
    switch (format) {
    case D3DFMT_A8R8G8B8: return argb;
    case D3DFMT_X8R8G8B8: return argb | 0xFF000000u;
    case D3DFMT_R5G6B5: return (r >> 3) << 11 | (g >> 2) << 5 | b >> 3;
    case D3DFMT_X1R5G5B5: return 0x8000u | (r >> 3) << 10 | (g >> 3) << 5 | b >> 3;
    case D3DFMT_A1R5G5B5: return (a >= 128 ? 0x8000u : 0u) | (r >> 3) << 10 | (g >> 3) << 5 | b >> 3;
    case D3DFMT_A4R4G4B4: return (a >> 4) << 12 | (r >> 4) << 8 | (g >> 4) << 4 | b >> 4;
    default: return 0;
    }
}

inline uint32_t GpuExpand5(uint32_t v) { return v << 3 | v >> 2; }
inline uint32_t GpuExpand6(uint32_t v) { return v << 2 | v >> 4; }

inline uint32_t GpuUnpackColor(uint32_t format, uint32_t p) {
    switch (format) {
    case D3DFMT_A8R8G8B8: return p;
    case D3DFMT_X8R8G8B8: return p | 0xFF000000u;
    case D3DFMT_R5G6B5:
        return 0xFF000000u | GpuExpand5(p >> 11 & 31) << 16 | GpuExpand6(p >> 5 & 63) << 8 | GpuExpand5(p & 31);
    case D3DFMT_X1R5G5B5:
    case D3DFMT_A1R5G5B5: {
        uint32_t a = format == D3DFMT_X1R5G5B5 || (p & 0x8000) ? 0xFF000000u : 0;
        return a | GpuExpand5(p >> 10 & 31) << 16 | GpuExpand5(p >> 5 & 31) << 8 | GpuExpand5(p & 31);
    }
    case D3DFMT_A4R4G4B4:
        return (p >> 12 & 15) * 17 << 24 | (p >> 8 & 15) * 17 << 16 | (p >> 4 & 15) * 17 << 8 | (p & 15) * 17;
    default: return 0;
    }
}


// Writes the waiting fills of rows [top, bottom) into memory.
void GpuResolveRows(const GpuImage* image, int top, int bottom);
inline void GpuResolveImage(const GpuImage* image) { GpuResolveRows(image, 0, image->height); }

// Whole-row fills and copies; rectangles are clipped to the images.
void GpuFillRect(GpuImage* image, const OsRect* rect, uint32_t pixel);
void GpuFillDepth(GpuImage* depth, const OsRect* rect, float z);
// Copies source rectangle onto destination rectangle, converting the
// format; D3DTEXF_LINEAR filters, anything else takes the nearest pixel.
// Both rectangles must lie inside their images.
void GpuStretchImage(const GpuImage* source, const OsRect* sourceRect, GpuImage* destination,
                     const OsRect* destinationRect, uint32_t filter);

// ---- The rasterizer core ----
struct GpuRasterTexture {
    const GpuImage* image;          // level 0
    uint32_t addressU, addressV;
    uint32_t magFilter, minFilter;
    uint32_t borderColor;
};

struct GpuRasterStage {
    uint32_t colorOp, colorArg1, colorArg2;
    uint32_t alphaOp, alphaArg1, alphaArg2;
    uint32_t texCoordIndex;         // 0 or 1
    GpuRasterTexture texture;       // image null: no texture bound
};

struct GpuRasterState {
    GpuImage* target;
    GpuImage* depth;                // null: no depth test and no depth write
    OsRect clip;                    // viewport, scissor and target, intersected
    uint32_t shadeMode, cullMode;
    uint32_t zEnable, zWriteEnable, zFunc;
    float depthBias;
    uint32_t alphaTestEnable, alphaRef, alphaFunc;
    uint32_t alphaBlendEnable, srcBlend, destBlend, blendOp;
    uint32_t textureFactor;
    uint32_t specularEnable;
    uint32_t colorWriteEnable;      // bit 0 red, 1 green, 2 blue, 3 alpha
    int stageCount;                 // stages before the first D3DTOP_DISABLE color op
    GpuRasterStage stages[GPU_STAGE_COUNT];
};

struct GpuRasterVertex {
    float x, y, z, rhw;
    uint32_t diffuse, specular;
    float u[2], v[2];
};

// Fills the pixels whose centres (integer coordinates) lie inside the
// triangle, with Direct3D's top-left rule for centres on an edge. Flat
// shading takes the colors of the first vertex.
void GpuRasterTriangle(const GpuRasterState* state, const GpuRasterVertex* v0, const GpuRasterVertex* v1,
                       const GpuRasterVertex* v2);
// A triangle with a corner millions of pixels out, cut to a box around the
// target and drawn as the triangles left (GpuRasterTriangle passes them on);
// one with a corner at infinity or NaN draws nothing.
void GpuRasterFarTriangle(const GpuRasterState* state, const GpuRasterVertex* const* v);

// Draws triangles (v[0], v[1], v[2]) and (v[3], v[4], v[5]) in one go when
// they cover an upright rectangle the way a sprite's quad is cut (left-top,
// right-top, left-bottom; right-bottom, left-bottom, right-top) and the
// quick span's vector form would read its texels straight along: whole
// rows, with no set-up per triangle or span. Returns 1 when it drew them
// (the same pixels as the two triangles), 0 when the caller must.
int GpuRasterRectangle(const GpuRasterState* state, const GpuRasterVertex* const* v);

// How a triangle's spans are filled: the general stages, or one of the
// one-pass spans that compute the same pixels (quick: one point-sampled
// stage; vector: the same in SSE2 lanes; linear: one bilinear stage; mask:
// drawing through a mask texture; rectangle: whole rows of a rectangle;
// linear vector: the bilinear stage four pixels at a time).
enum {
    GPU_SPAN_GENERAL,
    GPU_SPAN_QUICK,
    GPU_SPAN_VECTOR,
    GPU_SPAN_LINEAR,
    GPU_SPAN_LINEAR_VECTOR,
    GPU_SPAN_MASK,
    GPU_SPAN_RECTANGLE,
    GPU_SPAN_KIND_COUNT
};
// Triangles the calling thread has drawn by each kind.
uint64_t GpuSpanTriangles(int kind);
// 0 keeps the quick span from its vector form and the rectangle rows to
// their SSE2 form; 1 (the default) allows the vector span and AVX2 rows.
void GpuSetVectorSpans(int on);
// Spans of the vector form that the calling thread has drawn reading their
// texels straight along a row (sprites drawn at their size).
uint64_t GpuStraightSpans(void);
// Rows of rectangles the calling thread has drawn in the AVX2 form.
uint64_t GpuWideRows(void);
// The calling thread's counts, taken (and zeroed) on a thread that drew a
// band and added to the thread that asked for the drawing.
struct GpuSpanCounts {
    uint64_t triangles[GPU_SPAN_KIND_COUNT];
    uint64_t straight, wide;
};
void GpuTakeSpanCounts(GpuSpanCounts* counts);
void GpuAddSpanCounts(const GpuSpanCounts* counts);

// ---- Bands (gpu_bands.cpp) ----
// Draws a call's triangles by calling draw with the state, or with the
// state's clip cut into an upper and a lower band, one drawn on a worker
// thread while the calling thread draws the other: the same pixels either
// way. Small calls and small clips are not split, nor calls that sample
// their own target. A child after fork() starts a worker of its own; when
// none can start, a call is drawn on the calling thread alone. The worker's
// span counts are added to the calling thread's.
typedef void (*GpuBandDraw)(const GpuRasterState* band, void* context);
void GpuDrawInBands(const GpuRasterState* state, uint32_t triangles, GpuBandDraw draw, void* context);
// GPU_BANDS_AUTO (the default) splits the calls whose pixels are costly
// (a bilinear-filtered texture) when the calling thread may run on two
// processors or more (its affinity, not the machine's count);
// GPU_BANDS_ONE draws on the calling thread only, GPU_BANDS_TWO splits every
// call large enough. For cheap pixels the hand-over costs more processor
// time than the second thread saves in wall time (bench/sprite_frame.cpp
// measures each).
enum { GPU_BANDS_AUTO = 0, GPU_BANDS_ONE = 1, GPU_BANDS_TWO = 2 };
void GpuSetDrawBands(int bands);
// Calls the calling thread has split into bands.
uint64_t GpuSplitDraws(void);

// ---- Objects ----
enum { GPU_MAX_LEVELS = 16 };

struct GpuSurface {
    uint32_t refs;
    uint32_t bindings;              // render target and depth bindings of a device
    GpuTexture* container;          // a texture level counts on its texture
    GpuDevice* owner;               // the back buffer counts on its device
    uint32_t usage, pool;
    int lockable;
    int locked;
    GpuImage image;
    // A depth clear waits here until the depth is next used, so a clear
    // every frame costs nothing while drawing runs without a depth test.
    int clearPending;
    OsRect clearRect;
    float clearZ;
};

struct GpuTexture {
    uint32_t refs;
    uint32_t bindings;              // stages and render-target bindings of a device
    uint32_t usage, format, pool;
    uint32_t levelCount;
    GpuSurface* levels[GPU_MAX_LEVELS];
};

struct GpuSwapChain {
    GpuDevice* device;              // counts on its device
};

struct GpuDevice {
    uint32_t refs;
    GpuPresentParameters parameters;
    OsWindow* window;
    int fullScreenMode;             // the display was switched for the device
    GpuCaps caps;
    GpuSwapChain swapChain;
    GpuSurface* backBuffer;
    GpuSurface* renderTarget;
    GpuSurface* depthStencil;
    GpuViewport viewport;
    OsRect scissor;
    uint32_t renderStates[GPU_RENDER_STATE_COUNT];
    uint32_t stageStates[GPU_STAGE_COUNT][33];
    uint32_t samplerStates[GPU_STAGE_COUNT][14];
    GpuTexture* textures[GPU_STAGE_COUNT];
    uint32_t fvf;
    int inScene;
    int64_t lastBlank;              // the blank the last presentation waited for
};

// Resources (gpu_resources.cpp). A surface or texture lives while the
// program or the device (a binding) holds it.
GpuSurface* GpuNewSurface(int width, int height, uint32_t format, uint32_t usage, uint32_t pool, int lockable);
void GpuBindSurface(GpuSurface* surface);
void GpuUnbindSurface(GpuSurface* surface);
void GpuBindTexture(GpuTexture* texture);
void GpuUnbindTexture(GpuTexture* texture);
// Frees the surface record and its pixels (the back buffer, by its device).
void GpuFreeSurface(GpuSurface* surface);
// Depth surfaces: runs a pending clear.
void GpuResolveDepthClear(GpuSurface* depth);

// The device record behind CreateDevice (gpu_device.cpp).
GpuResult GpuCreateDeviceObject(const GpuCaps* caps, OsWindow* focusWindow, GpuPresentParameters* parameters,
                                GpuDevice** device);

// The test settings in force (all zero when none were given).
const GpuTestSettings* GpuCurrentTestSettings(void);

// ---- The vertical-blank clock (gpu_vblank.cpp; the clock it ticks on in
// monotonic_sleep.h) ----
// Index of the next blank that begins after now.
int64_t GpuNextBlank(const GpuVerticalBlankClock* clock, int64_t now);

// ---- The window side (gpu_sdl.cpp) ----
// Copies the source rectangle of the image onto the destination rectangle
// of the window's client area (null: the whole client area) and shows it.
// 0 on success, -1 when the window cannot be drawn on.
int GpuShowImageInWindow(OsWindow* window, const GpuImage* image, const OsRect* sourceRect,
                         const OsRect* destinationRect);
