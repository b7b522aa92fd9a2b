/*
 * Keeps a shadow copy of the GPU device's render, texture-stage and sampler states, its two
 * textures, its vertex format, its viewport, its scissor and its render target, so that each
 * cached setter reaches the device only when a value changes or the forcing flag is up. Each
 * setter flushes the pending vertex batch before a change, so queued vertices draw under the
 * states they were queued with. PrepareDrawState turns the draw settings and the image being drawn
 * into blend inputs in g_DeviceCache and marks them dirty when they differ. ApplyBlendStates then
 * picks a blend row and a stage configuration and sets them. SetBlendMode, SetDrawTint,
 * SetBlendSourceGraphic and SetTextureFilterMode only change g_DrawSettings, which later draws
 * read.
 */
#include "framework/graphics/device_state.h"

#include <cstdio>
#include <cstring>

#include "framework/diag/log.h"
#include "framework/graphics/blend_tables.h"
#include "framework/graphics/graphic_handles.h"
#include "framework/graphics/graphics_state.h"
#include "framework/graphics/screen_control.h"
#include "framework/graphics/vertex_batch.h"

// Static storage, so all zero until ResetDrawSettings fills in its start values.
DrawSettings g_DrawSettings;
DeviceStateCache g_DeviceCache;

// A state goes to the device when the cache does not know it, holds another value, or
// ReapplyDeviceState has raised forcing to resend every known value.
static int MustSet(uint8_t known, uint32_t cached, uint32_t value) {
    return !known || cached != value || g_DeviceCache.forcing;
}

void SetRenderStateCached(uint32_t state, uint32_t value) {
    DeviceStateCache* cache = &g_DeviceCache;
    // Without a device, or with a state index past the cache, the call does nothing and the cache
    // stays as it was.
    if (g_Devices.device == nullptr || state >= GPU_RENDER_STATE_COUNT) return;
    if (!MustSet(cache->renderStateKnown[state], cache->renderState[state], value)) return;
    // The flush comes before the change, so vertices already batched are drawn with the old state.
    FlushVertexBatch();
    GpuDeviceSetRenderState(g_Devices.device, state, value);
    // The cache is updated without checking the device's answer, so a failed set is still counted
    // as known.
    cache->renderState[state] = value;
    cache->renderStateKnown[state] = 1;
}

void SetStageStateCached(uint32_t stage, uint32_t type, uint32_t value) {
    DeviceStateCache* cache = &g_DeviceCache;
    if (g_Devices.device == nullptr || stage >= STAGE_COUNT || type >= STAGE_STATE_COUNT) return;
    if (!MustSet(cache->stageStateKnown[stage][type], cache->stageState[stage][type], value)) return;
    FlushVertexBatch();
    GpuDeviceSetTextureStageState(g_Devices.device, stage, type, value);
    cache->stageState[stage][type] = value;
    cache->stageStateKnown[stage][type] = 1;
}

void SetSamplerStateCached(uint32_t sampler, uint32_t type, uint32_t value) {
    DeviceStateCache* cache = &g_DeviceCache;
    if (g_Devices.device == nullptr || sampler >= STAGE_COUNT || type >= SAMPLER_STATE_COUNT) return;
    if (!MustSet(cache->samplerStateKnown[sampler][type], cache->samplerState[sampler][type], value)) return;
    FlushVertexBatch();
    GpuDeviceSetSamplerState(g_Devices.device, sampler, type, value);
    cache->samplerState[sampler][type] = value;
    cache->samplerStateKnown[sampler][type] = 1;
}

void SetTextureCached(uint32_t stage, GpuTexture* texture) {
    // Only stages 0 and 1 are cached. A zeroed cache counts as null bound, so binding null after
    // ForgetDeviceStateCache reaches the device only while forcing.
    if (g_Devices.device == nullptr || stage > 1) return;
    if (g_DeviceCache.texture[stage] == texture && !g_DeviceCache.forcing) return;
    FlushVertexBatch();
    GpuDeviceSetTexture(g_Devices.device, stage, texture);
    g_DeviceCache.texture[stage] = texture;
}

