// The device: creation, states, clears and copies, the draw calls that feed
// the rasterizer core, and presentation paced by the vertical blank.
#include <algorithm>
#include <cstring>
#include <new>

#include "platform/gpu/gpu_internal.h"
#include "platform/window/display_modes.h"
#include "platform/window/window_geometry.h"

namespace {

// Render states hold every value as 32 bits; this reads such bits as the float they encode, as for
// the depth bias.
float BitsFloat(uint32_t bits) {
    float value;
    memcpy(&value, &bits, sizeof value);
    return value;
}

// Everything not set below stays zero.
void SetDefaultStates(GpuDevice* device) {
    uint32_t* rs = device->renderStates;
    memset(rs, 0, sizeof device->renderStates);
    // Depth testing starts on only when the device made its own depth surface.
    rs[D3DRS_ZENABLE] = device->parameters.EnableAutoDepthStencil ? D3DZB_TRUE : D3DZB_FALSE;
    rs[D3DRS_FILLMODE] = D3DFILL_SOLID;
    rs[D3DRS_SHADEMODE] = D3DSHADE_GOURAUD;
    rs[D3DRS_ZWRITEENABLE] = 1;
    rs[D3DRS_SRCBLEND] = D3DBLEND_ONE;
    rs[D3DRS_DESTBLEND] = D3DBLEND_ZERO;
    rs[D3DRS_CULLMODE] = D3DCULL_CCW;
    rs[D3DRS_ZFUNC] = D3DCMP_LESSEQUAL;
    rs[D3DRS_ALPHAFUNC] = D3DCMP_ALWAYS;
    rs[D3DRS_TEXTUREFACTOR] = 0xFFFFFFFFu;
    rs[D3DRS_LIGHTING] = 1;
    rs[D3DRS_COLORVERTEX] = 1;
    rs[D3DRS_DIFFUSEMATERIALSOURCE] = D3DMCS_COLOR1;
    rs[D3DRS_SPECULARMATERIALSOURCE] = D3DMCS_COLOR2;
    rs[D3DRS_COLORWRITEENABLE] = 0xF;
    rs[D3DRS_BLENDOP] = D3DBLENDOP_ADD;
    // Stage 0 modulates texture by current color; every other stage starts disabled, and
    // BuildRasterState stops at the first disabled stage, so by default only stage 0 draws.
    for (uint32_t stage = 0; stage < GPU_STAGE_COUNT; ++stage) {
        uint32_t* ts = device->stageStates[stage];
        memset(ts, 0, sizeof device->stageStates[stage]);
        ts[D3DTSS_COLOROP] = stage == 0 ? D3DTOP_MODULATE : D3DTOP_DISABLE;
        ts[D3DTSS_COLORARG1] = D3DTA_TEXTURE;
        ts[D3DTSS_COLORARG2] = D3DTA_CURRENT;
        ts[D3DTSS_ALPHAOP] = stage == 0 ? D3DTOP_SELECTARG1 : D3DTOP_DISABLE;
        ts[D3DTSS_ALPHAARG1] = D3DTA_TEXTURE;
        ts[D3DTSS_ALPHAARG2] = D3DTA_CURRENT;
        // Each stage starts on the coordinate set of its own number, but BuildRasterState only
        // tells set 1 from set 0.
        ts[D3DTSS_TEXCOORDINDEX] = stage;
        ts[D3DTSS_RESULTARG] = D3DTA_CURRENT;
        uint32_t* ss = device->samplerStates[stage];
        memset(ss, 0, sizeof device->samplerStates[stage]);
        ss[D3DSAMP_ADDRESSU] = ss[D3DSAMP_ADDRESSV] = ss[D3DSAMP_ADDRESSW] = D3DTADDRESS_WRAP;
        ss[D3DSAMP_MAGFILTER] = ss[D3DSAMP_MINFILTER] = D3DTEXF_POINT;
        ss[D3DSAMP_MIPFILTER] = D3DTEXF_NONE;
        ss[D3DSAMP_MAXANISOTROPY] = 1;
    }
}

// Called on creation and on every SetRenderTarget, so both viewport and scissor then cover the
// whole new target and earlier settings are lost.
void ResetViewportAndScissor(GpuDevice* device) {
    const GpuImage& target = device->renderTarget->image;
    device->viewport = {0, 0, (uint32_t)target.width, (uint32_t)target.height, 0.0f, 1.0f};
    device->scissor = {0, 0, target.width, target.height};
}

// Each binding is dropped before its pointer is cleared; the device then refers to no texture or
// surface.
void ReleaseBindings(GpuDevice* device) {
    for (GpuTexture*& texture : device->textures) {
        GpuUnbindTexture(texture);
        texture = nullptr;
    }
    GpuUnbindSurface(device->renderTarget);
    GpuUnbindSurface(device->depthStencil);
    device->renderTarget = device->depthStencil = nullptr;
}

void DestroyDevice(GpuDevice* device) {
    ReleaseBindings(device);
    // The back buffer is freed directly, since it is never bound like the other surfaces.
    GpuFreeSurface(device->backBuffer);
    // Passing null restores the display settings changed when a full-screen device was made.
    if (device->fullScreenMode) OsChangeDisplaySettings(nullptr, 0);
    delete device;
}

// The display mode a full-screen device runs in: a listed mode of the back
// buffer's size (and refresh rate, when one is asked for).
int SwitchDisplay(const GpuPresentParameters* parameters) {
    OsDisplayMode mode;
    // The first listed mode of matching size whose switch succeeds is kept; a mode the system
    // refuses moves the search on to the next one.
    for (uint32_t i = 0; OsEnumDisplaySettings(i, &mode); ++i) {
        if ((uint32_t)mode.width != parameters->BackBufferWidth || (uint32_t)mode.height != parameters->BackBufferHeight) {
            continue;
        }
        // An asked refresh rate overrides the listed one before the switch is tried.
        if (parameters->FullScreen_RefreshRateInHz != 0) mode.refreshRate = (int)parameters->FullScreen_RefreshRateInHz;
        if (OsChangeDisplaySettings(&mode, CDS_FULLSCREEN) == DISP_CHANGE_SUCCESSFUL) return 1;
    }
    return 0;
}

// Fills in what the program left to the device, as Direct3D does, and
// checks what this device cannot do.
GpuResult CompleteParameters(OsWindow* window, GpuPresentParameters* p) {
    // A back buffer count above 1, any multisampling, or a swap effect outside the listed range is
    // an invalid call.
    if (p->BackBufferCount > 1 || p->MultiSampleType != D3DMULTISAMPLE_NONE || p->SwapEffect < D3DSWAPEFFECT_DISCARD ||
        p->SwapEffect > D3DSWAPEFFECT_COPY) {
        return D3DERR_INVALIDCALL;
    }
    if (p->PresentationInterval != D3DPRESENT_INTERVAL_DEFAULT && p->PresentationInterval != D3DPRESENT_INTERVAL_ONE &&
        p->PresentationInterval != D3DPRESENT_INTERVAL_IMMEDIATE) {
        return D3DERR_INVALIDCALL;
    }
    // A count of 0 becomes 1, written back into the caller's parameters along with the other
    // filled-in values.
    p->BackBufferCount = 1;
    if (p->Windowed) {
        OsRect client = {0, 0, 0, 0};
        // Without a window the client area stays empty, giving a 1 by 1 back buffer.
        if (window != nullptr) OsGetClientRect(window, &client);
        // Example: a client area 640 wide and 0 high gives a 640 by 1 back buffer, since each side
        // is at least 1.
        if (p->BackBufferWidth == 0) p->BackBufferWidth = (uint32_t)std::max(client.right, 1);
        if (p->BackBufferHeight == 0) p->BackBufferHeight = (uint32_t)std::max(client.bottom, 1);
        if (p->BackBufferFormat == D3DFMT_UNKNOWN) {
            OsDisplayMode mode;
            // The format follows the desktop: 16 bits per pixel gives R5G6B5, any other depth or
            // an unreadable mode X8R8G8B8.
            p->BackBufferFormat = OsEnumDisplaySettings(ENUM_CURRENT_SETTINGS, &mode) && mode.bitsPerPixel == 16
                                      ? D3DFMT_R5G6B5
                                      : D3DFMT_X8R8G8B8;
        }
    } else if (p->BackBufferWidth == 0 || p->BackBufferHeight == 0) {
        // Full-screen parameters get no defaults: both sizes must be given.
        return D3DERR_INVALIDCALL;
    }
    if (!GpuIsRenderTargetFormat(p->BackBufferFormat)) return D3DERR_NOTAVAILABLE;
    if (p->EnableAutoDepthStencil && !GpuIsDepthFormat(p->AutoDepthStencilFormat)) return D3DERR_INVALIDCALL;
    return D3D_OK;
}

}  // namespace

