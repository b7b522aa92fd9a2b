// The rasterizer core: one pre-transformed triangle at a time into plain
// pixel memory. Coverage is exact: vertices snap to 1/256 pixel and the
// edge functions run in integers, so the top-left rule holds without
// rounding doubt. Each row's covered span is found from the three edges,
// then the span runs through the pixel stages in chunks, one stage over
// the whole chunk at a time, with every state decision taken outside the
// per-pixel loops. The common case of 2D drawing (one point-sampled,
// clamped texture stage, flat color, no depth) takes a one-pass span that
// computes the same values; on x86 it runs four pixels at a time in SSE2
// lanes when the texels are 32-bit and the blend is the usual one, additive
// or none, reading the texels straight along when a sprite is drawn at its
// size. One bilinear-filtered stage of a 32-bit texture takes the same
// one-pass span with the general stages' filter, four pixels at a time
// where the blend suits the vector span.
// Drawing through a mask texture (a factor added to the mask's alpha, the
// picture's color, the alphas multiplied, point-sampled and clamped) takes
// a one-pass span of its own.
// Two triangles that make an upright sprite drawn at its texture's size
// skip the set-up altogether: whole rows of the rectangle, eight pixels at a
// time with AVX2 (gpu_shade_rows.cpp).
#include <algorithm>
#include <cmath>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "platform/gpu/gpu_internal.h"
#include "platform/gpu/gpu_shade_lanes.h"

namespace {

using namespace gpu_shade;

enum { CHUNK = 256 };

// Off, the quick span never takes its vector form (tests compare both).
int g_vectorSpans = 1;
// Counted per thread, so that threads that draw never share a counter.
thread_local uint64_t g_spanTriangles[GPU_SPAN_KIND_COUNT];
thread_local uint64_t g_straightSpans;
thread_local uint64_t g_wideRows;

constexpr int64_t SUBPIXEL = 256;   // vertex positions snap to 1/256 pixel
// Triangles with coordinates beyond this many pixels are cut first
// (gpu_far_triangles.cpp): the edge products must stay inside 64 bits.
constexpr double COORDINATE_LIMIT = 4.0e6;

// Attribute slots of the plane equations.
enum {
    ATTR_Z, ATTR_W, ATTR_U0, ATTR_V0, ATTR_U1, ATTR_V1,
    ATTR_DR, ATTR_DG, ATTR_DB, ATTR_DA, ATTR_SR, ATTR_SG, ATTR_SB, ATTR_SA,
    ATTR_COUNT
};

struct Plane {
    double a0, dx, dy;
};

struct Edge {
    int64_t ax, ay, dx, dy;
    int64_t bias;   // 0 on a top or left edge, 1 elsewhere
};

struct Setup {
    const GpuRasterState* state;
    Edge edges[3];
    double x0, y0;
    Plane planes[ATTR_COUNT];
    int perspective;
    int gouraud;
    int needSpecular;
    int needTexCoord[2];
    uint32_t flatDiffuse, flatSpecular;
    uint32_t filters[GPU_STAGE_COUNT];
    int quick;                          // the quick span serves this triangle
    int linear;                         // and filters its 32-bit texture bilinearly
    int quickColor, quickAlpha;         // QUICK_* of stage 0
    // The vector span (x86) serves a quick span without alpha test whose
    // 32-bit texels blend as usual, additively (source alpha, one, add) or
    // not at all: stage 0 is then (texel | texelOr) times factor, channel
    // by channel, divided by 255.
    int vector;
    int vectorBlend;                    // VECTOR_*
    uint32_t texelOr, factor;
    // The mask span serves the stages of a draw through a mask texture:
    // stage 0 adds the factor's alpha to the mask's, stage 1 takes the
    // picture's color (modulated by the diffuse or not) and multiplies its
    // alpha in (or not), further stages multiply the alpha by constants.
    int mask;
    int maskModulateColor, maskPictureAlpha;
    uint32_t maskAdd;                   // the factor's alpha
    int maskScaleCount;
    uint32_t maskScales[GPU_STAGE_COUNT];
};

// What stage 0 makes of texture and diffuse on the quick span.
enum { QUICK_TEXTURE, QUICK_DIFFUSE, QUICK_MODULATE };

struct Chunk {
    int n, x, y;
    float u[2][CHUNK], v[2][CHUNK];
    float z[CHUNK];
    uint32_t diffuse[CHUNK], specular[CHUNK];
    uint32_t current[CHUNK], texture[CHUNK];
    uint32_t arg1[CHUNK], arg2[CHUNK], colorResult[CHUNK], alphaResult[CHUNK];
    uint32_t destination[CHUNK];
    uint8_t keep[CHUNK];
};

// value / 255, rounded: exact up to 255 * 255; larger sums (clamped to 255
// afterwards) come out at 255 or more.
inline uint32_t Div255(uint32_t value) {
    value += 128;
    return (value + (value >> 8)) >> 8;
}

inline uint32_t Channel(uint32_t color, int shift) { return color >> shift & 0xFF; }

int64_t FloorDiv(int64_t a, int64_t b) {   // b > 0
    int64_t q = a / b;
    return (a % b != 0 && a < 0) ? q - 1 : q;
}

int64_t CeilDiv(int64_t a, int64_t b) { return -FloorDiv(-a, b); }

Plane MakePlane(const double* x, const double* y, const double* a) {
    double area = (x[1] - x[0]) * (y[2] - y[0]) - (y[1] - y[0]) * (x[2] - x[0]);
    Plane plane;
    plane.a0 = a[0];
    plane.dx = ((a[1] - a[0]) * (y[2] - y[0]) - (a[2] - a[0]) * (y[1] - y[0])) / area;
    plane.dy = ((a[2] - a[0]) * (x[1] - x[0]) - (a[1] - a[0]) * (x[2] - x[0])) / area;
    return plane;
}

int StageUsesArgument(const GpuRasterStage& stage, uint32_t argument) {
    int alphaOn = stage.alphaOp != D3DTOP_DISABLE;
    return (stage.colorArg1 & D3DTA_SELECTMASK) == argument || (stage.colorArg2 & D3DTA_SELECTMASK) == argument ||
           (alphaOn && ((stage.alphaArg1 & D3DTA_SELECTMASK) == argument ||
                        (stage.alphaArg2 & D3DTA_SELECTMASK) == argument));
}

int StageSamples(const GpuRasterStage& stage) {
    return stage.texture.image != nullptr &&
           (StageUsesArgument(stage, D3DTA_TEXTURE) || stage.colorOp == D3DTOP_BLENDTEXTUREALPHA ||
            stage.alphaOp == D3DTOP_BLENDTEXTUREALPHA);
}

// Magnification or minification for the whole triangle, from the texel
// footprint of one pixel step.
uint32_t ChooseFilter(const Setup& setup, const GpuRasterStage& stage) {
    const GpuRasterTexture& texture = stage.texture;
    if (texture.magFilter == texture.minFilter) return texture.magFilter;
    int set = stage.texCoordIndex;
    const Plane& u = setup.planes[ATTR_U0 + 2 * set];
    const Plane& v = setup.planes[ATTR_V0 + 2 * set];
    double w = texture.image->width, h = texture.image->height;
    double alongX = std::hypot(u.dx * w, v.dx * h), alongY = std::hypot(u.dy * w, v.dy * h);
    return std::max(alongX, alongY) > 1.0 ? texture.minFilter : texture.magFilter;
}

// ---- Coverage ----

Edge MakeEdge(int64_t ax, int64_t ay, int64_t bx, int64_t by) {
    Edge edge = {ax, ay, bx - ax, by - ay, 1};
    // With the vertices in clockwise screen order (y down) a top edge runs
    // right along a horizontal line and a left edge runs upwards.
    if ((edge.dy == 0 && edge.dx > 0) || edge.dy < 0) edge.bias = 0;
    return edge;
}

// One edge walked down the rows: the bound it puts on a row's pixels is a
// floor (or ceiling) of a quotient that grows by a fixed step per row, so
// it is kept as quotient and remainder and stepped without dividing.
struct EdgeWalk {
    int kind;               // 0 horizontal, 1 bounds the first pixel, 2 bounds the last
    int64_t c, step;        // horizontal: the edge function at px = 0, and its step per row
    int64_t q, r, d;        // the bound's quotient and remainder by d
    int64_t stepQ, stepR;
    int64_t bias;
};

// Inside the edge: dx * (py - ay) - dy * (px - ax) >= bias, px = i * SUBPIXEL.
EdgeWalk StartWalk(const Edge& edge, int64_t y) {
    EdgeWalk walk = {};
    walk.bias = edge.bias;
    int64_t c = edge.dx * (y * SUBPIXEL - edge.ay) + edge.dy * edge.ax;
    int64_t step = edge.dx * SUBPIXEL;
    if (edge.dy == 0) {
        walk.c = c;
        walk.step = step;
        return walk;
    }
    // dy < 0: i >= ceil((bias - c) / -dy*S); dy > 0: i <= floor((c - bias) / dy*S).
    walk.kind = edge.dy < 0 ? 1 : 2;
    walk.d = (edge.dy < 0 ? -edge.dy : edge.dy) * SUBPIXEL;
    int64_t numerator = edge.dy < 0 ? edge.bias - c : c - edge.bias;
    int64_t numeratorStep = edge.dy < 0 ? -step : step;
    walk.q = FloorDiv(numerator, walk.d);
    walk.r = numerator - walk.q * walk.d;
    walk.stepQ = FloorDiv(numeratorStep, walk.d);
    walk.stepR = numeratorStep - walk.stepQ * walk.d;
    return walk;
}

// Narrows [*first, *last] to the row's pixels inside the edge.
inline void CutSpan(const EdgeWalk& walk, int64_t* first, int64_t* last) {
    if (walk.kind == 0) {
        if (walk.c < walk.bias) *last = *first - 1;
    } else if (walk.kind == 1) {
        *first = std::max(*first, walk.q + (walk.r != 0));
    } else {
        *last = std::min(*last, walk.q);
    }
}

inline void StepWalk(EdgeWalk* walk) {
    if (walk->kind == 0) {
        walk->c += walk->step;
        return;
    }
    walk->q += walk->stepQ;
    walk->r += walk->stepR;
    if (walk->r >= walk->d) {
        walk->r -= walk->d;
        walk->q += 1;
    }
}

// ---- Attributes ----

void Interpolate(const Setup& setup, int attribute, Chunk* chunk, float* out) {
    const Plane& plane = setup.planes[attribute];
    double start = plane.a0 + plane.dx * (chunk->x - setup.x0) + plane.dy * (chunk->y - setup.y0);
    for (int i = 0; i < chunk->n; ++i) out[i] = (float)(start + plane.dx * i);
}

void InterpolateColor(const Setup& setup, int first, Chunk* chunk, const float* w, uint32_t* out) {
    float channel[4][CHUNK];
    for (int c = 0; c < 4; ++c) Interpolate(setup, first + c, chunk, channel[c]);
    static const int shifts[4] = {16, 8, 0, 24};   // r, g, b, a
    for (int i = 0; i < chunk->n; ++i) {
        uint32_t color = 0;
        float scale = setup.perspective ? 1.0f / w[i] : 1.0f;
        for (int c = 0; c < 4; ++c) {
            float value = channel[c][i] * scale;
            if (!(value > 0.0f)) value = 0.0f;   // NaN too
            if (value > 255.0f) value = 255.0f;
            color |= (uint32_t)lrintf(value) << shifts[c];
        }
        out[i] = color;
    }
}

void ComputeAttributes(const Setup& setup, Chunk* chunk) {
    float w[CHUNK];
    if (setup.perspective) Interpolate(setup, ATTR_W, chunk, w);
    for (int set = 0; set < 2; ++set) {
        if (!setup.needTexCoord[set]) continue;
        Interpolate(setup, ATTR_U0 + 2 * set, chunk, chunk->u[set]);
        Interpolate(setup, ATTR_V0 + 2 * set, chunk, chunk->v[set]);
        if (setup.perspective) {
            for (int i = 0; i < chunk->n; ++i) {
                chunk->u[set][i] /= w[i];
                chunk->v[set][i] /= w[i];
            }
        }
    }
    if (setup.state->depth != nullptr && setup.state->zEnable) Interpolate(setup, ATTR_Z, chunk, chunk->z);
    if (setup.gouraud) {
        InterpolateColor(setup, ATTR_DR, chunk, w, chunk->diffuse);
        if (setup.needSpecular) InterpolateColor(setup, ATTR_SR, chunk, w, chunk->specular);
    } else {
        std::fill_n(chunk->diffuse, chunk->n, setup.flatDiffuse);
        if (setup.needSpecular) std::fill_n(chunk->specular, chunk->n, setup.flatSpecular);
    }
}

// ---- Texture sampling ----

// Texel index along one axis, or -1 for the border color.
inline int Address(int i, int size, uint32_t mode) {
    switch (mode) {
    case D3DTADDRESS_WRAP: {
        int r = i % size;
        return r < 0 ? r + size : r;
    }
    case D3DTADDRESS_MIRROR: {
        int period = 2 * size, r = i % period;
        if (r < 0) r += period;
        return r < size ? r : period - 1 - r;
    }
    case D3DTADDRESS_BORDER: return i >= 0 && i < size ? i : -1;
    default: return std::clamp(i, 0, size - 1);
    }
}

inline uint32_t Texel(const GpuRasterTexture& texture, int x, int y) {
    const GpuImage* image = texture.image;
    int tx = Address(x, image->width, texture.addressU), ty = Address(y, image->height, texture.addressV);
    if (tx < 0 || ty < 0) return texture.borderColor;
    const uint8_t* row = image->pixels + (intptr_t)ty * image->pitch;
    if (GpuBytesPerPixel(image->format) == 4) return GpuUnpackColor(image->format, ((const uint32_t*)row)[tx]);
    return GpuUnpackColor(image->format, ((const uint16_t*)row)[tx]);
}

// Float texel coordinate to its floor as int, without overflow for wild
// coordinates (NaN goes low). Written out: floorf is a library call here.
inline int ToIndex(float value) {
    if (!(value > -1.0e8f)) value = -1.0e8f;
    if (value > 1.0e8f) value = 1.0e8f;
    int i = (int)value;
    return i - (value < (float)i);
}

uint32_t Bilinear(uint32_t c00, uint32_t c10, uint32_t c01, uint32_t c11, uint32_t wx, uint32_t wy) {
    uint32_t result = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        uint32_t top = Channel(c00, shift) * (256 - wx) + Channel(c10, shift) * wx;
        uint32_t bottom = Channel(c01, shift) * (256 - wx) + Channel(c11, shift) * wx;
        result |= ((top * (256 - wy) + bottom * wy + 32768) >> 16) << shift;
    }
    return result;
}

