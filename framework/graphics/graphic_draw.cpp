#include "framework/graphics/graphic_draw.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <utility>

#include "framework/core/system_state.h"
#include "framework/graphics/blend_tables.h"
#include "framework/graphics/device_state.h"
#include "framework/graphics/graphic_draw_pieces.h"
#include "framework/graphics/graphic_handles.h"
#include "framework/graphics/graphics_state.h"
#include "framework/graphics/screen_control.h"
#include "framework/graphics/vertex_batch.h"
#include "zavik/zavik.h"

// Pixels per unit of a texture coordinate along x and y: the texture's
// size times the (possibly negative, mirroring) scale of the draw.
struct TexelScale {
    float x, y;
};

// Moves a corner that lies outside the draw area onto its edge, shifting
// its texture coordinates (and the blend source's, when given) by the same
// distance in texels of the scaled picture.
static void ClipCorner(QuadCorner* corner, TexelScale scale, SourceCorner* source, TexelScale sourceScale) {
    const ScreenControl* s = &g_ScreenControl;
    float dx = 0, dy = 0;
    if (corner->x < s->areaLeftF) dx = s->areaLeftF - corner->x;
    if (corner->x > s->areaRightF) dx = s->areaRightF - corner->x;
    if (corner->y < s->areaTopF) dy = s->areaTopF - corner->y;
    if (corner->y > s->areaBottomF) dy = s->areaBottomF - corner->y;
    if (dx == 0 && dy == 0) return;
    corner->x += dx, corner->u += dx / scale.x;
    corner->y += dy, corner->v += dy / scale.y;
    if (source != nullptr) source->u += dx / sourceScale.x, source->v += dy / sourceScale.y;
}

static int CanDraw(void) {
    if (!g_System.started) return 0;
    if (!g_System.window.active) WaitWhileInactive();
    return 1;
}

// The blend source graphic set for the draws, null when there is none; -1
// when it is set but no longer a graphic or smaller than the drawn one.
static int FindBlendSource(const GraphicRecord* graphic, const GraphicRecord** source) {
    *source = nullptr;
    if (g_DrawSettings.blendSource == -1) return 0;
    *source = LookupGraphic(g_DrawSettings.blendSource);
    if (*source == nullptr || (*source)->width < graphic->width || (*source)->height < graphic->height) return -1;
    return 0;
}

int CheckGraphicDraw(int handle, GraphicRecord** graphic, const GraphicRecord** source) {
    if (!g_System.started || g_ScreenControl.targetUnbound) return -1;
    if (g_ScreenControl.drawAreaEmpty) return 0;
    *graphic = LookupGraphic(handle);
    if (*graphic == nullptr || FindBlendSource(*graphic, source) != 0 || !CanDraw()) return -1;
    // The software path's picture does not take graphics.
    if (!g_Screen.direct3DInUse) return 0;
    return g_Devices.device != nullptr ? 1 : -1;
}

void BeginGraphicDraw(const GraphicRecord* graphic, int transparent, DrawImageKind* kind, int* flags) {
    BeginSceneIfNeeded();
    const GraphicFormat* format = &graphic->image->format;
    *kind = {format->colorKey, format->alphaChannel};
    *flags = DRAW_TEXTURED_2D | (transparent ? DRAW_TRANSPARENT : 0);
}

// Where a graphic is drawn: the origin of its top-left corner and the scale
// from graphic pixels to target pixels (negative mirrors).
struct Placement {
    float originX, originY, scaleX, scaleY;
};

static TexelScale ScaleOf(const TextureTile* tile, const Placement* at) {
    return {(float)tile->textureWidth * at->scaleX, (float)tile->textureHeight * at->scaleY};
}