// The device window is used for the client area and presentation; the focus window only stands in
// when no device window is given.
GpuResult GpuCreateDeviceObject(const GpuCaps* caps, OsWindow* focusWindow, GpuPresentParameters* parameters,
                                GpuDevice** out) {
    OsWindow* window = parameters->hDeviceWindow != nullptr ? parameters->hDeviceWindow : focusWindow;
    GpuResult result = CompleteParameters(window, parameters);
    if (result != D3D_OK) return result;
    // Value-initialized, so every flag, binding, state and the vertex format start at zero until
    // set below.
    GpuDevice* device = new (std::nothrow) GpuDevice{};
    if (device == nullptr) return D3DERR_OUTOFVIDEOMEMORY;
    device->refs = 1;
    device->parameters = *parameters;
    device->window = window;
    device->caps = *caps;
    device->swapChain.device = device;
    // Minus one lets the first paced present use blank 0 or any later one.
    device->lastBlank = -1;
    device->backBuffer = GpuNewSurface((int)parameters->BackBufferWidth, (int)parameters->BackBufferHeight,
                                       parameters->BackBufferFormat, D3DUSAGE_RENDERTARGET, D3DPOOL_DEFAULT,
                                       (parameters->Flags & D3DPRESENTFLAG_LOCKABLE_BACKBUFFER) != 0);
    if (device->backBuffer == nullptr) {
        delete device;
        return D3DERR_OUTOFVIDEOMEMORY;
    }
    // Records the device as owner of its back buffer.
    device->backBuffer->owner = device;
    device->renderTarget = device->backBuffer;
    if (parameters->EnableAutoDepthStencil) {
        GpuSurface* depth = GpuNewSurface((int)parameters->BackBufferWidth, (int)parameters->BackBufferHeight,
                                          parameters->AutoDepthStencilFormat, D3DUSAGE_DEPTHSTENCIL, D3DPOOL_DEFAULT, 0);
        if (depth == nullptr) {
            // DestroyDevice also frees the back buffer made above.
            DestroyDevice(device);
            return D3DERR_OUTOFVIDEOMEMORY;
        }
        GpuBindSurface(depth);
        GpuRelease(depth);   // the binding alone keeps it
        device->depthStencil = depth;
    }
    if (!parameters->Windowed) {
        // The display is switched only after both surfaces exist, so failed allocations never
        // leave the screen changed.
        if (!SwitchDisplay(parameters)) {
            DestroyDevice(device);
            return D3DERR_NOTAVAILABLE;
        }
        device->fullScreenMode = 1;
    }
    // The default states need the completed parameters, and the viewport needs the render target,
    // so both come last.
    SetDefaultStates(device);
    ResetViewportAndScissor(device);
    *out = device;
    return D3D_OK;
}

