#include "framework/graphics/graphic_draw.h"

#include <utility>

#include "framework/core/system_state.h"
#include "framework/graphics/device_state.h"
#include "framework/graphics/graphic_handles.h"
#include "framework/graphics/graphics_state.h"
#include "framework/graphics/screen_control.h"
#include "framework/graphics/vertex_batch.h"
#include "zavik/zavik.h"

// Moves a corner that lies outside the draw area onto its edge, shifting
// its texture coordinate by the same distance in texels of the (scaled,
// possibly mirrored) picture.
static void ClipCorner(QuadCorner* corner, float texelWidth, float texelHeight) {
    const ScreenControl* s = &g_ScreenControl;
    if (corner->x < s->areaLeftF) corner->u += (s->areaLeftF - corner->x) / texelWidth, corner->x = s->areaLeftF;
    if (corner->x > s->areaRightF) corner->u -= (corner->x - s->areaRightF) / texelWidth, corner->x = s->areaRightF;
    if (corner->y < s->areaTopF) corner->v += (s->areaTopF - corner->y) / texelHeight, corner->y = s->areaTopF;
    if (corner->y > s->areaBottomF) corner->v -= (corner->y - s->areaBottomF) / texelHeight, corner->y = s->areaBottomF;
}

static int CanDraw(void) {
    if (!g_System.started) return 0;
    if (!g_System.window.active) WaitWhileInactive();
    return 1;
}

// Checks shared by the graphic draws: 1 to draw, 0 to return 0 without
// drawing, -1 to fail.
static int CheckGraphicDraw(int handle, GraphicRecord** graphic) {
    if (!g_System.started) return -1;
    if (g_ScreenControl.drawAreaEmpty) return 0;
    *graphic = LookupGraphic(handle);
    if (*graphic == nullptr || !CanDraw()) return -1;
    // The software path's picture does not take graphics.
    if (!g_Screen.direct3DInUse) return 0;
    return g_Devices.device != nullptr ? 1 : -1;
}

// The graphic's pieces as quads from (originX, originY), scaled by (scaleX,
// scaleY) (negative mirrors), clipped to the draw area.
static void AppendGraphicQuads(const GraphicRecord* graphic, float originX, float originY, float scaleX, float scaleY,
                               int transparent) {
    BeginSceneIfNeeded();
    const GraphicFormat* format = &graphic->image->format;
    DrawImageKind kind = {format->colorKey, format->alphaChannel};
    int flags = DRAW_TEXTURED_2D | (transparent ? DRAW_TRANSPARENT : 0);
    for (int i = 0; i < graphic->pieceCount; ++i) {
        const DrawPiece* piece = &graphic->pieces[i];
        PrepareDrawState(&kind, piece->tile->texture, flags);
        float texelWidth = (float)piece->tile->textureWidth * scaleX;
        float texelHeight = (float)piece->tile->textureHeight * scaleY;
        QuadCorner corners[4];
        for (int c = 0; c < 4; ++c) {
            corners[c] = {originX + piece->x[c] * scaleX, originY + piece->y[c] * scaleY, piece->u[c], piece->v[c]};
            ClipCorner(&corners[c], texelWidth, texelHeight);
        }
        AppendTexturedQuad(corners, g_DrawSettings.diffuse);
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
    int check = CheckGraphicDraw(handle, &graphic);
    if (check <= 0) return check;
    if (g_DrawSettings.blendMode == 3 && !g_Devices.blendOpSupported) {
        return DrawSubtractedWithoutBlendOperation(left, top, right, bottom, handle, transparent);
    }
    // Pixel centres lie on whole coordinates.
    AppendGraphicQuads(graphic, (float)left - 0.5f, (float)top - 0.5f, (float)(right - left) / (float)graphic->width,
                       (float)(bottom - top) / (float)graphic->height, transparent);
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
    PrepareDrawState(&plain, nullptr, DRAW_COLOR_FROM_DIFFUSE);
    uint32_t diffuse = g_DrawSettings.diffuse, boxColor = diffuse & 0xFF000000u;
    for (int shift = 0; shift < 24; shift += 8) {
        boxColor |= (((color >> shift) & 0xFF) * ((diffuse >> shift) & 0xFF) / 255) << shift;
    }
    AppendPlainQuad((float)left - 0.5f, (float)top - 0.5f, (float)right - 0.5f, (float)bottom - 0.5f, boxColor);
    return 0;
}
