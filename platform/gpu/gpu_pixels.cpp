// Pixel formats, fills and copies of plain pixel memory: the whole-row
// work behind Clear, ColorFill, StretchRect and presentation.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <cwchar>

#include "platform/gpu/gpu_internal.h"

// Returns 1 only for the six listed 32-bit and 16-bit color formats and 0 for every other value,
// depth formats included.
int GpuIsColorFormat(uint32_t format) {
    switch (format) {
    case D3DFMT_A8R8G8B8:
    case D3DFMT_X8R8G8B8:
    case D3DFMT_R5G6B5:
    case D3DFMT_X1R5G5B5:
    case D3DFMT_A1R5G5B5:
    case D3DFMT_A4R4G4B4:
        return 1;
    default:
        return 0;
    }
}

// Nonzero only for the three listed depth formats.
int GpuIsDepthFormat(uint32_t format) {
    return format == D3DFMT_D16 || format == D3DFMT_D24X8 || format == D3DFMT_D32;
}

// A null rect stands for the whole image. Each side is clamped into the image, and the result is
// nonzero only when the clipped area still has width and height. Example: {-5, 2, 10, 8} on an 8
// by 6 image becomes {0, 2, 8, 6}.
static int ClipToImage(const GpuImage* image, const OsRect* rect, OsRect* out) {
    *out = rect != nullptr ? *rect : OsRect{0, 0, image->width, image->height};
    out->left = std::max(out->left, 0);
    out->top = std::max(out->top, 0);
    out->right = std::min(out->right, image->width);
    out->bottom = std::min(out->bottom, image->height);
    return out->left < out->right && out->top < out->bottom;
}

// The row index is widened to pointer size before it is multiplied by the pitch, so tall images do
// not overflow int.
static inline uint8_t* RowOf(const GpuImage* image, int y) {
    return image->pixels + (intptr_t)y * image->pitch;
}

// Fills count pixels from row onwards.
static void FillPixels(uint8_t* row, int bytes, size_t count, uint32_t pixel) {
    // A pixel of four (or two) equal bytes is a plain byte fill.
    uint8_t low = (uint8_t)pixel;
    // Takes the byte fill when every byte of the pixel equals its low byte, for example 0x7F7F7F7F
    // or 0 in 32 bits. For 2-byte pixels only the low 16 bits are compared.
    if (bytes == 4 ? pixel == low * 0x01010101u : (pixel & 0xFFFF) == low * 0x0101u) {
        memset(row, low, count * (size_t)bytes);
    } else if (bytes == 4 && sizeof(wchar_t) == 4) {
        // The C library's wide fill is a tuned 32-bit fill where a wide
        // character is 32 bits (Linux); Windows' is 16 bits.
        wmemset((wchar_t*)row, (wchar_t)pixel, count);
    } else if (bytes == 4) {
        // The general 32-bit fill, used where wchar_t is not 32 bits.
        std::fill_n((uint32_t*)row, count, pixel);
    } else {
        // A 2-byte pixel keeps only its low 16 bits.
        std::fill_n((uint16_t*)row, count, (uint16_t)pixel);
    }
}

// A row whose pendingRows flag is set has not been written yet: it stands for a whole row of
// pendingPixel. This writes those rows inside [top, bottom), clipped to the image, and clears
// their flags. Without the flag array it does nothing.
void GpuResolveRows(const GpuImage* image, int top, int bottom) {
    if (image->pendingRows == nullptr) return;
    int bytes = GpuBytesPerPixel(image->format);
    for (int y = std::max(top, 0); y < std::min(bottom, image->height); ++y) {
        // Rows that are not pending already hold their real pixels.
        if (!image->pendingRows[y]) continue;
        FillPixels(RowOf(image, y), bytes, (size_t)image->width, image->pendingPixel);
        image->pendingRows[y] = 0;
    }
}

// A fill that spans whole rows is deferred by only flagging the rows. Any narrower fill is written
// at once.
void GpuFillRect(GpuImage* image, const OsRect* rect, uint32_t pixel) {
    OsRect area;
    if (!ClipToImage(image, rect, &area)) return;
    int bytes = GpuBytesPerPixel(image->format);
    if (image->pendingRows != nullptr && area.left == 0 && area.right == image->width) {
        // Whole rows wait. Rows already waiting on another pixel get it now.
        if (image->pendingPixel != pixel) {
            // There is only one pendingPixel for the whole image, so rows outside the new area
            // that wait on the old pixel must be written now. Example: rows 0..3 wait on red and
            // rows 2..5 are filled blue. Rows 0 and 1 are written red, then rows 2..5 are flagged
            // blue.
            GpuResolveRows(image, 0, area.top);
            GpuResolveRows(image, area.bottom, image->height);
        }
        image->pendingPixel = pixel;
        // Rows in the area need no resolving: the new fill replaces them whole.
        memset(image->pendingRows + area.top, 1, (size_t)(area.bottom - area.top));
        return;
    }
    // Resolve before writing, or a later resolve would paint the pending pixel over this fill.
    GpuResolveRows(image, area.top, area.bottom);
    for (int y = area.top; y < area.bottom; ++y) {
        FillPixels(RowOf(image, y) + area.left * bytes, bytes, (size_t)(area.right - area.left), pixel);
    }
}

