// Software images: creation, views, release, filling and the transfer of
// converted pixels.
#include "framework/image/mem_img.h"

#include <climits>
#include <cstddef>
#include <cstring>

#include "framework/diag/tracked_memory.h"
#include "framework/image/color_format.h"
#include "framework/image/color_format_internal.h"

namespace {

// One 2048-byte block per palette; the copy begins at 1024, so each half has room for 256
// four-byte entries.
enum { PALETTE_BLOCK = 2048, PALETTE_COPY_OFFSET = 1024 };

// Live means the mark is set and a base is attached; ReleaseMemImg clears both, so a released or
// zeroed header fails every call that checks it.
bool IsLive(const MemImgHeader* h) { return h && h->mark == MEMIMG_LIVE_MARK && h->base; }

int PixelBytes(const MemImgBase* base) { return base->format->pixelByteSize; }

// Pixel memory handed in by the caller is not freed. The other buffers may be null, for example
// after AllocateStorage failed partway.
void FreeBase(MemImgBase* base) {
    if (base->pixelMemory && !base->externalPixels) TrackedFree(base->pixelMemory);
    if (base->alphaPlane) TrackedFree(base->alphaPlane);
    if (base->rowTable) TrackedFree(base->rowTable);
    if (base->palette) TrackedFree(base->palette);
    TrackedFree(base);
}

// n when the pitch is exactly the smallest power of two 2^n not below need.
int PitchShift(int pitch, int need) {
    // Finds the smallest n with 2^n >= need, capped at 31: need 40 gives n 6, so only a pitch of
    // exactly 64 returns 6 and any other returns -1.
    int n = 0;
    while (n < 31 && (1 << n) < need) n++;
    return pitch == (1 << n) ? n : -1;
}

// Sizes above INT_MAX yield null instead of being truncated to int.
void* AllocPlane(int64_t size) { return size > INT_MAX ? nullptr : TrackedAllocZeroed(int(size), "", 0); }

// Pixels, planes and palette of a base whose size and format are set.
bool AllocateStorage(MemImgBase* base, int extraPlanes, void* memory) {
    // On failure, buffers already allocated stay in the base; CreateMemImg's FreeBase releases
    // them.
    int64_t size = int64_t(base->pitch) * base->height;
    if (base->indexed) {
        base->palette = static_cast<uint8_t*>(TrackedAllocZeroed(PALETTE_BLOCK, "", 0));
        if (!base->palette) return false;
        base->paletteCopy = base->palette + PALETTE_COPY_OFFSET;
    }
    if (memory) {
        base->pixelMemory = static_cast<uint8_t*>(memory);
        base->externalPixels = 1;
    } else if (!(base->pixelMemory = static_cast<uint8_t*>(AllocPlane(size)))) {
        return false;
    }
    // The alpha plane and the row table exist only when extraPlanes is nonzero. The row table
    // takes width + 5 bytes per row: width 100, height 10 gives 1050 bytes.
    if (base->alpha && extraPlanes && !(base->alphaPlane = static_cast<uint8_t*>(AllocPlane(size)))) return false;
    if (base->kind != MEMIMG_SINGLE8 && extraPlanes &&
        !(base->rowTable = static_cast<uint8_t*>(AllocPlane((int64_t(base->width) + 5) * base->height))))
        return false;
    return true;
}

PixelSurface SurfaceOf(const MemImgHeader* h) {
    return PixelSurface{h->base->format, h->pixels, h->base->pitch, h->width, h->height};
}

PixelSurface SurfaceOf(const ImageData* image) {
    return PixelSurface{&image->format, image->pixels, image->pitch, image->width, image->height};
}

// The palette of an indexed image in its pixel kind's screen layout, from
// the source format's entries (blue, green, red, reserved).
void RebuildPalette(MemImgBase* base, const ColorFormat* source) {
    // All 256 entries are written. X8R8G8B8 packs 0x00RRGGBB into 4 bytes; other kinds pack 5-6-5
    // into 2 bytes by dropping low bits: red 255, green 128, blue 0 gives 0xF800 | 0x0400 =
    // 0xFC00.
    for (int i = 0; i < 256; i++) {
        const uint8_t* e = source->palette[i];
        if (base->kind == MEMIMG_X8R8G8B8) {
            uint32_t v = uint32_t(e[2]) << 16 | uint32_t(e[1]) << 8 | e[0];
            memcpy(base->palette + i * 4, &v, 4);
        } else {
            uint16_t v = uint16_t((e[2] >> 3) << 11 | (e[1] >> 2) << 5 | (e[0] >> 3));
            memcpy(base->palette + i * 2, &v, 2);
        }
    }
    // Mirrors the filled part (256 entries of 4 or 2 bytes) into the second half of the block.
    memcpy(base->paletteCopy, base->palette, base->kind == MEMIMG_X8R8G8B8 ? 1024 : 512);
}

}  // namespace

