// The device state cache and the drawing settings: every state the
// framework gives the device goes through a cached setter that does nothing
// when the value is unchanged and flushes the vertex batch before a change.
#pragma once

#include <cstdint>

#include "platform/gpu/gpu.h"
#include "zavik/zavik.h"

// Bits of PrepareDrawState's flags.
enum { DRAW_TRANSPARENT = 1, DRAW_TEXTURED_2D = 2, DRAW_COLOR_FROM_DIFFUSE = 4 };

// What PrepareDrawState needs of the drawn image.
struct DrawImageKind {
    int colorKey;
    int alphaChannel;
};

void SetRenderStateCached(uint32_t state, uint32_t value);
void SetStageStateCached(uint32_t stage, uint32_t type, uint32_t value);
void SetSamplerStateCached(uint32_t sampler, uint32_t type, uint32_t value);
void SetTextureCached(uint32_t stage, GpuTexture* texture);
// Called inside a flush: sets the vertex format without flushing.
void SetFvfCached(uint32_t fvf);
// 0, or the device's error (logged; the cache keeps its old value).
int SetViewportCached(int x, int y, int width, int height, float minZ, float maxZ);
void SetScissorCached(const OsRect* rect);
// Binds a render target unless it is bound already, and sets the viewport
// to the whole of it.
void SetRenderTargetSurface(GpuSurface* surface);

// Forgets every cached value (a new device knows nothing of the old one).
void ForgetDeviceStateCache(void);
// Gives every known value to the device again (after a device rebuild).
void ReapplyDeviceState(void);
// Marks the blend and texture states for re-application at the next draw.
void MarkDrawStatesDirty(void);

// Before the vertices of a draw are written. sourceTexture is the blend
// source's tile for a textured draw with a blend source graphic, else null.
void PrepareDrawState(const DrawImageKind* image, GpuTexture* texture, GpuTexture* sourceTexture, int flags);

int InitDeviceState(void);
int ResetDrawSettings(void);