// The graphic's pieces as quads, clipped to the draw area.
static void AppendPieces(const GraphicRecord* graphic, const Placement* at, const DrawImageKind* kind, int flags) {
    for (int i = 0; i < graphic->pieceCount; ++i) {
        const DrawPiece* piece = &graphic->pieces[i];
        PrepareDrawState(kind, piece->tile->texture, nullptr, flags);
        TexelScale scale = ScaleOf(piece->tile, at);
        QuadCorner corners[4];
        for (int c = 0; c < 4; ++c) {
            corners[c] = {at->originX + piece->x[c] * at->scaleX, at->originY + piece->y[c] * at->scaleY, piece->u[c],
                          piece->v[c]};
            ClipCorner(&corners[c], scale, nullptr, scale);
        }
        AppendTexturedQuad(corners, g_DrawSettings.diffuse);
    }
}

// The graphic and the blend source are both cut into tiles; each overlap
// of a piece of one with a piece of the other becomes one quad reading both
// tiles, so tile seams of either never need one texture to reach into
// another.
void ForEachSourceOverlap(const GraphicRecord* graphic, const GraphicRecord* source, SourceOverlapVisitor visit,
                          void* context) {
    for (int i = 0; i < graphic->pieceCount; ++i) {
        const DrawPiece* piece = &graphic->pieces[i];
        for (int j = 0; j < source->pieceCount; ++j) {
            const DrawPiece* under = &source->pieces[j];
            int left = std::max(piece->destX, under->destX), top = std::max(piece->destY, under->destY);
            int right = std::min(piece->destX + piece->width, under->destX + under->width);
            int bottom = std::min(piece->destY + piece->height, under->destY + under->height);
            if (left >= right || top >= bottom) continue;
            SourceOverlap overlap = {piece, under, {}, {}};
            for (int c = 0; c < 4; ++c) {
                int x = c & 1 ? right : left, y = c & 2 ? bottom : top;
                overlap.corners[c] = {(float)x, (float)y,
                                      (float)(piece->sourceX + x - piece->destX) / (float)piece->tile->textureWidth,
                                      (float)(piece->sourceY + y - piece->destY) / (float)piece->tile->textureHeight};
                overlap.sources[c] = {(float)(under->sourceX + x - under->destX) / (float)under->tile->textureWidth,
                                      (float)(under->sourceY + y - under->destY) / (float)under->tile->textureHeight};
            }
            visit(&overlap, context);
        }
    }
}

struct PlacedDraw {
    const Placement* at;
    const DrawImageKind* kind;
    int flags;
};

static void AppendPlacedOverlap(const SourceOverlap* overlap, void* context) {
    const PlacedDraw* draw = (const PlacedDraw*)context;
    const Placement* at = draw->at;
    PrepareDrawState(draw->kind, overlap->piece->tile->texture, overlap->under->tile->texture, draw->flags);
    TexelScale scale = ScaleOf(overlap->piece->tile, at), sourceScale = ScaleOf(overlap->under->tile, at);
    QuadCorner corners[4];
    SourceCorner sources[4];
    for (int c = 0; c < 4; ++c) {
        corners[c] = overlap->corners[c];
        corners[c].x = at->originX + corners[c].x * at->scaleX;
        corners[c].y = at->originY + corners[c].y * at->scaleY;
        sources[c] = overlap->sources[c];
        ClipCorner(&corners[c], scale, &sources[c], sourceScale);
    }
    AppendTwoTextureQuad(corners, sources, g_DrawSettings.diffuse);
}

static void AppendGraphicQuads(const GraphicRecord* graphic, const GraphicRecord* source, const Placement* at,
                               int transparent) {
    DrawImageKind kind;
    int flags;
    BeginGraphicDraw(graphic, transparent, &kind, &flags);
    if (source != nullptr) {
        PlacedDraw draw = {at, &kind, flags};
        ForEachSourceOverlap(graphic, source, AppendPlacedOverlap, &draw);
    } else {
        AppendPieces(graphic, at, &kind, flags);
    }
}