// lrintf without the library call: the same conversion in the current
// rounding mode, to 64 bits, as the C library makes it on x86-64.
inline long RoundToLong(float value) {
#if defined(__SSE2__) && defined(__x86_64__)
    return _mm_cvtss_si64(_mm_set_ss(value));
#else
    return lrintf(value);
#endif
}

// Splits a linear-filter coordinate into the first texel and the weight
// (0..255, in 1/256) of the second; a weight that rounds to a whole texel
// moves to that texel, so texel centres read exactly.
inline void LinearSplit(float position, int* first, uint32_t* weight) {
    float base = floorf(position);
    int w = (int)RoundToLong((position - base) * 256.0f);
    *first = ToIndex(base);
    if (w == 256) {
        *first += 1;
        w = 0;
    }
    *weight = (uint32_t)w;
}

// Point sampling with clamping in one texture format: the common case of
// 2D drawing, with no per-texel decisions left.
template <uint32_t FORMAT, typename PIXEL>
void SamplePointClamped(const GpuRasterTexture& texture, const float* u, const float* v, Chunk* chunk) {
    const GpuImage* image = texture.image;
    float width = (float)image->width, height = (float)image->height;
    for (int i = 0; i < chunk->n; ++i) {
        int x = std::clamp(ToIndex(u[i] * width), 0, image->width - 1);
        int y = std::clamp(ToIndex(v[i] * height), 0, image->height - 1);
        PIXEL p = ((const PIXEL*)(image->pixels + (intptr_t)y * image->pitch))[x];
        chunk->texture[i] = GpuUnpackColor(FORMAT, p);
    }
}

bool SampleFast(const GpuRasterTexture& texture, const float* u, const float* v, Chunk* chunk) {
    if (texture.addressU != D3DTADDRESS_CLAMP || texture.addressV != D3DTADDRESS_CLAMP) return false;
    switch (texture.image->format) {
    case D3DFMT_A8R8G8B8: SamplePointClamped<D3DFMT_A8R8G8B8, uint32_t>(texture, u, v, chunk); return true;
    case D3DFMT_X8R8G8B8: SamplePointClamped<D3DFMT_X8R8G8B8, uint32_t>(texture, u, v, chunk); return true;
    case D3DFMT_A4R4G4B4: SamplePointClamped<D3DFMT_A4R4G4B4, uint16_t>(texture, u, v, chunk); return true;
    case D3DFMT_A1R5G5B5: SamplePointClamped<D3DFMT_A1R5G5B5, uint16_t>(texture, u, v, chunk); return true;
    case D3DFMT_R5G6B5: SamplePointClamped<D3DFMT_R5G6B5, uint16_t>(texture, u, v, chunk); return true;
    default: return false;
    }
}

void Sample(const GpuRasterStage& stage, uint32_t filter, Chunk* chunk) {
    const GpuRasterTexture& texture = stage.texture;
    const float* u = chunk->u[stage.texCoordIndex];
    const float* v = chunk->v[stage.texCoordIndex];
    float width = (float)texture.image->width, height = (float)texture.image->height;
    if (filter == D3DTEXF_POINT || filter == D3DTEXF_NONE) {
        if (SampleFast(texture, u, v, chunk)) return;
        for (int i = 0; i < chunk->n; ++i) {
            chunk->texture[i] = Texel(texture, ToIndex(u[i] * width), ToIndex(v[i] * height));
        }
        return;
    }
    for (int i = 0; i < chunk->n; ++i) {
        int x, y;
        uint32_t wx, wy;
        LinearSplit(u[i] * width - 0.5f, &x, &wx);
        LinearSplit(v[i] * height - 0.5f, &y, &wy);
        chunk->texture[i] = Bilinear(Texel(texture, x, y), Texel(texture, x + 1, y), Texel(texture, x, y + 1),
                                     Texel(texture, x + 1, y + 1), wx, wy);
    }
}

// ---- Texture stages ----

void LoadArgument(const Setup& setup, uint32_t argument, const Chunk* chunk, uint32_t* out) {
    int n = chunk->n;
    switch (argument & D3DTA_SELECTMASK) {
    case D3DTA_DIFFUSE: memcpy(out, chunk->diffuse, n * 4u); break;
    case D3DTA_CURRENT: memcpy(out, chunk->current, n * 4u); break;
    case D3DTA_TEXTURE: memcpy(out, chunk->texture, n * 4u); break;
    case D3DTA_TFACTOR: std::fill_n(out, n, setup.state->textureFactor); break;
    case D3DTA_SPECULAR: memcpy(out, chunk->specular, n * 4u); break;
    default: std::fill_n(out, n, 0u); break;
    }
    if (argument & D3DTA_COMPLEMENT) {
        for (int i = 0; i < n; ++i) out[i] = ~out[i];
    }
    if (argument & D3DTA_ALPHAREPLICATE) {
        for (int i = 0; i < n; ++i) out[i] = (out[i] >> 24) * 0x01010101u;
    }
}

// Each channel of a and b through the operation; blend weights per pixel
// come from the alpha of the named source.
template <typename F>
void PerChannel(const uint32_t* a, const uint32_t* b, uint32_t* out, int n, F f) {
    for (int i = 0; i < n; ++i) {
        uint32_t result = 0;
        for (int shift = 0; shift < 32; shift += 8) {
            result |= std::min<uint32_t>(f(Channel(a[i], shift), Channel(b[i], shift), i), 255u) << shift;
        }
        out[i] = result;
    }
}

void BlendByAlpha(const uint32_t* a, const uint32_t* b, const uint32_t* weights, uint32_t constant, uint32_t* out,
                  int n) {
    PerChannel(a, b, out, n, [&](uint32_t x, uint32_t y, int i) {
        uint32_t f = (weights != nullptr ? weights[i] : constant) >> 24;
        return Div255(x * f + y * (255 - f));
    });
}

