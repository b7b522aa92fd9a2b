// Surfaces and textures: pixel memory, reference counts and locks.
#include <cstdlib>
#include <new>

#include "platform/gpu/gpu_internal.h"

// Returns a surface with zero-filled pixels and one program reference, or nullptr when the size or
// format is rejected or memory runs out; bindings and lock state start at zero from the
// value-initialised struct.
GpuSurface* GpuNewSurface(int width, int height, uint32_t format, uint32_t usage, uint32_t pool, int lockable) {
    int bytes = GpuBytesPerPixel(format);
    // A byte count of 0 means GpuBytesPerPixel gives the format no size; the 16384 cap also bounds
    // the int pitch and the size_t buffer size.
    if (width <= 0 || height <= 0 || bytes == 0 || width > 16384 || height > 16384) return nullptr;
    GpuSurface* surface = new (std::nothrow) GpuSurface{};
    if (surface == nullptr) return nullptr;
    // Rows start on 4-byte boundaries, as locked Direct3D surfaces do.
    int pitch = (width * bytes + 3) & ~3;
    // For width 3 at 2 bytes per pixel the pitch is (6 + 3) & ~3 = 8, so a 2-row surface takes 16
    // bytes.
    surface->image = {format, width, height, pitch, (uint8_t*)calloc((size_t)pitch * height, 1), nullptr, 0};
    if (surface->image.pixels == nullptr) {
        delete surface;
        return nullptr;
    }
    // Only colour render targets get pendingRows, one zeroed byte per row.
    if ((usage & D3DUSAGE_RENDERTARGET) && GpuIsColorFormat(format)) {
        surface->image.pendingRows = (uint8_t*)calloc((size_t)height, 1);
        if (surface->image.pendingRows == nullptr) {
            // GpuFreeSurface frees the pixels already allocated; freeing the still-null
            // pendingRows is harmless.
            GpuFreeSurface(surface);
            return nullptr;
        }
    }
    surface->refs = 1;
    surface->usage = usage;
    surface->pool = pool;
    surface->lockable = lockable;
    return surface;
}

// Frees at once without looking at the counts, so normal callers go through FreeIfUnused.
void GpuFreeSurface(GpuSurface* surface) {
    if (surface == nullptr) return;
    free(surface->image.pixels);
    free(surface->image.pendingRows);
    delete surface;
}

static void FreeTexture(GpuTexture* texture) {
    // Level surfaces forward their counts to the texture and never change their own, so they are
    // freed with it directly.
    for (uint32_t i = 0; i < texture->levelCount; ++i) GpuFreeSurface(texture->levels[i]);
    delete texture;
}

// An object lives while either program references or bindings remain; it is freed only when both
// reach zero.
static void FreeIfUnused(GpuSurface* surface) {
    if (surface->refs == 0 && surface->bindings == 0) GpuFreeSurface(surface);
}

static void FreeIfUnused(GpuTexture* texture) {
    if (texture->refs == 0 && texture->bindings == 0) FreeTexture(texture);
}

uint32_t GpuAddRef(GpuTexture* object) { return object != nullptr ? ++object->refs : 0; }

uint32_t GpuRelease(GpuTexture* object) {
    // Releasing an object already at zero returns 0 and leaves it alone, so refs never wraps below
    // zero.
    if (object == nullptr || object->refs == 0) return 0;
    uint32_t left = --object->refs;
    FreeIfUnused(object);
    return left;
}

uint32_t GpuAddRef(GpuSurface* object) {
    if (object == nullptr) return 0;
    // A texture level counts on its texture, so the returned number is the texture's count.
    if (object->container != nullptr) return GpuAddRef(object->container);
    // A surface with an owner counts on the owner and keeps no count of its own.
    if (object->owner != nullptr) return GpuAddRef(object->owner);
    return ++object->refs;
}

