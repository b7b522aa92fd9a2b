// Row kernels from X8R8G8B8 / A8R8G8B8 pixels into the texture layouts.
//
// The 32-bit kernels are plain loops the compiler turns into vector code.
// Into 16-bit layouts the compiler narrows every channel to 16 bits on its
// own, a pack per channel; there the pixels are split into 16-bit halves
// once and the texels built sixteen at a time with AVX2, with a plain loop
// for the rest of a row and for processors without AVX2.
//
// A keyed kernel compares the color bits with the key in the same pass and
// clears the alpha of key pixels; a destination without alpha is the same
// with or without key.
#include "framework/image/convert_kernels.h"

#include <immintrin.h>

#include "framework/image/color_format_internal.h"

namespace {

// The alpha byte of a source pixel, in bits 24..31; 0 for a key pixel.
inline uint32_t AlphaOf(uint32_t p, const RowKernelArgs& a, bool keyed) {
    uint32_t alpha = (p | a.opaque) & 0xFF000000u;
    return keyed && (p & 0xFFFFFFu) == a.key ? 0 : alpha;
}

// With an opaque source the alpha byte is a constant.
ZV_KERNEL_BODY void A8R8G8B8Loop(uint32_t* __restrict to, const uint32_t* __restrict in, int count, const RowKernelArgs& a,
                         bool keyed, bool opaque) {
    for (int i = 0; i < count; i++) {
        uint32_t rgb = in[i] & 0xFFFFFFu;
        uint32_t alpha = opaque ? 0xFF000000u : in[i] & 0xFF000000u;
        if (keyed && rgb == a.key) alpha = 0;
        to[i] = rgb | alpha | a.fill;
    }
}

ZV_KERNEL_BODY void RowA8R8G8B8Body(void* out, const uint32_t* in, int count, const RowKernelArgs* args) {
    const RowKernelArgs a = *args;
    uint32_t* to = static_cast<uint32_t*>(out);
    bool opaque = a.opaque != 0;
    if (a.keyed && opaque)
        A8R8G8B8Loop(to, in, count, a, true, true);
    else if (a.keyed)
        A8R8G8B8Loop(to, in, count, a, true, false);
    else if (opaque)
        A8R8G8B8Loop(to, in, count, a, false, true);
    else
        A8R8G8B8Loop(to, in, count, a, false, false);
}

ZV_KERNEL_FORMS(RowA8R8G8B8, (void* out, const uint32_t* in, int count, const RowKernelArgs* args),
                (out, in, count, args))

ZV_KERNEL_BODY void RowX8R8G8B8Body(void* out, const uint32_t* __restrict in, int count, const RowKernelArgs* args) {
    uint32_t* __restrict to = static_cast<uint32_t*>(out);
    const uint32_t fill = args->fill;
    for (int i = 0; i < count; i++) to[i] = (in[i] & 0xFFFFFFu) | fill;
}

ZV_KERNEL_FORMS(RowX8R8G8B8, (void* out, const uint32_t* in, int count, const RowKernelArgs* args),
                (out, in, count, args))

enum Layout16 { LAYOUT_A1R5G5B5, LAYOUT_X1R5G5B5, LAYOUT_A4R4G4B4, LAYOUT_R5G6B5 };

inline uint32_t Color16(uint32_t p, Layout16 layout) {
    switch (layout) {
    case LAYOUT_A4R4G4B4: return (p >> 12 & 0x0F00) | (p >> 8 & 0x00F0) | (p >> 4 & 0x000F);
    case LAYOUT_R5G6B5: return (p >> 8 & 0xF800) | (p >> 5 & 0x07E0) | (p >> 3 & 0x001F);
    default: return (p >> 9 & 0x7C00) | (p >> 6 & 0x03E0) | (p >> 3 & 0x001F);
    }
}

// The alpha bits a layout keeps of the alpha byte moved down by 16.
inline uint32_t AlphaBits16(Layout16 layout) {
    return layout == LAYOUT_A1R5G5B5 ? 0x8000 : layout == LAYOUT_A4R4G4B4 ? 0xF000 : 0;
}

inline uint16_t Texel16(uint32_t p, const RowKernelArgs& a, Layout16 layout) {
    return uint16_t(Color16(p, layout) | (AlphaOf(p, a, a.keyed) >> 16 & AlphaBits16(layout)) | a.fill);
}

#define ZV_AVX2_INLINE __attribute__((target("avx2"), always_inline)) inline

ZV_AVX2_INLINE __m256i Masked(__m256i v, int mask) { return _mm256_and_si256(v, _mm256_set1_epi16(short(mask))); }

ZV_AVX2_INLINE __m256i Or3(__m256i a, __m256i b, __m256i c) { return _mm256_or_si256(_mm256_or_si256(a, b), c); }

// The color bits of sixteen pixels in 16-bit lanes, from their green and
// blue bytes (gb) and their alpha and red bytes (ar).
ZV_AVX2_INLINE __m256i Color16x16(__m256i gb, __m256i ar, Layout16 layout) {
    switch (layout) {
    case LAYOUT_A4R4G4B4:
        return Or3(Masked(_mm256_slli_epi16(ar, 4), 0x0F00), Masked(_mm256_srli_epi16(gb, 8), 0x00F0),
                   Masked(_mm256_srli_epi16(gb, 4), 0x000F));
    case LAYOUT_R5G6B5:
        return Or3(Masked(_mm256_slli_epi16(ar, 8), 0xF800), Masked(_mm256_srli_epi16(gb, 5), 0x07E0),
                   Masked(_mm256_srli_epi16(gb, 3), 0x001F));
    default:
        return Or3(Masked(_mm256_slli_epi16(ar, 7), 0x7C00), Masked(_mm256_srli_epi16(gb, 6), 0x03E0),
                   Masked(_mm256_srli_epi16(gb, 3), 0x001F));
    }
}

// The byte shuffle that gathers, inside each 128-bit lane, the green-blue
// words of four pixels into the low 8 bytes and their alpha-red words into
// the high 8; an opaque source's alpha byte (filler) becomes 0 (0x80
// picks a zero byte).
ZV_AVX2_INLINE __m256i SplitControl(bool opaque) {
    const char zero = char(0x80);
    __m128i control = opaque ? _mm_setr_epi8(0, 1, 4, 5, 8, 9, 12, 13, 2, zero, 6, zero, 10, zero, 14, zero)
                             : _mm_setr_epi8(0, 1, 4, 5, 8, 9, 12, 13, 2, 3, 6, 7, 10, 11, 14, 15);
    return _mm256_broadcastsi128_si256(control);
}

ZV_AVX2_INLINE void Row16Loop(uint16_t* out, const uint32_t* in, int count, const RowKernelArgs& a, Layout16 layout,
                              bool keyed, bool opaque) {
    const __m256i split = SplitControl(opaque), alphaBits = _mm256_set1_epi16(short(AlphaBits16(layout)));
    const __m256i keyGb = _mm256_set1_epi16(short(a.key & 0xFFFF)), keyR = _mm256_set1_epi16(short(a.key >> 16));
    const __m256i fill = _mm256_set1_epi16(short(a.fill));
    int i = 0;
    for (; i + 16 <= count; i += 16) {
        __m256i low = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(in + i));
        __m256i high = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(in + i + 8));
        // Each 32-bit pixel splits into two 16-bit halves, so that every
        // step below works on sixteen pixels at once.
        __m256i s0 = _mm256_shuffle_epi8(low, split), s1 = _mm256_shuffle_epi8(high, split);
        __m256i gb = _mm256_unpacklo_epi64(s0, s1), ar = _mm256_unpackhi_epi64(s0, s1);
        __m256i alpha = opaque ? alphaBits : _mm256_and_si256(ar, alphaBits);
        if (keyed) {
            __m256i red = opaque ? ar : Masked(ar, 0xFF);
            __m256i hit = _mm256_and_si256(_mm256_cmpeq_epi16(gb, keyGb), _mm256_cmpeq_epi16(red, keyR));
            alpha = _mm256_andnot_si256(hit, alpha);
        }
        __m256i texels = Or3(Color16x16(gb, ar, layout), alpha, fill);
        // The halves were gathered inside each 128-bit lane; the permute
        // puts the four quarters back in order.
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i), _mm256_permute4x64_epi64(texels, 0xD8));
    }
    for (; i < count; i++) out[i] = Texel16(in[i], a, layout);
}