void RunOperation(const Setup& setup, uint32_t op, Chunk* chunk, uint32_t* out) {
    const uint32_t* a = chunk->arg1;
    const uint32_t* b = chunk->arg2;
    int n = chunk->n;
    switch (op) {
    case D3DTOP_SELECTARG1: memcpy(out, a, n * 4u); break;
    case D3DTOP_SELECTARG2: memcpy(out, b, n * 4u); break;
    case D3DTOP_MODULATE: PerChannel(a, b, out, n, [](uint32_t x, uint32_t y, int) { return Div255(x * y); }); break;
    case D3DTOP_MODULATE2X:
        PerChannel(a, b, out, n, [](uint32_t x, uint32_t y, int) { return 2 * Div255(x * y); });
        break;
    case D3DTOP_MODULATE4X:
        PerChannel(a, b, out, n, [](uint32_t x, uint32_t y, int) { return 4 * Div255(x * y); });
        break;
    case D3DTOP_ADD: PerChannel(a, b, out, n, [](uint32_t x, uint32_t y, int) { return x + y; }); break;
    case D3DTOP_ADDSIGNED:
        PerChannel(a, b, out, n, [](uint32_t x, uint32_t y, int) { return x + y > 128 ? x + y - 128 : 0u; });
        break;
    case D3DTOP_SUBTRACT:
        PerChannel(a, b, out, n, [](uint32_t x, uint32_t y, int) { return x > y ? x - y : 0u; });
        break;
    case D3DTOP_BLENDDIFFUSEALPHA: BlendByAlpha(a, b, chunk->diffuse, 0, out, n); break;
    case D3DTOP_BLENDTEXTUREALPHA: BlendByAlpha(a, b, chunk->texture, 0, out, n); break;
    case D3DTOP_BLENDFACTORALPHA: BlendByAlpha(a, b, nullptr, setup.state->textureFactor, out, n); break;
    case D3DTOP_BLENDCURRENTALPHA: BlendByAlpha(a, b, chunk->current, 0, out, n); break;
    default: memcpy(out, chunk->current, n * 4u); break;   // an operation this device does not have
    }
}

void RunStage(const Setup& setup, int index, Chunk* chunk) {
    const GpuRasterStage& stage = setup.state->stages[index];
    if (StageSamples(stage)) {
        Sample(stage, setup.filters[index], chunk);
    } else {
        std::fill_n(chunk->texture, chunk->n, 0xFFFFFFFFu);
    }
    LoadArgument(setup, stage.colorArg1, chunk, chunk->arg1);
    LoadArgument(setup, stage.colorArg2, chunk, chunk->arg2);
    RunOperation(setup, stage.colorOp, chunk, chunk->colorResult);
    const uint32_t* alpha = chunk->current;   // a disabled alpha operation passes the current alpha on
    if (stage.alphaOp != D3DTOP_DISABLE) {
        if (stage.alphaOp != stage.colorOp || stage.alphaArg1 != stage.colorArg1 || stage.alphaArg2 != stage.colorArg2) {
            LoadArgument(setup, stage.alphaArg1, chunk, chunk->arg1);
            LoadArgument(setup, stage.alphaArg2, chunk, chunk->arg2);
            RunOperation(setup, stage.alphaOp, chunk, chunk->alphaResult);
            alpha = chunk->alphaResult;
        } else {
            alpha = chunk->colorResult;
        }
    }
    for (int i = 0; i < chunk->n; ++i) {
        chunk->current[i] = (chunk->colorResult[i] & 0x00FFFFFFu) | (alpha[i] & 0xFF000000u);
    }
}

// ---- Tests, blending and the write ----

inline bool Compare(uint32_t function, float value, float reference) {
    switch (function) {
    case D3DCMP_NEVER: return false;
    case D3DCMP_LESS: return value < reference;
    case D3DCMP_EQUAL: return value == reference;
    case D3DCMP_LESSEQUAL: return value <= reference;
    case D3DCMP_GREATER: return value > reference;
    case D3DCMP_NOTEQUAL: return value != reference;
    case D3DCMP_GREATEREQUAL: return value >= reference;
    default: return true;
    }
}

void AlphaTest(const GpuRasterState* state, Chunk* chunk) {
    float reference = (float)(state->alphaRef & 0xFF);
    for (int i = 0; i < chunk->n; ++i) {
        if (!Compare(state->alphaFunc, (float)(chunk->current[i] >> 24), reference)) chunk->keep[i] = 0;
    }
}

void DepthTest(const GpuRasterState* state, Chunk* chunk) {
    float* row = (float*)(state->depth->pixels + (intptr_t)chunk->y * state->depth->pitch) + chunk->x;
    for (int i = 0; i < chunk->n; ++i) {
        float z = chunk->z[i] + state->depthBias;
        if (!chunk->keep[i]) continue;
        if (!Compare(state->zFunc, z, row[i])) {
            chunk->keep[i] = 0;
        } else if (state->zWriteEnable) {
            row[i] = z;
        }
    }
}

inline uint32_t Factor(uint32_t blend, uint32_t source, uint32_t destination, int shift) {
    uint32_t sa = source >> 24, da = destination >> 24;
    switch (blend) {
    case D3DBLEND_ZERO: return 0;
    case D3DBLEND_ONE: return 255;
    case D3DBLEND_SRCCOLOR: return Channel(source, shift);
    case D3DBLEND_INVSRCCOLOR: return 255 - Channel(source, shift);
    case D3DBLEND_SRCALPHA: return sa;
    case D3DBLEND_INVSRCALPHA: return 255 - sa;
    case D3DBLEND_DESTALPHA: return da;
    case D3DBLEND_INVDESTALPHA: return 255 - da;
    case D3DBLEND_DESTCOLOR: return Channel(destination, shift);
    case D3DBLEND_INVDESTCOLOR: return 255 - Channel(destination, shift);
    case D3DBLEND_SRCALPHASAT: return shift == 24 ? 255 : std::min(sa, 255 - da);
    default: return 0;
    }
}

// The usual alpha blend (source alpha, inverse source alpha, add).
int UsualBlend(const GpuRasterState* state) {
    return state->alphaBlendEnable && state->srcBlend == D3DBLEND_SRCALPHA &&
           state->destBlend == D3DBLEND_INVSRCALPHA && state->blendOp == D3DBLENDOP_ADD;
}

uint32_t BlendAlpha(uint32_t source, uint32_t destination) {
    uint32_t a = source >> 24, result = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        result |= Div255(Channel(source, shift) * a + Channel(destination, shift) * (255 - a)) << shift;
    }
    return result;
}

uint32_t Blend(const GpuRasterState* state, uint32_t source, uint32_t destination) {
    uint32_t result = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        uint32_t s = Channel(source, shift), d = Channel(destination, shift);
        uint32_t fs = s * Factor(state->srcBlend, source, destination, shift);
        uint32_t fd = d * Factor(state->destBlend, source, destination, shift);
        uint32_t value;
        switch (state->blendOp) {
        case D3DBLENDOP_SUBTRACT: value = fs > fd ? Div255(fs - fd) : 0; break;
        case D3DBLENDOP_REVSUBTRACT: value = fd > fs ? Div255(fd - fs) : 0; break;
        case D3DBLENDOP_MIN: value = std::min(s, d); break;
        case D3DBLENDOP_MAX: value = std::max(s, d); break;
        default: value = std::min(Div255(fs + fd), 255u); break;
        }
        result |= value << shift;
    }
    return result;
}

uint32_t WriteMask(uint32_t colorWriteEnable) {
    return (colorWriteEnable & 1 ? 0x00FF0000u : 0) | (colorWriteEnable & 2 ? 0x0000FF00u : 0) |
           (colorWriteEnable & 4 ? 0x000000FFu : 0) | (colorWriteEnable & 8 ? 0xFF000000u : 0);
}

void WriteChunk(const GpuRasterState* state, Chunk* chunk) {
    GpuImage* target = state->target;
    int bytes = GpuBytesPerPixel(target->format);
    uint8_t* row = target->pixels + (intptr_t)chunk->y * target->pitch + chunk->x * bytes;
    uint32_t mask = WriteMask(state->colorWriteEnable);
    int readBack = state->alphaBlendEnable || mask != 0xFFFFFFFFu;
    if (readBack) {
        for (int i = 0; i < chunk->n; ++i) {
            uint32_t p = bytes == 4 ? ((uint32_t*)row)[i] : ((uint16_t*)row)[i];
            chunk->destination[i] = GpuUnpackColor(target->format, p);
        }
        int usual = UsualBlend(state);
        for (int i = 0; i < chunk->n; ++i) {
            uint32_t color = chunk->current[i];
            if (usual) {
                color = BlendAlpha(color, chunk->destination[i]);
            } else if (state->alphaBlendEnable) {
                color = Blend(state, color, chunk->destination[i]);
            }
            chunk->current[i] = (color & mask) | (chunk->destination[i] & ~mask);
        }
    }
    if (bytes == 4) {
        uint32_t* out = (uint32_t*)row;
        uint32_t fill = target->format == D3DFMT_X8R8G8B8 ? 0xFF000000u : 0;
        for (int i = 0; i < chunk->n; ++i) {
            if (chunk->keep[i]) out[i] = chunk->current[i] | fill;
        }
    } else {
        uint16_t* out = (uint16_t*)row;
        for (int i = 0; i < chunk->n; ++i) {
            if (chunk->keep[i]) out[i] = (uint16_t)GpuPackColor(target->format, chunk->current[i]);
        }
    }
}

void ShadeChunk(const Setup& setup, Chunk* chunk) {
    const GpuRasterState* state = setup.state;
    ComputeAttributes(setup, chunk);
    memcpy(chunk->current, chunk->diffuse, chunk->n * 4u);
    for (int s = 0; s < state->stageCount; ++s) RunStage(setup, s, chunk);
    if (state->specularEnable) {
        // The specular color adds to red, green and blue; alpha stays.
        for (int i = 0; i < chunk->n; ++i) {
            uint32_t color = chunk->current[i] & 0xFF000000u;
            for (int shift = 0; shift < 24; shift += 8) {
                color |= std::min(Channel(chunk->current[i], shift) + Channel(chunk->specular[i], shift), 255u) << shift;
            }
            chunk->current[i] = color;
        }
    }
    std::fill_n(chunk->keep, chunk->n, (uint8_t)1);
    if (state->alphaTestEnable) AlphaTest(state, chunk);
    if (state->depth != nullptr && state->zEnable) DepthTest(state, chunk);
    WriteChunk(state, chunk);
}

// QUICK_* for a stage operation over the texture and the flat diffuse
// (CURRENT is the diffuse at stage 0), or -1.
int QuickOperation(uint32_t op, uint32_t arg1, uint32_t arg2) {
    auto source = [](uint32_t arg) {
        return arg == D3DTA_TEXTURE ? QUICK_TEXTURE : arg == D3DTA_DIFFUSE || arg == D3DTA_CURRENT ? QUICK_DIFFUSE : -1;
    };
    int a = source(arg1), b = source(arg2);
    switch (op) {
    case D3DTOP_SELECTARG1: return a;
    case D3DTOP_SELECTARG2: return b;
    case D3DTOP_MODULATE: return a >= 0 && b >= 0 && a != b ? QUICK_MODULATE : -1;
    default: return -1;
    }
}