uint32_t GpuRelease(GpuSurface* object) {
    if (object == nullptr) return 0;
    if (object->container != nullptr) return GpuRelease(object->container);
    if (object->owner != nullptr) return GpuRelease(object->owner);
    // Same zero guard as the texture release: no wrap and no second free.
    if (object->refs == 0) return 0;
    uint32_t left = --object->refs;
    FreeIfUnused(object);
    return left;
}

// Bindings keep an object alive without counting as the program's
// references (a bound back buffer must not keep its own device alive).
void GpuBindSurface(GpuSurface* surface) {
    if (surface == nullptr) return;
    if (surface->container != nullptr) {
        GpuBindTexture(surface->container);
    } else if (surface->owner == nullptr) {
        ++surface->bindings;
    }
}

void GpuUnbindSurface(GpuSurface* surface) {
    if (surface == nullptr) return;
    if (surface->container != nullptr) {
        GpuUnbindTexture(surface->container);
    } else if (surface->owner == nullptr && surface->bindings > 0) {
        --surface->bindings;
        FreeIfUnused(surface);
    }
}

void GpuBindTexture(GpuTexture* texture) {
    if (texture != nullptr) ++texture->bindings;
}

void GpuUnbindTexture(GpuTexture* texture) {
    if (texture == nullptr || texture->bindings == 0) return;
    --texture->bindings;
    FreeIfUnused(texture);
}

GpuResult GpuDeviceCreateTexture(GpuDevice* device, uint32_t width, uint32_t height, uint32_t levels,
                                 uint32_t usage, uint32_t format, uint32_t pool, GpuTexture** texture) {
    if (device == nullptr || texture == nullptr) return D3DERR_INVALIDCALL;
    *texture = nullptr;
    if (width == 0 || height == 0 || width > device->caps.MaxTextureWidth || height > device->caps.MaxTextureHeight ||
        !GpuIsColorFormat(format) || (usage & ~D3DUSAGE_RENDERTARGET) != 0) {
        return D3DERR_INVALIDCALL;
    }
    // Render-target textures live in the default pool only.
    if (pool > D3DPOOL_SYSTEMMEM || ((usage & D3DUSAGE_RENDERTARGET) && pool != D3DPOOL_DEFAULT)) {
        return D3DERR_INVALIDCALL;
    }
    // A supported usage with a format that cannot be rendered to reports NOTAVAILABLE, not
    // INVALIDCALL.
    if ((usage & D3DUSAGE_RENDERTARGET) && !GpuIsRenderTargetFormat(format)) return D3DERR_NOTAVAILABLE;
    uint32_t chain = 1;
    // Counts levels down to 1x1, halving each side separately: 5x3 gives 5x3, 2x1, 1x1, so chain
    // is 3.
    for (uint32_t w = width, h = height; w > 1 || h > 1; w = w > 1 ? w / 2 : 1, h = h > 1 ? h / 2 : 1) ++chain;
    // Zero or too many levels means the full chain.
    if (levels == 0 || levels > chain) levels = chain;
    if (levels > GPU_MAX_LEVELS) levels = GPU_MAX_LEVELS;
    GpuTexture* made = new (std::nothrow) GpuTexture{};
    if (made == nullptr) return D3DERR_OUTOFVIDEOMEMORY;
    made->refs = 1;
    made->usage = usage;
    made->format = format;
    made->pool = pool;
    // Default-pool levels cannot be locked, so GpuSurfaceLockRect refuses them.
    int lockable = pool != D3DPOOL_DEFAULT;
    for (uint32_t level = 0, w = width, h = height; level < levels; ++level) {
        GpuSurface* surface = GpuNewSurface((int)w, (int)h, format, usage, pool, lockable);
        if (surface == nullptr) {
            // levelCount counts only the levels already added, so FreeTexture frees exactly those.
            FreeTexture(made);
            return D3DERR_OUTOFVIDEOMEMORY;
        }
        surface->container = made;
        made->levels[made->levelCount++] = surface;
        w = w > 1 ? w / 2 : 1;
        h = h > 1 ? h / 2 : 1;
    }
    *texture = made;
    return D3D_OK;
}