uint32_t GpuAddRef(GpuDevice* object) { return object != nullptr ? ++object->refs : 0; }

uint32_t GpuRelease(GpuDevice* object) {
    if (object == nullptr || object->refs == 0) return 0;
    uint32_t left = --object->refs;
    if (left == 0) DestroyDevice(object);
    return left;
}

// The swap chain lives inside the device and shares its count: taking or dropping a swap chain
// reference does the same to the device.
uint32_t GpuAddRef(GpuSwapChain* object) { return object != nullptr ? GpuAddRef(object->device) : 0; }

uint32_t GpuRelease(GpuSwapChain* object) { return object != nullptr ? GpuRelease(object->device) : 0; }

GpuResult GpuDeviceGetDeviceCaps(GpuDevice* device, GpuCaps* caps) {
    if (device == nullptr || caps == nullptr) return D3DERR_INVALIDCALL;
    *caps = device->caps;
    return D3D_OK;
}

GpuResult GpuDeviceGetSwapChain(GpuDevice* device, uint32_t index, GpuSwapChain** swapChain) {
    if (device == nullptr || swapChain == nullptr || index != 0) return D3DERR_INVALIDCALL;
    // The reference taken for the swap chain is a device reference.
    GpuAddRef(device);
    *swapChain = &device->swapChain;
    return D3D_OK;
}

GpuResult GpuSwapChainGetBackBuffer(GpuSwapChain* swapChain, uint32_t index, uint32_t type, GpuSurface** surface) {
    if (swapChain == nullptr || surface == nullptr || index != 0 || type != D3DBACKBUFFER_TYPE_MONO) {
        return D3DERR_INVALIDCALL;
    }
    // The returned back buffer is owned by the device, and the reference taken is on that device.
    GpuAddRef(swapChain->device);
    *surface = swapChain->device->backBuffer;
    return D3D_OK;
}

GpuResult GpuDeviceGetBackBuffer(GpuDevice* device, uint32_t swapChain, uint32_t index, uint32_t type,
                                 GpuSurface** surface) {
    if (device == nullptr || swapChain != 0) return D3DERR_INVALIDCALL;
    return GpuSwapChainGetBackBuffer(&device->swapChain, index, type, surface);
}

GpuResult GpuDeviceCreateRenderTarget(GpuDevice* device, uint32_t width, uint32_t height, uint32_t format,
                                      uint32_t multiSample, uint32_t, int lockable, GpuSurface** surface) {
    if (device == nullptr || surface == nullptr) return D3DERR_INVALIDCALL;
    *surface = nullptr;
    if (multiSample != D3DMULTISAMPLE_NONE || width == 0 || height == 0) return D3DERR_INVALIDCALL;
    if (!GpuIsRenderTargetFormat(format)) return D3DERR_NOTAVAILABLE;
    *surface = GpuNewSurface((int)width, (int)height, format, D3DUSAGE_RENDERTARGET, D3DPOOL_DEFAULT, lockable != 0);
    return *surface != nullptr ? D3D_OK : D3DERR_OUTOFVIDEOMEMORY;
}

GpuResult GpuDeviceCreateDepthStencilSurface(GpuDevice* device, uint32_t width, uint32_t height, uint32_t format,
                                             uint32_t multiSample, uint32_t, int, GpuSurface** surface) {
    if (device == nullptr || surface == nullptr) return D3DERR_INVALIDCALL;
    *surface = nullptr;
    if (multiSample != D3DMULTISAMPLE_NONE || width == 0 || height == 0) return D3DERR_INVALIDCALL;
    if (!GpuIsDepthFormat(format)) return D3DERR_NOTAVAILABLE;
    *surface = GpuNewSurface((int)width, (int)height, format, D3DUSAGE_DEPTHSTENCIL, D3DPOOL_DEFAULT, 0);
    if (*surface == nullptr) return D3DERR_OUTOFVIDEOMEMORY;
    // A new depth surface starts fully cleared to the far value 1.0.
    GpuFillDepth(&(*surface)->image, nullptr, 1.0f);
    return D3D_OK;
}

GpuResult GpuDeviceSetRenderTarget(GpuDevice* device, uint32_t index, GpuSurface* surface) {
    if (device == nullptr || index != 0 || surface == nullptr || !(surface->usage & D3DUSAGE_RENDERTARGET)) {
        return D3DERR_INVALIDCALL;
    }
    // Binding the new surface before unbinding the old keeps a surface set twice in a row from
    // losing its last binding in between.
    GpuBindSurface(surface);
    GpuUnbindSurface(device->renderTarget);
    device->renderTarget = surface;
    ResetViewportAndScissor(device);
    return D3D_OK;
}