// Depth pixels are read as 4-byte floats. Depth images take no pending rows here.
void GpuFillDepth(GpuImage* depth, const OsRect* rect, float z) {
    OsRect area;
    if (!ClipToImage(depth, rect, &area)) return;
    for (int y = area.top; y < area.bottom; ++y) {
        std::fill_n((float*)RowOf(depth, y) + area.left, area.right - area.left, z);
    }
}

// One row of pixels of any color format to 0xAARRGGBB.
static void UnpackRow(uint32_t format, const uint8_t* row, uint32_t* out, int count) {
    // A8R8G8B8 is copied unchanged and X8R8G8B8 gets an opaque alpha. Every other format is read
    // as 16-bit pixels through GpuUnpackColor.
    if (format == D3DFMT_A8R8G8B8) {
        memcpy(out, row, (size_t)count * 4);
    } else if (format == D3DFMT_X8R8G8B8) {
        const uint32_t* in = (const uint32_t*)row;
        for (int i = 0; i < count; ++i) out[i] = in[i] | 0xFF000000u;
    } else {
        const uint16_t* in = (const uint16_t*)row;
        for (int i = 0; i < count; ++i) out[i] = GpuUnpackColor(format, in[i]);
    }
}

// Mirrors UnpackRow. An X8R8G8B8 destination always gets 0xFF in its unused byte.
static void PackRow(uint32_t format, const uint32_t* in, uint8_t* row, int count) {
    if (format == D3DFMT_A8R8G8B8) {
        memcpy(row, in, (size_t)count * 4);
    } else if (format == D3DFMT_X8R8G8B8) {
        uint32_t* out = (uint32_t*)row;
        for (int i = 0; i < count; ++i) out[i] = in[i] | 0xFF000000u;
    } else {
        uint16_t* out = (uint16_t*)row;
        for (int i = 0; i < count; ++i) out[i] = (uint16_t)GpuPackColor(format, in[i]);
    }
}

// Same size: whole rows, copied as they are when the formats agree
// (X8R8G8B8 and A8R8G8B8 share a layout; only the unused byte differs).
static void CopyUnscaled(const GpuImage* source, const OsRect* from, GpuImage* destination, const OsRect* to) {
    int count = to->right - to->left;
    // A 4-byte source may be copied raw into X8R8G8B8 because that byte is unused there. The
    // reverse is not allowed: an X8R8G8B8 source's unused byte would become A8R8G8B8 alpha.
    int sameLayout = source->format == destination->format ||
                     (GpuBytesPerPixel(source->format) == 4 && destination->format == D3DFMT_X8R8G8B8);
    int sourceBytes = GpuBytesPerPixel(source->format), destinationBytes = GpuBytesPerPixel(destination->format);
    uint32_t buffer[512];
    // The source's pending pixel is converted once into the destination format.
    uint32_t pendingPixel = GpuPackColor(destination->format, GpuUnpackColor(source->format, source->pendingPixel));
    for (int y = 0; y < to->bottom - to->top; ++y) {
        const uint8_t* in = RowOf(source, from->top + y) + from->left * sourceBytes;
        uint8_t* out = RowOf(destination, to->top + y) + to->left * destinationBytes;
        // A pending source row's memory is stale, so the row is written as its fill pixel instead
        // of copied.
        if (source->pendingRows != nullptr && source->pendingRows[from->top + y]) {
            FillPixels(out, destinationBytes, (size_t)count, pendingPixel);
        } else if (sameLayout) {
            memcpy(out, in, (size_t)count * destinationBytes);
        } else {
            // Mixed formats convert through the 512-pixel buffer, one block at a time.
            for (int done = 0; done < count; done += 512) {
                int n = std::min(512, count - done);
                UnpackRow(source->format, in + done * sourceBytes, buffer, n);
                PackRow(destination->format, buffer, out + done * destinationBytes, n);
            }
        }
    }
}

