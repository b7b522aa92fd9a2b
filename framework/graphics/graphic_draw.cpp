#include "framework/graphics/graphic_draw.h"

#include <algorithm>
#include <utility>

#include "framework/core/system_state.h"
#include "framework/graphics/device_state.h"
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

// Checks shared by the graphic draws: 1 to draw, 0 to return 0 without
// drawing, -1 to fail.
static int CheckGraphicDraw(int handle, GraphicRecord** graphic, const GraphicRecord** source) {
    if (!g_System.started) return -1;
    if (g_ScreenControl.drawAreaEmpty) return 0;
    *graphic = LookupGraphic(handle);
    if (*graphic == nullptr || FindBlendSource(*graphic, source) != 0 || !CanDraw()) return -1;
    // The software path's picture does not take graphics.
    if (!g_Screen.direct3DInUse) return 0;
    return g_Devices.device != nullptr ? 1 : -1;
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

// With a blend source the graphic and the blend source lie on each other
// top-left to top-left, both cut into tiles; each overlap of a piece of the
// graphic with a piece of the blend source becomes one quad reading both
// tiles, so tile seams of either never need one texture to reach into
// another.
static void AppendPiecesOverSource(const GraphicRecord* graphic, const GraphicRecord* source, const Placement* at,
                                   const DrawImageKind* kind, int flags) {
    for (int i = 0; i < graphic->pieceCount; ++i) {
        const DrawPiece* piece = &graphic->pieces[i];
        for (int j = 0; j < source->pieceCount; ++j) {
            const DrawPiece* under = &source->pieces[j];
            int left = std::max(piece->destX, under->destX), top = std::max(piece->destY, under->destY);
            int right = std::min(piece->destX + piece->width, under->destX + under->width);
            int bottom = std::min(piece->destY + piece->height, under->destY + under->height);
            if (left >= right || top >= bottom) continue;
            PrepareDrawState(kind, piece->tile->texture, under->tile->texture, flags);
            TexelScale scale = ScaleOf(piece->tile, at), sourceScale = ScaleOf(under->tile, at);
            QuadCorner corners[4];
            SourceCorner sources[4];
            for (int c = 0; c < 4; ++c) {
                int x = c & 1 ? right : left, y = c & 2 ? bottom : top;
                corners[c] = {at->originX + (float)x * at->scaleX, at->originY + (float)y * at->scaleY,
                              (float)(piece->sourceX + x - piece->destX) / (float)piece->tile->textureWidth,
                              (float)(piece->sourceY + y - piece->destY) / (float)piece->tile->textureHeight};
                sources[c] = {(float)(under->sourceX + x - under->destX) / (float)under->tile->textureWidth,
                              (float)(under->sourceY + y - under->destY) / (float)under->tile->textureHeight};
                ClipCorner(&corners[c], scale, &sources[c], sourceScale);
            }
            AppendTwoTextureQuad(corners, sources, g_DrawSettings.diffuse);
        }
    }
}

static void AppendGraphicQuads(const GraphicRecord* graphic, const GraphicRecord* source, const Placement* at,
                               int transparent) {
    BeginSceneIfNeeded();
    const GraphicFormat* format = &graphic->image->format;
    DrawImageKind kind = {format->colorKey, format->alphaChannel};
    int flags = DRAW_TEXTURED_2D | (transparent ? DRAW_TRANSPARENT : 0);
    if (source != nullptr) {
        AppendPiecesOverSource(graphic, source, at, &kind, flags);
    } else {
        AppendPieces(graphic, at, &kind, flags);
    }
}

// Subtraction on a device without blend operations: invert the
// destination, add the picture, invert again.
static int DrawSubtractedWithoutBlendOperation(int left, int top, int right, int bottom, int handle,
                                               int transparent) {
    int param = g_DrawSettings.blendParam;
    DrawFilledBox(left, top, right, bottom, 0xFFFFFF);
    SetBlendMode(5, param);
    int result = DrawGraphicStretched(left, top, right, bottom, handle, transparent);
    SetBlendMode(3, param);
    DrawFilledBox(left, top, right, bottom, 0xFFFFFF);
    return result;
}

int DrawGraphicStretched(int left, int top, int right, int bottom, int handle, int transparent) {
    GraphicRecord* graphic = nullptr;
    const GraphicRecord* source = nullptr;
    int check = CheckGraphicDraw(handle, &graphic, &source);
    if (check <= 0) return check;
    if (g_DrawSettings.blendMode == 3 && !g_Devices.blendOpSupported) {
        return DrawSubtractedWithoutBlendOperation(left, top, right, bottom, handle, transparent);
    }
    // Pixel centres lie on whole coordinates.
    Placement at = {(float)left - 0.5f, (float)top - 0.5f, (float)(right - left) / (float)graphic->width,
                    (float)(bottom - top) / (float)graphic->height};
    AppendGraphicQuads(graphic, source, &at, transparent);
    return 0;
}

int DrawGraphicAt(int x, int y, int handle, int transparent) {
    const GraphicRecord* graphic = LookupGraphic(handle);
    if (graphic == nullptr) return -1;
    return DrawGraphicStretched(x, y, x + graphic->width, y + graphic->height, handle, transparent);
}

int DrawGraphicPart(int x, int y, int sourceX, int sourceY, int width, int height, int handle, int transparent,
                    int mirror) {
    ScreenControl* s = &g_ScreenControl;
    const GraphicRecord* graphic = LookupGraphic(handle);
    if (graphic == nullptr) return -1;
    if (s->drawAreaEmpty) return 0;
    // Only the framework's clip rectangle narrows; the device keeps its
    // viewport, so consecutive parts of one texture stay in one batch.
    const ScreenControl saved = *s;
    int left = x > s->areaLeft ? x : s->areaLeft, top = y > s->areaTop ? y : s->areaTop;
    int right = x + width < s->areaRight ? x + width : s->areaRight;
    int bottom = y + height < s->areaBottom ? y + height : s->areaBottom;
    int result = 0;
    if (left < right && top < bottom) {
        s->areaLeftF = (float)left, s->areaTopF = (float)top;
        s->areaRightF = (float)right, s->areaBottomF = (float)bottom;
        s->areaLeft = left, s->areaTop = top, s->areaRight = right, s->areaBottom = bottom;
        if (mirror) {
            int mirroredLeft = x + sourceX + width, mirroredTop = y - sourceY;
            result = DrawGraphicStretched(mirroredLeft, mirroredTop, mirroredLeft - graphic->width,
                                          mirroredTop + graphic->height, handle, transparent);
        } else {
            result = DrawGraphicAt(x - sourceX, y - sourceY, handle, transparent);
        }
    }
    s->areaLeft = saved.areaLeft, s->areaTop = saved.areaTop, s->areaRight = saved.areaRight;
    s->areaBottom = saved.areaBottom;
    s->areaLeftF = saved.areaLeftF, s->areaTopF = saved.areaTopF, s->areaRightF = saved.areaRightF;
    s->areaBottomF = saved.areaBottomF;
    return result;
}

int DrawFilledBox(int left, int top, int right, int bottom, uint32_t color) {
    const ScreenControl* s = &g_ScreenControl;
    if (!CanDraw() || !g_Screen.direct3DInUse || g_Devices.device == nullptr) return -1;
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