GpuResult GpuDeviceSetDepthStencilSurface(GpuDevice* device, GpuSurface* surface) {
    // A null surface is allowed and detaches depth; the unbind of the old surface still runs.
    if (device == nullptr || (surface != nullptr && !(surface->usage & D3DUSAGE_DEPTHSTENCIL))) {
        return D3DERR_INVALIDCALL;
    }
    GpuBindSurface(surface);
    GpuUnbindSurface(device->depthStencil);
    device->depthStencil = surface;
    return D3D_OK;
}

GpuResult GpuDeviceSetViewport(GpuDevice* device, const GpuViewport* viewport) {
    if (device == nullptr || viewport == nullptr) return D3DERR_INVALIDCALL;
    const GpuImage& target = device->renderTarget->image;
    // Sums in 64 bits cannot wrap: X of 0xFFFFFFFF plus Width 2 would give 1 in 32 bits and pass.
    if ((uint64_t)viewport->X + viewport->Width > (uint64_t)target.width ||
        (uint64_t)viewport->Y + viewport->Height > (uint64_t)target.height || !(viewport->MinZ <= viewport->MaxZ)) {
        return D3DERR_INVALIDCALL;
    }
    device->viewport = *viewport;
    return D3D_OK;
}

GpuResult GpuDeviceGetViewport(GpuDevice* device, GpuViewport* viewport) {
    if (device == nullptr || viewport == nullptr) return D3DERR_INVALIDCALL;
    *viewport = device->viewport;
    return D3D_OK;
}

GpuResult GpuDeviceSetScissorRect(GpuDevice* device, const OsRect* rect) {
    // An empty rectangle, with left equal to right, is accepted and makes scissored drawing touch
    // nothing.
    if (device == nullptr || rect == nullptr || rect->left > rect->right || rect->top > rect->bottom) {
        return D3DERR_INVALIDCALL;
    }
    device->scissor = *rect;
    return D3D_OK;
}

GpuResult GpuDeviceGetScissorRect(GpuDevice* device, OsRect* rect) {
    if (device == nullptr || rect == nullptr) return D3DERR_INVALIDCALL;
    *rect = device->scissor;
    return D3D_OK;
}

GpuResult GpuDeviceSetRenderState(GpuDevice* device, uint32_t state, uint32_t value) {
    if (device == nullptr || state >= GPU_RENDER_STATE_COUNT) return D3DERR_INVALIDCALL;
    // Values are stored unchecked; their meaning is read when a draw builds its raster state.
    device->renderStates[state] = value;
    return D3D_OK;
}

GpuResult GpuDeviceGetRenderState(GpuDevice* device, uint32_t state, uint32_t* value) {
    if (device == nullptr || state >= GPU_RENDER_STATE_COUNT || value == nullptr) return D3DERR_INVALIDCALL;
    *value = device->renderStates[state];
    return D3D_OK;
}

GpuResult GpuDeviceSetTextureStageState(GpuDevice* device, uint32_t stage, uint32_t type, uint32_t value) {
    // Any type below this limit is stored unchecked.
    if (device == nullptr || stage >= GPU_STAGE_COUNT || type >= 33) return D3DERR_INVALIDCALL;
    device->stageStates[stage][type] = value;
    return D3D_OK;
}

GpuResult GpuDeviceGetTextureStageState(GpuDevice* device, uint32_t stage, uint32_t type, uint32_t* value) {
    if (device == nullptr || stage >= GPU_STAGE_COUNT || type >= 33 || value == nullptr) return D3DERR_INVALIDCALL;
    *value = device->stageStates[stage][type];
    return D3D_OK;
}

GpuResult GpuDeviceSetSamplerState(GpuDevice* device, uint32_t sampler, uint32_t type, uint32_t value) {
    if (device == nullptr || sampler >= GPU_STAGE_COUNT || type >= 14) return D3DERR_INVALIDCALL;
    device->samplerStates[sampler][type] = value;
    return D3D_OK;
}

GpuResult GpuDeviceSetTexture(GpuDevice* device, uint32_t stage, GpuTexture* texture) {
    if (device == nullptr || stage >= GPU_STAGE_COUNT) return D3DERR_INVALIDCALL;
    // Bind before unbind for the same reason as SetRenderTarget; a null texture empties the stage.
    GpuBindTexture(texture);
    GpuUnbindTexture(device->textures[stage]);
    device->textures[stage] = texture;
    return D3D_OK;
}

static int DrawnLayout(uint32_t fvf) {
    // Only three vertex layouts are drawn: transformed position with diffuse, plus one texture
    // set, or plus specular and two texture sets.
    return fvf == (D3DFVF_XYZRHW | D3DFVF_DIFFUSE) || fvf == (D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1) ||
           fvf == (D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_SPECULAR | D3DFVF_TEX2);
}

GpuResult GpuDeviceSetFVF(GpuDevice* device, uint32_t fvf) {
    if (device == nullptr || !DrawnLayout(fvf)) return D3DERR_INVALIDCALL;
    device->fvf = fvf;
    return D3D_OK;
}

