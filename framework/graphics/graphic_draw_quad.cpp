// A graphic drawn onto a free quadrilateral. Each tile's piece gets the
// points of the quadrilateral that its corners map to (bilinear in the
// graphic's coordinates), so the pieces meet without gaps. Clipping is left
// to the device's viewport, which is the draw area: moving a corner of a
// slanted quadrilateral onto an edge would bend the picture.
#include <cmath>

#include "framework/core/system_state.h"
#include "framework/graphics/graphic_draw.h"
#include "framework/graphics/graphic_draw_pieces.h"
#include "framework/graphics/graphics_state.h"
#include "platform/gpu/gpu.h"

namespace {

// A quadrilateral's points: top-left, top-right, bottom-left, bottom-right.
struct Quad {
    float x[4], y[4];
};

// A quadrilateral whose cross difference stays within a pixel is drawn as
// two triangles; any other as a grid of cells, which bends the texture
// along with the outline.
enum { GRID_CELLS = 7, GRID_POINTS = GRID_CELLS + 1 };

// The point of the quadrilateral at (s, t), both 0..1 across and down.
void PointAt(const Quad* quad, float s, float t, float* x, float* y) {
    float w[4] = {(1 - s) * (1 - t), s * (1 - t), (1 - s) * t, s * t};
    *x = w[0] * quad->x[0] + w[1] * quad->x[1] + w[2] * quad->x[2] + w[3] * quad->x[3];
    *y = w[0] * quad->y[0] + w[1] * quad->y[1] + w[2] * quad->y[2] + w[3] * quad->y[3];
}

int IsParallelogram(const QuadCorner corners[4]) {
    return std::fabs(corners[0].x + corners[3].x - corners[1].x - corners[2].x) <= 1.0f &&
           std::fabs(corners[0].y + corners[3].y - corners[1].y - corners[2].y) <= 1.0f;
}

// The corners given graphic coordinates in x and y, moved onto the quad.
void PlaceCorners(const Quad* quad, const GraphicRecord* graphic, QuadCorner corners[4]) {
    for (int c = 0; c < 4; ++c) {
        PointAt(quad, corners[c].x / (float)graphic->width, corners[c].y / (float)graphic->height, &corners[c].x,
                &corners[c].y);
    }
}

// The grid goes out in one indexed call of its own, after what is pending.
void DrawGrid(const QuadCorner corners[4]) {
    FlushVertexBatch();
    if (g_VertexBatch.suppressed || g_System.window.quit) return;
    Quad outline;
    for (int c = 0; c < 4; ++c) outline.x[c] = corners[c].x, outline.y[c] = corners[c].y;
    TexturedVertex vertices[GRID_POINTS * GRID_POINTS];
    for (int row = 0; row < GRID_POINTS; ++row) {
        for (int column = 0; column < GRID_POINTS; ++column) {
            float s = (float)column / (float)GRID_CELLS, t = (float)row / (float)GRID_CELLS;
            TexturedVertex* v = &vertices[row * GRID_POINTS + column];
            PointAt(&outline, s, t, &v->x, &v->y);
            v->z = g_DrawSettings.z2D;
            v->rhw = 1.0f;
            v->diffuse = g_DrawSettings.diffuse;
            v->u = corners[0].u + (corners[1].u - corners[0].u) * s;
            v->v = corners[0].v + (corners[2].v - corners[0].v) * t;
        }
    }
    // Each cell as the batch lays out a quad: (left-top, right-top,
    // left-bottom) and (right-bottom, left-bottom, right-top).
    uint16_t indices[GRID_CELLS * GRID_CELLS * 6];
    uint16_t* next = indices;
    for (int row = 0; row < GRID_CELLS; ++row) {
        for (int column = 0; column < GRID_CELLS; ++column) {
            uint16_t leftTop = (uint16_t)(row * GRID_POINTS + column), leftBottom = (uint16_t)(leftTop + GRID_POINTS);
            const uint16_t cell[6] = {leftTop, (uint16_t)(leftTop + 1), leftBottom, (uint16_t)(leftBottom + 1),
                                      leftBottom, (uint16_t)(leftTop + 1)};
            for (uint16_t index : cell) *next++ = index;
        }
    }
    BeginSceneIfNeeded();
    SetFvfCached(D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1);
    GpuDeviceDrawIndexedPrimitiveUP(g_Devices.device, D3DPT_TRIANGLELIST, 0, GRID_POINTS * GRID_POINTS,
                                    GRID_CELLS * GRID_CELLS * 2, indices, D3DFMT_INDEX16, vertices,
                                    sizeof(TexturedVertex));
}

void DrawPieces(const GraphicRecord* graphic, const Quad* quad, const DrawImageKind* kind, int flags) {
    for (int i = 0; i < graphic->pieceCount; ++i) {
        const DrawPiece* piece = &graphic->pieces[i];
        PrepareDrawState(kind, piece->tile->texture, nullptr, flags);
        QuadCorner corners[4];
        for (int c = 0; c < 4; ++c) corners[c] = {piece->x[c], piece->y[c], piece->u[c], piece->v[c]};
        PlaceCorners(quad, graphic, corners);
        if (IsParallelogram(corners)) {
            AppendTexturedQuad(corners, g_DrawSettings.diffuse);
        } else {
            DrawGrid(corners);
        }
    }
}

struct QuadDraw {
    const Quad* quad;
    const GraphicRecord* graphic;
    const DrawImageKind* kind;
    int flags;
};

void AppendQuadOverlap(const SourceOverlap* overlap, void* context) {
    const QuadDraw* draw = (const QuadDraw*)context;
    PrepareDrawState(draw->kind, overlap->piece->tile->texture, overlap->under->tile->texture, draw->flags);
    QuadCorner corners[4];
    for (int c = 0; c < 4; ++c) corners[c] = overlap->corners[c];
    PlaceCorners(draw->quad, draw->graphic, corners);
    AppendTwoTextureQuad(corners, overlap->sources, g_DrawSettings.diffuse);
}

// A whole pixel, kept where float-to-int conversion is defined.
float WholePixel(float value) {
    const float limit = (float)(1 << 28);
    return std::trunc(std::fmax(-limit, std::fmin(limit, value)));
}

struct QuadCall {
    Quad quad;
    int handle, transparent;
};

int DrawQuadCall(void* context) {
    const QuadCall* c = (const QuadCall*)context;
    const Quad* q = &c->quad;
    return DrawGraphicQuad(q->x[0], q->y[0], q->x[1], q->y[1], q->x[2], q->y[2], q->x[3], q->y[3], c->handle,
                           c->transparent);
}

// The whole pixels the quad can touch.
int SubtractQuadWithoutBlendOperation(const QuadCall* call) {
    float left = call->quad.x[0], top = call->quad.y[0], right = left, bottom = top;
    for (int c = 1; c < 4; ++c) {
        left = std::fmin(left, call->quad.x[c]), right = std::fmax(right, call->quad.x[c]);
        top = std::fmin(top, call->quad.y[c]), bottom = std::fmax(bottom, call->quad.y[c]);
    }
    return SubtractWithoutBlendOperation((int)WholePixel(std::floor(left)), (int)WholePixel(std::floor(top)),
                                         (int)WholePixel(std::ceil(right)), (int)WholePixel(std::ceil(bottom)),
                                         DrawQuadCall, (void*)call);
}

}  // namespace

