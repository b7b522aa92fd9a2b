// Stage 0's product and the blend of 32-bit pixels, four at a time in SSE2
// lanes, as the quick span computes them one by one: the usual alpha blend,
// an additive one (source alpha, one, add) or none. The vector span and the
// rectangle rows share them; gpu_shade_rows.cpp widens them to AVX2.
#pragma once

#include <cstdint>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace gpu_shade {

// The blends of the vector forms.
enum { VECTOR_OPAQUE, VECTOR_USUAL, VECTOR_ADD };

#if defined(__SSE2__)
// Each 16-bit lane (up to 255 * 255) over 255, rounded as Div255 rounds:
// ((v + 128) + ((v + 128) >> 8)) >> 8 is ((v + 128) * 257) >> 16, as the
// floor of the sum never passes a multiple of 256 that the exact one does.
inline __m128i Div255Lanes(__m128i v) {
    return _mm_mulhi_epu16(_mm_add_epi16(v, _mm_set1_epi16(128)), _mm_set1_epi16(257));
}

// Two pixels in 16-bit lanes: stage 0's product, then the usual blend, or
// the source's share of an additive one (the destination is added after).
template <int BLEND>
inline __m128i ShadeTwo(__m128i texels, __m128i factor, __m128i destination) {
    __m128i color = Div255Lanes(_mm_mullo_epi16(texels, factor));
    if (BLEND == VECTOR_OPAQUE) return color;
    __m128i alpha = _mm_shufflehi_epi16(_mm_shufflelo_epi16(color, 0xFF), 0xFF);
    if (BLEND == VECTOR_ADD) return Div255Lanes(_mm_mullo_epi16(color, alpha));
    __m128i rest = _mm_sub_epi16(_mm_set1_epi16(255), alpha);
    return Div255Lanes(_mm_add_epi16(_mm_mullo_epi16(color, alpha), _mm_mullo_epi16(destination, rest)));
}

// The first n (1 to 4) pixels of out, loaded and stored without touching
// the pixels after them.
inline __m128i LoadPixels(const uint32_t* out, int n) {
    switch (n) {
    case 1:
        return _mm_cvtsi32_si128((int)out[0]);
    case 2:
        return _mm_loadl_epi64((const __m128i*)out);
    case 3:
        return _mm_unpacklo_epi64(_mm_loadl_epi64((const __m128i*)out), _mm_cvtsi32_si128((int)out[2]));
    default:
        return _mm_loadu_si128((const __m128i*)out);
    }
}

inline void StorePixels(uint32_t* out, int n, __m128i pixels) {
    switch (n) {
    case 1:
        out[0] = (uint32_t)_mm_cvtsi128_si32(pixels);
        break;
    case 3:
        out[2] = (uint32_t)_mm_cvtsi128_si32(_mm_srli_si128(pixels, 8));
        [[fallthrough]];
    case 2:
        _mm_storel_epi64((__m128i*)out, pixels);
        break;
    default:
        _mm_storeu_si128((__m128i*)out, pixels);
        break;
    }
}

// Up to four pixels: texels (already or-ed) into the first n of out.
// An additive blend's sum min(Div255(s * a + d * 255), 255) is
// min(d + Div255(s * a), 255) for every s * a and d: a saturating add.
template <int BLEND>
inline void ShadeFour(__m128i texels, uint32_t* out, int n, __m128i factor, __m128i fill) {
    __m128i zero = _mm_setzero_si128();
    __m128i d = BLEND != VECTOR_OPAQUE ? _mm_or_si128(LoadPixels(out, n), fill) : zero;
    __m128i low = ShadeTwo<BLEND>(_mm_unpacklo_epi8(texels, zero), factor, _mm_unpacklo_epi8(d, zero));
    __m128i high = ShadeTwo<BLEND>(_mm_unpackhi_epi8(texels, zero), factor, _mm_unpackhi_epi8(d, zero));
    __m128i pixels = _mm_packus_epi16(low, high);
    if (BLEND == VECTOR_ADD) pixels = _mm_adds_epu8(pixels, d);
    StorePixels(out, n, _mm_or_si128(pixels, fill));
}

#endif

}  // namespace gpu_shade

// One row of an upright rectangle drawn at the texture's size: count texels
// (or texelOr alone when texels is null) or-ed with texelOr, times factor
// channel by channel over 255, blended into out (fill or-ed into every
// pixel read and written). The same values as the quick span's.
struct GpuShadeRowArgs {
    uint32_t texelOr, factor, fill;
};
typedef void (*GpuShadeRow)(uint32_t* out, const uint32_t* texels, int count, const GpuShadeRowArgs* args);

// The row function for a blend (gpu_shade::VECTOR_*), sampled or not: its
// AVX2 form when wide is set (only where GpuHasAvx2), else its SSE2 form.
// Null without SSE2.
GpuShadeRow GpuFindShadeRow(int blend, int sampled, int wide);
int GpuHasAvx2(void);