// Each byte channel is rounded by the +128. Example: a = 0, b = 0xFF, weight 128 gives (255 * 128
// + 128) >> 8 = 128.
static uint32_t LerpColor(uint32_t a, uint32_t b, uint32_t weight) {   // weight 0..256 of b
    uint32_t result = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        uint32_t ca = a >> shift & 0xFF, cb = b >> shift & 0xFF;
        result |= ((ca * (256 - weight) + cb * weight + 128) >> 8) << shift;
    }
    return result;
}

// Source sample position (in source pixels, centre-based) of destination
// pixel i along one axis.
static double SourcePosition(int i, int sourceStart, int sourceSize, int destinationSize) {
    // Example: source size 2, destination size 4, start 0. Pixel 0 samples at -0.25 and pixel 3 at
    // 1.25. Callers clamp positions outside the rectangle.
    return sourceStart + (i + 0.5) * sourceSize / destinationSize - 0.5;
}

// Reads memory directly, so pending rows must already be resolved.
static uint32_t ReadPixel(const GpuImage* image, int x, int y) {
    const uint8_t* row = RowOf(image, y);
    uint32_t p = GpuBytesPerPixel(image->format) == 4 ? ((const uint32_t*)row)[x] : ((const uint16_t*)row)[x];
    return GpuUnpackColor(image->format, p);
}

static void CopyScaled(const GpuImage* source, const OsRect* from, GpuImage* destination, const OsRect* to,
                       uint32_t filter) {
    int sw = from->right - from->left, sh = from->bottom - from->top;
    int dw = to->right - to->left, dh = to->bottom - to->top;
    int destinationBytes = GpuBytesPerPixel(destination->format);
    uint32_t buffer[512];
    for (int y = 0; y < dh; ++y) {
        double sy = SourcePosition(y, from->top, sh, dh);
        for (int done = 0; done < dw; done += 512) {
            int n = std::min(512, dw - done);
            for (int i = 0; i < n; ++i) {
                double sx = SourcePosition(done + i, from->left, sw, dw);
                if (filter == D3DTEXF_LINEAR) {
                    // The weights run 0..256 toward the next texel. Neighbours are clamped to the
                    // source rectangle, so its edge pixels repeat.
                    int x0 = (int)floor(sx), y0 = (int)floor(sy);
                    uint32_t wx = (uint32_t)lrint((sx - x0) * 256), wy = (uint32_t)lrint((sy - y0) * 256);
                    int x1 = std::clamp(x0 + 1, from->left, from->right - 1), y1 = std::clamp(y0 + 1, from->top, from->bottom - 1);
                    x0 = std::clamp(x0, from->left, from->right - 1);
                    y0 = std::clamp(y0, from->top, from->bottom - 1);
                    uint32_t top = LerpColor(ReadPixel(source, x0, y0), ReadPixel(source, x1, y0), wx);
                    uint32_t bottom = LerpColor(ReadPixel(source, x0, y1), ReadPixel(source, x1, y1), wx);
                    buffer[i] = LerpColor(top, bottom, wy);
                } else {
                    // Nearest sample: the position is rounded to the closest pixel centre.
                    int x = std::clamp((int)floor(sx + 0.5), from->left, from->right - 1);
                    int yy = std::clamp((int)floor(sy + 0.5), from->top, from->bottom - 1);
                    buffer[i] = ReadPixel(source, x, yy);
                }
            }
            // Each block of up to 512 converted pixels is packed straight into the destination
            // row.
            PackRow(destination->format, buffer, RowOf(destination, to->top + y) + (to->left + done) * destinationBytes, n);
        }
    }
}

void GpuStretchImage(const GpuImage* source, const OsRect* sourceRect, GpuImage* destination,
                     const OsRect* destinationRect, uint32_t filter) {
    // Destination rows are written over; whatever they were waiting for
    // must land first where the copy covers them only in part.
    GpuResolveRows(destination, destinationRect->top, destinationRect->bottom);
    // Equal sizes take the unscaled copy, which reads pending source rows itself. The scaled copy
    // reads memory, so source rows are resolved first.
    if (sourceRect->right - sourceRect->left == destinationRect->right - destinationRect->left &&
        sourceRect->bottom - sourceRect->top == destinationRect->bottom - destinationRect->top) {
        CopyUnscaled(source, sourceRect, destination, destinationRect);
    } else {
        GpuResolveRows(source, sourceRect->top, sourceRect->bottom);
        CopyScaled(source, sourceRect, destination, destinationRect, filter);
    }
}