int CreateMemImg(MemImgHeader* header, int width, int height, int pitch, uint32_t transparentColor, int kind,
                 int indexed, int alpha, int extraPlanes, void* memory) {
    // A live header is refused, so its base is never overwritten and lost.
    if (IsLive(header)) return -1;
    if (kind < 0 || kind > 3 || width <= 0 || height <= 0) return -1;
    // Single-channel kinds take neither palette nor alpha, and an indexed image drops alpha.
    if (kind >= MEMIMG_SINGLE8) indexed = alpha = 0;
    if (indexed) alpha = 0;
    indexed = indexed ? 1 : 0;
    alpha = alpha ? 1 : 0;
    const ColorFormat* format = SoftImageColorFormat(kind, alpha, indexed);
    int bytes = format->pixelByteSize;
    int64_t rowBytes = int64_t(bytes) * width;
    // Automatic pitch rounds the row up to 16 bytes: width 10 at 4 bytes is 40, rounded to 48. A
    // given pitch must hold one row, and pitch * height must fit in int.
    int64_t chosen = pitch == -1 ? (rowBytes + 15) & ~int64_t(15) : pitch;
    if (chosen < rowBytes || chosen > INT_MAX || chosen * height > INT_MAX) return -1;

    MemImgBase* base = static_cast<MemImgBase*>(TrackedAllocZeroed(sizeof(MemImgBase), "", 0));
    if (!base) return -1;
    base->users = 1;
    base->width = width;
    base->height = height;
    base->transparentColor = transparentColor;
    base->kind = kind;
    base->indexed = indexed;
    base->alpha = alpha;
    base->pitch = int(chosen);
    // With automatic pitch the shift is measured against the row bytes: 40 needs 64, so a pitch of
    // 48 gives -1; a given pitch of 64 gives 6.
    base->pitchShift = PitchShift(base->pitch, pitch == -1 ? int(rowBytes) : pitch);
    base->format = format;
    if (!AllocateStorage(base, extraPlanes, memory)) {
        FreeBase(base);
        return -1;
    }
    // The header is written only after storage succeeded, so a failed create leaves it as it was.
    header->mark = MEMIMG_LIVE_MARK;
    header->width = width;
    header->height = height;
    header->pixels = base->pixelMemory;
    header->alphaPixels = base->alphaPlane;
    header->base = base;
    return 0;
}

int CreateScreenMemImg(MemImgHeader* header, int width, int height, int kind) {
    if (IsLive(header)) return -1;
    // Zeroing removes any stale mark before CreateMemImg checks liveness again.
    memset(header, 0, sizeof(*header));
    // The screen image is never indexed, has no alpha and no extra planes, and gets an automatic
    // pitch.
    if (kind == -1) kind = ImageScreenColorBits() == 16 ? MEMIMG_R5G6B5 : MEMIMG_X8R8G8B8;
    return CreateMemImg(header, width, height, -1, 0, kind, 0, 0, 0, nullptr);
}

