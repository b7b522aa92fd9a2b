// Row kernels from X8R8G8B8 / A8R8G8B8 pixels into the texture layouts.
//
// Each kernel is one plain loop over a row with the shifts written out, so
// the compiler turns it into vector code. A keyed kernel compares the color
// bits with the key in the same pass and clears the alpha of key pixels; a
// destination without alpha is the same with or without key.
#include "framework/image/convert_kernels.h"

#include "framework/image/color_format_internal.h"

namespace {

// The alpha byte of a source pixel, in bits 24..31; 0 for a key pixel.
inline uint32_t AlphaOf(uint32_t p, const RowKernelArgs& a, bool keyed) {
    uint32_t alpha = (p | a.opaque) & 0xFF000000u;
    return keyed && (p & 0xFFFFFFu) == a.key ? 0 : alpha;
}

inline uint32_t Rgb555(uint32_t p) { return (p >> 9 & 0x7C00) | (p >> 6 & 0x03E0) | (p >> 3 & 0x001F); }

inline uint32_t Rgb565(uint32_t p) { return (p >> 8 & 0xF800) | (p >> 5 & 0x07E0) | (p >> 3 & 0x001F); }

inline uint32_t Rgb444(uint32_t p) { return (p >> 12 & 0x0F00) | (p >> 8 & 0x00F0) | (p >> 4 & 0x000F); }

ZV_PIXEL_KERNEL void RowA8R8G8B8(void* out, const uint32_t* __restrict in, int count, const RowKernelArgs* args) {
    uint32_t* __restrict to = static_cast<uint32_t*>(out);
    const RowKernelArgs a = *args;
    for (int i = 0; i < count; i++) to[i] = (in[i] & 0xFFFFFFu) | AlphaOf(in[i], a, false) | a.fill;
}

ZV_PIXEL_KERNEL void RowA8R8G8B8Keyed(void* out, const uint32_t* __restrict in, int count, const RowKernelArgs* args) {
    uint32_t* __restrict to = static_cast<uint32_t*>(out);
    const RowKernelArgs a = *args;
    for (int i = 0; i < count; i++) to[i] = (in[i] & 0xFFFFFFu) | AlphaOf(in[i], a, true) | a.fill;
}

ZV_PIXEL_KERNEL void RowX8R8G8B8(void* out, const uint32_t* __restrict in, int count, const RowKernelArgs* args) {
    uint32_t* __restrict to = static_cast<uint32_t*>(out);
    const uint32_t fill = args->fill;
    for (int i = 0; i < count; i++) to[i] = (in[i] & 0xFFFFFFu) | fill;
}

inline uint32_t A1R5G5B5(uint32_t p, const RowKernelArgs& a, bool keyed) {
    return Rgb555(p) | (AlphaOf(p, a, keyed) >> 16 & 0x8000) | a.fill;
}

inline uint32_t A4R4G4B4(uint32_t p, const RowKernelArgs& a, bool keyed) {
    return Rgb444(p) | (AlphaOf(p, a, keyed) >> 16 & 0xF000) | a.fill;
}

// Left to itself the compiler narrows every channel to 16 bits on its own,
// one pack per channel. The 16-bit kernels build whole values in 32-bit
// lanes in a block on the stack and narrow them with one pack.
enum { NARROW_BLOCK = 128 };

inline void Narrow(uint16_t* __restrict to, const uint32_t* __restrict wide, int count) {
    for (int i = 0; i < count; i++) to[i] = uint16_t(wide[i]);
}

inline int BlockLength(int start, int count) { return count - start < NARROW_BLOCK ? count - start : NARROW_BLOCK; }

ZV_PIXEL_KERNEL void RowA1R5G5B5(void* out, const uint32_t* __restrict in, int count, const RowKernelArgs* args) {
    const RowKernelArgs a = *args;
    uint32_t wide[NARROW_BLOCK];
    for (int start = 0; start < count; start += NARROW_BLOCK) {
        int n = BlockLength(start, count);
        for (int i = 0; i < n; i++) wide[i] = A1R5G5B5(in[start + i], a, false);
        Narrow(static_cast<uint16_t*>(out) + start, wide, n);
    }
}

ZV_PIXEL_KERNEL void RowA1R5G5B5Keyed(void* out, const uint32_t* __restrict in, int count, const RowKernelArgs* args) {
    const RowKernelArgs a = *args;
    uint32_t wide[NARROW_BLOCK];
    for (int start = 0; start < count; start += NARROW_BLOCK) {
        int n = BlockLength(start, count);
        for (int i = 0; i < n; i++) wide[i] = A1R5G5B5(in[start + i], a, true);
        Narrow(static_cast<uint16_t*>(out) + start, wide, n);
    }
}

ZV_PIXEL_KERNEL void RowX1R5G5B5(void* out, const uint32_t* __restrict in, int count, const RowKernelArgs* args) {
    const uint32_t fill = args->fill;
    uint32_t wide[NARROW_BLOCK];
    for (int start = 0; start < count; start += NARROW_BLOCK) {
        int n = BlockLength(start, count);
        for (int i = 0; i < n; i++) wide[i] = Rgb555(in[start + i]) | fill;
        Narrow(static_cast<uint16_t*>(out) + start, wide, n);
    }
}

ZV_PIXEL_KERNEL void RowA4R4G4B4(void* out, const uint32_t* __restrict in, int count, const RowKernelArgs* args) {
    const RowKernelArgs a = *args;
    uint32_t wide[NARROW_BLOCK];
    for (int start = 0; start < count; start += NARROW_BLOCK) {
        int n = BlockLength(start, count);
        for (int i = 0; i < n; i++) wide[i] = A4R4G4B4(in[start + i], a, false);
        Narrow(static_cast<uint16_t*>(out) + start, wide, n);
    }
}

ZV_PIXEL_KERNEL void RowA4R4G4B4Keyed(void* out, const uint32_t* __restrict in, int count, const RowKernelArgs* args) {
    const RowKernelArgs a = *args;
    uint32_t wide[NARROW_BLOCK];
    for (int start = 0; start < count; start += NARROW_BLOCK) {
        int n = BlockLength(start, count);
        for (int i = 0; i < n; i++) wide[i] = A4R4G4B4(in[start + i], a, true);
        Narrow(static_cast<uint16_t*>(out) + start, wide, n);
    }
}

ZV_PIXEL_KERNEL void RowR5G6B5(void* out, const uint32_t* __restrict in, int count, const RowKernelArgs* args) {
    const uint32_t fill = args->fill;
    uint32_t wide[NARROW_BLOCK];
    for (int start = 0; start < count; start += NARROW_BLOCK) {
        int n = BlockLength(start, count);
        for (int i = 0; i < n; i++) wide[i] = Rgb565(in[start + i]) | fill;
        Narrow(static_cast<uint16_t*>(out) + start, wide, n);
    }
}

struct KernelEntry {
    uint16_t bytes;
    uint32_t red, green, blue, alpha;
    RowKernel plain, keyed;
};

const KernelEntry kKernels[] = {
    {4, 0xFF0000, 0xFF00, 0xFF, 0xFF000000u, RowA8R8G8B8, RowA8R8G8B8Keyed},
    {4, 0xFF0000, 0xFF00, 0xFF, 0, RowX8R8G8B8, RowX8R8G8B8},
    {2, 0x7C00, 0x03E0, 0x001F, 0x8000, RowA1R5G5B5, RowA1R5G5B5Keyed},
    {2, 0x7C00, 0x03E0, 0x001F, 0, RowX1R5G5B5, RowX1R5G5B5},
    {2, 0x0F00, 0x00F0, 0x000F, 0xF000, RowA4R4G4B4, RowA4R4G4B4Keyed},
    {2, 0xF800, 0x07E0, 0x001F, 0, RowR5G6B5, RowR5G6B5},
};

// 32-bit pixels with red, green and blue bytes in bits 16, 8 and 0, and
// alpha in bits 24..31 or none.
bool IsXrgbSource(const ColorFormat* f) {
    return f->pixelByteSize == 4 && f->blockCompression == 0 && f->redMask == 0xFF0000u &&
           f->greenMask == 0xFF00u && f->blueMask == 0xFFu && f->redWidth == 8 && f->greenWidth == 8 &&
           f->blueWidth == 8 &&
           ((f->alphaMask == 0 && f->alphaWidth == 0) || (f->alphaMask == 0xFF000000u && f->alphaWidth == 8));
}

}  // namespace

RowKernel FindRowKernel(const ColorFormat* source, const ColorFormat* dest, int keyed) {
    if (!IsXrgbSource(source) || dest->blockCompression != 0 || IsIndexedFormat(dest) || IsSingleChannelFormat(dest))
        return nullptr;
    for (const KernelEntry& k : kKernels) {
        if (dest->pixelByteSize == k.bytes && dest->redMask == k.red && dest->greenMask == k.green &&
            dest->blueMask == k.blue && dest->alphaMask == k.alpha)
            return keyed ? k.keyed : k.plain;
    }
    return nullptr;
}

RowKernelArgs RowKernelArgsFor(const ColorFormat* source, const ColorFormat* dest, uint32_t key) {
    return RowKernelArgs{key & 0xFFFFFFu, source->alphaWidth == 0 ? 0xFF000000u : 0, dest->fillerMask};
}