ZV_AVX2_INLINE void Row16Variants(uint16_t* out, const uint32_t* in, int count, const RowKernelArgs& a,
                                  Layout16 layout) {
    bool opaque = a.opaque != 0;
    if (a.keyed && opaque)
        Row16Loop(out, in, count, a, layout, true, true);
    else if (a.keyed)
        Row16Loop(out, in, count, a, layout, true, false);
    else if (opaque)
        Row16Loop(out, in, count, a, layout, false, true);
    else
        Row16Loop(out, in, count, a, layout, false, false);
}

__attribute__((target("avx2"))) void Row16Avx2(uint16_t* out, const uint32_t* in, int count, const RowKernelArgs& a) {
    switch (a.layout) {
    case LAYOUT_A1R5G5B5: return Row16Variants(out, in, count, a, LAYOUT_A1R5G5B5);
    case LAYOUT_X1R5G5B5: return Row16Variants(out, in, count, a, LAYOUT_X1R5G5B5);
    case LAYOUT_A4R4G4B4: return Row16Variants(out, in, count, a, LAYOUT_A4R4G4B4);
    default: return Row16Variants(out, in, count, a, LAYOUT_R5G6B5);
    }
}

int g_rowKernelVectorAllowed = 1;

void Row16(void* out, const uint32_t* in, int count, const RowKernelArgs* args) {
    uint16_t* to = static_cast<uint16_t*>(out);
    if (ConvertKernelsUseVector()) return Row16Avx2(to, in, count, *args);
    Layout16 layout = Layout16(args->layout);
    for (int i = 0; i < count; i++) to[i] = Texel16(in[i], *args, layout);
}