// Stage 0 of the quick span as one product per channel: a channel taken
// from the texture alone multiplies by 255, one taken from the diffuse
// alone reads 255 from the texel; x * 255 / 255 rounds back to x.
void ChooseVector(const GpuRasterState* state, Setup* setup) {
    setup->vector = 0;
#if defined(__SSE2__)
    const GpuImage* image = state->stages[0].texture.image;
    int sampled = setup->quickColor != QUICK_DIFFUSE || setup->quickAlpha != QUICK_DIFFUSE;
    int usual = UsualBlend(state);
    int additive = state->alphaBlendEnable && state->srcBlend == D3DBLEND_SRCALPHA &&
                   state->destBlend == D3DBLEND_ONE && state->blendOp == D3DBLENDOP_ADD;
    if (state->alphaTestEnable || (state->alphaBlendEnable && !usual && !additive)) return;
    if (sampled && image->format != D3DFMT_A8R8G8B8 && image->format != D3DFMT_X8R8G8B8) return;
    uint32_t texelOr = sampled && image->format == D3DFMT_X8R8G8B8 ? 0xFF000000u : 0;
    uint32_t factor = setup->flatDiffuse;
    if (setup->quickColor == QUICK_TEXTURE) factor |= 0x00FFFFFFu;
    if (setup->quickColor == QUICK_DIFFUSE) texelOr |= 0x00FFFFFFu;
    if (setup->quickAlpha == QUICK_TEXTURE) factor |= 0xFF000000u;
    if (setup->quickAlpha == QUICK_DIFFUSE) texelOr |= 0xFF000000u;
    setup->texelOr = texelOr;
    setup->factor = factor;
    setup->vectorBlend = !state->alphaBlendEnable ? VECTOR_OPAQUE : usual ? VECTOR_USUAL : VECTOR_ADD;
    setup->vector = 1;
#else
    (void)state;
#endif
}

// Stage arguments as the mask span reads them: both orders of a pair.
inline bool ArgumentsAre(uint32_t arg1, uint32_t arg2, uint32_t a, uint32_t b) {
    return (arg1 == a && arg2 == b) || (arg1 == b && arg2 == a);
}

// A point-sampled, clamped texture of a format the span can read.
bool PlainlySampled(const Setup& setup, int index) {
    const GpuRasterTexture& texture = setup.state->stages[index].texture;
    return texture.image != nullptr && setup.filters[index] == D3DTEXF_POINT &&
           texture.addressU == D3DTADDRESS_CLAMP && texture.addressV == D3DTADDRESS_CLAMP &&
           GpuBytesPerPixel(texture.image->format) != 0;
}

// A stage after the picture's that keeps the color and multiplies the
// alpha by a flat value: its 0..255 factor, or -1.
int ConstantAlphaScale(const Setup& setup, const GpuRasterStage& stage) {
    uint32_t other = stage.alphaArg1 == D3DTA_CURRENT ? stage.alphaArg2 : stage.alphaArg1;
    bool keepsColor = (stage.colorOp == D3DTOP_SELECTARG1 && stage.colorArg1 == D3DTA_CURRENT) ||
                      (stage.colorOp == D3DTOP_SELECTARG2 && stage.colorArg2 == D3DTA_CURRENT);
    if (!keepsColor || stage.alphaOp != D3DTOP_MODULATE || (stage.alphaArg1 != D3DTA_CURRENT &&
                                                             stage.alphaArg2 != D3DTA_CURRENT)) {
        return -1;
    }
    if (other == D3DTA_DIFFUSE) return (int)(setup.flatDiffuse >> 24);
    if (other == D3DTA_SPECULAR) return (int)(setup.flatSpecular >> 24);
    if (other == D3DTA_TFACTOR) return (int)(setup.state->textureFactor >> 24);
    return -1;
}

// The mask span's conditions: flat, affine 2D drawing into a 32-bit target
// without depth, two or more stages of the shape described at the Setup.
void ChooseMask(const GpuRasterState* state, Setup* setup) {
    setup->mask = 0;
    if (state->stageCount < 2 || setup->gouraud || setup->perspective || state->specularEnable ||
        (state->depth != nullptr && state->zEnable) || state->colorWriteEnable != 0xF ||
        GpuBytesPerPixel(state->target->format) != 4) {
        return;
    }
    const GpuRasterStage& first = state->stages[0];
    const GpuRasterStage& second = state->stages[1];
    bool diffuseColor = (first.colorOp == D3DTOP_SELECTARG2 && first.colorArg2 == D3DTA_DIFFUSE) ||
                        (first.colorOp == D3DTOP_SELECTARG1 && first.colorArg1 == D3DTA_DIFFUSE);
    if (!diffuseColor || first.alphaOp != D3DTOP_ADD ||
        !ArgumentsAre(first.alphaArg1, first.alphaArg2, D3DTA_TEXTURE, D3DTA_TFACTOR) || !PlainlySampled(*setup, 0) ||
        !PlainlySampled(*setup, 1)) {
        return;
    }
    // The current color is the diffuse here, so either may tint.
    if (second.colorOp == D3DTOP_SELECTARG1 && second.colorArg1 == D3DTA_TEXTURE) {
        setup->maskModulateColor = 0;
    } else if (second.colorOp == D3DTOP_MODULATE &&
               (ArgumentsAre(second.colorArg1, second.colorArg2, D3DTA_TEXTURE, D3DTA_DIFFUSE) ||
                ArgumentsAre(second.colorArg1, second.colorArg2, D3DTA_TEXTURE, D3DTA_CURRENT))) {
        setup->maskModulateColor = 1;
    } else {
        return;
    }
    if (second.alphaOp == D3DTOP_MODULATE && ArgumentsAre(second.alphaArg1, second.alphaArg2, D3DTA_TEXTURE,
                                                             D3DTA_CURRENT)) {
        setup->maskPictureAlpha = 1;
    } else if ((second.alphaOp == D3DTOP_SELECTARG1 && second.alphaArg1 == D3DTA_CURRENT) ||
               (second.alphaOp == D3DTOP_SELECTARG2 && second.alphaArg2 == D3DTA_CURRENT) ||
               second.alphaOp == D3DTOP_DISABLE) {
        setup->maskPictureAlpha = 0;
    } else {
        return;
    }
    setup->maskScaleCount = 0;
    for (int s = 2; s < state->stageCount; ++s) {
        int scale = ConstantAlphaScale(*setup, state->stages[s]);
        if (scale < 0) return;
        setup->maskScales[setup->maskScaleCount++] = (uint32_t)scale;
    }
    setup->maskAdd = state->textureFactor >> 24;
    setup->mask = 1;
}

// The quick span: 2D drawing's one textured stage, point-sampled and
// clamped, flat and affine, into a 32-bit target without depth. It
// computes exactly what the chunk stages compute, pixel by pixel in one
// pass.
void ChooseQuick(const GpuRasterState* state, Setup* setup) {
    setup->quick = setup->linear = setup->vector = 0;
    ChooseMask(state, setup);
    if (state->stageCount != 1 || setup->gouraud || setup->perspective || setup->needSpecular ||
        (state->depth != nullptr && state->zEnable) || state->colorWriteEnable != 0xF ||
        GpuBytesPerPixel(state->target->format) != 4) {
        return;
    }
    const GpuRasterStage& stage = state->stages[0];
    setup->quickColor = QuickOperation(stage.colorOp, stage.colorArg1, stage.colorArg2);
    setup->quickAlpha = QuickOperation(stage.alphaOp, stage.alphaArg1, stage.alphaArg2);
    if (setup->quickColor < 0 || setup->quickAlpha < 0) return;
    const GpuRasterTexture& texture = stage.texture;
    int sampled = setup->quickColor != QUICK_DIFFUSE || setup->quickAlpha != QUICK_DIFFUSE;
    if (sampled && (texture.image == nullptr || texture.addressU != D3DTADDRESS_CLAMP ||
                    texture.addressV != D3DTADDRESS_CLAMP || GpuBytesPerPixel(texture.image->format) == 0)) {
        return;
    }
    setup->linear = sampled && setup->filters[0] == D3DTEXF_LINEAR;
    if (sampled && setup->filters[0] != D3DTEXF_POINT &&
        !(setup->linear && GpuBytesPerPixel(texture.image->format) == 4)) {
        return;
    }
    setup->quick = 1;
    if (g_vectorSpans) ChooseVector(state, setup);
}

// Alpha blending of two pixels with red and blue (and green and alpha)
// side by side in one word: each 16-bit lane holds at most 255 * 255, and
// the lane-wise rounding division gives what Div255 gives per channel.
inline uint32_t BlendAlphaPacked(uint32_t source, uint32_t destination) {
    uint32_t a = source >> 24, b = 255 - a;
    uint32_t rb = (source & 0x00FF00FFu) * a + (destination & 0x00FF00FFu) * b + 0x00800080u;
    uint32_t ga = (source >> 8 & 0x00FF00FFu) * a + (destination >> 8 & 0x00FF00FFu) * b + 0x00800080u;
    rb = ((rb + (rb >> 8 & 0x00FF00FFu)) >> 8) & 0x00FF00FFu;
    ga = ((ga + (ga >> 8 & 0x00FF00FFu)) >> 8) & 0x00FF00FFu;
    return rb | ga << 8;
}

inline uint32_t ModulateColor(uint32_t texel, uint32_t diffuse) {
    return Div255((texel >> 16 & 0xFF) * (diffuse >> 16 & 0xFF)) << 16 |
           Div255((texel >> 8 & 0xFF) * (diffuse >> 8 & 0xFF)) << 8 | Div255((texel & 0xFF) * (diffuse & 0xFF));
}

#if defined(__SSE2__)
// Bilinear's sums in SSE2 lanes: the first in 16 bits (at most 255 * 256),
// the second in 32.
inline uint32_t BilinearLanes(uint32_t c00, uint32_t c10, uint32_t c01, uint32_t c11, uint32_t wx, uint32_t wy) {
    __m128i zero = _mm_setzero_si128();
    __m128i top = _mm_unpacklo_epi8(_mm_unpacklo_epi32(_mm_cvtsi32_si128((int)c00), _mm_cvtsi32_si128((int)c10)), zero);
    __m128i bottom =
        _mm_unpacklo_epi8(_mm_unpacklo_epi32(_mm_cvtsi32_si128((int)c01), _mm_cvtsi32_si128((int)c11)), zero);
    __m128i across = _mm_unpacklo_epi64(_mm_set1_epi16((short)(256 - wx)), _mm_set1_epi16((short)wx));
    top = _mm_mullo_epi16(top, across);
    bottom = _mm_mullo_epi16(bottom, across);
    __m128i rows = _mm_add_epi16(_mm_unpacklo_epi64(top, bottom), _mm_unpackhi_epi64(top, bottom));
    __m128i down = _mm_unpacklo_epi64(_mm_set1_epi16((short)(256 - wy)), _mm_set1_epi16((short)wy));
    __m128i low = _mm_mullo_epi16(rows, down), high = _mm_mulhi_epu16(rows, down);
    __m128i sum = _mm_add_epi32(_mm_unpacklo_epi16(low, high), _mm_unpackhi_epi16(low, high));
    sum = _mm_srli_epi32(_mm_add_epi32(sum, _mm_set1_epi32(32768)), 16);
    sum = _mm_packs_epi32(sum, sum);
    return (uint32_t)_mm_cvtsi128_si32(_mm_packus_epi16(sum, sum));
}
#endif