int DrawGraphicQuad(float x1, float y1, float x2, float y2, float x3, float y3, float x4, float y4, int handle,
                    int transparent) {
    GraphicRecord* graphic = nullptr;
    const GraphicRecord* source = nullptr;
    int check = CheckGraphicDraw(handle, &graphic, &source);
    if (check <= 0) return check;
    Quad quad = {{x1, x2, x3, x4}, {y1, y2, y3, y4}};
    for (int c = 0; c < 4; ++c) {
        if (!std::isfinite(quad.x[c]) || !std::isfinite(quad.y[c])) return -1;
    }
    if (g_DrawSettings.blendMode == ZV_BLEND_SUBTRACT && !g_Devices.blendOpSupported) {
        QuadCall call = {quad, handle, transparent};
        return SubtractQuadWithoutBlendOperation(&call);
    }
    for (int c = 0; c < 4; ++c) {
        // The blend source is read at whole pixels of the picture.
        if (source != nullptr) quad.x[c] = WholePixel(quad.x[c]), quad.y[c] = WholePixel(quad.y[c]);
        // Pixel centres lie on whole coordinates.
        quad.x[c] -= 0.5f, quad.y[c] -= 0.5f;
    }
    DrawImageKind kind;
    int flags;
    BeginGraphicDraw(graphic, transparent, &kind, &flags);
    if (source != nullptr) {
        QuadDraw draw = {&quad, graphic, &kind, flags};
        ForEachSourceOverlap(graphic, source, AppendQuadOverlap, &draw);
    } else {
        DrawPieces(graphic, &quad, &kind, flags);
    }
    return 0;
}