uint32_t GpuTextureGetLevelCount(GpuTexture* texture) { return texture != nullptr ? texture->levelCount : 0; }

// An out-of-range level gives nullptr, which each caller's surface function turns into
// INVALIDCALL.
static GpuSurface* LevelOf(GpuTexture* texture, uint32_t level) {
    return texture != nullptr && level < texture->levelCount ? texture->levels[level] : nullptr;
}

GpuResult GpuTextureGetLevelDesc(GpuTexture* texture, uint32_t level, GpuSurfaceDesc* desc) {
    return GpuSurfaceGetDesc(LevelOf(texture, level), desc);
}

GpuResult GpuTextureGetSurfaceLevel(GpuTexture* texture, uint32_t level, GpuSurface** surface) {
    GpuSurface* found = LevelOf(texture, level);
    if (found == nullptr || surface == nullptr) return D3DERR_INVALIDCALL;
    // The reference goes to the texture, so holding a level keeps the whole texture alive.
    GpuAddRef(found);
    *surface = found;
    return D3D_OK;
}

GpuResult GpuTextureLockRect(GpuTexture* texture, uint32_t level, GpuLockedRect* locked, const OsRect* rect,
                             uint32_t flags) {
    return GpuSurfaceLockRect(LevelOf(texture, level), locked, rect, flags);
}

GpuResult GpuTextureUnlockRect(GpuTexture* texture, uint32_t level) {
    return GpuSurfaceUnlockRect(LevelOf(texture, level));
}

GpuResult GpuSurfaceGetDesc(GpuSurface* surface, GpuSurfaceDesc* desc) {
    if (surface == nullptr || desc == nullptr) return D3DERR_INVALIDCALL;
    *desc = {surface->image.format, D3DRTYPE_SURFACE, surface->usage, surface->pool, D3DMULTISAMPLE_NONE, 0,
             (uint32_t)surface->image.width, (uint32_t)surface->image.height};
    return D3D_OK;
}

// The lock flags are ignored, and a surface takes only one lock at a time.
GpuResult GpuSurfaceLockRect(GpuSurface* surface, GpuLockedRect* locked, const OsRect* rect, uint32_t) {
    if (surface == nullptr || locked == nullptr || !surface->lockable || surface->locked) return D3DERR_INVALIDCALL;
    const GpuImage& image = surface->image;
    OsRect area = rect != nullptr ? *rect : OsRect{0, 0, image.width, image.height};
    // The rectangle must be non-empty and lie inside the image, right and bottom exclusive.
    if (area.left < 0 || area.top < 0 || area.left >= area.right || area.top >= area.bottom ||
        area.right > image.width || area.bottom > image.height) {
        return D3DERR_INVALIDCALL;
    }
    // GpuResolveImage runs on the image before its pixels are handed out.
    GpuResolveImage(&image);
    surface->locked = 1;
    locked->Pitch = image.pitch;
    // Points at the rectangle's first pixel: with top 2, left 3, pitch 8 and 2 bytes per pixel it
    // is 2 * 8 + 3 * 2 = 22 bytes in.
    locked->pBits = image.pixels + (intptr_t)area.top * image.pitch + area.left * GpuBytesPerPixel(image.format);
    return D3D_OK;
}

GpuResult GpuSurfaceUnlockRect(GpuSurface* surface) {
    if (surface == nullptr || !surface->locked) return D3DERR_INVALIDCALL;
    surface->locked = 0;
    return D3D_OK;
}

void GpuResolveDepthClear(GpuSurface* depth) {
    // A depth clear can be recorded without being applied; this applies it once with the stored
    // rectangle and depth value, then clears the flag.
    if (depth == nullptr || !depth->clearPending) return;
    GpuFillDepth(&depth->image, &depth->clearRect, depth->clearZ);
    depth->clearPending = 0;
}
