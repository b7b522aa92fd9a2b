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
// the texture coordinate by the same distance in texels.
static void ClipCorner(QuadCorner* corner, float textureWidth, float textureHeight) {
    const ScreenControl* s = &g_ScreenControl;
    if (corner->x < s->areaLeftF) corner->u += (s->areaLeftF - corner->x) / textureWidth, corner->x = s->areaLeftF;
    if (corner->x > s->areaRightF) corner->u -= (corner->x - s->areaRightF) / textureWidth, corner->x = s->areaRightF;
    if (corner->y < s->areaTopF) corner->v += (s->areaTopF - corner->y) / textureHeight, corner->y = s->areaTopF;
    if (corner->y > s->areaBottomF) corner->v -= (corner->y - s->areaBottomF) / textureHeight, corner->y = s->areaBottomF;
}

static int IsInsideDrawArea(float left, float top, float right, float bottom) {
    const ScreenControl* s = &g_ScreenControl;
    return left >= s->areaLeftF && top >= s->areaTopF && right <= s->areaRightF && bottom <= s->areaBottomF;
}

static int CanDraw(void) {
    if (!g_System.started) return 0;
    if (!g_System.window.active) WaitWhileInactive();
    return 1;
}

int DrawGraphicAt(int x, int y, int handle, int transparent) {
    if (!g_System.started) return -1;
    if (g_ScreenControl.drawAreaEmpty) return 0;
    GraphicRecord* graphic = LookupGraphic(handle);
    if (graphic == nullptr) return -1;
    if (!CanDraw()) return -1;
    // The software path's picture does not take graphics.
    if (!g_Screen.direct3DInUse) return 0;
    if (g_Devices.device == nullptr) return -1;

    BeginSceneIfNeeded();
    const GraphicFormat* format = &graphic->image->format;
    DrawImageKind kind = {format->colorKey, format->alphaChannel};
    int flags = DRAW_TEXTURED_2D | (transparent ? DRAW_TRANSPARENT : 0);
    float originX = (float)x - 0.5f, originY = (float)y - 0.5f;
    int inside = IsInsideDrawArea((float)x, (float)y, (float)(x + graphic->width), (float)(y + graphic->height));
    for (int i = 0; i < graphic->pieceCount; ++i) {
        const DrawPiece* piece = &graphic->pieces[i];
        PrepareDrawState(&kind, piece->tile->texture, flags);
        QuadCorner corners[4];
        for (int c = 0; c < 4; ++c) {
            corners[c] = {originX + piece->x[c], originY + piece->y[c], piece->u[c], piece->v[c]};
            if (!inside) ClipCorner(&corners[c], (float)piece->tile->textureWidth, (float)piece->tile->textureHeight);
        }
        AppendTexturedQuad(corners, g_DrawSettings.diffuse);
    }
    return 0;
}

int DrawGraphicPart(int x, int y, int sourceX, int sourceY, int width, int height, int handle, int transparent,
                    int mirror) {
    ScreenControl* s = &g_ScreenControl;
    // Mirrored parts need stretched drawing, which this framework does not offer.
    if (LookupGraphic(handle) == nullptr || mirror) return -1;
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
        result = DrawGraphicAt(x - sourceX, y - sourceY, handle, transparent);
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