void SetFvfCached(uint32_t fvf) {
    if (g_Devices.device == nullptr) return;
    // Unlike the other setters, this one sets the vertex format without flushing the batch.
    if (g_DeviceCache.fvfKnown && g_DeviceCache.fvf == fvf && !g_DeviceCache.forcing) return;
    GpuDeviceSetFVF(g_Devices.device, fvf);
    g_DeviceCache.fvf = fvf;
    g_DeviceCache.fvfKnown = 1;
}

int SetViewportCached(int x, int y, int width, int height, float minZ, float maxZ) {
    ScreenControl* screen = &g_ScreenControl;
    GpuViewport viewport = {(uint32_t)x, (uint32_t)y, (uint32_t)width, (uint32_t)height, minZ, maxZ};
    // With no device this reports 0 and the cached viewport is left as it was.
    if (g_Devices.device == nullptr) return 0;
    // The whole viewport, depth range included, is compared byte by byte.
    if (screen->viewportKnown && memcmp(&screen->viewport, &viewport, sizeof viewport) == 0 &&
        !g_DeviceCache.forcing) {
        return 0;
    }
    FlushVertexBatch();
    EndSceneIfBegun();
    GpuResult result = GpuDeviceSetViewport(g_Devices.device, &viewport);
    // On failure the device's code is logged and returned, and the cache keeps its previous value,
    // so the same viewport is tried again on the next call.
    if (result != D3D_OK) {
        char text[64];
        snprintf(text, sizeof text, "ビューポートのセットに失敗しました ErrorCode %x\n", (unsigned)result);
        WriteLog(text);
        return result;
    }
    screen->viewport = viewport;
    screen->viewportKnown = 1;
    return 0;
}

void SetScissorCached(const OsRect* rect) {
    ScreenControl* screen = &g_ScreenControl;
    if (g_Devices.device == nullptr) return;
    if (screen->scissorKnown && memcmp(&screen->scissor, rect, sizeof *rect) == 0 && !g_DeviceCache.forcing) return;
    FlushVertexBatch();
    EndSceneIfBegun();
    // A rejected rectangle leaves the cache unchanged, so the next call with it tries the device
    // again.
    if (GpuDeviceSetScissorRect(g_Devices.device, rect) != D3D_OK) return;
    screen->scissor = *rect;
    screen->scissorKnown = 1;
}

void SetRenderTargetSurface(GpuSurface* surface) {
    if (g_Devices.device == nullptr || surface == nullptr) return;
    if (g_ScreenControl.renderTarget == surface && !g_DeviceCache.forcing) return;
    FlushVertexBatch();
    EndSceneIfBegun();
    GpuDeviceSetRenderTarget(g_Devices.device, 0, surface);
    g_ScreenControl.renderTarget = surface;
    // Binding a target resets the device's viewport and scissor.
    g_ScreenControl.scissorKnown = 0;
    g_ScreenControl.viewportKnown = 0;
    GpuSurfaceDesc desc;
    // The viewport then covers the whole surface: a 640 by 480 target gets 0, 0, 640, 480 with
    // depth 0 to 1. A surface whose description cannot be read leaves the viewport unknown.
    if (GpuSurfaceGetDesc(surface, &desc) == D3D_OK) {
        SetViewportCached(0, 0, (int)desc.Width, (int)desc.Height, 0.0f, 1.0f);
    }
}

void ForgetDeviceStateCache(void) {
    // Zeroing clears every known flag, the cached textures and forcing itself, so the next set of
    // each state reaches the device.
    memset(&g_DeviceCache, 0, sizeof g_DeviceCache);
    g_ScreenControl.renderTarget = nullptr;
    g_ScreenControl.viewportKnown = 0;
    g_ScreenControl.scissorKnown = 0;
    // Both dirty flags make the next PrepareDrawState run ApplyBlendStates again.
    g_DeviceCache.statesDirty = 1;
    g_DeviceCache.textureDirty = 1;
}

void MarkDrawStatesDirty(void) {
    g_DeviceCache.statesDirty = 1;
    g_DeviceCache.textureDirty = 1;
}