GpuResult GpuDeviceGetFVF(GpuDevice* device, uint32_t* fvf) {
    if (device == nullptr || fvf == nullptr) return D3DERR_INVALIDCALL;
    *fvf = device->fvf;
    return D3D_OK;
}

GpuResult GpuDeviceBeginScene(GpuDevice* device) {
    // Scenes do not nest; draws need an open scene and presentation needs it closed.
    if (device == nullptr || device->inScene) return D3DERR_INVALIDCALL;
    device->inScene = 1;
    return D3D_OK;
}

GpuResult GpuDeviceEndScene(GpuDevice* device) {
    if (device == nullptr || !device->inScene) return D3DERR_INVALIDCALL;
    device->inScene = 0;
    return D3D_OK;
}

// ---- Clears and copies ----

static int Intersect(const OsRect& a, const OsRect& b, OsRect* out) {
    *out = {std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right), std::min(a.bottom, b.bottom)};
    // The intersection is written even when empty; the result says whether anything is left.
    return out->left < out->right && out->top < out->bottom;
}

static OsRect ViewportRect(const GpuDevice* device) {
    const GpuViewport& v = device->viewport;
    return {(int)v.X, (int)v.Y, (int)(v.X + v.Width), (int)(v.Y + v.Height)};
}

// Where drawing and clears may touch the render target.
static OsRect DrawableArea(const GpuDevice* device) {
    const GpuImage& target = device->renderTarget->image;
    OsRect area;
    // The results are ignored here, so an empty area can come back; callers then find nothing to
    // touch.
    Intersect(ViewportRect(device), {0, 0, target.width, target.height}, &area);
    // The scissor rectangle limits drawing only while the scissor test state is on.
    if (device->renderStates[D3DRS_SCISSORTESTENABLE]) Intersect(area, device->scissor, &area);
    return area;
}

static void ClearDepth(GpuSurface* depth, const OsRect& rect, float z) {
    OsRect area;
    // Depth clears are deferred: they are recorded here and carried out by GpuResolveDepthClear,
    // which drawing calls before it uses the surface.
    if (!Intersect(rect, {0, 0, depth->image.width, depth->image.height}, &area)) return;
    // A clear that covers the waiting one replaces it; anything else runs
    // the waiting one first.
    const OsRect& pending = depth->clearRect;
    // Example: a waiting clear of (0,0)-(100,100) is replaced by a new one of (0,0)-(200,200), but
    // a new one of (10,10)-(50,50) first forces the waiting clear to run.
    if (depth->clearPending && !(area.left <= pending.left && area.top <= pending.top && area.right >= pending.right &&
                                 area.bottom >= pending.bottom)) {
        GpuResolveDepthClear(depth);
    }
    depth->clearPending = 1;
    depth->clearRect = area;
    depth->clearZ = z;
}

GpuResult GpuDeviceClear(GpuDevice* device, uint32_t count, const OsRect* rects, uint32_t flags, uint32_t color,
                         float z, uint32_t) {
    // Only target and depth clears are known; any other flag, or none, is an invalid call.
    if (device == nullptr || (count > 0 && rects == nullptr) || (flags & ~(D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER)) ||
        flags == 0) {
        return D3DERR_INVALIDCALL;
    }
    if ((flags & D3DCLEAR_ZBUFFER) && device->depthStencil == nullptr) return D3DERR_INVALIDCALL;
    OsRect area = DrawableArea(device);
    uint32_t pixel = GpuPackColor(device->renderTarget->image.format, color);
    // With no rectangles the loop runs once over the whole drawable area; otherwise each rectangle
    // is cut to that area and skipped when nothing is left.
    for (uint32_t i = 0; i < std::max(count, 1u); ++i) {
        OsRect part = area;
        if (count > 0 && !Intersect(area, rects[i], &part)) continue;
        if (flags & D3DCLEAR_TARGET) GpuFillRect(&device->renderTarget->image, &part, pixel);
        // Depth values are clamped into [0, 1] before they are recorded.
        if (flags & D3DCLEAR_ZBUFFER) ClearDepth(device->depthStencil, part, std::clamp(z, 0.0f, 1.0f));
    }
    return D3D_OK;
}

static int Inside(const GpuImage& image, const OsRect& rect) {
    // A rectangle must be non-empty and lie wholly within the image.
    return rect.left >= 0 && rect.top >= 0 && rect.left < rect.right && rect.top < rect.bottom &&
           rect.right <= image.width && rect.bottom <= image.height;
}

static OsRect WholeOr(const GpuImage& image, const OsRect* rect) {
    // A null rectangle means the whole image.
    return rect != nullptr ? *rect : OsRect{0, 0, image.width, image.height};
}

GpuResult GpuDeviceColorFill(GpuDevice* device, GpuSurface* surface, const OsRect* rect, uint32_t color) {
    if (device == nullptr || surface == nullptr || surface->pool != D3DPOOL_DEFAULT ||
        !GpuIsColorFormat(surface->image.format)) {
        return D3DERR_INVALIDCALL;
    }
    // Unlike Clear, the fill ignores viewport and scissor; the rectangle must lie inside the
    // surface instead.
    OsRect area = WholeOr(surface->image, rect);
    if (!Inside(surface->image, area)) return D3DERR_INVALIDCALL;
    GpuFillRect(&surface->image, &area, GpuPackColor(surface->image.format, color));
    return D3D_OK;
}