int CreateMemImgView(MemImgHeader* view, const MemImgHeader* source, int x, int y, int width, int height) {
    if (!view || !IsLive(source) || IsLive(view) || view == source) return -1;
    if (x < 0 || y < 0 || width <= 0 || height <= 0 || int64_t(x) + width > source->width ||
        int64_t(y) + height > source->height)
        return -1;
    MemImgBase* base = source->base;
    // The offset is applied to the source's own pixels, so a view of a view adds both offsets. The
    // alpha plane is allocated with the same pitch and height, so the same offset reaches the same
    // pixel there.
    ptrdiff_t offset = ptrdiff_t(y) * base->pitch + ptrdiff_t(x) * PixelBytes(base);
    view->mark = MEMIMG_LIVE_MARK;
    view->width = width;
    view->height = height;
    view->pixels = source->pixels + offset;
    view->alphaPixels = base->alphaPlane ? source->alphaPixels + offset : nullptr;
    view->base = base;
    // Each view counts as a user of the shared base.
    base->users++;
    return 0;
}

int IsMemImgValid(const MemImgHeader* header) { return IsLive(header) ? 1 : 0; }

int ReleaseMemImg(MemImgHeader* header) {
    if (!IsLive(header)) return -1;
    MemImgBase* base = header->base;
    // Only the last user frees the base; releasing an image before its views leaves the views'
    // pixels valid.
    if (--base->users <= 0) FreeBase(base);
    header->base = nullptr;
    header->mark = 0;
    return 0;
}

int FillMemImg(MemImgHeader* header, const MemImgRect* rect, uint32_t value) {
    if (!IsLive(header)) return -1;
    // The rectangle is clipped to the header; an empty or inverted one writes nothing because the
    // loops do not run.
    MemImgRect area{0, 0, header->width, header->height};
    if (rect) {
        area.left = rect->left > 0 ? rect->left : 0;
        area.top = rect->top > 0 ? rect->top : 0;
        area.right = rect->right < header->width ? rect->right : header->width;
        area.bottom = rect->bottom < header->height ? rect->bottom : header->height;
    }
    int bytes = PixelBytes(header->base);
    for (int y = area.top; y < area.bottom; y++) {
        // Rows start from the header's own pixels, so on a view only its part of the shared base
        // is filled.
        uint8_t* p = header->pixels + ptrdiff_t(y) * header->base->pitch + ptrdiff_t(area.left) * bytes;
        for (int x = area.left; x < area.right; x++, p += bytes) {
            if (bytes == 1) {
                *p = uint8_t(value);
            } else if (bytes == 2) {
                uint16_t v = uint16_t(value);
                memcpy(p, &v, 2);
            } else {
                memcpy(p, &value, 4);
            }
        }
    }
    return 0;
}

int TransferToMemImg(const ImageData* source, const ImageData* alphaSource, MemImgHeader* dest, int x, int y,
                     int width, int height, int destX, int destY, int useTransparent) {
    if (!source || !IsLive(dest)) return -1;
    MemImgBase* base = dest->base;
    // The palette of an indexed image comes from its source.
    if (base->indexed && !IsIndexedFormat(&source->format)) return -1;
    PixelSurface from = SurfaceOf(source), to = SurfaceOf(dest), alpha{};
    ConvertTransparency transparency{};
    // Transparency settings and an alpha image are passed only for the two color kinds;
    // single-channel kinds convert with none.
    if (base->kind < MEMIMG_SINGLE8) {
        if (alphaSource) {
            alpha = SurfaceOf(alphaSource);
            transparency.alphaImage = &alpha;
        }
        transparency.destKeyOn = useTransparent ? 1 : 0;
        transparency.destKeyValue = base->transparentColor;
    }
    // ConvertImageRect does the clipping; a negative result is returned unchanged, and the palette
    // and flags are then left untouched.
    int result = ConvertImageRect(&to, destX, destY, &from, x, y, width, height, &transparency);
    if (result < 0) return result;
    if (base->indexed) {
        // For indexed images a nonnegative result is taken as the highest palette index used, so
        // the count is result + 1.
        base->paletteCount = result + 1;
        RebuildPalette(base, &source->format);
    }
    // Both state flags are reset after every successful transfer.
    base->stateFlags[0] = base->stateFlags[1] = 0;
    return 0;
}