// The general stages' bilinear sample of a clamped 32-bit texture at
// texel position (x, y), centres at halves. texelOr reads X8R8G8B8 texels
// as opaque (0xFF000000 there, else 0).
uint32_t LinearTexel(const GpuImage* image, uint32_t texelOr, float x, float y) {
    int x0, y0;
    uint32_t wx, wy;
    LinearSplit(x, &x0, &wx);
    LinearSplit(y, &y0, &wy);
    int x1 = std::clamp(x0 + 1, 0, image->width - 1), y1 = std::clamp(y0 + 1, 0, image->height - 1);
    x0 = std::clamp(x0, 0, image->width - 1);
    y0 = std::clamp(y0, 0, image->height - 1);
    const uint32_t* top = (const uint32_t*)(image->pixels + (intptr_t)y0 * image->pitch);
    const uint32_t* bottom = (const uint32_t*)(image->pixels + (intptr_t)y1 * image->pitch);
#if defined(__SSE2__)
    return BilinearLanes(top[x0] | texelOr, top[x1] | texelOr, bottom[x0] | texelOr, bottom[x1] | texelOr, wx, wy);
#else
    return Bilinear(top[x0] | texelOr, top[x1] | texelOr, bottom[x0] | texelOr, bottom[x1] | texelOr, wx, wy);
#endif
}

template <typename PIXEL, int COLOR, int ALPHA, bool LINEAR>
void QuickSpan(const Setup& setup, int y, int first, int count) {
    const GpuRasterState* state = setup.state;
    const GpuRasterStage& stage = state->stages[0];
    // A stage that reads only the diffuse samples nothing.
    const GpuImage* image = COLOR == QUICK_DIFFUSE && ALPHA == QUICK_DIFFUSE ? nullptr : stage.texture.image;
    int set = stage.texCoordIndex;
    const Plane& pu = setup.planes[ATTR_U0 + 2 * set];
    const Plane& pv = setup.planes[ATTR_V0 + 2 * set];
    double u0 = pu.a0 + pu.dx * (first - setup.x0) + pu.dy * (y - setup.y0);
    double v0 = pv.a0 + pv.dx * (first - setup.x0) + pv.dy * (y - setup.y0);
    float width = image != nullptr ? (float)image->width : 0, height = image != nullptr ? (float)image->height : 0;
    uint32_t diffuse = setup.flatDiffuse, texel = 0xFFFFFFFFu;
    uint32_t linearOr = LINEAR && image->format == D3DFMT_X8R8G8B8 ? 0xFF000000u : 0;
    int usual = UsualBlend(state);
    float reference = (float)(state->alphaRef & 0xFF);
    GpuImage* target = state->target;
    uint32_t* out = (uint32_t*)(target->pixels + (intptr_t)y * target->pitch) + first;
    uint32_t fill = target->format == D3DFMT_X8R8G8B8 ? 0xFF000000u : 0;
    // A texture row that stays the same along the span is found once.
    const PIXEL* row = nullptr;
    if (image != nullptr && pv.dx == 0 && !LINEAR) {
        int ty = std::clamp(ToIndex((float)v0 * height), 0, image->height - 1);
        row = (const PIXEL*)(image->pixels + (intptr_t)ty * image->pitch);
    }
    for (int i = 0; i < count; ++i) {
        if (LINEAR) {
            texel = LinearTexel(image, linearOr, (float)(u0 + pu.dx * i) * width - 0.5f,
                                (float)(v0 + pv.dx * i) * height - 0.5f);
        } else if (image != nullptr) {
            const PIXEL* texels = row;
            if (texels == nullptr) {
                int ty = std::clamp(ToIndex((float)(v0 + pv.dx * i) * height), 0, image->height - 1);
                texels = (const PIXEL*)(image->pixels + (intptr_t)ty * image->pitch);
            }
            int x = std::clamp(ToIndex((float)(u0 + pu.dx * i) * width), 0, image->width - 1);
            texel = GpuUnpackColor(image->format, texels[x]);
        }
        uint32_t color = COLOR == QUICK_TEXTURE   ? texel
                         : COLOR == QUICK_DIFFUSE ? diffuse
                                                  : ModulateColor(texel, diffuse);
        uint32_t alpha = ALPHA == QUICK_TEXTURE   ? texel >> 24
                         : ALPHA == QUICK_DIFFUSE ? diffuse >> 24
                                                  : Div255((texel >> 24) * (diffuse >> 24));
        color = (color & 0x00FFFFFFu) | alpha << 24;
        if (state->alphaTestEnable && !Compare(state->alphaFunc, (float)alpha, reference)) continue;
        if (usual) {
            color = BlendAlphaPacked(color, out[i] | fill);
        } else if (state->alphaBlendEnable) {
            color = Blend(state, color, out[i] | fill);
        }
        out[i] = color | fill;
    }
}

template <typename PIXEL, int COLOR, bool LINEAR>
void QuickSpanOfAlpha(const Setup& setup, int y, int first, int count) {
    switch (setup.quickAlpha) {
    case QUICK_TEXTURE: QuickSpan<PIXEL, COLOR, QUICK_TEXTURE, LINEAR>(setup, y, first, count); break;
    case QUICK_DIFFUSE: QuickSpan<PIXEL, COLOR, QUICK_DIFFUSE, LINEAR>(setup, y, first, count); break;
    default: QuickSpan<PIXEL, COLOR, QUICK_MODULATE, LINEAR>(setup, y, first, count); break;
    }
}

template <typename PIXEL, bool LINEAR = false>
void QuickSpanOfColor(const Setup& setup, int y, int first, int count) {
    switch (setup.quickColor) {
    case QUICK_TEXTURE: QuickSpanOfAlpha<PIXEL, QUICK_TEXTURE, LINEAR>(setup, y, first, count); break;
    case QUICK_DIFFUSE: QuickSpanOfAlpha<PIXEL, QUICK_DIFFUSE, LINEAR>(setup, y, first, count); break;
    default: QuickSpanOfAlpha<PIXEL, QUICK_MODULATE, LINEAR>(setup, y, first, count); break;
    }
}

#if defined(__SSE2__)
// Texel indices along one axis of a span, four pixels at a time: the same
// double and float steps as the scalar span; clamping before the floor
// gives the same index.
struct AxisSteps {
    __m128d base, stride, index, two;
    __m128 scale, zero, top;
};

inline AxisSteps StartAxis(double start, double step, float size, int last) {
    return {_mm_set1_pd(start), _mm_set1_pd(step), _mm_set_pd(1, 0), _mm_set1_pd(2),
            _mm_set1_ps(size),  _mm_setzero_ps(),  _mm_set1_ps((float)last)};
}

// Indices of the next four pixels.
inline __m128i NextIndices(AxisSteps* axis) {
    __m128d a = _mm_add_pd(axis->base, _mm_mul_pd(axis->stride, axis->index));
    axis->index = _mm_add_pd(axis->index, axis->two);
    __m128d b = _mm_add_pd(axis->base, _mm_mul_pd(axis->stride, axis->index));
    axis->index = _mm_add_pd(axis->index, axis->two);
    __m128 f = _mm_movelh_ps(_mm_cvtpd_ps(a), _mm_cvtpd_ps(b));
    return _mm_cvttps_epi32(_mm_min_ps(_mm_max_ps(_mm_mul_ps(f, axis->scale), axis->zero), axis->top));
}

// Whether a span's point-sampled columns run first, first + 1, ... inside
// the texture, so that its texels can be read straight along: one texel per
// pixel to within an eighth over the whole span, and every sample at least
// an eighth of a texel from a texel edge (float rounding moves a sample by
// far less than that).
bool StraightColumns(double u0, double step, int width, int count, int* first) {
    double start = u0 * width, drift = std::fabs(step * width - 1.0) * count;
    if (!(drift < 0.125) || !(start >= 0.0 && start < (double)(width - count + 1))) return false;
    double base = std::floor(start), fraction = start - base;
    if (fraction < 0.25 || fraction > 0.75) return false;
    *first = (int)base;
    return true;
}

template <int BLEND>
void VectorSpan(const Setup& setup, int y, int first, int count) {
    const GpuRasterState* state = setup.state;
    const GpuRasterStage& stage = state->stages[0];
    int sampled = setup.quickColor != QUICK_DIFFUSE || setup.quickAlpha != QUICK_DIFFUSE;
    const GpuImage* image = stage.texture.image;
    int set = stage.texCoordIndex;
    const Plane& pu = setup.planes[ATTR_U0 + 2 * set];
    const Plane& pv = setup.planes[ATTR_V0 + 2 * set];
    GpuImage* target = state->target;
    uint32_t* out = (uint32_t*)(target->pixels + (intptr_t)y * target->pitch) + first;
    __m128i fill = _mm_set1_epi32(target->format == D3DFMT_X8R8G8B8 ? (int)0xFF000000u : 0);
    __m128i factor = _mm_unpacklo_epi8(_mm_set1_epi32((int)setup.factor), _mm_setzero_si128());
    uint32_t texelOr = setup.texelOr;
    if (!sampled) {
        for (int i = 0; i < count; i += 4) {
            ShadeFour<BLEND>(_mm_set1_epi32((int)texelOr), out + i, std::min(4, count - i), factor, fill);
        }
        return;
    }
    double u0 = pu.a0 + pu.dx * (first - setup.x0) + pu.dy * (y - setup.y0);
    double v0 = pv.a0 + pv.dx * (first - setup.x0) + pv.dy * (y - setup.y0);
    AxisSteps columns = StartAxis(u0, pu.dx, (float)image->width, image->width - 1);
    AxisSteps rows = StartAxis(v0, pv.dx, (float)image->height, image->height - 1);
    const uint8_t* pixels = image->pixels;
    intptr_t pitch = image->pitch;
    // A texture row that stays the same along the span is found once.
    int sameRow = pv.dx == 0;
    alignas(16) int row[4] = {}, column[4];
    if (sameRow) _mm_store_si128((__m128i*)row, NextIndices(&rows));
    const uint32_t* texels = (const uint32_t*)(pixels + row[0] * pitch);
    int straight;
    if (sameRow && StraightColumns(u0, pu.dx, image->width, count, &straight)) {
        ++g_straightSpans;
        for (int i = 0; i < count; i += 4) {
            int n = std::min(4, count - i);
            __m128i four = _mm_or_si128(LoadPixels(texels + straight + i, n), _mm_set1_epi32((int)texelOr));
            ShadeFour<BLEND>(four, out + i, n, factor, fill);
        }
        return;
    }
    for (int i = 0; i < count; i += 4) {
        _mm_store_si128((__m128i*)column, NextIndices(&columns));
        uint32_t t[4];
        if (sameRow) {
            for (int k = 0; k < 4; ++k) t[k] = texels[column[k]];
        } else {
            _mm_store_si128((__m128i*)row, NextIndices(&rows));
            for (int k = 0; k < 4; ++k) t[k] = ((const uint32_t*)(pixels + row[k] * pitch))[column[k]];
        }
        __m128i four = _mm_or_si128(_mm_set_epi32((int)t[3], (int)t[2], (int)t[1], (int)t[0]),
                                    _mm_set1_epi32((int)texelOr));
        ShadeFour<BLEND>(four, out + i, std::min(4, count - i), factor, fill);
    }
}