void ReapplyDeviceState(void) {
    DeviceStateCache* cache = &g_DeviceCache;
    if (g_Devices.device == nullptr) return;
    // While forcing is up, each setter sends its own cached value even though it matches the
    // cache.
    cache->forcing = 1;
    for (uint32_t state = 0; state < GPU_RENDER_STATE_COUNT; ++state) {
        if (cache->renderStateKnown[state]) SetRenderStateCached(state, cache->renderState[state]);
    }
    for (uint32_t stage = 0; stage < STAGE_COUNT; ++stage) {
        for (uint32_t type = 0; type < STAGE_STATE_COUNT; ++type) {
            if (cache->stageStateKnown[stage][type]) SetStageStateCached(stage, type, cache->stageState[stage][type]);
        }
        for (uint32_t type = 0; type < SAMPLER_STATE_COUNT; ++type) {
            if (cache->samplerStateKnown[stage][type]) {
                SetSamplerStateCached(stage, type, cache->samplerState[stage][type]);
            }
        }
    }
    // Textures are sent after the states, and the render target after them, so that the viewport
    // and scissor taken in the copy below are given last.
    SetTextureCached(0, cache->texture[0]);
    SetTextureCached(1, cache->texture[1]);
    if (cache->fvfKnown) SetFvfCached(cache->fvf);
    // Binding the target resets the viewport and scissor to the whole of
    // it, so the draw area's values are taken before and given after.
    const ScreenControl area = g_ScreenControl;
    if (area.renderTarget != nullptr) SetRenderTargetSurface(area.renderTarget);
    if (area.viewportKnown) {
        const GpuViewport* v = &area.viewport;
        SetViewportCached((int)v->X, (int)v->Y, (int)v->Width, (int)v->Height, v->MinZ, v->MaxZ);
    }
    if (area.scissorKnown) SetScissorCached(&area.scissor);
    // Forcing is lowered before the blend states are marked dirty, so the next draw resets them
    // through the normal comparisons.
    cache->forcing = 0;
    MarkDrawStatesDirty();
}

// ---- Blend states ----

static void ApplyStageConfig(int index) {
    // The texture coordinate index is always set, and each argument and operation unless it is
    // NOT_SET. Configuration 0, for example, sets stage 0 and then disables stage 1 and stops,
    // leaving stages 2 to 6 as they were.
    for (uint32_t stage = 0; stage < STAGES_PER_CONFIG; ++stage) {
        const StageEntry* entry = &kStageConfigTable[index][stage];
        SetStageStateCached(stage, D3DTSS_TEXCOORDINDEX, (uint32_t)entry->texCoordIndex);
        const int16_t values[6] = {entry->alphaArg1, entry->alphaArg2, entry->alphaOp,
                                   entry->colorArg1, entry->colorArg2, entry->colorOp};
        const uint32_t types[6] = {D3DTSS_ALPHAARG1, D3DTSS_ALPHAARG2, D3DTSS_ALPHAOP,
                                   D3DTSS_COLORARG1, D3DTSS_COLORARG2, D3DTSS_COLOROP};
        for (int i = 0; i < 6; ++i) {
            if (values[i] != NOT_SET) SetStageStateCached(stage, types[i], (uint32_t)values[i]);
        }
        // A disabled stage ends the configuration.
        if (entry->colorOp == D3DTOP_DISABLE) break;
    }
}

// The texture factor of the second-stage variants: pixels fade toward
// white (multiply) or black (alpha blending) as their alpha falls. With a
// blend source its alpha is the first parameter, added to the source's.
static uint32_t TextureFactorOf(int variant) {
    // The first parameter lands in the alpha byte: 128 gives 0x80000000. Variant 1 gives white;
    // any other variant, 0 included, gives black.
    if (g_DeviceCache.withBlendSource) return (uint32_t)g_DeviceCache.blendSourceParam1 << 24;
    return variant == 1 ? 0xFFFFFFFFu : 0x00000000u;
}

// A configuration needing more stages or textures than the device has
// cannot draw: its vertices are dropped at the flush rather than drawn wrong.
static void SuppressUndrawable(int config, int textures) {
    int stages = 0;
    while (stages < STAGES_PER_CONFIG && kStageConfigTable[config][stages].colorOp != D3DTOP_DISABLE) ++stages;
    const GpuCaps* caps = &g_Devices.caps;
    // A capability of 0 counts as no limit. Configuration 16 with two textures is dropped on a
    // device that reports three blend stages.
    int suppress = (caps->MaxTextureBlendStages != 0 && stages > (int)caps->MaxTextureBlendStages) ||
                   (caps->MaxSimultaneousTextures != 0 && textures > (int)caps->MaxSimultaneousTextures);
    // The batch is flushed only when suppression flips, so the vertices already queued keep the
    // setting they were queued under.
    if (suppress == g_VertexBatch.suppressed) return;
    FlushVertexBatch();
    g_VertexBatch.suppressed = suppress;
}