GpuResult GpuDeviceStretchRect(GpuDevice* device, GpuSurface* source, const OsRect* sourceRect,
                               GpuSurface* destination, const OsRect* destinationRect, uint32_t filter) {
    if (device == nullptr || source == nullptr || destination == nullptr || source->pool != D3DPOOL_DEFAULT ||
        destination->pool != D3DPOOL_DEFAULT || !GpuIsColorFormat(source->image.format) ||
        !GpuIsColorFormat(destination->image.format) || filter > D3DTEXF_LINEAR) {
        return D3DERR_INVALIDCALL;
    }
    OsRect from = WholeOr(source->image, sourceRect), to = WholeOr(destination->image, destinationRect);
    OsRect overlap;
    if (!Inside(source->image, from) || !Inside(destination->image, to) ||
        (source == destination && Intersect(from, to, &overlap))) {
        return D3DERR_INVALIDCALL;
    }
    GpuStretchImage(&source->image, &from, &destination->image, &to, filter);
    return D3D_OK;
}

// ---- Drawing ----

namespace {

// Byte offsets of the fields of the three drawn layouts.
struct Layout {
    // Bytes from one vertex to the next in a tightly packed buffer; a call's stride may be larger.
    uint32_t size;
    int specular;   // -1 when absent
    int tex[2];     // -1 when absent
};

// Position (four floats) sits at offset 0 and diffuse at 16 in every layout; texture sets follow
// the colors. The two-set test must come first, since only the three layouts of DrawnLayout are
// ever seen.
Layout LayoutOf(uint32_t fvf) {
    if (fvf & D3DFVF_TEX2) return {40, 20, {24, 32}};
    if (fvf & D3DFVF_TEX1) return {28, -1, {20, -1}};
    return {20, -1, {-1, -1}};
}

void ReadVertex(const uint8_t* data, const Layout& layout, GpuRasterVertex* vertex) {
    // Copies the four position floats into the vertex starting at x.
    memcpy(&vertex->x, data, 16);
    memcpy(&vertex->diffuse, data + 16, 4);
    // Fields a layout lacks read as zero: no specular color and texture coordinates (0, 0).
    vertex->specular = 0;
    if (layout.specular >= 0) memcpy(&vertex->specular, data + layout.specular, 4);
    for (int set = 0; set < 2; ++set) {
        float uv[2] = {0.0f, 0.0f};
        if (layout.tex[set] >= 0) memcpy(uv, data + layout.tex[set], 8);
        vertex->u[set] = uv[0];
        vertex->v[set] = uv[1];
    }
}

void BuildRasterState(GpuDevice* device, GpuRasterState* state) {
    const uint32_t* rs = device->renderStates;
    memset(state, 0, sizeof *state);
    state->target = &device->renderTarget->image;
    // A pending depth clear is carried out only when this draw actually uses depth.
    if (device->depthStencil != nullptr && rs[D3DRS_ZENABLE] != D3DZB_FALSE) {
        GpuResolveDepthClear(device->depthStencil);
        state->depth = &device->depthStencil->image;
        state->zEnable = 1;
    }
    state->clip = DrawableArea(device);
    // A depth surface smaller than the target (which Direct3D does not
    // allow) limits drawing to what it covers.
    if (state->depth != nullptr) Intersect(state->clip, {0, 0, state->depth->width, state->depth->height}, &state->clip);
    state->shadeMode = rs[D3DRS_SHADEMODE];
    state->cullMode = rs[D3DRS_CULLMODE];
    state->zWriteEnable = rs[D3DRS_ZWRITEENABLE];
    state->zFunc = rs[D3DRS_ZFUNC];
    state->depthBias = BitsFloat(rs[D3DRS_DEPTHBIAS]);
    state->alphaTestEnable = rs[D3DRS_ALPHATESTENABLE];
    // Only the low 8 bits of the alpha reference count.
    state->alphaRef = rs[D3DRS_ALPHAREF] & 0xFF;
    state->alphaFunc = rs[D3DRS_ALPHAFUNC];
    state->alphaBlendEnable = rs[D3DRS_ALPHABLENDENABLE];
    state->srcBlend = rs[D3DRS_SRCBLEND];
    state->destBlend = rs[D3DRS_DESTBLEND];
    state->blendOp = rs[D3DRS_BLENDOP];
    state->textureFactor = rs[D3DRS_TEXTUREFACTOR];
    state->specularEnable = rs[D3DRS_SPECULARENABLE];
    state->colorWriteEnable = rs[D3DRS_COLORWRITEENABLE];
    // Stages are taken in order up to the first disabled color operation; a disabled stage hides
    // every stage after it.
    for (int s = 0; s < GPU_STAGE_COUNT && device->stageStates[s][D3DTSS_COLOROP] != D3DTOP_DISABLE; ++s) {
        const uint32_t* ts = device->stageStates[s];
        const uint32_t* ss = device->samplerStates[s];
        GpuRasterStage& stage = state->stages[state->stageCount++];
        stage.colorOp = ts[D3DTSS_COLOROP];
        stage.colorArg1 = ts[D3DTSS_COLORARG1];
        stage.colorArg2 = ts[D3DTSS_COLORARG2];
        stage.alphaOp = ts[D3DTSS_ALPHAOP];
        stage.alphaArg1 = ts[D3DTSS_ALPHAARG1];
        stage.alphaArg2 = ts[D3DTSS_ALPHAARG2];
        // Only set 1 is told apart: a low half of 2 or 0 both draw from set 0.
        stage.texCoordIndex = (ts[D3DTSS_TEXCOORDINDEX] & 0xFFFF) == 1 ? 1 : 0;
        GpuTexture* texture = device->textures[s];
        // Only the top level of a texture is sampled; the mip filter is not read.
        stage.texture.image = texture != nullptr ? &texture->levels[0]->image : nullptr;
        // Brings the image up to date before it is sampled.
        if (texture != nullptr) GpuResolveImage(stage.texture.image);
        stage.texture.addressU = ss[D3DSAMP_ADDRESSU];
        stage.texture.addressV = ss[D3DSAMP_ADDRESSV];
        stage.texture.magFilter = ss[D3DSAMP_MAGFILTER];
        // Anisotropic filtering is drawn as linear, for minification and magnification alike.
        stage.texture.minFilter = ss[D3DSAMP_MINFILTER] == D3DTEXF_ANISOTROPIC ? D3DTEXF_LINEAR : ss[D3DSAMP_MINFILTER];
        if (stage.texture.magFilter == D3DTEXF_ANISOTROPIC) stage.texture.magFilter = D3DTEXF_LINEAR;
        stage.texture.borderColor = ss[D3DSAMP_BORDERCOLOR];
    }
}

// Vertex numbers of triangle i of a list, strip or fan. Odd strip triangles
// are turned back to the strip's winding; fans shade flat from vertex i + 1.
void TriangleVertices(uint32_t type, uint32_t i, uint32_t* out) {
    switch (type) {
    case D3DPT_TRIANGLESTRIP:
        out[0] = i;
        // Example: triangle 1 of a strip takes vertices 1, 3, 2; triangle 2 takes 2, 3, 4.
        out[1] = i % 2 ? i + 2 : i + 1;
        out[2] = i % 2 ? i + 1 : i + 2;
        break;
    case D3DPT_TRIANGLEFAN:
        // Example: fan triangle 0 takes vertices 1, 2 and 0, the shared center coming last.
        out[0] = i + 1;
        out[1] = i + 2;
        out[2] = 0;
        break;
    default:
        out[0] = 3 * i;
        out[1] = 3 * i + 1;
        out[2] = 3 * i + 2;
        break;
    }
}

GpuResult CheckDraw(GpuDevice* device, uint32_t type, uint32_t primitives, const void* vertices, uint32_t stride) {
    // The vertex format starts at zero and must be set with SetFVF before any draw.
    if (device == nullptr || vertices == nullptr || !device->inScene || device->fvf == 0) return D3DERR_INVALIDCALL;
    if (type < D3DPT_TRIANGLELIST || type > D3DPT_TRIANGLEFAN) return D3DERR_INVALIDCALL;
    // The stride must hold at least one whole vertex, and at most 1 << 24 primitives are drawn in
    // one call.
    if (stride < LayoutOf(device->fvf).size || primitives > (1u << 24)) return D3DERR_INVALIDCALL;
    return D3D_OK;
}

}  // namespace