// Where a bilinear span samples, four pixels at a time along one axis: the
// same double and float steps as the scalar span, then LinearSplit's first
// texel and weight. The floor is taken by truncation, which is floorf's
// while positions stay inside LINEAR_REACH.
constexpr float LINEAR_REACH = 4194304.0f;

struct LinearSteps {
    __m128d base, stride, index, two;
    __m128 scale;
};

inline LinearSteps StartLinear(double start, double step, float size) {
    return {_mm_set1_pd(start), _mm_set1_pd(step), _mm_set_pd(1, 0), _mm_set1_pd(2), _mm_set1_ps(size)};
}

inline void NextLinear(LinearSteps* axis, int* first, int* weight) {
    __m128d a = _mm_add_pd(axis->base, _mm_mul_pd(axis->stride, axis->index));
    axis->index = _mm_add_pd(axis->index, axis->two);
    __m128d b = _mm_add_pd(axis->base, _mm_mul_pd(axis->stride, axis->index));
    axis->index = _mm_add_pd(axis->index, axis->two);
    __m128 position =
        _mm_sub_ps(_mm_mul_ps(_mm_movelh_ps(_mm_cvtpd_ps(a), _mm_cvtpd_ps(b)), axis->scale), _mm_set1_ps(0.5f));
    __m128i truncated = _mm_cvttps_epi32(position);
    __m128 whole = _mm_cvtepi32_ps(truncated);
    // Negative positions between whole numbers truncate up; step them down.
    __m128 above = _mm_cmpgt_ps(whole, position);
    __m128i floor = _mm_add_epi32(truncated, _mm_castps_si128(above));
    __m128 base = _mm_sub_ps(whole, _mm_and_ps(above, _mm_set1_ps(1.0f)));
    __m128i w = _mm_cvtps_epi32(_mm_mul_ps(_mm_sub_ps(position, base), _mm_set1_ps(256.0f)));
    __m128i next = _mm_cmpeq_epi32(w, _mm_set1_epi32(256));
    _mm_store_si128((__m128i*)first, _mm_sub_epi32(floor, next));
    _mm_store_si128((__m128i*)weight, _mm_andnot_si128(next, w));
}

// std::clamp(v, 0, last) in each 32-bit lane.
inline __m128i ClampLanes(__m128i v, __m128i last) {
    v = _mm_and_si128(v, _mm_cmpgt_epi32(v, _mm_setzero_si128()));
    __m128i over = _mm_cmpgt_epi32(v, last);
    return _mm_or_si128(_mm_and_si128(over, last), _mm_andnot_si128(over, v));
}

// Bilinear's sums for two pixels in 16-bit lanes (four channels each): the
// first, at most 255 * 256, in 16 bits, the second in 32.
inline __m128i BilinearTwo(__m128i c00, __m128i c10, __m128i c01, __m128i c11, __m128i wx, __m128i wy) {
    const __m128i whole = _mm_set1_epi16(256);
    __m128i restX = _mm_sub_epi16(whole, wx), restY = _mm_sub_epi16(whole, wy);
    __m128i top = _mm_add_epi16(_mm_mullo_epi16(c00, restX), _mm_mullo_epi16(c10, wx));
    __m128i bottom = _mm_add_epi16(_mm_mullo_epi16(c01, restX), _mm_mullo_epi16(c11, wx));
    __m128i topLow = _mm_mullo_epi16(top, restY), topHigh = _mm_mulhi_epu16(top, restY);
    __m128i bottomLow = _mm_mullo_epi16(bottom, wy), bottomHigh = _mm_mulhi_epu16(bottom, wy);
    const __m128i half = _mm_set1_epi32(32768);
    __m128i first = _mm_add_epi32(_mm_unpacklo_epi16(topLow, topHigh), _mm_unpacklo_epi16(bottomLow, bottomHigh));
    __m128i second = _mm_add_epi32(_mm_unpackhi_epi16(topLow, topHigh), _mm_unpackhi_epi16(bottomLow, bottomHigh));
    first = _mm_srli_epi32(_mm_add_epi32(first, half), 16);
    second = _mm_srli_epi32(_mm_add_epi32(second, half), 16);
    return _mm_packs_epi32(first, second);
}

// BilinearLanes for four pixels: corners[c][k] is corner c of pixel k,
// wx and wy the pixels' weights (0..255) in 32-bit lanes.
inline __m128i BilinearFour(const uint32_t (*corners)[4], __m128i wx, __m128i wy) {
    const __m128i zero = _mm_setzero_si128();
    __m128i c[4];
    for (int k = 0; k < 4; ++k) c[k] = _mm_load_si128((const __m128i*)corners[k]);
    // Each pixel's weight in its four channel lanes: w0 w0 w0 w0 w1 w1 w1 w1, then pixels 2 and 3.
    __m128i x = _mm_packs_epi32(wx, wx), y = _mm_packs_epi32(wy, wy);
    x = _mm_unpacklo_epi16(x, x), y = _mm_unpacklo_epi16(y, y);
    __m128i low =
        BilinearTwo(_mm_unpacklo_epi8(c[0], zero), _mm_unpacklo_epi8(c[1], zero), _mm_unpacklo_epi8(c[2], zero),
                    _mm_unpacklo_epi8(c[3], zero), _mm_unpacklo_epi32(x, x), _mm_unpacklo_epi32(y, y));
    __m128i high =
        BilinearTwo(_mm_unpackhi_epi8(c[0], zero), _mm_unpackhi_epi8(c[1], zero), _mm_unpackhi_epi8(c[2], zero),
                    _mm_unpackhi_epi8(c[3], zero), _mm_unpackhi_epi32(x, x), _mm_unpackhi_epi32(y, y));
    return _mm_packus_epi16(low, high);
}

// The one bilinear stage of the quick span with the vector span's stage
// product and blend: LinearTexel's values, four pixels at a time. Spans
// that reach past LINEAR_REACH take the scalar way.
template <int BLEND>
void VectorLinearSpan(const Setup& setup, int y, int first, int count) {
    const GpuRasterState* state = setup.state;
    const GpuRasterStage& stage = state->stages[0];
    const GpuImage* image = stage.texture.image;
    int set = stage.texCoordIndex;
    const Plane& pu = setup.planes[ATTR_U0 + 2 * set];
    const Plane& pv = setup.planes[ATTR_V0 + 2 * set];
    double u0 = pu.a0 + pu.dx * (first - setup.x0) + pu.dy * (y - setup.y0);
    double v0 = pv.a0 + pv.dx * (first - setup.x0) + pv.dy * (y - setup.y0);
    float width = (float)image->width, height = (float)image->height;
    auto inside = [](double start, double step, int i, float size) {
        return std::fabs((float)(start + step * i) * size - 0.5f) < LINEAR_REACH;
    };
    if (!inside(u0, pu.dx, 0, width) || !inside(u0, pu.dx, count - 1, width) || !inside(v0, pv.dx, 0, height) ||
        !inside(v0, pv.dx, count - 1, height)) {
        QuickSpanOfColor<uint32_t, true>(setup, y, first, count);
        return;
    }
    LinearSteps columns = StartLinear(u0, pu.dx, width), rows = StartLinear(v0, pv.dx, height);
    const uint32_t linearOr = image->format == D3DFMT_X8R8G8B8 ? 0xFF000000u : 0;
    const int lastColumn = image->width - 1, lastRow = image->height - 1;
    const uint8_t* pixels = image->pixels;
    const intptr_t pitch = image->pitch;
    GpuImage* target = state->target;
    uint32_t* out = (uint32_t*)(target->pixels + (intptr_t)y * target->pitch) + first;
    __m128i fill = _mm_set1_epi32(target->format == D3DFMT_X8R8G8B8 ? (int)0xFF000000u : 0);
    __m128i factor = _mm_unpacklo_epi8(_mm_set1_epi32((int)setup.factor), _mm_setzero_si128());
    __m128i texelOr = _mm_set1_epi32((int)setup.texelOr);
    const __m128i lastColumn4 = _mm_set1_epi32(lastColumn), lastRow4 = _mm_set1_epi32(lastRow);
    const __m128i one = _mm_set1_epi32(1);
    alignas(16) int x[4], wx[4], ty[4], wy[4];
    for (int i = 0; i < count; i += 4) {
        NextLinear(&columns, x, wx);
        NextLinear(&rows, ty, wy);
        int n = std::min(4, count - i);
        // Clamped columns and rows for all four lanes; lanes past the span
        // read clamped texels too and are not stored.
        alignas(16) int columns0[4], columns1[4], rows0[4], rows1[4];
        __m128i column = _mm_load_si128((const __m128i*)x), row = _mm_load_si128((const __m128i*)ty);
        _mm_store_si128((__m128i*)columns0, ClampLanes(column, lastColumn4));
        _mm_store_si128((__m128i*)columns1, ClampLanes(_mm_add_epi32(column, one), lastColumn4));
        _mm_store_si128((__m128i*)rows0, ClampLanes(row, lastRow4));
        _mm_store_si128((__m128i*)rows1, ClampLanes(_mm_add_epi32(row, one), lastRow4));
        alignas(16) uint32_t corners[4][4];  // left-top, right-top, left-bottom, right-bottom
        for (int k = 0; k < 4; ++k) {
            const uint32_t* top = (const uint32_t*)(pixels + rows0[k] * pitch);
            const uint32_t* bottom = (const uint32_t*)(pixels + rows1[k] * pitch);
            corners[0][k] = top[columns0[k]] | linearOr;
            corners[1][k] = top[columns1[k]] | linearOr;
            corners[2][k] = bottom[columns0[k]] | linearOr;
            corners[3][k] = bottom[columns1[k]] | linearOr;
        }
        __m128i four = _mm_or_si128(
            BilinearFour(corners, _mm_load_si128((const __m128i*)wx), _mm_load_si128((const __m128i*)wy)), texelOr);
        ShadeFour<BLEND>(four, out + i, n, factor, fill);
    }
}
#endif