int SubtractWithoutBlendOperation(int left, int top, int right, int bottom, int (*draw)(void* context),
                                  void* context) {
    int param = g_DrawSettings.blendParam;
    DrawFilledBox(left, top, right, bottom, 0xFFFFFF);
    SetBlendMode(BLEND_MODE_SECOND_ADD, param);
    int result = draw(context);
    SetBlendMode(ZV_BLEND_SUBTRACT, param);
    DrawFilledBox(left, top, right, bottom, 0xFFFFFF);
    return result;
}

// Edges of a graphic's rectangle worked out from int arguments (a corner
// plus a size, or minus an offset) may lie past the int range; they stay
// 64-bit until they are clipped.
struct StretchedCall {
    int64_t left, top, right, bottom;
    int handle, transparent;
};

static int DrawInRectangle(const StretchedCall* call);

static int DrawStretchedCall(void* context) { return DrawInRectangle((const StretchedCall*)context); }

// An edge moved into the int range; every draw area lies inside it.
static int IntEdge(int64_t edge) { return (int)std::max<int64_t>(INT_MIN, std::min<int64_t>(INT_MAX, edge)); }

static int DrawInRectangle(const StretchedCall* call) {
    GraphicRecord* graphic = nullptr;
    const GraphicRecord* source = nullptr;
    int check = CheckGraphicDraw(call->handle, &graphic, &source);
    if (check <= 0) return check;
    if (g_DrawSettings.blendMode == ZV_BLEND_SUBTRACT && !g_Devices.blendOpSupported) {
        return SubtractWithoutBlendOperation(IntEdge(call->left), IntEdge(call->top), IntEdge(call->right),
                                             IntEdge(call->bottom), DrawStretchedCall, (void*)call);
    }
    // Pixel centres lie on whole coordinates.
    Placement at = {(float)call->left - 0.5f, (float)call->top - 0.5f,
                    (float)(call->right - call->left) / (float)graphic->width,
                    (float)(call->bottom - call->top) / (float)graphic->height};
    AppendGraphicQuads(graphic, source, &at, call->transparent);
    return 0;
}

int DrawGraphicStretched(int left, int top, int right, int bottom, int handle, int transparent) {
    StretchedCall call = {left, top, right, bottom, handle, transparent};
    return DrawInRectangle(&call);
}

static int DrawGraphicAtWide(int64_t x, int64_t y, int handle, int transparent) {
    const GraphicRecord* graphic = LookupGraphic(handle);
    if (graphic == nullptr) return -1;
    StretchedCall call = {x, y, x + graphic->width, y + graphic->height, handle, transparent};
    return DrawInRectangle(&call);
}

int DrawGraphicAt(int x, int y, int handle, int transparent) { return DrawGraphicAtWide(x, y, handle, transparent); }

// Narrows the framework's clip rectangle to its intersection with the
// rectangle, keeping the old one in saved; 0 when nothing is left (the
// area is unchanged then). Only the clip rectangle narrows; the device
// keeps its viewport, so consecutive parts of one texture stay in one batch.
static int NarrowDrawArea(int64_t wideLeft, int64_t wideTop, int64_t wideRight, int64_t wideBottom,
                          ScreenControl* saved) {
    ScreenControl* s = &g_ScreenControl;
    *saved = *s;
    int left = std::max(IntEdge(wideLeft), s->areaLeft), top = std::max(IntEdge(wideTop), s->areaTop);
    int right = std::min(IntEdge(wideRight), s->areaRight), bottom = std::min(IntEdge(wideBottom), s->areaBottom);
    if (left >= right || top >= bottom) return 0;
    s->areaLeftF = (float)left, s->areaTopF = (float)top;
    s->areaRightF = (float)right, s->areaBottomF = (float)bottom;
    s->areaLeft = left, s->areaTop = top, s->areaRight = right, s->areaBottom = bottom;
    return 1;
}

static void RestoreDrawArea(const ScreenControl* saved) {
    ScreenControl* s = &g_ScreenControl;
    s->areaLeft = saved->areaLeft, s->areaTop = saved->areaTop, s->areaRight = saved->areaRight;
    s->areaBottom = saved->areaBottom;
    s->areaLeftF = saved->areaLeftF, s->areaTopF = saved->areaTopF, s->areaRightF = saved->areaRightF;
    s->areaBottomF = saved->areaBottomF;
}