namespace {

// Passed as the context through GpuDrawInBands; it lives on the drawing call's stack, which that
// function does not leave until both bands are done.
struct TriangleCall {
    uint32_t primitiveType, primitiveCount;
    const uint8_t* data;
    uint32_t stride;
    Layout layout;
};

// Runs once per band, each time with that band's clip and the same triangles in the same order.
void DrawTriangles(const GpuRasterState* state, void* context) {
    const TriangleCall& call = *(const TriangleCall*)context;
    uint32_t i = 0;
    if (call.primitiveType == D3DPT_TRIANGLELIST) {
        // Sprites come as pairs of triangles covering a rectangle; such a
        // pair is drawn whole, the rest triangle by triangle.
        for (; i + 1 < call.primitiveCount; i += 2) {
            GpuRasterVertex v[6];
            const GpuRasterVertex* pair[6];
            for (int k = 0; k < 6; ++k) {
                ReadVertex(call.data + (size_t)(3 * i + k) * call.stride, call.layout, &v[k]);
                pair[k] = &v[k];
            }
            // When the pair is not drawn as one rectangle, its two triangles are drawn one by one;
            // an odd last triangle is left for the loop below.
            if (GpuRasterRectangle(state, pair)) continue;
            GpuRasterTriangle(state, &v[0], &v[1], &v[2]);
            GpuRasterTriangle(state, &v[3], &v[4], &v[5]);
        }
    }
    for (; i < call.primitiveCount; ++i) {
        uint32_t index[3];
        GpuRasterVertex v[3];
        TriangleVertices(call.primitiveType, i, index);
        for (int k = 0; k < 3; ++k) ReadVertex(call.data + (size_t)index[k] * call.stride, call.layout, &v[k]);
        GpuRasterTriangle(state, &v[0], &v[1], &v[2]);
    }
}

}  // namespace