// Texel indices along one axis of a span, point-sampled and clamped,
// stepped as the quick span steps them: four at a time in SSE2 lanes where
// there are, else one by one.
struct IndexWalk {
#if defined(__SSE2__)
    AxisSteps steps;
#endif
    double start, step;
    float size;
    int last, done;
};

IndexWalk StartIndexWalk(double start, double step, int size) {
    IndexWalk walk;
#if defined(__SSE2__)
    walk.steps = StartAxis(start, step, (float)size, size - 1);
#endif
    walk.start = start;
    walk.step = step;
    walk.size = (float)size;
    walk.last = size - 1;
    walk.done = 0;
    return walk;
}

// The next n indices (n a multiple of 4; out has room for them).
inline void NextIndexRun(IndexWalk* walk, int* out, int n) {
#if defined(__SSE2__)
    for (int i = 0; i < n; i += 4) _mm_storeu_si128((__m128i*)(out + i), NextIndices(&walk->steps));
#else
    for (int i = 0; i < n; ++i, ++walk->done) {
        out[i] = std::clamp(ToIndex((float)(walk->start + walk->step * walk->done) * walk->size), 0, walk->last);
    }
#endif
}

inline uint32_t ReadTexel(const GpuImage* image, int x, int y) {
    const uint8_t* row = image->pixels + (intptr_t)y * image->pitch;
    if (image->format == D3DFMT_A8R8G8B8) return ((const uint32_t*)row)[x];
    if (GpuBytesPerPixel(image->format) == 4) return GpuUnpackColor(image->format, ((const uint32_t*)row)[x]);
    return GpuUnpackColor(image->format, ((const uint16_t*)row)[x]);
}

// The texel indices of both textures for a run of pixels; a row that stays
// the same along the span is found once.
struct MaskWalks {
    IndexWalk columns[2], rows[2];
    int sameRow[2];
};

MaskWalks StartMaskWalks(const Setup& setup, int y, int first) {
    MaskWalks walks;
    for (int s = 0; s < 2; ++s) {
        const GpuImage* image = setup.state->stages[s].texture.image;
        int set = setup.state->stages[s].texCoordIndex;
        const Plane& pu = setup.planes[ATTR_U0 + 2 * set];
        const Plane& pv = setup.planes[ATTR_V0 + 2 * set];
        double u0 = pu.a0 + pu.dx * (first - setup.x0) + pu.dy * (y - setup.y0);
        double v0 = pv.a0 + pv.dx * (first - setup.x0) + pv.dy * (y - setup.y0);
        walks.columns[s] = StartIndexWalk(u0, pu.dx, image->width);
        walks.rows[s] = StartIndexWalk(v0, pv.dx, image->height);
        walks.sameRow[s] = pv.dx == 0;
    }
    return walks;
}

void MaskSpan(const Setup& setup, int y, int first, int count) {
    enum { RUN = 64 };
    const GpuRasterState* state = setup.state;
    const GpuImage* images[2] = {state->stages[0].texture.image, state->stages[1].texture.image};
    MaskWalks walks = StartMaskWalks(setup, y, first);
    // Every setting in a local: the pixel stores could alias the records.
    const uint32_t diffuse = setup.flatDiffuse, add = setup.maskAdd;
    const int modulate = setup.maskModulateColor, pictureAlpha = setup.maskPictureAlpha;
    const int scaleCount = setup.maskScaleCount;
    uint32_t scales[GPU_STAGE_COUNT];
    std::copy_n(setup.maskScales, scaleCount, scales);
    const int usual = UsualBlend(state), blend = state->alphaBlendEnable, test = state->alphaTestEnable;
    const uint32_t function = state->alphaFunc;
    const float reference = (float)(state->alphaRef & 0xFF);
    GpuImage* target = state->target;
    uint32_t* out = (uint32_t*)(target->pixels + (intptr_t)y * target->pitch) + first;
    const uint32_t fill = target->format == D3DFMT_X8R8G8B8 ? 0xFF000000u : 0;
    int columns[2][RUN], rows[2][RUN];
    for (int s = 0; s < 2; ++s) {
        if (walks.sameRow[s]) {
            NextIndexRun(&walks.rows[s], rows[s], 4);
            std::fill_n(rows[s] + 1, RUN - 1, rows[s][0]);
        }
    }
    for (int start = 0; start < count; start += RUN) {
        int n = std::min((int)RUN, count - start);
        for (int s = 0; s < 2; ++s) {
            NextIndexRun(&walks.columns[s], columns[s], (n + 3) & ~3);
            if (!walks.sameRow[s]) NextIndexRun(&walks.rows[s], rows[s], (n + 3) & ~3);
        }
        for (int i = 0; i < n; ++i) {
            uint32_t alpha = (ReadTexel(images[0], columns[0][i], rows[0][i]) >> 24) + add;
            if (alpha > 255) alpha = 255;
            uint32_t texel = ReadTexel(images[1], columns[1][i], rows[1][i]);
            uint32_t color = modulate ? ModulateColor(texel, diffuse) : texel & 0x00FFFFFFu;
            if (pictureAlpha) alpha = Div255((texel >> 24) * alpha);
            for (int k = 0; k < scaleCount; ++k) alpha = Div255(alpha * scales[k]);
            color |= alpha << 24;
            uint32_t* pixel = out + start + i;
            if (test && !Compare(function, (float)alpha, reference)) continue;
            if (usual) {
                color = BlendAlphaPacked(color, *pixel | fill);
            } else if (blend) {
                color = Blend(state, color, *pixel | fill);
            }
            *pixel = color | fill;
        }
    }
}

void RunQuickPiece(const Setup& setup, int y, int first, int count) {
#if defined(__SSE2__)
    if (setup.vector && setup.linear) {
        switch (setup.vectorBlend) {
        case VECTOR_USUAL:
            VectorLinearSpan<VECTOR_USUAL>(setup, y, first, count);
            break;
        case VECTOR_ADD:
            VectorLinearSpan<VECTOR_ADD>(setup, y, first, count);
            break;
        default:
            VectorLinearSpan<VECTOR_OPAQUE>(setup, y, first, count);
            break;
        }
        return;
    }
    if (setup.vector) {
        switch (setup.vectorBlend) {
        case VECTOR_USUAL: VectorSpan<VECTOR_USUAL>(setup, y, first, count); break;
        case VECTOR_ADD: VectorSpan<VECTOR_ADD>(setup, y, first, count); break;
        default: VectorSpan<VECTOR_OPAQUE>(setup, y, first, count); break;
        }
        return;
    }
#endif
    const GpuImage* image = setup.state->stages[0].texture.image;   // picks the texel size only
    if (setup.linear) {
        QuickSpanOfColor<uint32_t, true>(setup, y, first, count);
    } else if (image != nullptr && GpuBytesPerPixel(image->format) == 2) {
        QuickSpanOfColor<uint16_t>(setup, y, first, count);
    } else {
        QuickSpanOfColor<uint32_t>(setup, y, first, count);
    }
}

// The general stages start their coordinates afresh every CHUNK pixels;
// the quick span does the same, so that both round alike on long spans.
void RunQuickSpan(const Setup& setup, int y, int first, int count) {
    for (int done = 0; done < count; done += CHUNK) {
        RunQuickPiece(setup, y, first + done, std::min((int)CHUNK, count - done));
    }
}

void MakeSetup(const GpuRasterState* state, const GpuRasterVertex* const* v, const int64_t* fx, const int64_t* fy,
               Setup* setup) {
    setup->state = state;
    setup->gouraud = state->shadeMode != D3DSHADE_FLAT;
    setup->flatDiffuse = v[0]->diffuse;
    setup->flatSpecular = v[0]->specular;
    setup->needSpecular = state->specularEnable;
    setup->needTexCoord[0] = setup->needTexCoord[1] = 0;
    for (int s = 0; s < state->stageCount; ++s) {
        if (StageUsesArgument(state->stages[s], D3DTA_SPECULAR)) setup->needSpecular = 1;
        if (StageSamples(state->stages[s])) setup->needTexCoord[state->stages[s].texCoordIndex & 1] = 1;
    }
    setup->perspective = !(v[0]->rhw == v[1]->rhw && v[1]->rhw == v[2]->rhw);
    double x[3], y[3], a[3];
    for (int i = 0; i < 3; ++i) {
        x[i] = (double)fx[i] / SUBPIXEL;
        y[i] = (double)fy[i] / SUBPIXEL;
    }
    setup->x0 = x[0];
    setup->y0 = y[0];
    int depth = state->depth != nullptr && state->zEnable;
    for (int attribute = 0; attribute < ATTR_COUNT; ++attribute) {
        // Only the planes the pixels will read.
        int needed = attribute == ATTR_Z    ? depth
                     : attribute == ATTR_W  ? setup->perspective
                     : attribute <= ATTR_V1 ? setup->needTexCoord[(attribute - ATTR_U0) / 2]
                     : attribute < ATTR_SR  ? setup->gouraud
                                            : setup->gouraud && setup->needSpecular;
        if (!needed) continue;
        for (int i = 0; i < 3; ++i) {
            const GpuRasterVertex& vertex = *v[i];
            double w = setup->perspective ? vertex.rhw : 1.0;
            switch (attribute) {
            case ATTR_Z: a[i] = vertex.z; break;
            case ATTR_W: a[i] = vertex.rhw; break;
            case ATTR_U0: a[i] = vertex.u[0] * w; break;
            case ATTR_V0: a[i] = vertex.v[0] * w; break;
            case ATTR_U1: a[i] = vertex.u[1] * w; break;
            case ATTR_V1: a[i] = vertex.v[1] * w; break;
            default: {
                uint32_t color = attribute < ATTR_SR ? vertex.diffuse : vertex.specular;
                int c = (attribute - ATTR_DR) % 4;   // r, g, b, a
                a[i] = (double)Channel(color, c == 3 ? 24 : 16 - 8 * c) * w;
                break;
            }
            }
        }
        setup->planes[attribute] = MakePlane(x, y, a);
    }
    for (int s = 0; s < state->stageCount; ++s) {
        if (StageSamples(state->stages[s])) setup->filters[s] = ChooseFilter(*setup, state->stages[s]);
    }
    ChooseQuick(state, setup);
}

int SpanKind(const Setup& setup) {
    if (setup.mask) return GPU_SPAN_MASK;
    if (!setup.quick) return GPU_SPAN_GENERAL;
    if (setup.linear) return setup.vector ? GPU_SPAN_LINEAR_VECTOR : GPU_SPAN_LINEAR;
    return setup.vector ? GPU_SPAN_VECTOR : GPU_SPAN_QUICK;
}

// ---- Rectangles ----
#if defined(__SSE2__)