int DrawGraphicPart(int x, int y, int sourceX, int sourceY, int width, int height, int handle, int transparent,
                    int mirror) {
    const GraphicRecord* graphic = LookupGraphic(handle);
    if (graphic == nullptr || width < 0 || height < 0) return -1;
    if (g_ScreenControl.drawAreaEmpty) return 0;
    ScreenControl saved;
    if (!NarrowDrawArea(x, y, (int64_t)x + width, (int64_t)y + height, &saved)) return 0;
    int result;
    if (mirror) {
        int64_t mirroredLeft = (int64_t)x + sourceX + width, mirroredTop = (int64_t)y - sourceY;
        StretchedCall call = {mirroredLeft, mirroredTop, mirroredLeft - graphic->width, mirroredTop + graphic->height,
                              handle, transparent};
        result = DrawInRectangle(&call);
    } else {
        result = DrawGraphicAtWide((int64_t)x - sourceX, (int64_t)y - sourceY, handle, transparent);
    }
    RestoreDrawArea(&saved);
    return result;
}

// A whole-pixel edge of the stretched graphic, cut toward zero and kept
// where the draw's int arithmetic cannot overflow.
static int EdgeOf(double position) {
    const double limit = 1 << 28;
    return (int)std::max(-limit, std::min(limit, position));
}

int DrawGraphicPartStretched(int left, int top, int right, int bottom, int sourceX, int sourceY, int width,
                             int height, int handle, int transparent) {
    const GraphicRecord* graphic = LookupGraphic(handle);
    if (graphic == nullptr || width < 0 || height < 0) return -1;
    if (g_ScreenControl.drawAreaEmpty || width == 0 || height == 0) return 0;
    ScreenControl saved;
    if (!NarrowDrawArea(std::min(left, right), std::min(top, bottom), std::max(left, right), std::max(top, bottom),
                        &saved)) {
        return 0;
    }
    // The whole graphic at the scale that lays the source rectangle onto
    // the target; a negative scale mirrors.
    double scaleX = (double)((int64_t)right - left) / width, scaleY = (double)((int64_t)bottom - top) / height;
    int result = DrawGraphicStretched(EdgeOf(left - sourceX * scaleX), EdgeOf(top - sourceY * scaleY),
                                      EdgeOf(left + (graphic->width - sourceX) * scaleX),
                                      EdgeOf(top + (graphic->height - sourceY) * scaleY), handle, transparent);
    RestoreDrawArea(&saved);
    return result;
}

int DrawFilledBox(int left, int top, int right, int bottom, uint32_t color) {
    const ScreenControl* s = &g_ScreenControl;
    if (s->targetUnbound || !CanDraw() || !g_Screen.direct3DInUse || g_Devices.device == nullptr) return -1;
    if (left > right) std::swap(left, right);
    if (top > bottom) std::swap(top, bottom);
    if (left < s->areaLeft) left = s->areaLeft;
    if (top < s->areaTop) top = s->areaTop;
    if (right > s->areaRight) right = s->areaRight;
    if (bottom > s->areaBottom) bottom = s->areaBottom;
    if (left >= right || top >= bottom) return 0;
    BeginSceneIfNeeded();
    DrawImageKind plain = {0, 0};
    PrepareDrawState(&plain, nullptr, nullptr, DRAW_COLOR_FROM_DIFFUSE);
    uint32_t diffuse = g_DrawSettings.diffuse, boxColor = diffuse & 0xFF000000u;
    for (int shift = 0; shift < 24; shift += 8) {
        boxColor |= (((color >> shift) & 0xFF) * ((diffuse >> shift) & 0xFF) / 255) << shift;
    }
    AppendPlainQuad((float)left - 0.5f, (float)top - 0.5f, (float)right - 0.5f, (float)bottom - 0.5f, boxColor);
    return 0;
}