static void ApplyBlendStates(void) {
    DeviceStateCache* cache = &g_DeviceCache;
    int mode = cache->blendMode;
    // ZV_BLEND_SUBTRACT takes the hardware subtraction row when the device supports blend
    // operations, and its own row otherwise; every other mode indexes its own row.
    const BlendRow* row = &kBlendTable[mode == ZV_BLEND_SUBTRACT && g_Devices.blendOpSupported ? BLEND_ROW_HARDWARE_SUBTRACT : mode];
    int destination = row->destinationBlend, source = row->sourceBlend;
    // The two no-blend modes still blend by source alpha when the image's alpha channel is to be
    // blended.
    if ((mode == ZV_BLEND_NONE || mode == BLEND_MODE_SECOND_NONE) && cache->alphaBlend) {
        destination = D3DBLEND_INVSRCALPHA;
        source = D3DBLEND_SRCALPHA;
    }
    int withSource = cache->withBlendSource;
    // With a blend source the depth-for-2D setting does not choose the alpha-test configuration.
    int depth = g_DrawSettings.useDepthFor2D && !withSource;
    // alphaBlend gives 1, an alpha test or depth gives 2, and neither gives 0.
    int c = cache->alphaBlend ? 1 : (cache->alphaTest || depth) ? 2 : 0;
    // With c=1, alpha from diffuse, color not from diffuse and no blend source, the index is
    // 1+3*1=4; a row with a stage variant turns it into 28.
    int config = StageConfigIndex(c, cache->alphaFromDiffuse, cache->colorFromDiffuse, withSource, row->stageVariant);
    // A blend source draw needs two textures at once, any other draw one.
    SuppressUndrawable(config, withSource ? 2 : 1);

    uint32_t alphaTestEnable = 0, alphaRef = 0;
    if (withSource) {
        // The blend source decides which pixels are drawn whatever the
        // graphic's own alpha: those whose alpha passes the second parameter.
        alphaTestEnable = 1;
        alphaRef = (uint32_t)cache->blendSourceParam2;
    } else if (cache->alphaTest) {
        alphaTestEnable = 1;
        // With ALPHAFUNC set to GREATER, only pixels whose alpha exceeds 16 are drawn.
        alphaRef = 16;
    } else if (g_DrawSettings.useDepthFor2D) {
        // The reference stays 0 here, so only pixels with alpha 0 are dropped and they write no
        // depth.
        alphaTestEnable = 1;
    }
    // Blending is enabled when the row names a destination factor or the image's alpha is blended.
    int blending = destination != NOT_SET || cache->alphaBlend;

    SetRenderStateCached(D3DRS_ALPHAFUNC, D3DCMP_GREATER);
    SetRenderStateCached(D3DRS_ALPHAREF, alphaRef);
    SetRenderStateCached(D3DRS_ALPHATESTENABLE, alphaTestEnable);
    SetRenderStateCached(D3DRS_ALPHABLENDENABLE, blending ? 1 : 0);
    SetRenderStateCached(D3DRS_TEXTUREFACTOR, TextureFactorOf(row->stageVariant));
    if (source != NOT_SET) SetRenderStateCached(D3DRS_SRCBLEND, (uint32_t)source);
    if (destination != NOT_SET) SetRenderStateCached(D3DRS_DESTBLEND, (uint32_t)destination);
    // The blend operation is sent only to devices that support it, and the other rows carry ADD.
    if (g_Devices.blendOpSupported) SetRenderStateCached(D3DRS_BLENDOP, (uint32_t)row->blendOperation);

    // With a blend source stage 0 reads it and stage 1 the graphic.
    SetTextureCached(0, withSource ? cache->wantedSourceTexture : cache->wantedTexture);
    SetTextureCached(1, withSource ? cache->wantedTexture : nullptr);
    ApplyStageConfig(config);
    // Both flags are cleared only after every state has been set.
    cache->statesDirty = 0;
    cache->textureDirty = 0;
}