struct KernelEntry {
    uint16_t bytes;
    uint32_t red, green, blue, alpha;
    RowKernel kernel;
    Layout16 layout;  // read by the 16-bit kernel only
};

const KernelEntry kKernels[] = {
    {4, 0xFF0000, 0xFF00, 0xFF, 0xFF000000u, RowA8R8G8B8, LAYOUT_A1R5G5B5},
    {4, 0xFF0000, 0xFF00, 0xFF, 0, RowX8R8G8B8, LAYOUT_A1R5G5B5},
    {2, 0x7C00, 0x03E0, 0x001F, 0x8000, Row16, LAYOUT_A1R5G5B5},
    {2, 0x7C00, 0x03E0, 0x001F, 0, Row16, LAYOUT_X1R5G5B5},
    {2, 0x0F00, 0x00F0, 0x000F, 0xF000, Row16, LAYOUT_A4R4G4B4},
    {2, 0xF800, 0x07E0, 0x001F, 0, Row16, LAYOUT_R5G6B5},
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

void SetConvertKernelVector(int allow) { g_rowKernelVectorAllowed = allow != 0; }

int ConvertKernelsUseVector(void) {
    static const bool avx2 = __builtin_cpu_supports("avx2");
    return g_rowKernelVectorAllowed && avx2;
}

RowKernel FindRowKernel(const ColorFormat* source, const ColorFormat* dest, int keyed, uint32_t key,
                        RowKernelArgs* args) {
    if (!IsXrgbSource(source) || dest->blockCompression != 0 || IsIndexedFormat(dest) || IsSingleChannelFormat(dest))
        return nullptr;
    for (const KernelEntry& k : kKernels) {
        if (dest->pixelByteSize != k.bytes || dest->redMask != k.red || dest->greenMask != k.green ||
            dest->blueMask != k.blue || dest->alphaMask != k.alpha)
            continue;
        // Without alpha in the destination the key changes nothing.
        *args = RowKernelArgs{keyed && k.alpha != 0 ? 1 : 0, key & 0xFFFFFFu, source->alphaWidth == 0 ? 0xFF000000u : 0,
                              dest->fillerMask, k.layout};
        return k.kernel;
    }
    return nullptr;
}