// Same place and texture coordinates.
bool SamePoint(const GpuRasterVertex& a, const GpuRasterVertex& b) {
    return a.x == b.x && a.y == b.y && a.z == b.z && a.rhw == b.rhw && a.u[0] == b.u[0] && a.v[0] == b.v[0] &&
           a.u[1] == b.u[1] && a.v[1] == b.v[1];
}

// The six vertices cut an upright rectangle into two triangles, with
// texture coordinates running along x across and along y down, one flat
// color and no perspective.
bool IsRectangle(const GpuRasterVertex* const* v) {
    const GpuRasterVertex &leftTop = *v[0], &rightTop = *v[1], &leftBottom = *v[2], &rightBottom = *v[3];
    if (!SamePoint(*v[4], leftBottom) || !SamePoint(*v[5], rightTop)) return false;
    if (leftTop.y != rightTop.y || leftBottom.y != rightBottom.y || leftTop.x != leftBottom.x ||
        rightTop.x != rightBottom.x || leftTop.diffuse != rightBottom.diffuse) {
        return false;
    }
    if (leftTop.rhw != rightTop.rhw || leftTop.rhw != leftBottom.rhw || leftTop.rhw != rightBottom.rhw) return false;
    for (int set = 0; set < 2; ++set) {
        if (leftTop.u[set] != leftBottom.u[set] || rightTop.u[set] != rightBottom.u[set] ||
            leftTop.v[set] != rightTop.v[set] || leftBottom.v[set] != rightBottom.v[set]) {
            return false;
        }
    }
    return true;
}

// The pixels [*first, *last] whose centres lie in [low, high) (in
// SUBPIXEL units, as the top-left rule keeps them), within [clipLow,
// clipHigh).
void CoveredRange(int64_t low, int64_t high, int clipLow, int clipHigh, int64_t* first, int64_t* last) {
    *first = std::max<int64_t>(CeilDiv(low, SUBPIXEL), clipLow);
    *last = std::min<int64_t>(CeilDiv(high, SUBPIXEL) - 1, clipHigh - 1);
}

// The texel index of pixel first along one axis when every pixel of the
// range reads texel index + k straight along (see StraightColumns);
// low..high are the rectangle's snapped edges, a0..a1 its coordinates there.
bool StraightAxis(int64_t low, int64_t high, float a0, float a1, int size, int64_t first, int64_t last, int* index) {
    double step = ((double)a1 - a0) * SUBPIXEL / (double)(high - low);
    double start = a0 + step * ((double)(first * SUBPIXEL - low) / SUBPIXEL);
    return StraightColumns(start, step, size, (int)(last - first + 1), index);
}
#endif

}  // namespace

uint64_t GpuSpanTriangles(int kind) { return g_spanTriangles[kind]; }

void GpuSetVectorSpans(int on) { g_vectorSpans = on; }

uint64_t GpuStraightSpans(void) { return g_straightSpans; }

uint64_t GpuWideRows(void) { return g_wideRows; }

void GpuTakeSpanCounts(GpuSpanCounts* counts) {
    for (int k = 0; k < GPU_SPAN_KIND_COUNT; ++k) counts->triangles[k] = g_spanTriangles[k], g_spanTriangles[k] = 0;
    counts->straight = g_straightSpans, g_straightSpans = 0;
    counts->wide = g_wideRows, g_wideRows = 0;
}

void GpuAddSpanCounts(const GpuSpanCounts* counts) {
    for (int k = 0; k < GPU_SPAN_KIND_COUNT; ++k) g_spanTriangles[k] += counts->triangles[k];
    g_straightSpans += counts->straight;
    g_wideRows += counts->wide;
}

void GpuRasterTriangle(const GpuRasterState* state, const GpuRasterVertex* v0, const GpuRasterVertex* v1,
                       const GpuRasterVertex* v2) {
    const GpuRasterVertex* v[3] = {v0, v1, v2};
    int64_t fx[3], fy[3];
    for (int i = 0; i < 3; ++i) {
        if (!(std::fabs(v[i]->x) < COORDINATE_LIMIT) || !(std::fabs(v[i]->y) < COORDINATE_LIMIT)) {
            GpuRasterFarTriangle(state, v);
            return;
        }
        fx[i] = (int64_t)llrint((double)v[i]->x * SUBPIXEL);
        fy[i] = (int64_t)llrint((double)v[i]->y * SUBPIXEL);
    }
    int64_t area = (fx[1] - fx[0]) * (fy[2] - fy[0]) - (fy[1] - fy[0]) * (fx[2] - fx[0]);
    if (area == 0) return;
    // Positive area is clockwise on the screen (y runs down).
    if ((state->cullMode == D3DCULL_CW && area > 0) || (state->cullMode == D3DCULL_CCW && area < 0)) return;
    const OsRect& clip = state->clip;
    int64_t minX = std::max<int64_t>(CeilDiv(std::min({fx[0], fx[1], fx[2]}), SUBPIXEL), clip.left);
    int64_t maxX = std::min<int64_t>(FloorDiv(std::max({fx[0], fx[1], fx[2]}), SUBPIXEL), clip.right - 1);
    int64_t minY = std::max<int64_t>(CeilDiv(std::min({fy[0], fy[1], fy[2]}), SUBPIXEL), clip.top);
    int64_t maxY = std::min<int64_t>(FloorDiv(std::max({fy[0], fy[1], fy[2]}), SUBPIXEL), clip.bottom - 1);
    if (minX > maxX || minY > maxY) return;

    GpuResolveRows(state->target, (int)minY, (int)maxY + 1);
    static thread_local Setup setup;
    MakeSetup(state, v, fx, fy, &setup);
    ++g_spanTriangles[SpanKind(setup)];
    int order[3] = {0, 1, 2};
    if (area < 0) std::swap(order[1], order[2]);   // coverage wants clockwise; colors keep vertex 0
    for (int e = 0; e < 3; ++e) {
        int a = order[e], b = order[(e + 1) % 3];
        setup.edges[e] = MakeEdge(fx[a], fy[a], fx[b], fy[b]);
    }
    static thread_local Chunk chunk;
    EdgeWalk walks[3];
    for (int e = 0; e < 3; ++e) walks[e] = StartWalk(setup.edges[e], minY);
    for (int64_t y = minY; y <= maxY; ++y) {
        int64_t first = minX, last = maxX;
        for (EdgeWalk& walk : walks) {
            CutSpan(walk, &first, &last);
            StepWalk(&walk);
        }
        if (setup.quick) {
            if (first <= last) RunQuickSpan(setup, (int)y, (int)first, (int)(last - first + 1));
            continue;
        }
        if (setup.mask) {
            if (first <= last) MaskSpan(setup, (int)y, (int)first, (int)(last - first + 1));
            continue;
        }
        for (int64_t x = first; x <= last; x += CHUNK) {
            chunk.x = (int)x;
            chunk.y = (int)y;
            chunk.n = (int)std::min<int64_t>(CHUNK, last - x + 1);
            ShadeChunk(setup, &chunk);
        }
    }
}

int GpuRasterRectangle(const GpuRasterState* state, const GpuRasterVertex* const* v) {
#if !defined(__SSE2__)
    (void)state, (void)v;
    return 0;
#else
    if (!IsRectangle(v)) return 0;
    int64_t left, right, top, bottom;
    const double corners[4] = {v[0]->x, v[3]->x, v[0]->y, v[3]->y};
    for (double c : corners) {
        if (!(std::fabs(c) < COORDINATE_LIMIT)) return 0;
    }
    left = (int64_t)llrint(corners[0] * SUBPIXEL), right = (int64_t)llrint(corners[1] * SUBPIXEL);
    top = (int64_t)llrint(corners[2] * SUBPIXEL), bottom = (int64_t)llrint(corners[3] * SUBPIXEL);
    // Both triangles wind clockwise here; a culled or mirrored pair goes the
    // triangles' way.
    if (left >= right || top >= bottom || state->cullMode == D3DCULL_CW) return 0;
    // The state decisions of MakeSetup for a flat, affine pair.
    static thread_local Setup setup;
    setup.state = state;
    setup.gouraud = state->shadeMode != D3DSHADE_FLAT;
    setup.perspective = 0;
    setup.flatDiffuse = v[0]->diffuse;
    setup.needSpecular = state->specularEnable;
    for (int s = 0; s < state->stageCount; ++s) {
        if (StageUsesArgument(state->stages[s], D3DTA_SPECULAR)) setup.needSpecular = 1;
    }
    const GpuRasterStage& stage = state->stages[0];
    // The filter is the same both ways; otherwise the footprint decides.
    setup.filters[0] = stage.texture.magFilter;
    if (StageSamples(stage) && stage.texture.magFilter != stage.texture.minFilter) return 0;
    ChooseQuick(state, &setup);
    if (!setup.quick || setup.linear) return 0;
    if (!setup.vector) ChooseVector(state, &setup);
    if (!setup.vector) return 0;
    int64_t firstX, lastX, firstY, lastY;
    CoveredRange(left, right, state->clip.left, state->clip.right, &firstX, &lastX);
    CoveredRange(top, bottom, state->clip.top, state->clip.bottom, &firstY, &lastY);
    if (firstX > lastX || firstY > lastY) return 1;
    int sampled = setup.quickColor != QUICK_DIFFUSE || setup.quickAlpha != QUICK_DIFFUSE;
    const GpuImage* image = stage.texture.image;
    int column = 0, row = 0;
    if (sampled) {
        int set = stage.texCoordIndex;
        if (!StraightAxis(left, right, v[0]->u[set], v[1]->u[set], image->width, firstX, lastX, &column) ||
            !StraightAxis(top, bottom, v[0]->v[set], v[2]->v[set], image->height, firstY, lastY, &row)) {
            return 0;
        }
    }
    int wide = g_vectorSpans && GpuHasAvx2();
    GpuShadeRow shade = GpuFindShadeRow(setup.vectorBlend, sampled, wide);
    if (shade == nullptr) return 0;
    GpuImage* target = state->target;
    GpuResolveRows(target, (int)firstY, (int)lastY + 1);
    g_spanTriangles[GPU_SPAN_RECTANGLE] += 2;
    if (wide) g_wideRows += (uint64_t)(lastY - firstY + 1);
    const GpuShadeRowArgs args = {setup.texelOr, setup.factor, target->format == D3DFMT_X8R8G8B8 ? 0xFF000000u : 0u};
    int count = (int)(lastX - firstX + 1);
    for (int64_t y = firstY; y <= lastY; ++y) {
        uint32_t* out = (uint32_t*)(target->pixels + (intptr_t)y * target->pitch) + firstX;
        const uint32_t* texels = nullptr;
        if (sampled) texels = (const uint32_t*)(image->pixels + (intptr_t)(row + (y - firstY)) * image->pitch) + column;
        shade(out, texels, count, &args);
    }
    return 1;
#endif
}