// The cached setters' test, inline for the states every draw sets again, so
// that an unchanged state costs no call.
static inline void KeepRenderState(uint32_t state, uint32_t value) {
    if (MustSet(g_DeviceCache.renderStateKnown[state], g_DeviceCache.renderState[state], value)) {
        SetRenderStateCached(state, value);
    }
}

static inline void KeepSamplerState(uint32_t sampler, uint32_t type, uint32_t value) {
    if (MustSet(g_DeviceCache.samplerStateKnown[sampler][type], g_DeviceCache.samplerState[sampler][type], value)) {
        SetSamplerStateCached(sampler, type, value);
    }
}

static void ApplyFilterMode(void) {
    // Rows are indexed by filterMode; the columns are the magnification, minification and mip
    // filters.
    static const uint32_t kFilters[3][3] = {
        {D3DTEXF_POINT, D3DTEXF_POINT, D3DTEXF_NONE},
        {D3DTEXF_LINEAR, D3DTEXF_LINEAR, D3DTEXF_NONE},
        {D3DTEXF_LINEAR, D3DTEXF_ANISOTROPIC, D3DTEXF_LINEAR},
    };
    const uint32_t* filter = kFilters[g_DrawSettings.filterMode];
    // Both samplers get the same filters, since a blend-source draw reads two textures.
    for (uint32_t sampler = 0; sampler < 2; ++sampler) {
        KeepSamplerState(sampler, D3DSAMP_MAGFILTER, filter[0]);
        KeepSamplerState(sampler, D3DSAMP_MINFILTER, filter[1]);
        KeepSamplerState(sampler, D3DSAMP_MIPFILTER, filter[2]);
        KeepSamplerState(sampler, D3DSAMP_MAXANISOTROPY, (uint32_t)g_DrawSettings.maxAnisotropy);
    }
}

static int IsTintWhite(void) {
    return g_DrawSettings.tintRed == 255 && g_DrawSettings.tintGreen == 255 && g_DrawSettings.tintBlue == 255;
}