GpuResult GpuDeviceDrawPrimitiveUP(GpuDevice* device, uint32_t primitiveType, uint32_t primitiveCount,
                                   const void* vertexData, uint32_t vertexStride) {
    GpuResult result = CheckDraw(device, primitiveType, primitiveCount, vertexData, vertexStride);
    // An empty call succeeds without building a raster state, so a waiting depth clear stays
    // waiting.
    if (result != D3D_OK || primitiveCount == 0) return result;
    GpuRasterState state;
    BuildRasterState(device, &state);
    TriangleCall call = {primitiveType, primitiveCount, (const uint8_t*)vertexData, vertexStride,
                         LayoutOf(device->fvf)};
    // May split the drawing between two threads; returns only once all of it is done.
    GpuDrawInBands(&state, primitiveCount, DrawTriangles, &call);
    return D3D_OK;
}

GpuResult GpuDeviceDrawIndexedPrimitiveUP(GpuDevice* device, uint32_t primitiveType, uint32_t minVertexIndex,
                                          uint32_t numVertices, uint32_t primitiveCount, const void* indexData,
                                          uint32_t indexFormat, const void* vertexData, uint32_t vertexStride) {
    GpuResult result = CheckDraw(device, primitiveType, primitiveCount, vertexData, vertexStride);
    if (result != D3D_OK) return result;
    if (indexData == nullptr || (indexFormat != D3DFMT_INDEX16 && indexFormat != D3DFMT_INDEX32)) {
        return D3DERR_INVALIDCALL;
    }
    if (primitiveCount == 0) return D3D_OK;
    GpuRasterState state;
    BuildRasterState(device, &state);
    Layout layout = LayoutOf(device->fvf);
    const uint8_t* data = (const uint8_t*)vertexData;
    // Only vertices the call says it uses are read: an index outside
    // [minVertexIndex, minVertexIndex + numVertices) drops its triangle.
    uint64_t end = (uint64_t)minVertexIndex + numVertices;
    // Indexed triangles are drawn on the calling thread one at a time, without the band split or
    // rectangle pairs.
    for (uint32_t i = 0; i < primitiveCount; ++i) {
        uint32_t slot[3];
        GpuRasterVertex v[3];
        TriangleVertices(primitiveType, i, slot);
        int usable = 1;
        for (int k = 0; k < 3 && usable; ++k) {
            uint32_t index;
            if (indexFormat == D3DFMT_INDEX16) {
                uint16_t small;
                // memcpy reads each index without any alignment need on the index data.
                memcpy(&small, (const uint8_t*)indexData + (size_t)slot[k] * 2, 2);
                index = small;
            } else {
                memcpy(&index, (const uint8_t*)indexData + (size_t)slot[k] * 4, 4);
            }
            usable = index >= minVertexIndex && index < end;
            if (usable) ReadVertex(data + (size_t)index * vertexStride, layout, &v[k]);
        }
        if (usable) GpuRasterTriangle(&state, &v[0], &v[1], &v[2]);
    }
    return D3D_OK;
}

// ---- Presentation ----

GpuResult GpuSwapChainPresent(GpuSwapChain* swapChain, const OsRect* sourceRect, const OsRect* destinationRect,
                              OsWindow* overrideWindow, const void*, uint32_t) {
    if (swapChain == nullptr) return D3DERR_INVALIDCALL;
    GpuDevice* device = swapChain->device;
    OsWindow* window = overrideWindow != nullptr ? overrideWindow : device->window;
    // Presenting inside an open scene, or with no window at all, is an invalid call.
    if (device->inScene || window == nullptr) return D3DERR_INVALIDCALL;
    const GpuImage& image = device->backBuffer->image;
    // A full screen takes rectangles only from a copying swap chain (the
    // half-size picture is enlarged that way); otherwise it shows the whole
    // back buffer on the whole screen.
    if (!device->parameters.Windowed && device->parameters.SwapEffect != D3DSWAPEFFECT_COPY) {
        // Example: a full-screen device with the discard effect ignores both rectangles and shows
        // the whole back buffer.
        sourceRect = destinationRect = nullptr;
    }
    OsRect from = WholeOr(image, sourceRect);
    // A given source rectangle must lie inside the back buffer; the destination is not checked
    // here.
    if (!Inside(image, from)) return D3DERR_INVALIDCALL;
    if (device->parameters.PresentationInterval != D3DPRESENT_INTERVAL_IMMEDIATE) {
        GpuVerticalBlankClock clock;
        GpuGetVerticalBlankClock(&clock);
        // A present never takes the blank the previous one used: with lastBlank 41 and the next
        // blank also computed as 41, this call waits for blank 42.
        int64_t blank = std::max(GpuNextBlank(&clock, GpuMonotonicNanoseconds()), device->lastBlank + 1);
        // Sleeps until that blank's time, counted in whole periods from the clock's start.
        GpuSleepUntil(clock.startNanoseconds + blank * clock.periodNanoseconds);
        device->lastBlank = blank;
    }
    // Any nonzero result from showing the image counts as an invalid call.
    return GpuShowImageInWindow(window, &image, &from, destinationRect) == 0 ? D3D_OK : D3DERR_INVALIDCALL;
}

GpuResult GpuDevicePresent(GpuDevice* device, const OsRect* sourceRect, const OsRect* destinationRect,
                           OsWindow* overrideWindow, const void* dirtyRegion) {
    if (device == nullptr) return D3DERR_INVALIDCALL;
    // The device's present is its swap chain's present with the flags given as zero.
    return GpuSwapChainPresent(&device->swapChain, sourceRect, destinationRect, overrideWindow, dirtyRegion, 0);
}