// Sets the states each 2D draw needs. It compares the wanted blend inputs with the cache, raises
// the dirty flags on any difference and applies the blend states only then. Afterwards it selects
// the vertex type, the flat shading, the filters and no culling.
void PrepareDrawState(const DrawImageKind* image, GpuTexture* texture, GpuTexture* sourceTexture, int flags) {
    DeviceStateCache* cache = &g_DeviceCache;
    const DrawSettings* settings = &g_DrawSettings;
    int textured = (flags & DRAW_TEXTURED_2D) != 0;
    // An untextured draw ignores any blend source.
    if (!textured) sourceTexture = nullptr;

    // These fixed states are checked on every draw through the inline test, so an unchanged one
    // costs no call.
    KeepRenderState(D3DRS_LIGHTING, 0);
    KeepRenderState(D3DRS_SPECULARENABLE, 0);
    if (settings->useDepthFor2D) {
        KeepRenderState(D3DRS_ZENABLE, D3DZB_TRUE);
        KeepRenderState(D3DRS_ZWRITEENABLE, 1);
    } else {
        KeepRenderState(D3DRS_ZENABLE, D3DZB_FALSE);
    }
    KeepRenderState(D3DRS_FOGENABLE, 0);

    int alphaTest = 0, alphaBlend = 0;
    int hasAlpha = image != nullptr && (image->colorKey || image->alphaChannel);
    // Transparency needs both the DRAW_TRANSPARENT flag and an image with a color key or an alpha
    // channel; otherwise the image draws opaque.
    if ((flags & DRAW_TRANSPARENT) && hasAlpha) {
        // A blend mode other than none or keep-destination, or an untextured draw with a filter
        // other than nearest, always blends by alpha. Otherwise a color key is alpha-tested and an
        // alpha channel is blended.
        if ((settings->blendMode != ZV_BLEND_NONE && settings->blendMode != BLEND_MODE_KEEP_DESTINATION) ||
            (!textured && settings->filterMode != ZV_FILTER_NEAREST)) {
            alphaBlend = 1;
        } else {
            alphaTest = image->colorKey;
            alphaBlend = image->alphaChannel;
        }
    }

    // Color comes from the diffuse whenever the tint is not pure white or the caller asks for it.
    int colorFromDiffuse = !IsTintWhite() || (flags & DRAW_COLOR_FROM_DIFFUSE) != 0;
    int alphaFromDiffuse = settings->blendMode != ZV_BLEND_NONE;
    if (colorFromDiffuse != cache->colorFromDiffuse || alphaFromDiffuse != cache->alphaFromDiffuse) {
        cache->colorFromDiffuse = colorFromDiffuse;
        cache->alphaFromDiffuse = alphaFromDiffuse;
        cache->statesDirty = 1;
    }
    int withSource = sourceTexture != nullptr;
    // Without a blend source both parameters are stored as 0, so only the switch itself counts as
    // a change, not stale parameter values.
    int param1 = withSource ? settings->blendSourceParam1 : 0, param2 = withSource ? settings->blendSourceParam2 : 0;
    if (withSource != cache->withBlendSource || param1 != cache->blendSourceParam1 ||
        param2 != cache->blendSourceParam2) {
        cache->withBlendSource = withSource;
        cache->blendSourceParam1 = param1;
        cache->blendSourceParam2 = param2;
        cache->statesDirty = 1;
    }
    GpuTexture* stage0 = withSource ? sourceTexture : texture;
    GpuTexture* stage1 = withSource ? texture : nullptr;
    // The comparison is with what is bound, so a change or a pending textureDirty flushes the
    // batch before the wanted textures are recorded for ApplyBlendStates.
    if (stage0 != cache->texture[0] || stage1 != cache->texture[1] || cache->textureDirty) {
        FlushVertexBatch();
        // The states become dirty only when a texture appears or disappears, not when one texture
        // replaces another.
        if ((texture != nullptr) != (cache->wantedTexture != nullptr)) cache->statesDirty = 1;
        cache->wantedTexture = texture;
        cache->wantedSourceTexture = sourceTexture;
        cache->textureDirty = 1;
    }
    if (settings->blendMode != cache->blendMode || alphaTest != cache->alphaTest || alphaBlend != cache->alphaBlend) {
        cache->blendMode = settings->blendMode;
        cache->alphaTest = alphaTest;
        cache->alphaBlend = alphaBlend;
        cache->statesDirty = 1;
    }
    cache->textured = textured;
    if (cache->statesDirty || cache->textureDirty) ApplyBlendStates();

    // Untextured draws use plain vertices, blend-source draws use vertices with two texture
    // coordinates, and other textured draws use single-textured ones.
    SelectVertexType(!textured ? VERTEX_PLAIN : withSource ? VERTEX_TWO_TEXTURES : VERTEX_TEXTURED);
    KeepRenderState(D3DRS_SHADEMODE, D3DSHADE_FLAT);
    ApplyFilterMode();
    KeepRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
}

// ---- Start values ----

int InitDeviceState(void) {
    // The batch is reset and the cache forgotten first, so every start value below reaches the
    // device.
    ResetVertexBatch();
    ForgetDeviceStateCache();
    for (uint32_t stage = 0; stage < STAGE_COUNT; ++stage) {
        SetSamplerStateCached(stage, D3DSAMP_ADDRESSU, D3DTADDRESS_CLAMP);
        SetSamplerStateCached(stage, D3DSAMP_ADDRESSV, D3DTADDRESS_CLAMP);
        SetSamplerStateCached(stage, D3DSAMP_MAGFILTER, D3DTEXF_POINT);
        SetSamplerStateCached(stage, D3DSAMP_MINFILTER, D3DTEXF_POINT);
        SetSamplerStateCached(stage, D3DSAMP_MIPFILTER, D3DTEXF_POINT);
    }
    SetRenderStateCached(D3DRS_CULLMODE, D3DCULL_NONE);
    // Lighting and specular start on, and the PrepareDrawState call at the end turns both off
    // again.
    SetRenderStateCached(D3DRS_LIGHTING, 1);
    SetRenderStateCached(D3DRS_SHADEMODE, D3DSHADE_FLAT);
    SetRenderStateCached(D3DRS_DITHERENABLE, 0);
    SetRenderStateCached(D3DRS_SPECULARENABLE, 1);
    SetRenderStateCached(D3DRS_AMBIENTMATERIALSOURCE, D3DMCS_MATERIAL);
    SetRenderStateCached(D3DRS_ZENABLE, D3DZB_TRUE);
    SetRenderStateCached(D3DRS_ZWRITEENABLE, 0);
    SetRenderStateCached(D3DRS_ZFUNC, D3DCMP_LESSEQUAL);
    SetRenderStateCached(D3DRS_DEPTHBIAS, 0);

    int width, height;
    QueryScreenSize(&width, &height);
    // The back buffer becomes the target before the explicit viewport is set, since binding a
    // target resets the viewport.
    SetRenderTargetSurface(g_Devices.backBuffer);
    SetViewportCached(0, 0, width, height, 0.0f, 1.0f);
    g_DrawSettings.diffuse = 0xFFFFFFFFu;
    g_DrawSettings.tintRed = g_DrawSettings.tintGreen = g_DrawSettings.tintBlue = 255;
    // Sends every state known so far once more, with forcing raised.
    ReapplyDeviceState();
    DrawImageKind plain = {0, 0};
    // A plain, untextured draw with no transparency leaves the device ready for 2D drawing.
    PrepareDrawState(&plain, nullptr, nullptr, 0);
    return 0;
}

static void RecomputeDiffuse(void) {
    DrawSettings* s = &g_DrawSettings;
    // The alpha is the blend parameter unless the mode is ZV_BLEND_NONE. Blend parameter 128 with
    // tint 255, 0, 0 gives 0x80FF0000.
    uint32_t alpha = s->blendMode != ZV_BLEND_NONE ? (uint32_t)s->blendParam : 255u;
    s->diffuse = alpha << 24 | (uint32_t)s->tintRed << 16 | (uint32_t)s->tintGreen << 8 | (uint32_t)s->tintBlue;
}

int ResetDrawSettings(void) {
    memset(&g_DrawSettings, 0, sizeof g_DrawSettings);
    DrawSettings* s = &g_DrawSettings;
    // -1 means no blend source; SetBlendSourceGraphic accepts -1 without a lookup.
    s->blendSource = -1;
    s->z2D = 0.2f;
    s->maxAnisotropy = 1;
    s->tintRed = s->tintGreen = s->tintBlue = 255;
    RecomputeDiffuse();
    ResetGraphicCreateSettings();
    // Both targets are set in turn, back first and front second.
    SetDrawTarget(ZV_SCREEN_BACK);
    SetDrawTarget(ZV_SCREEN_FRONT);
    int width, height;
    QueryScreenSize(&width, &height);
    SetDrawRegion(0, 0, width, height);
    return 0;
}

static int ClampByte(int value) { return value < 0 ? 0 : value > 255 ? 255 : value; }

int SetBlendMode(int mode, int param) {
    // Only modes 0 to 11 are accepted. The parameter is clamped to a byte: 300 gives 255 and -5
    // gives 0.
    if (mode < 0 || mode >= BLEND_MODE_COUNT) return -1;
    g_DrawSettings.blendMode = mode;
    g_DrawSettings.blendParam = ClampByte(param);
    RecomputeDiffuse();
    return 0;
}

int SetDrawTint(int red, int green, int blue) {
    // Each channel is clamped to 0 to 255 before the diffuse is rebuilt.
    g_DrawSettings.tintRed = red >= 256 ? 255 : ClampByte(red);
    g_DrawSettings.tintGreen = green >= 256 ? 255 : ClampByte(green);
    g_DrawSettings.tintBlue = blue >= 256 ? 255 : ClampByte(blue);
    RecomputeDiffuse();
    return 0;
}

// The top byte of color is ignored: 0x00FF8000 gives the tint 255, 128, 0.
void SetTintFromColor(uint32_t color) { SetDrawTint((color >> 16) & 0xFF, (color >> 8) & 0xFF, color & 0xFF); }

int SetBlendSourceGraphic(int handle, int param1, int param2) {
    // A handle that LookupGraphic cannot find is refused with -1 and the settings stay as they
    // were; -1 clears the source.
    if (handle != -1 && LookupGraphic(handle) == nullptr) return -1;
    g_DrawSettings.blendSource = handle;
    g_DrawSettings.blendSourceParam1 = ClampByte(param1);
    g_DrawSettings.blendSourceParam2 = ClampByte(param2);
    return 0;
}

int SetTextureFilterMode(int mode) {
    // An out-of-range mode is ignored but still reports 0.
    if (mode < ZV_FILTER_NEAREST || mode > ZV_FILTER_ANISOTROPIC) return 0;
    g_DrawSettings.filterMode = mode;
    return 0;
}
